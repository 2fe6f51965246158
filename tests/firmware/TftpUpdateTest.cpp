// "Обновить через TFTP сервер" in the real window on the IP link: the
// simulated receiver gets the cipher-code request and then the object's
// update command, and no configuration session is opened.

#include "firmware/FormProgFrm.h"
#include "protocol/Bytes.h"
#include "support/ReceiverWindow.h"
#include "support/Wait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Every question kept and answered Yes.
struct TftpWindow : TNetWindow
{
    QStringList Questions;
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return true;
    }
};
}  // namespace

TEST(TftpUpdate, TheObjectGetsTheUpdateCommand)
{
    TReceiverHere here;
    TReceiverSimulator& receiver = here.receiver;
    ASSERT_TRUE(here.Listening);
    TSimObject& object = receiver.AddObject(5, 70, 777, 4242);

    const QString name = "TFTP " + QString::number(QCoreApplication::applicationPid());
    const QString places = TIpProfileFile::PlacesDir();
    ASSERT_TRUE(QDir(places).exists());
    const QString profile = TIpProfileFile::Write(places, name, 3001);
    {
        TftpWindow form;
        here.Prepare(form);
        form.show();
        ASSERT_TRUE(ChooseProfile(form, name));
        ASSERT_EQ(form.Main.PortName, "IP");
        ASSERT_TRUE(WaitUntil([&] { return form.Main.PortState == TLinkState::Open; }, 5000));

        form.SelectCombo->setCurrentIndex(1);
        Q_EMIT form.SelectCombo->activated(1);
        auto* page = qobject_cast<TFormProgFrm*>(form.FirmwarePage);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->Button2->isVisible());
        QTest::mouseClick(page->Button2, Qt::LeftButton);
        EXPECT_EQ(form.Questions, QStringList{TBootDialogue::TftpQuestion});
        ASSERT_TRUE(WaitUntil([&] { return !object.ControlBlocks.isEmpty(); }, 10000));
        Spin(100);
        // One command after the cipher code, carrying the object's access
        // code; it is not the session start.
        ASSERT_EQ(object.ControlBlocks.size(), 1);
        EXPECT_EQ(GetLe32(UBytes(object.ControlBlocks[0])), 777u);
        EXPECT_FALSE(object.SessionOpen);
        EXPECT_FALSE(form.Main.ProgrammingMode);
    }
    QFile::remove(profile);
}
