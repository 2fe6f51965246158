// The real main window, headless, against the simulated small radio panel:
// a read through the COM profile, an input edited in its editor and applied
// with OK, and the state view's initialisation page.

#include "SmallRadioSupport.h"
#include "editors/ChEdFrmXar.h"
#include "editors/InputsFormXar.h"
#include "firmware/DeviceInit.h"
#include "firmware/FormProgFrm.h"
#include "InitWaitDriver.h"
#include "protocol/CompactRecords.h"
#include "support/PanelWindow.h"
#include "support/Typing.h"

#include <QAction>
#include <QComboBox>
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
        UseSimPanel(sim.Device, 32);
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
        ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
        ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form));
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
        sim.Device.ClearLog();
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(SentTokens(sim), (QStringList{"L", "i0", "r17.0", "w0.1"}));
        EXPECT_EQ(ByteAt(sim.Device.Record(0, 1), 8), 42);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        // The state mode shows the initialisation page; Yes initialises.
        form.SelectCombo->setCurrentIndex(2);
        form.SelectComboClick();
        auto* init = dynamic_cast<TCtrlInitFrm*>(form.ShownEditor());
        ASSERT_NE(init, nullptr);
        sim.Device.ClearLog();
        form.Answer = true;
        // The device answers once it has reset, after the response time-out.
        form.Main.ResponseTimeout = 50;
        sim.Device.InitDelayMs = 300;
        TInitWaitDriver wait;
        wait.Ready = [&] {
            return sim.PendingWrites() == 0 && !sim.Device.Replies.isEmpty() && !form.Main.InitPending();
        };
        QTest::mouseClick(init->InitButton, Qt::LeftButton);
        EXPECT_TRUE(wait.ReadyInTime);
        // Ten seconds: a hundred steps of 100 ms.
        EXPECT_EQ(wait.Interval, 100);
        EXPECT_EQ(wait.FirstValue + wait.Steps, 101);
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
    {
        XarWindow form;
        form.resize(1000, 700);
        ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
        ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form));
        const QList<QTreeWidgetItem*> nodes = EveryNode(form.TreeView1());
        EXPECT_EQ(nodes.size(), 6 + 3 + 5 + 7 + 12);
        ASSERT_NO_FATAL_FAILURE(OpenEveryNode(form, nodes, "xar"));

        // The file out and back in.
        const QString path = dir.path() + "/xar.vkf";
        ASSERT_NO_FATAL_FAILURE(FileOutAndIn(form, path, 544));
        ASSERT_NE(dynamic_cast<TSmallRadioPage*>(form.Main.CurrentPage()), nullptr);
        // A 300-byte file is refused and changes nothing.
        ASSERT_NO_FATAL_FAILURE(RefusesCutFile(form, path, 300, dir.path() + "/cut.vkf"));
        ShootWindow(form, "xar-import-failed");

        // The repeats edited, then the report: it shows them as the page does.
        form.Messages.clear();
        ASSERT_NO_FATAL_FAILURE(RepeatsEditedThenReported(form, dir.path() + "/xar.txt"));
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();

        // "Стоп" in the middle of a read, then a whole read again.
        ASSERT_NO_FATAL_FAILURE(StopMidReadAndReadAgain(form, sim));
        EXPECT_NE(dynamic_cast<TSmallRadioPage*>(form.Main.CurrentPage()), nullptr);
        ShootWindow(form, "xar-reread");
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
        ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
        TFormProgFrm* page = form.NewFirmwarePage();
        ASSERT_TRUE(page->InitAction != nullptr);
        form.Answer = false;
        page->ActionInitExecute();
        Spin(50);
        EXPECT_TRUE(sim.Device.Frames.isEmpty());
        EXPECT_EQ(form.Questions, QStringList{kInitQuestion});
        EXPECT_TRUE(form.Messages.isEmpty());
        form.Answer = true;
        TInitWaitDriver wait;
        wait.Ready = [&] { return form.Main.ConfigQueue.IsEmpty(); };
        page->ActionInitExecute();
        EXPECT_TRUE(wait.ReadyInTime);
        // Fifty seconds: a hundred steps of 500 ms.
        EXPECT_EQ(wait.Interval, 500);
        EXPECT_EQ(wait.FirstValue + wait.Steps, 101);
        EXPECT_EQ(sim.Device.Frames, QList<QByteArray>{QByteArray::fromHex("1BD004030000889D")});
        EXPECT_EQ(form.Messages, QStringList{kInitDone});
        delete page;
    }
}

// The channel frequency is checked against the panel's 146-174 MHz band on
// its 12.5 kHz grid: in a configuration made without a device (no range
// reported) as well as after a read of the device's own range.  A refused
// frequency names the band and leaves the focus in its field.
TEST(XarWindow, AChannelFrequencyIsCheckedAgainstThePanelsBand)
{
    XarOnCom1 on;
    TPtySimulator& sim = on.sim;
    RegisterSmallRadioPages();
    {
        XarWindow form;
        ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
        const auto editChannel = [&](int channel, const QString& frequency) -> TChEdFrmXar* {
            QTreeWidgetItem* channels = TopNode(form.TreeView1(), "Каналы");
            if (!channels)
                return nullptr;
            form.TreeView1()->setCurrentItem(channels->child(channel));
            auto* editor = dynamic_cast<TChEdFrmXar*>(form.ShownEditor());
            if (!editor)
                return nullptr;
            TypeInto(editor->SenderEdit, "10");
            TypeInto(editor->ReceiverEdit, "20");
            TypeInto(editor->RetransEdit, "30");
            TypeInto(editor->FrequencyEdit, frequency);
            form.Questions.clear();
            form.Answer = true;  // correct the value
            if (!WaitUntil([&] { return form.ActionOK->isEnabled(); }))
                return nullptr;
            form.ActionOK->trigger();
            Spin(10);
            return editor;
        };
        const QString refused = "Ошибка параметра 'Частота канала, Гц':\nЧастота канала должна находится в "
                                "диапазоне: 146000000%174000000!";

        form.Main.CreateDeviceItemClick(32);
        ASSERT_EQ(form.Main.DeviceInfo.RangeStart(), 0u);
        TChEdFrmXar* editor = editChannel(0, "433920");
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(form.Questions.size(), 1);
        EXPECT_TRUE(form.Questions[0].startsWith(refused)) << form.Questions[0].toStdString();
        EXPECT_EQ(editor->FrequencyEdit->text(), "425000");
        EXPECT_EQ(form.focusWidget(), editor->FrequencyEdit);
        EXPECT_TRUE(editor->Modified);

        // A frequency of the band is taken, cut to the grid.  The device on
        // the line is asked about first (No: the change stays pending), then
        // written.
        TypeInto(editor->FrequencyEdit, "160006000");
        form.Answer = false;
        ASSERT_TRUE(ApplyWithOk(form));
        ASSERT_EQ(form.Questions.size(), 2);
        EXPECT_TRUE(form.Questions[1].startsWith("Обнаружен прибор c серийным номером: ")) << form.Questions[1].toStdString();
        EXPECT_TRUE(editor->Modified);
        ASSERT_TRUE(ApplyWithOk(form));
        EXPECT_EQ(form.Questions.size(), 2);
        auto* page = dynamic_cast<TVarskXar*>(form.Main.CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Channels().Frequency(0), 160000000);
        EXPECT_FALSE(editor->Modified);

        // The device reports its range: the same check after a read.
        ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form));
        EXPECT_EQ(form.Main.DeviceInfo.RangeStart(), 146000u);
        editor = editChannel(0, "174012500");
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(form.Questions.size(), 1);
        EXPECT_TRUE(form.Questions[0].startsWith(refused)) << form.Questions[0].toStdString();
        EXPECT_EQ(form.focusWidget(), editor->FrequencyEdit);
        sim.Device.ClearLog();
        TypeInto(editor->FrequencyEdit, "174000000");
        ASSERT_TRUE(ApplyWithOk(form));
        QByteArray written = sim.Device.Record(9, 0);
        EXPECT_EQ(RadioChannelBlock(UBytes(written)).Frequency(0), 174000000);
    }
}
