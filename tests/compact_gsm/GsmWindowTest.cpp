// The real main window, headless, against the simulated compact GSM, small
// GSM and small radio panels: a whole read, every node opened, the GPRS node
// edited and applied with OK, the file out and back in, "Стоп" midway.

#include "compact_gsm/GsmPagesSupport.h"
#include "support/ScriptedWindow.h"
#include "models/compact/CompactGprs.h"
#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

using namespace gsm_test;

TEST(GsmWindow, ReadEveryNodeGprsEditFileAndStop)
{
    struct Case
    {
        int Code, FileSize;
    };
    for (const Case& c : {Case{67, 1045}, Case{73, 1045}, Case{68, 689}, Case{61, 689}, Case{63, 687}}) {
        SCOPED_TRACE(c.Code);
        TSimOnCom1 on;
        TPtySimulator& sim = on.sim;
        sim.Device.TypeCode = quint16(c.Code);
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(quint16(c.Code)));
        sim.Device.StateRecords = CompactGsmSimStates(quint16(c.Code));
        Fill(sim.Device);
        RegisterCompactGsmPages();
        TScriptedWindow form;
        form.Main.Timer2.stop();
        form.show();
        form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
        ASSERT_EQ(form.Main.PortState, TLinkState::Open);

        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              30000));
        ASSERT_NE(dynamic_cast<TCompactPage*>(form.Main.CurrentPage()), nullptr);
        EXPECT_EQ(form.Main.FailedReplies, 0);

        // Every node opens its page (the state node its panel).
        QList<QTreeWidgetItem*> nodes;
        for (int i = 0; i < form.TreeView1()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = form.TreeView1()->topLevelItem(i);
            nodes << top;
            for (int k = 0; k < top->childCount(); ++k)
                nodes << top->child(k);
        }
        for (QTreeWidgetItem* node : nodes) {
            form.TreeView1()->setCurrentItem(node);
            Spin(5);
            ASSERT_NE(form.ShownEditor(), nullptr) << node->text(0).toStdString();
        }
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        if (c.Code != 63) {
            form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Настройки GPRS"));
            auto* gprs = dynamic_cast<TLargeGprsForm*>(form.ShownEditor());
            ASSERT_NE(gprs, nullptr);
            gprs->AccessPointEdit->setFocus();
            gprs->AccessPointEdit->selectAll();
            QTest::keyClicks(gprs->AccessPointEdit, "internet");
            ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
            form.ActionOK->trigger();
            ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
            EXPECT_EQ(sim.Device.Record(89, 0).left(9), QByteArray("internet\0", 9));
        }

        const QString path = on.dir.path() + "/gsm.vkf";
        ASSERT_TRUE(form.ExportFile(path));
        EXPECT_EQ(QFileInfo(path).size(), c.FileSize);
        const std::vector<quint8> block = dynamic_cast<TCompactPage*>(form.Main.CurrentPage())->ConfigBlock;
        ASSERT_TRUE(form.ImportFile(path));
        EXPECT_EQ(dynamic_cast<TCompactPage*>(form.Main.CurrentPage())->ConfigBlock, block);

        sim.Device.ClearLog();
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return sim.Device.Frames.size() > 20; }, 10000));
        form.ActionStop->trigger();
        Spin(100);
        EXPECT_EQ(form.Main.IdleFlag(), 1);
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              30000));
    }
}
