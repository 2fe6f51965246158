// The real main window, headless, against the simulated type-7 panel on a
// pseudo-terminal: a read builds the tree, every node opens its editor, a
// channel edited and confirmed with OK reaches the device, and a whole
// write leaves the device as the window shows it.

#include "OlderRoad.h"
#include "editors/ChanEditFrm.h"
#include "pages/TreeNodes.h"
#include "support/PanelWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QTest>

namespace {
using QelWindow = TScriptedWindow;
}  // namespace

TEST(QelWindowRoad, ReadOpenEveryNodeEditAndWrite)
{
    TSimOnCom1 on;
    TPtySimulator& sim = on.sim;
    UseSimPanel(sim.Device, 7);
    FillDistinctive(sim.Device, 16);
    QByteArray admin = sim.Device.Record(5, 1);
    admin[0] = 8;
    sim.Device.SetRecord(5, 1, admin);
    RegisterOlderPages();
    {
        QelWindow form;
        ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
        ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form, 60000));
        ASSERT_NE(dynamic_cast<TVarskQel*>(form.Main.CurrentPage()), nullptr);
        EXPECT_EQ(form.Main.FailedReplies, 0);
        QTreeWidget* tree = form.TreeView1();

        // Every top node and its first child open an editor of their kind.
        int opened = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            top->setExpanded(true);
            for (QTreeWidgetItem* node : {top, top->child(0)}) {
                if (!node)
                    continue;
                SCOPED_TRACE(node->text(0).toStdString());
                tree->setCurrentItem(node);
                Spin(5);
                TEditForm* shown = form.ShownEditor();
                // A group of arming types opens nothing: the pane is empty,
                // not the editor of the node before.
                if (NodeKind(node) == KindNone && !shown) {
                    ++opened;
                    continue;
                }
                ASSERT_NE(shown, nullptr);
                if (NodeKind(node) != KindNone)
                    EXPECT_TRUE(shown->Tag == NodeKind(node) || NodeKind(node) == KindList) << shown->Tag;
                ++opened;
            }
        }
        EXPECT_GE(opened, 20);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        // The alarm channel switched off and confirmed with OK.
        QTreeWidgetItem* alarm = TopNode(tree, "Каналы")->child(1);
        tree->setCurrentItem(alarm);
        auto* channel = dynamic_cast<TChanEditFrm*>(form.ShownEditor());
        ASSERT_NE(channel, nullptr);
        const bool wasOn = ByteAt(sim.Device.Record(9, 0), 7) & 1;
        EXPECT_EQ(channel->AlertCUsedCheckBox->isChecked(), wasOn);
        QTest::mouseClick(channel->AlertCUsedCheckBox, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        sim.Device.ClearLog();
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(10);
        EXPECT_EQ(bool(ByteAt(sim.Device.Record(9, 0), 7) & 1), !wasOn);

        // A whole write to a device that forgot its configuration gives it
        // back as the window shows it, the switched channel with it.
        const auto shown = ForgetOlderConfiguration(sim.Device);
        form.ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && !form.Main.IsBusy(); }, 60000));
        EXPECT_FALSE(sim.Device.Requests().isEmpty());
        EXPECT_EQ(form.Main.FailedReplies, 0);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
        ExpectOlderConfiguration(sim.Device, shown, 16);
        EXPECT_EQ(bool(ByteAt(sim.Device.Record(9, 0), 7) & 1), !wasOn);
    }
    UseSettingsFile(QString());
}
