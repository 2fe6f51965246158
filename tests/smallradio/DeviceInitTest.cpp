// Device initialisation against the simulated panel: the question, the one
// initialise command without a login, and a closing message that tells what
// the device answered.

#include "SmallRadioSupport.h"
#include "firmware/BootDialogue.h"
#include "firmware/DeviceInit.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {
const QByteArray kInitFrame = QByteArray::fromHex("1BD004030000889D");
}

TEST_F(XarRoad, InitialisationAnsweredYesSendsTheCommandWithoutALogin)
{
    ASSERT_EQ(engine.AccessCode, 0u);
    ui.YesNo.push_back(true);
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

TEST_F(XarRoad, ASilentOrRefusingDeviceIsNotReportedInitialised)
{
    // Silent: the response time-out ends the wait.
    engine.ResponseTimeout = 200;
    sim.Device.Faults.Silent = 1;
    ui.YesNo.push_back(true);
    EXPECT_EQ(RunDeviceInit(&engine, 100, nullptr), TInitOutcome::NoAnswer);
    EXPECT_EQ(ui.Messages, QStringList{kInitNoAnswer});
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(sim.Device.Frames.size(), 1);  // not repeated

    // Silent again, and the wait window runs out first: the command is dropped.
    ui.Messages.clear();
    engine.ResponseTimeout = 60000;
    sim.Device.Faults.Silent = 1;
    ui.YesNo.push_back(true);
    EXPECT_EQ(RunDeviceInit(&engine, 1, nullptr), TInitOutcome::NoAnswer);
    EXPECT_EQ(ui.Messages, QStringList{kInitNoAnswer});
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_FALSE(engine.ResponseTimerActive());

    // Refused.
    ui.Messages.clear();
    sim.Device.Faults.Tamper = [](const QByteArray&) { return SimFailureFrame(3, 0, 0, 255); };
    ui.YesNo.push_back(true);
    EXPECT_EQ(RunDeviceInit(&engine, 100, nullptr), TInitOutcome::Refused);
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Messages[0], InitRefusedText(255));
    EXPECT_FALSE(ui.Messages[0].contains("завершена"));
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
    QTest::mouseClick(form->InitButton, Qt::LeftButton);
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
