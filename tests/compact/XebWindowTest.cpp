// The real main window, headless, against the simulated compact radio
// panel: a whole read through the COM profile, every node's page, a key read
// through the wait window into the open user editor, the file out and back
// in (and refused when cut short), the report, and "Стоп" in the middle of a
// read.  With FYX_SHOT_DIR set, every page is saved there as a picture.

#include "CompactSupport.h"
#include "editors/AcEditFrmXeb.h"
#include "editors/SmallStatusForms.h"
#include "protocol/Cp1251.h"
#include "support/PanelWindow.h"

#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {
using XebWindow = TScriptedWindow;

struct XebOnCom1 : TSimOnCom1
{
    XebOnCom1()
    {
        UseSimPanel(sim.Device, 65);
        SetSimLiveState(sim.Device);
        FillXeb(sim.Device);
    }
};
}  // namespace

TEST(XebWindow, ReadEveryNodeKeyReadFilesReportAndStop)
{
    XebOnCom1 on;
    TPtySimulator& sim = on.sim;
    QTemporaryDir& dir = on.dir;
    RegisterCompactPages();
    {
        XebWindow form;
        form.resize(1000, 700);
        ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
        ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form));
        ASSERT_NE(dynamic_cast<TVarskXeb*>(form.Main.CurrentPage()), nullptr);
        EXPECT_EQ(form.Main.FailedReplies, 0);
        const QStringList read = SentTokens(sim);
        ASSERT_GE(read.size(), 75);
        EXPECT_EQ(read.mid(read.size() - 75), XebReadList());

        // Every node opens its page.
        const QList<QTreeWidgetItem*> nodes = EveryNode(form.TreeView1());
        EXPECT_EQ(nodes.size(), 6 + 3 + 5 + 7 + 24);
        ASSERT_NO_FATAL_FAILURE(OpenEveryNode(form, nodes, "xeb"));

        // A key read: the wait window asks the device, the key lands in the
        // open user editor and is written by OK.
        QTreeWidgetItem* user = TopNode(form.TreeView1(), "Пользователи")->child(2);
        form.TreeView1()->setCurrentItem(user);
        auto* editor = dynamic_cast<TAcEditFrmXeb*>(form.ShownEditor());
        ASSERT_NE(editor, nullptr);
        sim.Device.ClearLog();
        QTest::mouseClick(editor->ReadKeyButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !form.Messages.isEmpty(); }, 10000));
        EXPECT_EQ(form.Messages.last(), "Cчитан и присвоен пользователю ключ: F6E5D4C3B2A1");
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        EXPECT_TRUE(SentTokens(sim).contains("c14"));
        EXPECT_EQ(editor->EKEdits[0]->text(), "A1");
        EXPECT_TRUE(editor->Modified);
        sim.Device.ClearLog();
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(SentTokens(sim), (QStringList{"L", "r17.0", "w5.2"}));
        EXPECT_EQ(sim.Device.Record(5, 2).mid(6, 6), QByteArray::fromHex("A1B2C3D4E5F6"));
        EXPECT_EQ(OverlayIndex(user), -1);
        form.Messages.clear();

        // The file out and back in.
        const QString path = dir.path() + "/xeb.vkf";
        ASSERT_NO_FATAL_FAILURE(FileOutAndIn(form, path, 811));
        ASSERT_NE(dynamic_cast<TVarskXeb*>(form.Main.CurrentPage()), nullptr);
        // Cut to 810 or 733 bytes: refused, nothing changes.
        for (int size : {810, 733})
            ASSERT_NO_FATAL_FAILURE(RefusesCutFile(form, path, size, dir.path() + QString("/cut%1.vkf").arg(size)));
        form.Messages.clear();

        // The report through the export action, after the repeats were
        // edited: it shows them as the page does.
        const QString report = dir.path() + "/xeb.TXT";
        ASSERT_NO_FATAL_FAILURE(RepeatsEditedThenReported(form, report));
        EXPECT_TRUE(ReportFileLines(report).contains("  6.3 Пользователь 3"));
        form.Messages.clear();

        // The state mode: the status panel polls the device's state block
        // and shows its figures; the state view's other nodes show nothing.
        form.SelectCombo->setCurrentIndex(2);
        form.SelectComboClick();
        auto* panel = dynamic_cast<TStatistXebForm*>(form.ShownEditor());
        ASSERT_NE(panel, nullptr);
        auto* supply = panel->findChild<QLineEdit*>("OutV");
        ASSERT_NE(supply, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return supply->text() == "12.34"; }, 10000));
        EXPECT_EQ(panel->findChild<QLineEdit*>("KSVEdit")->text(), "1.05");
        EXPECT_EQ(panel->findChild<QLineEdit*>("Inp4")->text(), "Сработал (12.3 В)");
        ShootWindow(form, "xeb-state");
        form.SelectCombo->setCurrentIndex(0);
        form.SelectComboClick();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        form.Messages.clear();

        // "Стоп" in the middle of a read, then a whole read again.
        ASSERT_NO_FATAL_FAILURE(StopMidReadAndReadAgain(form, sim));
        EXPECT_NE(dynamic_cast<TVarskXeb*>(form.Main.CurrentPage()), nullptr);
        ShootWindow(form, "xeb-reread");
    }
}
