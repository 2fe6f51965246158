// The real main window, headless, with an IP profile: the receiver channel to
// the simulated receiver on loopback, the 16-input GSM panel behind it read
// by the bulk load and written back, and a profile of another configurator
// address registering that address.

#include "NetworkWindow.h"
#include "connection/ConnectForm.h"
#include "link/ControlUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>

TEST(MainWindowIpRoad, ReadAndWriteTheGsmPanelThroughTheReceiver)
{
    TReceiverHere here;
    TReceiverSimulator& receiver = here.receiver;
    ASSERT_TRUE(here.Listening);
    TSimObject& object = AddGsmPanelObject(receiver);
    object.DropInBulk = {(2 << 8) | 4, (6 << 8) | 7};
    RegisterLargeSeriesPages();
    // Profile names unique to this run: the places folder is shared.
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString first = "IP A " + tag, second = "IP B " + tag;
    const QString places = TIpProfileFile::PlacesDir();
    ASSERT_TRUE(QDir(places).exists());
    const QStringList files{TIpProfileFile::Write(places, first, 3001), TIpProfileFile::Write(places, second, 3002)};
    {
        TNetWindow form;
        ASSERT_EQ(form.PlacesDir, places);
        here.Prepare(form);
        form.Main.LogShown = true;
        form.show();
        ASSERT_TRUE(ChooseProfile(form, first));
        ASSERT_EQ(form.Main.PortName, "IP");
        EXPECT_EQ(form.Main.RemoteInfo.ObjectNumber, 5);
        EXPECT_EQ(form.Main.ResponseTimeout, 10000);
        ASSERT_TRUE(WaitUntil([&] { return form.Main.PortState == TLinkState::Open; }, 5000));
        EXPECT_EQ(form.Panel7->text(), "IP");
        // The port indicator says the receiver channel is up.
        EXPECT_EQ(form.ComStatePanel->text(), "IP");
        ASSERT_EQ(receiver.Registrations.size(), 1);
        EXPECT_EQ(quint8(receiver.Registrations[0][5]) | (quint8(receiver.Registrations[0][6]) << 8), 3001);

        ASSERT_NO_FATAL_FAILURE(ReadTheGsmPanel(form, object));

        ASSERT_NO_FATAL_FAILURE(WriteBackAForgottenInput(form, object));
        EXPECT_TRUE(form.Memo1->toPlainText().contains("Старт сеанса конфигурирования"));

        // Another profile with another configurator address registers it.
        ASSERT_TRUE(ChooseProfile(form, second));
        ASSERT_TRUE(WaitUntil([&] { return receiver.Registrations.size() == 2; }, 5000));
        EXPECT_EQ(quint8(receiver.Registrations[1][5]) | (quint8(receiver.Registrations[1][6]) << 8), 3002);

        // "Стоп" in the middle of a write: nothing more goes out.
        form.Main.NetSendWait = 20;
        const int before = int(receiver.Frames.size());
        int stopToggles = 0;
        QObject::connect(form.ActionStop, &QAction::changed, [&] { ++stopToggles; });
        // Through the toolbar's buttons, as the user clicks them.
        QToolBar* tools = nullptr;
        for (QToolBar* bar : form.findChildren<QToolBar*>())
            if (bar->widgetForAction(form.ActionStop))
                tools = bar;
        ASSERT_NE(tools, nullptr);
        QTest::mouseClick(tools->widgetForAction(form.ActionSaveToDevice), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return receiver.Frames.size() > before + 40; }, 10000));
        ASSERT_TRUE(form.ActionStop->isEnabled());
        EXPECT_EQ(stopToggles, 1);  // enabled once, never flickering
        QTest::mouseClick(tools->widgetForAction(form.ActionStop), Qt::LeftButton);
        EXPECT_EQ(form.Main.IdleFlag(), 1);
        EXPECT_EQ(form.Main.Channel(), nullptr);
        EXPECT_EQ(form.ComStatePanel->text(), "Откл.");
        const int stopped = int(receiver.Frames.size());
        Spin(500);
        EXPECT_LE(receiver.Frames.size(), stopped + 1);
        EXPECT_FALSE(form.ActionStop->isEnabled());
        EXPECT_TRUE(form.ActionLoadFromDevice->isEnabled());
    }
    for (const QString& f : files)
        QFile::remove(f);
}

// The receiver restarts after a read (the connection drops and is registered
// again; the receiver knows no session any more): a setting changed and
// applied with OK opens a session first, and its login and write reach the
// object.  Then a receiver that refuses the connection: a read ends with a
// message that names the receiver.
TEST(MainWindowIpRoad, AChangeAfterTheReceiverCameBackIsWrittenAndARefusingReceiverIsNamed)
{
    {
        TGsmPanelOverIp ip("IP C");
        TNetWindow& form = ip.form;
        TReceiverSimulator& receiver = ip.receiver;
        TSimObject& object = ip.object;
        form.Main.LogShown = true;
        ASSERT_NO_FATAL_FAILURE(ip.ConnectAndRead());

        const quint16 port = receiver.Port();
        receiver.Close();
        object.SessionOpen = false;
        ASSERT_TRUE(WaitUntil([&] { return form.ComStatePanel->text() != "IP"; }, 5000));
        ASSERT_TRUE(receiver.Listen(QHostAddress::LocalHost, port));
        ASSERT_TRUE(WaitUntil([&] { return form.ComStatePanel->text() == "IP" && receiver.HasClient(); }, 5000));

        ASSERT_NO_FATAL_FAILURE(ChangeThePeriodInASession(form, object, receiver));

        // The receiver refuses the connection: the read ends naming it.
        receiver.Close();
        ASSERT_TRUE(WaitUntil([&] { return form.ComStatePanel->text() != "IP"; }, 5000));
        form.Main.ResponseTimeout = 300;
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !form.Messages.isEmpty(); }, 15000));
        EXPECT_EQ(form.Messages, QStringList{"Нет связи с приемником 127.0.0.1:" + QString::number(port) +
                                             ": соединение отклонено. Сеанс связи будет завершен!"});
        EXPECT_EQ(form.Main.IdleFlag(), 1);
        EXPECT_TRUE(form.ActionLoadFromDevice->isEnabled());
    }
}

// A whole write through the receiver whose object refuses a record (network
// answer 20): the write goes on past it to its end, the status line names
// the record and the configuration stays marked as not all in the device.
TEST(MainWindowIpRoad, AWholeWriteWithARefusedRecordGoesOnAndNamesIt)
{
    TGsmPanelOverIp ip("IP D");
    TNetWindow& form = ip.form;
    TSimObject& object = ip.object;
    ASSERT_NO_FATAL_FAILURE(ip.ConnectAndRead());
    ASSERT_FALSE(form.Main.ChangesUnsaved);

    // User 10's name goes after the refused code record of user 4: the
    // object has forgotten it, and gets it back.
    const QByteArray name = object.Device.Record(6, 10);
    ASSERT_TRUE(object.Device.SetRecord(6, 10, QByteArray(name.size(), '\0')));
    object.RefusedWrites.insert(5 << 8 | 4, 20);
    form.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil(
        [&] { return form.Main.IdleFlag() == 1 && form.StatusText->text() != "Запись конфигурации в прибор..."; },
        60000));
    Spin(30);
    EXPECT_EQ(object.Device.Record(6, 10), name);
    EXPECT_EQ(form.StatusText->text().toStdString(),
              "Конфигурация записана в прибор не полностью. Прибор не принял: пользователь <4> «Конф. кода "
              "доступа».");
    const QString logged = "Конфигурация записана в прибор не полностью. Прибор не принял: пользователь <4> «Конф. "
                           "кода доступа» (тип 5, индекс 4) — «Неверный формат команды».";
    EXPECT_TRUE(WaitUntil([&] { return form.Memo1->toPlainText().contains(logged); }, 2000));
    EXPECT_TRUE(form.Main.ChangesUnsaved);
    EXPECT_TRUE(WaitUntil([&] { return form.windowTitle().contains(" * - "); }, 2000))
        << form.windowTitle().toStdString();
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();

    // Again with the system settings' period changed and not applied: the
    // session's start applies it, it goes with the whole write, and the run
    // ends as the whole write it is.
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < form.TreeView1()->topLevelItemCount(); ++i)
        if (form.TreeView1()->topLevelItem(i)->text(0) == "Системные настройки")
            node = form.TreeView1()->topLevelItem(i);
    ASSERT_NE(node, nullptr);
    form.TreeView1()->setCurrentItem(node);
    auto* system = dynamic_cast<TLargeSystemForm*>(form.ShownEditor());
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
    ASSERT_NE(quint8(object.Device.Record(63, 0)[2]), 77);
    system->RepeatPeriodUpDown->setFocus();
    system->RepeatPeriodUpDown->selectAll();
    QTest::keyClicks(system->RepeatPeriodUpDown, "77");
    ASSERT_TRUE(WaitUntil([&] { return system->Modified; }, 2000));
    form.Memo1->clear();
    form.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil(
        [&] { return form.Main.IdleFlag() == 1 && form.StatusText->text() != "Запись конфигурации в прибор..."; },
        60000));
    Spin(30);
    EXPECT_EQ(quint8(object.Device.Record(63, 0)[2]), 77);
    EXPECT_EQ(form.StatusText->text().toStdString(),
              "Конфигурация записана в прибор не полностью. Прибор не принял: пользователь <4> «Конф. кода "
              "доступа».");
    EXPECT_TRUE(WaitUntil([&] { return form.Memo1->toPlainText().contains(logged); }, 2000));
    EXPECT_FALSE(form.Memo1->toPlainText().contains("Изменение")) << form.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(form.Main.ChangesUnsaved);
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
}
