// The module's page on the "UDP" link: the settings editor's Apply and its two
// buttons reach the simulated module through the UDP session.

#include "udp/UdpFixture.h"

#include "models/ethernet/EthSetForm.h"
#include "pages/TreeNodes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Follows a change from the editor's fields and buttons to the simulated module, judging it by the
// requests in sim.Received and the values the simulator then holds. ReadModule must come first, so
// that the editor opened by OpenSettings shows the module's own records. The dialog hooks are
// static and outlive a test, so the destructor clears them.
struct EthernetOnUdp : UdpModuleFixture
{
    TEthSetForm* OpenSettings()
    {
        QTreeWidget* tree = hosted.host.TreeView1();
        tree->clear();
        Page()->BuildTree(tree);
        tree->setCurrentItem(tree->topLevelItem(1));
        return qobject_cast<TEthSetForm*>(hosted.host.ShownEditor());
    }
    ~EthernetOnUdp() override
    {
        TTovrinEthernet::AskCodeAndId = nullptr;
        TTovrinEthernet::AskRemoteCode = nullptr;
    }
};
}  // namespace

TEST_F(EthernetOnUdp, SettingsEditorChangesTheReceiverAddress)
{
    ASSERT_TRUE(ReadModule());
    TEthSetForm* editor = OpenSettings();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->RecIPEdit->text(), "192.168.1.1");
    editor->RecIPEdit->setText("10.1.2.3");
    sim.Received.clear();
    editor->Apply();
    ASSERT_TRUE(WaitIdle());
    // Each record is written after a search of its own, the system record before the network one.
    EXPECT_EQ(sim.Received, QStringList({"search", "1:94", "search", "1:93"}));
    EXPECT_EQ(sim.Network.mid(4, 4), QByteArray::fromHex("0A010203"));
    // The port is held twice in the record, and both copies must agree after the write.
    EXPECT_EQ(sim.Network.mid(16, 2), sim.Network.mid(18, 2));
}

TEST_F(EthernetOnUdp, CodeButtonsWriteThroughTheSession)
{
    ASSERT_TRUE(ReadModule());
    TEthSetForm* editor = OpenSettings();
    ASSERT_NE(editor, nullptr);
    sim.Received.clear();
    // An identifier beyond 16 bits is refused, nothing is sent.
    TTovrinEthernet::AskCodeAndId = [] { return std::make_optional(std::make_pair(qint64(70000), qint64(5))); };
    editor->IdentPasswordBut->click();
    // A refusal gives no event to wait for, so a short pause lets a wrongly sent request show up.
    Spin(50);
    EXPECT_TRUE(sim.Received.isEmpty());
    EXPECT_EQ(ui.Messages.size(), 1);
    TTovrinEthernet::AskCodeAndId = [] { return std::make_optional(std::make_pair(qint64(12), qint64(654321))); };
    editor->IdentPasswordBut->click();
    ASSERT_TRUE(WaitUntil([&] { return engine.AccessCode == 654321u; }));
    EXPECT_EQ(sim.SystemId, 12);
    // A cancelled dialog writes nothing.
    sim.Received.clear();
    TTovrinEthernet::AskRemoteCode = [] { return std::optional<qint64>(); };
    editor->RemPasswordBut->click();
    Spin(50);
    EXPECT_TRUE(sim.Received.isEmpty());
    TTovrinEthernet::AskRemoteCode = [] { return std::optional<qint64>(777888); };
    editor->RemPasswordBut->click();
    // Waits on the module's own key, which proves that the write arrived there.
    ASSERT_TRUE(WaitUntil([&] { return sim.Key == 777888u; }));
}
