// The real main window, headless, against the simulated small radio panel:
// a read through the COM profile, an input edited in its editor and applied
// with OK, and the state view's initialisation page.

#include "SmallRadioSupport.h"
#include "support/ScriptedWindow.h"
#include "app/window/NetworkBar.h"
#include "editors/InputsFormXar.h"
#include "firmware/DeviceInit.h"
#include "firmware/FormProgFrm.h"
#include "connection/ConnectForm.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
using XarWindow = TScriptedWindow;

// The simulated small radio panel on COM1.
struct XarOnCom1 : TSimOnCom1
{
    explicit XarOnCom1(bool model = true)
    {
        if (!model)
            return;
        sim.Device.TypeCode = 32;
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(32));
        FillXar(sim.Device);
    }
};
}  // namespace

TEST(XarWindow, ReadEditAnInputApplyItAndInitialise)
{
    XarOnCom1 on;
    TPtySimulator& sim = on.sim;
    RegisterSmallRadioPages();
    {
        XarWindow form;
        form.Main.Timer2.stop();
        form.show();
        form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
        ASSERT_EQ(form.Main.PortState, TLinkState::Open);

        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              30000));
        ASSERT_NE(dynamic_cast<TVarskXar*>(form.Main.CurrentPage()), nullptr);
        EXPECT_EQ(form.Main.FailedReplies, 0);

        QTreeWidgetItem* inputs = TopNode(form.TreeView1(), "Входы");
        ASSERT_NE(inputs, nullptr);
        ASSERT_EQ(inputs->childCount(), 5);
        form.TreeView1()->setCurrentItem(inputs->child(1));
        auto* editor = dynamic_cast<TInputsFormXar*>(form.ShownEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisibleTo(&form));
        editor->TreshEdit->setFocus();
        editor->TreshEdit->selectAll();
        QTest::keyClick(editor->TreshEdit, Qt::Key_Backspace);
        QTest::keyClicks(editor->TreshEdit, "42");
        EXPECT_TRUE(editor->Modified);
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        sim.Device.ClearLog();
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(10);
        QList<QByteArray> sent;
        for (const QByteArray& f : sim.Device.Frames)
            sent << f.mid(1, f.size() - 3);
        EXPECT_EQ(Tokens(sent), (QStringList{"L", "r17.0", "w0.1"}));
        EXPECT_EQ(ByteAt(sim.Device.Record(0, 1), 8), 42);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        // The state mode shows the initialisation page; Yes initialises.
        form.SelectCombo->setCurrentIndex(2);
        form.SelectComboClick();
        auto* init = dynamic_cast<TCtrlInitFrm*>(form.ShownEditor());
        ASSERT_NE(init, nullptr);
        sim.Device.ClearLog();
        form.Answer = true;
        QTest::mouseClick(init->InitButton, Qt::LeftButton);
        EXPECT_EQ(init->LastOutcome, TInitOutcome::Done);
        EXPECT_EQ(sim.Device.Frames, QList<QByteArray>{QByteArray::fromHex("1BD004030000889D")});
        ASSERT_FALSE(form.Messages.isEmpty());
        EXPECT_EQ(form.Messages.last(), kInitDone);
    }
}

// Every node of the tree opens its page in the real window; the file goes out
// and comes back; "Стоп" in the middle of a read leaves the window usable.
// With FYX_SHOT_DIR set, every page is saved there as a picture.
TEST(XarWindow, EveryNodeFilesAndStop)
{
    XarOnCom1 on;
    TPtySimulator& sim = on.sim;
    QTemporaryDir& dir = on.dir;
    RegisterSmallRadioPages();
    const QString shots = qEnvironmentVariable("FYX_SHOT_DIR");
    {
        XarWindow form;
        form.Main.Timer2.stop();
        form.resize(1000, 700);
        form.show();
        form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
        form.ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; },
                              30000));
        QList<QTreeWidgetItem*> nodes;
        for (int i = 0; i < form.TreeView1()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = form.TreeView1()->topLevelItem(i);
            nodes << top;
            top->setExpanded(true);
            for (int c = 0; c < top->childCount(); ++c)
                nodes << top->child(c);
        }
        EXPECT_EQ(nodes.size(), 6 + 3 + 5 + 7 + 12);
        int shot = 0;
        for (QTreeWidgetItem* node : nodes) {
            form.TreeView1()->setCurrentItem(node);
            Spin(5);
            ASSERT_NE(form.ShownEditor(), nullptr) << node->text(0).toStdString();
            EXPECT_TRUE(form.ShownEditor()->isVisibleTo(&form)) << node->text(0).toStdString();
            if (!shots.isEmpty())
                form.grab().save(shots + QString("/xar-%1.png").arg(++shot, 2, 10, QLatin1Char('0')));
        }
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        // The file out and back in.
        const QString path = dir.path() + "/xar.vkf";
        ASSERT_TRUE(form.ExportFile(path));
        EXPECT_EQ(QFileInfo(path).size(), 544);
        auto* before = dynamic_cast<TSmallRadioPage*>(form.Main.CurrentPage());
        ASSERT_NE(before, nullptr);
        const std::vector<quint8> block = before->ConfigBlock;
        ASSERT_TRUE(form.ImportFile(path));
        auto* after = dynamic_cast<TSmallRadioPage*>(form.Main.CurrentPage());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->ConfigBlock, block);
        // A 300-byte file is refused and changes nothing.
        QFile whole(path);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray head = whole.read(300);
        whole.close();
        const QString cut = dir.path() + "/cut.vkf";
        QFile shortFile(cut);
        ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
        shortFile.write(head);
        shortFile.close();
        form.Messages.clear();
        EXPECT_FALSE(form.ImportFile(cut));
        EXPECT_EQ(form.Main.CurrentPage(), after);
        EXPECT_EQ(after->ConfigBlock, block);
        ASSERT_EQ(form.Messages.size(), 1);
        if (!shots.isEmpty())
            form.grab().save(shots + "/xar-import-failed.png");

        // "Стоп" in the middle of a read, then a whole read again.
        form.Messages.clear();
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
        EXPECT_NE(dynamic_cast<TSmallRadioPage*>(form.Main.CurrentPage()), nullptr);
        if (!shots.isEmpty())
            form.grab().save(shots + "/xar-reread.png");
    }
}

// "Инициализация" of the firmware update page runs the same action: No sends
// nothing, Yes sends the one initialise command and reports the answer.
TEST(XarWindow, TheFirmwarePageInitialisesThroughTheSameAction)
{
    XarOnCom1 on(false);
    TPtySimulator& sim = on.sim;
    {
        XarWindow form;
        form.Main.Timer2.stop();
        form.show();
        form.NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
        ASSERT_EQ(form.Main.PortState, TLinkState::Open);
        TFormProgFrm* page = form.NewFirmwarePage();
        ASSERT_TRUE(page->InitAction != nullptr);
        form.Answer = false;
        page->ActionInitExecute();
        Spin(50);
        EXPECT_TRUE(sim.Device.Frames.isEmpty());
        EXPECT_EQ(form.Questions, QStringList{kInitQuestion});
        EXPECT_TRUE(form.Messages.isEmpty());
        form.Answer = true;
        page->ActionInitExecute();
        EXPECT_EQ(sim.Device.Frames, QList<QByteArray>{QByteArray::fromHex("1BD004030000889D")});
        EXPECT_EQ(form.Messages, QStringList{kInitDone});
        delete page;
    }
}
