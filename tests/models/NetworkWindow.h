#pragma once
// The real main window on a network profile (IP or USB) with the simulated
// receiver's object 5, a 16-input GSM panel, behind it: the whole read and a
// whole write that gives back a record the object forgot.  The steps check as they go; call them inside
// ASSERT_NO_FATAL_FAILURE.

#include "LargeSupport.h"
#include "models/large/editors/SystemEditors.h"
#include "support/ReceiverFixture.h"
#include "support/ReceiverWindow.h"
#include "support/Wait.h"

#include <QAction>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

// Object 5 of the receiver: the 16-input GSM panel (type 70) with access
// code 777 and remote access code 4242, holding a distinctive configuration.
inline TSimObject& AddGsmPanelObject(TReceiverSimulator& receiver)
{
    TSimObject& object = receiver.AddObject(5, 70, 777, 4242);
    object.Device.SetModel(SimModelFor(70));
    FillDistinctive(object.Device, 16);
    return object;
}

// A whole read through the menu's action: the object's configuration on the
// GSM panel's page, the object's session open, no message.
inline void ReadTheGsmPanel(TNetWindow& form, const TSimObject& object)
{
    form.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(
        WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; }, 60000));
    auto* page = dynamic_cast<TVarskVyr_GSM*>(form.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ConfigBlock, ImageOf(object.Device, page->Model().Layout, 16));
    EXPECT_TRUE(object.SessionOpen);
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
}

// The receiver here with the GSM panel as its object 5, and the window on an
// IP profile of configurator address 3001 (named by the tag) made for it.
struct TGsmPanelOverIp
{
    TReceiverHere here;
    TReceiverSimulator& receiver = here.receiver;
    TSimObject& object = AddGsmPanelObject(receiver);
    TIpProfileFile profile;
    bool pagesRegistered = (RegisterLargeSeriesPages(), true);
    TNetWindow form;

    explicit TGsmPanelOverIp(const QString& tag) : profile(3001, tag) { here.Prepare(form); }

    // The window shown, the profile chosen, the link open and the whole read
    // done (see ReadTheGsmPanel).  Call inside ASSERT_NO_FATAL_FAILURE.
    void ConnectAndRead()
    {
        ASSERT_TRUE(here.Listening);
        form.show();
        ASSERT_TRUE(profile.Select(form));
        ASSERT_TRUE(WaitUntil([&] { return form.Main.PortState == TLinkState::Open; }, 5000));
        ASSERT_NO_FATAL_FAILURE(ReadTheGsmPanel(form, object));
    }
};

// The object forgets an input record; the whole write through the menu's
// action (busy and stoppable while it runs) gives it back.
inline void WriteBackAForgottenInput(TNetWindow& form, TSimObject& object)
{
    const QByteArray input = object.Device.Record(2, 4);
    object.Device.SetRecord(2, 4, QByteArray(input.size(), '\0'));
    ASSERT_TRUE(form.ActionSaveToDevice->isEnabled());
    form.ActionSaveToDevice->trigger();
    EXPECT_EQ(form.Main.IdleFlag(), 0);
    EXPECT_TRUE(form.ActionStop->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 60000));
    EXPECT_EQ(object.Device.Record(2, 4), input);
    EXPECT_EQ(form.Main.FailedReplies, 0);
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
}

// The object's session is gone (the receiver restarted, "Стоп"): the
// system settings opened (their clock read) and "Период, С:" typed over and
// applied with OK open a session first (cipher code, session start), then
// log in with the object's code and write the record; the status line says
// it was written.
inline void ChangeThePeriodInASession(TNetWindow& form, TSimObject& object, const TReceiverSimulator& receiver)
{
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < form.TreeView1()->topLevelItemCount(); ++i)
        if (form.TreeView1()->topLevelItem(i)->text(0) == "Системные настройки")
            node = form.TreeView1()->topLevelItem(i);
    ASSERT_NE(node, nullptr);
    // Opening the page reads the device clock: that exchange opens the
    // session when the page is shown, and the change goes inside it.
    const qsizetype from = receiver.Frames.size();
    form.TreeView1()->setCurrentItem(node);
    auto* system = dynamic_cast<TLargeSystemForm*>(form.ShownEditor());
    ASSERT_NE(system, nullptr);
    ASSERT_NE(quint8(object.Device.Record(63, 0)[2]), 77);
    system->RepeatPeriodUpDown->setFocus();
    system->RepeatPeriodUpDown->selectAll();
    QTest::keyClicks(system->RepeatPeriodUpDown, "77");
    ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }, 2000));
    form.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil(
        [&] { return form.Main.IdleFlag() == 1 && form.StatusText->text() != "Запись изменения в прибор..."; }, 30000))
        << WireTokens(receiver, from).join(' ').toStdString();
    Spin(30);
    EXPECT_EQ(form.StatusText->text().toStdString(), "Изменение записано в прибор.");
    EXPECT_EQ(quint8(object.Device.Record(63, 0)[2]), 77);
    EXPECT_TRUE(object.SessionOpen);
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
    const QStringList wire = WireTokens(receiver, from);
    ASSERT_GE(wire.size(), 4);
    EXPECT_EQ(wire.mid(0, 3), (QStringList{"C2", "C3", "4.0"})) << wire.join(' ').toStdString();
    EXPECT_TRUE(wire.contains("1.63")) << wire.join(' ').toStdString();
    EXPECT_FALSE(wire.mid(1).contains("C2")) << wire.join(' ').toStdString();
    const QList<QByteArray> requests = ConfigRequests(receiver, from);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(HexLine(requests[0]), "D0 08 04 00 00 09 03 00 00 ");  // the login with 777
}
