// The real main window, headless, against the simulated relay/router on a
// pseudo-terminal: a read, every node opened, the system settings and a
// user's code edited and applied with OK, the configuration exported and
// imported again, a whole write, and a read stopped midway.

#include "RelayWindowSupport.h"
#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "link/SerialPortList.h"
#include "models/relay/RelayEditors.h"
#include "protocol/Cp1251.h"
#include "sim/PtySimulator.h"
#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"
#include "support/Wait.h"
#include "support/Typing.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Takes one main window through a whole session with a simulated relay node: read, edits, export,
// import, full write, interrupted read and a final read. The steps share one rig, one device and
// one window, so their order matters: the sender address typed into the settings is looked for
// later in the text report, and the tables restored by the import are what the full write sends.
// Device exchanges run through the event loop, so the test waits for the idle flag before it looks
// at the simulator's records and tables.
TEST(RelayWindowRoad, ReadEditExportImportWriteAndStop)
{
    RelayWindowRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    TPtySimulator& sim = rig.sim;
    TSimRelayNode& node = *rig.node;
    const QTemporaryDir& dir = rig.dir;
    // Little-endian fields: 20a70600 is 0x0006a720 = 436000, the frequency the editor shows below,
    // and 0500 at offset 4 is the sender address 5, later replaced by 77.
    sim.Device.SetRecord(88, 0, QByteArray::fromHex("20a7060005000c003c1e030a05"));
    {
        RelayWindow form;
        ASSERT_TRUE(form.ShowAndRead());
        auto* page = dynamic_cast<TVarskQop*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        // Three main routes plus two alternatives toward 5, all in one map.
        EXPECT_EQ(page->Routes.size(), 5u);
        EXPECT_EQ(page->LocalObjects.size(), 2u);

        // ---- every node, each with its picture (the routing nodes share one) ----
        QList<QImage> pictures;
        for (int i = 0; i < form.TreeView1()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* n = form.TreeView1()->topLevelItem(i);
            form.TreeView1()->setCurrentItem(n);
            EXPECT_NE(form.ShownEditor(), nullptr) << n->text(0).toStdString();
            const QImage picture = n->icon(0).pixmap(16, 16).toImage();
            EXPECT_FALSE(picture.isNull()) << n->text(0).toStdString();
            pictures << picture;
        }
        // Must stop the test on failure, because the next check indexes the list directly.
        ASSERT_EQ(pictures.size(), 7);
        EXPECT_EQ(pictures[2], pictures[3]);  // "Настройки маршрутизации", "Маршруты"
        QList<QImage> distinct;
        for (const QImage& p : pictures)
            if (!distinct.contains(p))
                distinct << p;
        // Seven nodes with one shared picture leave six different ones.
        EXPECT_EQ(distinct.size(), 6);

        // ---- the system settings, applied with OK ----
        form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Системные настройки"));
        auto* system = dynamic_cast<TTimeFormQop*>(form.ShownEditor());
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->FreqEdit->text(), "436000");
        TypeInto(system->SenderEdit, "77");
        TypeInto(system->FreqEdit, "434000000");
        // A disabled action ignores trigger(), so OK has to become enabled first.
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(10);
        EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(88, 0)) + 4), 77);
        EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(88, 0))), 434000000u);

        // ---- a user's code ----
        QTreeWidgetItem* user = TopNode(form.TreeView1(), "Пользователи")->child(3);
        form.TreeView1()->setCurrentItem(user);
        auto* code = dynamic_cast<TAccCodeQop*>(form.ShownEditor());
        ASSERT_NE(code, nullptr);
        TypeInto(code->KodeEdit, "2468");
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(10);
        EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(5, 3)) + 2), 2468u);
        EXPECT_EQ(ByteAt(sim.Device.Record(5, 3), 0), 8);
        // The node is looked up afresh, so the check does not rely on the item pointer taken
        // before the write.
        EXPECT_EQ(OverlayIndex(TopNode(form.TreeView1(), "Пользователи")->child(3)), -1);

        // ---- export and import ----
        form.FileName = dir.path() + "/relay.vkf";
        form.ActionSaveToFile->trigger();
        form.FileName = dir.path() + "/relay.txt";
        form.ActionSaveToFile->trigger();
        QFile report(form.FileName);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        // The report is compared as raw bytes, hence the label converted to CP1251.
        EXPECT_TRUE(report.readAll().contains("2.1 " + ToCp1251(QString::fromUtf8("Адрес прибора")) + " = 77"));
        // A copy, since the page's own tables are emptied next so that only the import can fill
        // them again.
        const auto routes = page->Routes;
        page->Routes.clear();
        page->LocalObjects.clear();
        form.FileName = dir.path() + "/relay.vkf";
        form.ActionLoadFromFile->trigger();
        // Fetched again, as the page may be another object after loading.
        page = dynamic_cast<TVarskQop*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->Routes.size(), routes.size());
        for (const auto& [key, route] : routes)
            EXPECT_EQ(page->Routes[key].Bytes, route.Bytes) << key;
        EXPECT_EQ(page->LocalObjects.size(), 2u);

        // ---- a whole write ----
        node.MainRoutes.clear();
        node.Alternatives.clear();
        node.Objects.clear();
        form.ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 20000));
        Spin(10);
        EXPECT_EQ(node.MainRoutes.size(), 3u);
        EXPECT_EQ(node.Alternatives[5].size(), 2u);
        EXPECT_EQ(node.Objects.size(), 2u);

        // ---- a read stopped midway, then a whole one ----
        sim.ReplyDelayMs = 30;
        const qsizetype before = node.Requests.size();
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return node.Requests.size() >= before + 2; }, 20000));
        form.ActionStop->trigger();
        EXPECT_EQ(form.Main.IdleFlag(), 1);
        EXPECT_TRUE(form.Main.ConfigQueue.IsEmpty());
        // Longer than the 30 ms delay, so a reply still under way arrives while nothing is queued.
        Spin(200);
        sim.ReplyDelayMs = 0;
        ASSERT_TRUE(form.ReadAgain());
        page = dynamic_cast<TVarskQop*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Routes.size(), 5u);
        // Covers the whole session, as the window collects its messages here instead of showing
        // them.
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
    }
}
