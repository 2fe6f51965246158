// The real main window, headless, against the simulated Kyv radio device: a
// whole read, every node opened, an input edited and applied with OK, the
// identifier with the access code set through its dialog (never shown in the
// protocol log), the file out and back in, "Стоп" midway.

#include "KyvSupport.h"
#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "pages/SmallDialogs.h"
#include "support/PanelWindow.h"
#include "support/ScriptedWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kyv_test;

TEST(KyvWindow, ReadEveryNodeEditCodesFileAndStop)
{
    TSimOnCom1 on;
    TPtySimulator& sim = on.sim;
    sim.Device.TypeCode = 34;
    sim.Device.AccessCode = 777;
    sim.Device.SetModel(SimModelFor(34));
    sim.Device.StateRecords = CompactGsmSimStates(34);
    gsm_test::Fill(sim.Device);
    RegisterKyvPages();
    QStringList log;  // outlives the window, which logs while it closes
    TScriptedWindow form;
    form.Main.Timer2.stop();
    form.Main.LogShown = true;
    QObject::connect(&form.Main, &TSessionEngine::logLine, &form, [&](const QString& l) { log << l; });
    form.show();
    form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
    ASSERT_EQ(form.Main.PortState, TLinkState::Open);

    form.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(
        WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; }, 30000));
    auto* page = dynamic_cast<TVarskKyv*>(form.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(form.Main.FailedReplies, 0);
    EXPECT_EQ(form.TreeView1()->topLevelItemCount(), 6);

    // Every node opens its page.
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < form.TreeView1()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = form.TreeView1()->topLevelItem(i);
        nodes << top;
        for (int k = 0; k < top->childCount(); ++k)
            nodes << top->child(k);
    }
    EXPECT_EQ(nodes.size(), 6 + 3 + 2 + 12);
    for (QTreeWidgetItem* node : nodes) {
        form.TreeView1()->setCurrentItem(node);
        Spin(5);
        ASSERT_NE(form.ShownEditor(), nullptr) << node->text(0).toStdString();
    }
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

    // Input 1 switched off with a click and applied with OK.
    QTreeWidgetItem* input = TopNode(form.TreeView1(), "Входы")->child(0);
    form.TreeView1()->setCurrentItem(input);
    auto* inputForm = dynamic_cast<TInputsFormKyv*>(form.ShownEditor());
    ASSERT_NE(inputForm, nullptr);
    const bool wasOn = inputForm->UseCheckBox->isChecked();
    QTest::mouseClick(inputForm->UseCheckBox, Qt::LeftButton, {}, QPoint(5, inputForm->UseCheckBox->height() / 2));
    ASSERT_NE(inputForm->UseCheckBox->isChecked(), wasOn);
    ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
    sim.Device.ClearLog();
    form.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && !sim.Device.Frames.isEmpty(); }, 10000));
    Spin(20);
    EXPECT_EQ(bool(ByteAt(sim.Device.Record(0, 0), 9) & 0x40), !wasOn);
    EXPECT_EQ(OverlayIndex(input) == -1, !wasOn);

    // The identifier with the access code through the system page's button
    // and its dialog.
    form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Системные настройки"));
    auto* system = dynamic_cast<TTimeFormKyv*>(form.ShownEditor());
    ASSERT_NE(system, nullptr);
    bool dialogSeen = false;
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<TUnitKyvEd*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        EXPECT_EQ(dialog->Edit2->echoMode(), QLineEdit::Password);  // the code is not shown
        QTest::keyClicks(dialog->Edit1, "12345");
        QTest::keyClicks(dialog->Edit2, "987654321");
        dialog->Button1->click();
    });
    sim.Device.ClearLog();
    log.clear();
    system->IDButton->click();
    ASSERT_TRUE(dialogSeen);
    ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && !sim.Device.Frames.isEmpty(); }, 10000));
    Spin(20);
    EXPECT_EQ(sim.Device.Record(54, 0), QByteArray::fromHex("3930B168DE3A"));
    EXPECT_FALSE(log.join('\n').contains("B1 68 DE 3A")) << log.join('\n').toStdString();

    // The file out and back in.
    const QString path = on.dir.path() + "/kyv.vkf";
    ASSERT_TRUE(form.ExportFile(path));
    EXPECT_EQ(QFileInfo(path).size(), 314);
    std::vector<quint8> block = page->ConfigBlock;
    ASSERT_TRUE(form.ImportFile(path));
    auto* loaded = dynamic_cast<TVarskKyv*>(form.Main.CurrentPage());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ConfigBlock, block);

    // The repeats edited, then the report: it shows them as the page does.
    form.Messages.clear();
    ASSERT_NO_FATAL_FAILURE(RepeatsEditedThenReported(form, on.dir.path() + "/kyv.txt"));
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
    block = dynamic_cast<TVarskKyv*>(form.Main.CurrentPage())->ConfigBlock;

    // "Стоп" midway through a read, then a read to the end.
    sim.Device.ClearLog();
    form.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return sim.Device.Frames.size() > 12; }, 10000));
    form.ActionStop->trigger();
    Spin(100);
    EXPECT_EQ(form.Main.IdleFlag(), 1);
    form.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(
        WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; }, 30000));
    auto* reread = dynamic_cast<TVarskKyv*>(form.Main.CurrentPage());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->ConfigBlock, block);
}
