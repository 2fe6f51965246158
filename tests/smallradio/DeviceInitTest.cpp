// Device initialisation against the simulated panel: the question, the one
// initialise command without a login, the wait that runs its whole time for
// a device answering once it has reset, and a closing message that tells
// what the device answered.

#include "SmallRadioSupport.h"
#include "firmware/BootDialogue.h"
#include "firmware/DeviceInit.h"
#include "InitWaitDriver.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {
const QByteArray kInitFrame = QByteArray::fromHex("1BD004030000889D");
}

TEST_F(XarRoad, InitialisationAnsweredYesSendsTheCommandWithoutALogin)
{
    ASSERT_EQ(engine.AccessCode, 0u);
    ui.YesNo.push_back(true);
    TInitWaitDriver wait;
    wait.Ready = [&] { return engine.ConfigQueue.IsEmpty(); };
    EXPECT_EQ(RunDeviceInit(&engine, 100, nullptr), TInitOutcome::Done);
    ASSERT_EQ(ui.Questions.size(), 1);
    EXPECT_EQ(ui.Questions[0], kInitQuestion);
    EXPECT_EQ(sim.Device.RawReceived, kInitFrame + QByteArray(2, '\0'));
    EXPECT_EQ(ui.Messages, QStringList{kInitDone});
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_FALSE(engine.ResponseTimerActive());
}

TEST_F(XarRoad, InitialisationAnsweredNoSendsNothing)
{
    ui.YesNo.push_back(false);
    EXPECT_EQ(RunDeviceInit(&engine, 100, nullptr), TInitOutcome::Declined);
    Spin(50);
    EXPECT_TRUE(sim.Device.RawReceived.isEmpty());
    EXPECT_TRUE(ui.Messages.isEmpty());
}

// The device answers the initialise command once it has reset, long after
// the response time-out: the wait runs its hundred steps whatever comes
// meanwhile; an answer within it counts, the command is never sent again,
// and only the whole wait without an answer, or a refusal, is a failure.
TEST_F(XarRoad, TheInitialisationWaitsItsWholeTimeForTheDevicesAnswer)
{
    engine.ResponseTimeout = 50;
    engine.LogShown = true;
    QStringList log;
    const QObject listening;
    QObject::connect(&engine, &TSessionEngine::logLine, &listening, [&log](const QString& line) { log << line; });
    const auto timedOut = [&log] {
        return std::any_of(log.cbegin(), log.cend(), [](const QString& l) { return l.endsWith("Таймаут!"); });
    };
    struct Case
    {
        const char* what;
        int initDelayMs;
        bool silent;
        quint8 refusal;  // 0: none
        TInitOutcome outcome;
        QString message;
        bool wholeWait;
    };
    const Case cases[] = {
        {"answered after the time-out", 400, false, 0, TInitOutcome::Done, kInitDone, true},
        {"not answered", 0, true, 0, TInitOutcome::NoAnswer, kInitNoAnswer, true},
        {"refused after the time-out", 400, false, 255, TInitOutcome::Refused, InitRefusedText(255), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        ui.Messages.clear();
        sim.Device.ClearLog();
        sim.Device.InitDelayMs = c.initDelayMs;
        sim.Device.Faults.Silent = c.silent ? 1 : 0;
        sim.Device.Faults.Tamper = nullptr;
        if (c.refusal)
            sim.Device.Faults.Tamper = [&c](const QByteArray&) { return SimFailureFrame(3, 0, 0, c.refusal); };
        ui.YesNo.push_back(true);
        TInitWaitDriver wait;
        // Stepped on only once the time-out has passed with the command kept
        // and the device's answer, if any, has been taken.
        wait.Ready = [&] {
            return timedOut() && sim.PendingWrites() == 0 && (c.silent || !engine.InitPending());
        };
        EXPECT_EQ(RunDeviceInit(&engine, 60000, nullptr), c.outcome);
        EXPECT_TRUE(timedOut());
        EXPECT_EQ(ui.Messages, QStringList{c.message});
        EXPECT_EQ(sim.Device.Frames, QList<QByteArray>{kInitFrame});  // never sent again
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
        EXPECT_FALSE(engine.ResponseTimerActive());
        if (c.wholeWait) {
            // A hundred steps, and the window closes at the step after them.
            EXPECT_TRUE(wait.ReadyInTime);
            EXPECT_EQ(wait.ValueBeforeClosing, 100);
            EXPECT_EQ(wait.FirstValue + wait.Steps, 101);
        } else {
            // A refusal ends the wait: the device is not resetting.
            EXPECT_EQ(wait.Steps, 0);
        }
    }
    sim.Device.Faults.Tamper = nullptr;

    // An answer after the wait is over is no answer to it: logged and left.
    log.clear();
    ui.Messages.clear();
    sim.Device.ClearLog();
    sim.Device.InitDelayMs = 300;
    ui.YesNo.push_back(true);
    TInitWaitDriver early;
    early.Ready = timedOut;
    EXPECT_EQ(RunDeviceInit(&engine, 60000, nullptr), TInitOutcome::NoAnswer);
    EXPECT_EQ(ui.Messages, QStringList{kInitNoAnswer});
    ASSERT_TRUE(WaitUntil([&] { return sim.PendingWrites() == 0 && !sim.Device.Replies.isEmpty(); }));
    EXPECT_TRUE(WaitUntil([&] { return log.join('\n').contains("не учтён"); }));
    EXPECT_EQ(ui.Messages, QStringList{kInitNoAnswer});
}

// Closing the wait window, or "Стоп", ends the wait and its timers; without
// an answer by then the outcome is not known, and is said so.
TEST_F(XarRoad, TheInitialisationWaitEndsWhenClosedOrStopped)
{
    engine.ResponseTimeout = 50;
    sim.Device.Faults.Silent = 2;
    const std::function<void(TInitForm*)> ends[] = {
        [](TInitForm* form) { QTest::keyClick(form, Qt::Key_Escape); },
        [this](TInitForm*) { engine.ActionStopExecute(); },
    };
    for (const auto& end : ends) {
        ui.Messages.clear();
        ui.YesNo.push_back(true);
        TInitWaitDriver wait;
        QPointer<TInitForm> closed;
        wait.Act = [&](TInitForm* form) {
            closed = form;
            end(form);
        };
        EXPECT_EQ(RunDeviceInit(&engine, 100, nullptr), TInitOutcome::CutShort);
        EXPECT_TRUE(wait.Seen);
        EXPECT_TRUE(closed.isNull());  // freed
        EXPECT_EQ(ui.Messages, QStringList{kInitCutShort});
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
        EXPECT_FALSE(engine.ResponseTimerActive());
    }

    // Closed after the device's answer: the answer holds.
    sim.Device.Faults.Silent = 0;
    ui.Messages.clear();
    ui.YesNo.push_back(true);
    TInitWaitDriver wait;
    wait.Ready = [&] { return engine.ConfigQueue.IsEmpty(); };
    wait.Act = [](TInitForm* form) { QTest::keyClick(form, Qt::Key_Escape); };
    EXPECT_EQ(RunDeviceInit(&engine, 100, nullptr), TInitOutcome::Done);
    EXPECT_EQ(ui.Messages, QStringList{kInitDone});
}

TEST_F(XarRoad, TheStateViewOpensTheInitialisationPage)
{
    TSmallRadioPage* page = ReadAll();
    ASSERT_NE(page, nullptr);
    QTreeWidget* view = host.ControlView();
    QTreeWidgetItem* state = AddNode(view, nullptr, "Состояние прибора", KindNone, 0);
    page->AttachTreeEvents();
    view->setCurrentItem(state);
    auto* form = dynamic_cast<TCtrlInitFrm*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->InitButton->text(), "Инициализировать прибор");
    // A node with data changes nothing; no node hides the page.
    QTreeWidgetItem* other = AddNode(view, nullptr, "Другое", KindInput, 0);
    view->setCurrentItem(other);
    EXPECT_EQ(host.ShownEditor(), form);
    page->ControlViewChange(nullptr);
    EXPECT_EQ(host.ShownEditor(), nullptr);
    page->ControlViewChange(state);
    form = dynamic_cast<TCtrlInitFrm*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);

    sim.Device.ClearLog();
    ui.YesNo.push_back(true);
    TInitWaitDriver wait;
    wait.Ready = [&] { return engine.ConfigQueue.IsEmpty(); };
    QTest::mouseClick(form->InitButton, Qt::LeftButton);
    EXPECT_EQ(wait.Interval, TCtrlInitFrm::kTickMs);
    EXPECT_EQ(form->LastOutcome, TInitOutcome::Done);
    EXPECT_EQ(sim.Device.Frames, QList<QByteArray>{kInitFrame});
    EXPECT_EQ(ui.Messages.last(), kInitDone);
}

TEST(InitForm, HundredStepsThenOk)
{
    TInitForm form;
    EXPECT_EQ(form.Label1->text(), "Подождите, идет инициализация...");
    EXPECT_EQ(form.ProgressBar1->maximum(), 100);
    form.Timer1.setInterval(1);
    form.Timer1.start();
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_EQ(form.ProgressBar1->value(), 100);
    EXPECT_FALSE(form.Timer1.isActive());
}

TEST(ShowMsgFrm, OneNoticeShowsTheLastText)
{
    TShowMsgFrm::ShowNotice(TBootDialogue::Boot2Notice);
    TShowMsgFrm* first = TShowMsgFrm::Notice();
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    TShowMsgFrm::ShowNotice(TShowMsgFrm::kPowerOnText);
    EXPECT_EQ(TShowMsgFrm::Notice(), first);
    EXPECT_EQ(first->Label1->text(), TShowMsgFrm::kPowerOnText);
    QTest::mouseClick(first->Button1, Qt::LeftButton);
    EXPECT_FALSE(first->isVisible());
    TShowMsgFrm::FreeNotice();
}
