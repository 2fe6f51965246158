// The firmware mode of the real main window: the update page in the right
// panel, its buttons, and whole updates against the simulated bootloader on
// a pseudo-terminal, with the window's watchdog switching the port.

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "firmware/BootFileBuilder.h"
#include "firmware/FormProgFrm.h"
#include "link/IOUnit.h"
#include "link/SerialPortList.h"
#include "sim/BootloaderSimulator.h"
#include "sim/PtySimulator.h"
#include "support/Wait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Replaces the window's message and question boxes with records and prepared answers, so that no
// modal box waits for a user during a test.
struct TestWindow : TMainForm
{
    QStringList Messages;
    QStringList Questions;
    std::deque<bool> Answers;
    // The status line says it as the window does; the box is left out.
    void ShowMessage(const QString& text) override
    {
        Messages << text;
        ShowStatus(text);
    }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        // A question without a prepared answer counts as refused, but it is still recorded in
        // Questions.
        if (Answers.empty())
            return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::optional<QString> AskAccessCode() override { return std::nullopt; }
};

// Runs the real window on a pseudo-terminal that is registered as port COM9 in a temporary
// settings file. A test enters firmware mode, starts the update and then attaches the loader as
// the device on the other end.
struct FirmwareWindow : ::testing::Test
{
    QTemporaryDir dir;
    TPtySimulator sim;
    TBootloaderSimulator loader;
    std::unique_ptr<TestWindow> form;
    TBootFileSpec spec;
    QString path;

    FirmwareWindow()
    {
        // Must come before OpenSettings and the window's construction, so that both work on the
        // temporary file.
        UseSettingsFile(dir.path() + "/settings.ini");
        QString error;
        if (!sim.Start(&error))
            ADD_FAILURE() << error.toStdString();
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM9", sim.SlavePath());
        // The port entry is written out before the window is built, so that COM9 can be found when
        // it is selected.
        settings->sync();
        form = std::make_unique<TestWindow>();
        // The watchdog stays off until a test starts it, so programming mode cannot begin at an
        // unexpected moment.
        form->Main.Timer2.stop();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->Main.SelectPort("COM9");
        spec.PageCount = 10;
        spec.PageSize = 40;
        path = dir.filePath("fw.bsk");
        EXPECT_TRUE(WriteFile(path, BuildBootFile(spec)));
        loader.PageCount = spec.PageCount;
        loader.PageSize = spec.PageSize;
    }
    ~FirmwareWindow() override
    {
        // The window goes first, while its settings file, the port and the folder still exist.
        // Members would otherwise be destroyed only after the settings path had been reset.
        form.reset();
        UseSettingsFile(QString());
    }
    // Chooses the firmware mode with the selector as a user does.
    TFormProgFrm* FirmwareMode()
    {
        form->SelectCombo->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which QComboBox keeps for choices
        // made by the user, so the signal is sent by hand.
        Q_EMIT form->SelectCombo->activated(1);
        return qobject_cast<TFormProgFrm*>(form->FirmwarePage);
    }
    // "Старт" with the file chosen in the open dialog, then the watchdog
    // switches the port and the device is switched on.
    void Start(TFormProgFrm* page)
    {
        page->Dialogue.AskBootFile = [this] { return path; };
        form->Answers.push_back(true);
        QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
        ASSERT_EQ(form->Main.ProgrammingCountdown, 10);
        // A 20 ms interval makes the watchdog run soon after the start, without the pace of normal
        // operation.
        form->Main.Timer2.start(20);
        ASSERT_TRUE(WaitUntil([&] { return form->Main.ProgrammingMode; }, 3000));
        // The page's buttons follow the engine's state with a delay, so the test waits for Stop to
        // become enabled before it checks that Start is disabled.
        ASSERT_TRUE(WaitUntil([&] { return page->Button1->isEnabled(); }, 3000));
        EXPECT_FALSE(page->BitBtn1->isEnabled());
        loader.Attach(sim);
    }
};
}  // namespace

TEST_F(FirmwareWindow, ModeShowsOnePageAndHidesIt)
{
    TFormProgFrm* page = FirmwareMode();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->isVisibleTo(form.get()));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->UpdTabSheet);
    // On a serial port the TFTP button is hidden. Asking relative to the page keeps the answer
    // independent of whether the window itself is visible.
    EXPECT_FALSE(page->Button2->isVisibleTo(page));
    EXPECT_EQ(page->Label2->text(), "0/0");
    EXPECT_EQ(page->Label7->text(), "0");
    EXPECT_TRUE(page->BitBtn1->isEnabled());
    EXPECT_FALSE(page->Button1->isEnabled());

    // Back to configuration: hidden, programming mode off.
    form->Main.ProgrammingMode = true;
    form->SelectCombo->setCurrentIndex(0);
    Q_EMIT form->SelectCombo->activated(0);
    EXPECT_FALSE(page->isVisibleTo(form.get()));
    EXPECT_FALSE(form->Main.ProgrammingMode);
    // Again: the same page.
    EXPECT_EQ(FirmwareMode(), page);
}

TEST_F(FirmwareWindow, TftpButtonOnlyOnTheReceiverLink)
{
    form->Main.SelectPort("IP");
    TFormProgFrm* page = FirmwareMode();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Button2->isVisibleTo(page));
    int started = 0;
    page->Dialogue.BeginTftpUpdate = [&started] { ++started; };
    // The first answer is no and must leave the start hook uncalled; the second is yes and must
    // call it exactly once.
    form->Answers.push_back(false);
    QTest::mouseClick(page->Button2, Qt::LeftButton);
    EXPECT_EQ(started, 0);
    ASSERT_FALSE(form->Questions.isEmpty());
    EXPECT_EQ(form->Questions.last(), TBootDialogue::TftpQuestion);
    form->Answers.push_back(true);
    QTest::mouseClick(page->Button2, Qt::LeftButton);
    EXPECT_EQ(started, 1);
}

TEST_F(FirmwareWindow, WholeUpdateThroughTheWindow)
{
    TFormProgFrm* page = FirmwareMode();
    ASSERT_NE(page, nullptr);
    Start(page);
    EXPECT_EQ(page->FileNameEdit->text(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(page->CLMemo->count(), 2);
    // The file lists hardware 3, 4 and software 0x1A05, 0x1A04, yet the first rows show 9.1.3 and
    // 1.10.0.4. The rows thus do not simply follow the file's order in both lists.
    EXPECT_EQ(page->CLMemo->item(0)->text(), "9.1.3");
    EXPECT_EQ(page->SCLMemo->item(0)->text(), "1.10.0.4");
    EXPECT_EQ(form->Main.IOUnit->Baud(), 38400);
    ASSERT_TRUE(WaitUntil([&] { return !form->Messages.isEmpty(); }, 10000));
    EXPECT_EQ(form->Messages, QStringList{TBootDialogue::SuccessText});
    EXPECT_EQ(loader.Image(), PagesOf(spec));
    QList<int> order;
    for (int k = 0; k < 10; ++k)
        order << k;
    EXPECT_EQ(loader.Requested, order);
    EXPECT_FALSE(form->Main.ProgrammingMode);
    // Refreshes the page at once, so that the labels and the bar are read in their final state and
    // not as of the last regular refresh.
    page->UpdateView();
    EXPECT_EQ(page->Label7->text(), "10");
    EXPECT_EQ(page->Label2->text(), "10/10");
    EXPECT_EQ(page->ProgressBar1->maximum(), 10);
    EXPECT_EQ(page->ProgressBar1->value(), 10);
    EXPECT_TRUE(page->BitBtn1->isEnabled());
    EXPECT_FALSE(page->Button1->isEnabled());
}

// The update's long outcome on the status line leaves the progress bar its
// width: the line shows as much of the text as fits, the hint all of it.
TEST_F(FirmwareWindow, TheProgressBarKeepsItsWidthAfterTheUpdate)
{
    form->resize(1000, 700);
    TFormProgFrm* page = FirmwareMode();
    ASSERT_NE(page, nullptr);
    Start(page);
    ASSERT_TRUE(WaitUntil([&] { return !form->Messages.isEmpty(); }, 10000));
    ASSERT_EQ(form->Messages, QStringList{TBootDialogue::SuccessText});
    // Lets pending layout events run, since the geometry is correct only after the status text has
    // been laid out.
    Spin(50);
    // The message has line breaks but the status line is a single line, so the expected text has
    // them turned into spaces and runs of blanks reduced to one.
    const QString whole = QString(TBootDialogue::SuccessText).replace('\n', ' ').simplified();
    EXPECT_EQ(form->ProgressBar1->width(), TMainForm::kProgressWidth);
    EXPECT_TRUE(form->ProgressBar1->isVisible());
    const QString shown = form->StatusText->text();
    // Either the whole text fits and is shown, or the tooltip has to carry it in full.
    EXPECT_TRUE(shown == whole || form->StatusText->toolTip() == whole) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Загрузка успешно завершена!")) << shown.toStdString();
    EXPECT_LE(form->StatusText->geometry().right(), form->ProgressBar1->geometry().left());
    // The bar's right edge is converted to window coordinates, to show that a long text has not
    // pushed it out of the window.
    EXPECT_LE(form->ProgressBar1->mapTo(form.get(), QPoint(form->ProgressBar1->width(), 0)).x(), form->width());
    // Resized, the same.
    form->resize(800, 700);
    Spin(50);
    EXPECT_EQ(form->ProgressBar1->width(), TMainForm::kProgressWidth);
    EXPECT_LE(form->StatusText->geometry().right(), form->ProgressBar1->geometry().left());
}

TEST_F(FirmwareWindow, StopAfterThreeOfTenPagesIsIncomplete)
{
    loader.StopAfter = 3;
    TFormProgFrm* page = FirmwareMode();
    ASSERT_NE(page, nullptr);
    Start(page);
    ASSERT_TRUE(WaitUntil([&] { return page->Label7->text() == "3"; }, 10000));
    Spin(100);
    // The device has fallen silent, but the silence limit is still at its default, so the update
    // is expected to be running when Stop is clicked.
    EXPECT_TRUE(form->Messages.isEmpty());
    QTest::mouseClick(page->Button1, Qt::LeftButton);
    EXPECT_EQ(form->Messages, QStringList{TBootDialogue::IncompleteText});
    EXPECT_FALSE(form->Main.ProgrammingMode);
    // The label counts three finished pages while the bar stands at 2, the number of the last page
    // counted from 0. Only a complete update moves the bar to its maximum.
    EXPECT_EQ(page->ProgressBar1->value(), 2);
}

TEST_F(FirmwareWindow, IncompatibleSoftwareOffersInitialisationAfterTheUpdate)
{
    loader.HardwareFirst = 9;
    loader.HardwareMiddle = 1;
    // The file's own last number is 3, but its compatibility list also holds 4, so the hardware
    // passes and only the software version is refused.
    loader.HardwareLast = 4;
    loader.SoftwareVersion = 0x0999;
    TFormProgFrm* page = FirmwareMode();
    ASSERT_NE(page, nullptr);
    int inits = 0;
    page->InitAction = [&inits] { ++inits; };
    form->Answers = {true, true};  // start; switch the check off
    page->Dialogue.AskBootFile = [this] { return path; };
    QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
    form->Main.Timer2.start(20);
    ASSERT_TRUE(WaitUntil([&] { return form->Main.ProgrammingMode; }, 3000));
    loader.Attach(sim);
    ASSERT_TRUE(WaitUntil([&] { return !form->Messages.isEmpty(); }, 10000));
    EXPECT_EQ(form->Messages, QStringList{TBootDialogue::IncompleteText});
    // The label becomes visible with a refresh of the page after the check is switched off, hence
    // the wait and not an immediate check.
    ASSERT_TRUE(WaitUntil([&] { return page->Label8->isVisibleTo(page); }, 1000));

    // The second start runs without the software check.
    form->Messages.clear();
    form->Answers = {true, true};  // start; initialise now
    // The watchdog timer is still running from the first start, so this click alone is enough to
    // bring programming mode back.
    QTest::mouseClick(page->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form->Main.ProgrammingMode; }, 3000));
    loader.Attach(sim);
    ASSERT_TRUE(WaitUntil([&] { return !form->Messages.isEmpty(); }, 10000));
    EXPECT_EQ(form->Questions.last(), TBootDialogue::InitOfferText);
    EXPECT_EQ(form->Messages, QStringList{TBootDialogue::PowerCycleText});
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(loader.Image(), PagesOf(spec));
}

TEST_F(FirmwareWindow, IncompatibleHardwareGetsItsMessageAndNothingIsSent)
{
    loader.HardwareFirst = 9;
    // The last number 3 is in the file's list, but the middle number is 2 where the file has 1. A
    // match of the last number alone must not be enough.
    loader.HardwareMiddle = 2;
    loader.HardwareLast = 3;
    loader.SoftwareVersion = 0x1A05;
    int bytesFromProgram = 0;
    // Connected before the update starts, so that no byte sent by the program can be missed.
    QObject::connect(&sim, &TSimTransport::frameReceived,
                     [&bytesFromProgram](const QByteArray& b) { bytesFromProgram += int(b.size()); });
    TFormProgFrm* page = FirmwareMode();
    ASSERT_NE(page, nullptr);
    Start(page);
    ASSERT_TRUE(WaitUntil([&] { return form->Messages.size() == 2; }, 10000));
    Spin(100);
    EXPECT_EQ(form->Messages, (QStringList{TBootDialogue::HardwareQuestion, TBootDialogue::HardwareRefusal}));
    EXPECT_EQ(bytesFromProgram, 0);
    // The refusal leaves programming mode on; it is not ended by the message.
    EXPECT_TRUE(form->Main.ProgrammingMode);
}
