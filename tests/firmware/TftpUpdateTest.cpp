// "Обновить через TFTP сервер" in the real window on the IP link: the
// simulated receiver gets the cipher-code request and then the object's
// update command, and no configuration session is opened.

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "connection/RemoteProfile.h"
#include "firmware/FormProgFrm.h"
#include "protocol/Bytes.h"
#include "sim/ReceiverSimulator.h"
#include "support/IpProfileFile.h"
#include "support/Wait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct TftpWindow : TMainForm
{
    QStringList Messages;
    QStringList Questions;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return true;
    }
    std::optional<QString> AskAccessCode() override { return std::nullopt; }
};
}  // namespace

TEST(TftpUpdate, TheObjectGetsTheUpdateCommand)
{
    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    {
        auto settings = OpenSettings();
        settings->setValue("Config/RemoteCfgServer", "");
        settings->sync();
    }
    TReceiverSimulator receiver;
    ASSERT_TRUE(receiver.Listen());
    TSimObject& object = receiver.AddObject(5, 70, 777, 4242);

    const QString name = "TFTP " + QString::number(QCoreApplication::applicationPid());
    const QString places = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/VarskFyx/Places";
    ASSERT_TRUE(QDir().mkpath(places));
    const QString profile = TIpProfileFile::Write(places, name, 3001);
    {
        TftpWindow form;
        form.Main.Timer2.stop();
        form.Main.ReceiverPort = receiver.Port();
        form.Main.NetSendWait = 0;
        form.show();
        const int index = form.NetworkBar->ConnectionList->findText(name);
        ASSERT_GE(index, 0);
        form.NetworkBar->ConnectionList->setCurrentIndex(index);
        form.NetworkBar->ConnectionListClick();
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
    UseSettingsFile(QString());
}
