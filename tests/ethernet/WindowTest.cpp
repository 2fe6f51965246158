// The real main window, headless, with a UDP profile pointed at the simulated
// module on loopback: a read, the settings editor changing the receiver's
// address, and the module holding it.

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "app/window/UdpSession.h"
#include "connection/ConnectForm.h"
#include "connection/RemoteProfile.h"
#include "models/ethernet/EthSetForm.h"
#include "models/ethernet/TovrinEthernet.h"
#include "sim/UdpModuleSim.h"
#include "support/Wait.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
struct UdpWindow : TMainForm
{
    QStringList Messages;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString&) override { return false; }
    std::optional<QString> AskAccessCode() override { return QString("1"); }
};

QTreeWidgetItem* TopNode(QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}
}  // namespace

TEST(EthernetWindow, ReadTheModuleChangeTheReceiverAddressAndWriteIt)
{
    constexpr qint32 kNumber = 0x000102;
    constexpr quint32 kRemoteCode = 218046937;
    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    TUdpModuleSim sim;
    ASSERT_TRUE(sim.Start());
    sim.Hardware = ModuleHardwareAddress({0x00, 0x08, 0xDC}, kNumber);
    sim.Key = kRemoteCode;
    sim.System = QByteArray::fromHex("0100010014000101");
    sim.Network = QByteArray::fromHex("C0A8010AC0A80101FFFFFF00C0A80101983A983AA500");
    {
        auto settings = OpenSettings();
        settings->setValue("Config/UdpPort", sim.Port());
        settings->setValue("Config/UdpBroadcast", "127.0.0.1");
        settings->sync();
    }
    RegisterEthernetPages();
    QString profilePath;
    {
        UdpWindow form;
        form.Main.Timer2.stop();
        TUdpSession* udp = TUdpSession::Of(&form.Main);
        ASSERT_NE(udp, nullptr);
        udp->LocalPort = 0;
        udp->BindAddress = QHostAddress::LocalHost;

        // A UDP network whose one device is the module.
        TRemoteInfo head = NetworkProfile::BuiltInHeader();
        head.LinkKind = LinkUdp;
        head.Port = NetworkProfile::kUdpPort;
        TRemoteDeviceRow row;
        row.NumberText = NetworkProfile::NumberToMac(kNumber);
        row.Name = "Модуль";
        row.TypeName = NetworkProfile::EthernetTypeName();
        row.RemoteAccessCode = kRemoteCode;
        const QString name = QStringLiteral("UDP-%1").arg(QRandomGenerator::global()->generate());
        profilePath = NetworkProfile::ProfilePath(form.PlacesDir, name);
        NetworkProfile::Write(profilePath, NetworkProfile::Build(head, {row}, true));

        form.show();
        form.NetworkBar->ConnectForm()->SetPlaceFile(name);
        ASSERT_EQ(form.Main.PortName, "UDP");
        ASSERT_EQ(form.Main.PortState, TLinkState::Open);
        EXPECT_EQ(form.Main.RemoteInfo.ObjectNumber, kNumber);

        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() == 2; },
                              10000));
        ASSERT_NE(qobject_cast<TTovrinEthernet*>(form.Main.CurrentPage()), nullptr);
        EXPECT_EQ(sim.Received, QStringList({"search", "7:0", "7:3", "7:2", "7:1", "2:17", "2:94", "2:93"}));

        form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Системные настройки"));
        auto* editor = qobject_cast<TEthSetForm*>(form.ShownEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->RecIPEdit->text(), "192.168.1.1");
        editor->RecIPEdit->setFocus();
        editor->RecIPEdit->selectAll();
        QTest::keyClick(editor->RecIPEdit, Qt::Key_Backspace);
        QTest::keyClicks(editor->RecIPEdit, "10.9.8.7");
        EXPECT_TRUE(editor->Modified);
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        sim.Received.clear();
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return sim.Received.size() == 4 && form.Main.IdleFlag() == 1; }, 10000));
        EXPECT_EQ(sim.Received, QStringList({"search", "1:94", "search", "1:93"}));
        EXPECT_EQ(sim.Network.mid(4, 4), QByteArray::fromHex("0A090807"));
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
    }
    QFile::remove(profilePath);
    UseSettingsFile(QString());
}
