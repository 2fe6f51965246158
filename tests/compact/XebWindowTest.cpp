// The real main window, headless, against the simulated compact radio
// panel: a whole read through the COM profile, every node's page, a key read
// through the wait window into the open user editor, the file out and back
// in (and refused when cut short), the report, and "Стоп" in the middle of a
// read.  With FYX_SHOT_DIR set, every page is saved there as a picture.

#include "CompactSupport.h"
#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "editors/AcEditFrmXeb.h"
#include "editors/SmallStatusForms.h"
#include "protocol/Cp1251.h"
#include "support/ScriptedWindow.h"

#include <QFile>
#include <QFileInfo>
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
        sim.Device.TypeCode = 65;
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(65));
        SetSimLiveState(sim.Device);
        FillXeb(sim.Device);
    }
};

QStringList Sent(const TPtySimulator& sim)
{
    QList<QByteArray> out;
    for (const QByteArray& f : sim.Device.Frames)
        out << f.mid(1, f.size() - 3);
    return Tokens(out);
}
}  // namespace

TEST(XebWindow, ReadEveryNodeKeyReadFilesReportAndStop)
{
    XebOnCom1 on;
    TPtySimulator& sim = on.sim;
    QTemporaryDir& dir = on.dir;
    RegisterCompactPages();
    const QString shots = qEnvironmentVariable("FYX_SHOT_DIR");
    {
        XebWindow form;
        form.Main.Timer2.stop();
        form.resize(1000, 700);
        form.show();
        form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
        ASSERT_EQ(form.Main.PortState, TLinkState::Open);
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              30000));
        ASSERT_NE(dynamic_cast<TVarskXeb*>(form.Main.CurrentPage()), nullptr);
        EXPECT_EQ(form.Main.FailedReplies, 0);
        const QStringList read = Sent(sim);
        ASSERT_GE(read.size(), 75);
        EXPECT_EQ(read.mid(read.size() - 75), XebReadList());

        // Every node opens its page.
        QList<QTreeWidgetItem*> nodes;
        for (int i = 0; i < form.TreeView1()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = form.TreeView1()->topLevelItem(i);
            nodes << top;
            top->setExpanded(true);
            for (int c = 0; c < top->childCount(); ++c)
                nodes << top->child(c);
        }
        EXPECT_EQ(nodes.size(), 6 + 3 + 5 + 7 + 24);
        int shot = 0;
        for (QTreeWidgetItem* node : nodes) {
            form.TreeView1()->setCurrentItem(node);
            Spin(5);
            ASSERT_NE(form.ShownEditor(), nullptr) << node->text(0).toStdString();
            EXPECT_TRUE(form.ShownEditor()->isVisibleTo(&form)) << node->text(0).toStdString();
            if (!shots.isEmpty())
                form.grab().save(shots + QString("/xeb-%1.png").arg(++shot, 2, 10, QLatin1Char('0')));
        }
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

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
        EXPECT_TRUE(Sent(sim).contains("c14"));
        EXPECT_EQ(editor->EKEdits[0]->text(), "A1");
        EXPECT_TRUE(editor->Modified);
        sim.Device.ClearLog();
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(10);
        EXPECT_EQ(Sent(sim), (QStringList{"L", "r17.0", "w5.2"}));
        EXPECT_EQ(sim.Device.Record(5, 2).mid(6, 6), QByteArray::fromHex("A1B2C3D4E5F6"));
        EXPECT_EQ(OverlayIndex(user), -1);
        form.Messages.clear();

        // The file out and back in.
        const QString path = dir.path() + "/xeb.vkf";
        ASSERT_TRUE(form.ExportFile(path));
        EXPECT_EQ(QFileInfo(path).size(), 811);
        auto* before = dynamic_cast<TVarskXeb*>(form.Main.CurrentPage());
        const std::vector<quint8> block = before->ConfigBlock;
        ASSERT_TRUE(form.ImportFile(path));
        auto* after = dynamic_cast<TVarskXeb*>(form.Main.CurrentPage());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->ConfigBlock, block);
        // Cut to 810 or 733 bytes: refused, nothing changes.
        QFile whole(path);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        whole.close();
        for (int size : {810, 733}) {
            const QString cut = dir.path() + QString("/cut%1.vkf").arg(size);
            QFile shortFile(cut);
            ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
            shortFile.write(bytes.left(size));
            shortFile.close();
            form.Messages.clear();
            EXPECT_FALSE(form.ImportFile(cut));
            EXPECT_EQ(form.Main.CurrentPage(), after);
            EXPECT_EQ(after->ConfigBlock, block);
            EXPECT_EQ(form.Messages, QStringList{"Не удалось загрузить конфигурацию из файла:\n'" + cut + "'!"});
        }
        form.Messages.clear();

        // The report through the export action.
        const QString report = dir.path() + "/xeb.TXT";
        ASSERT_TRUE(form.ExportFile(report));
        QFile text(report);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_TRUE(text.readAll().contains(ToCp1251("  6.3 Пользователь 3\r\n")));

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
        if (!shots.isEmpty())
            form.grab().save(shots + "/xeb-state.png");
        form.SelectCombo->setCurrentIndex(0);
        form.SelectComboClick();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        form.Messages.clear();

        // "Стоп" in the middle of a read, then a whole read again.
        sim.Device.ClearLog();
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return sim.Device.Frames.size() > 20; }, 10000));
        form.ActionStop->trigger();
        Spin(100);
        EXPECT_EQ(form.Main.IdleFlag(), 1);
        const qsizetype stoppedAt = sim.Device.Frames.size();
        Spin(200);
        EXPECT_LE(sim.Device.Frames.size(), stoppedAt + 1);
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              30000));
        EXPECT_NE(dynamic_cast<TVarskXeb*>(form.Main.CurrentPage()), nullptr);
        if (!shots.isEmpty())
            form.grab().save(shots + "/xeb-reread.png");
    }
}
