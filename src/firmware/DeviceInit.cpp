/*
 * Takes a device initialisation from the question to the closing message, and manages the
 * stay-on-top notice. RunDeviceInit hooks itself to the engine's answer, sends the command and
 * then sits in the wait window's own event loop, where the timer, a refusal, the engine's stop
 * signal or the user can end the wait. The recorded answer is judged first, and the way the window
 * closed only matters when there was none. The initialisation page merely starts this action,
 * while the notice is a single shared window that never blocks its caller.
 */
#include "firmware/DeviceInit.h"

#include "app/engine/SessionEngine.h"
#include "pages/SmallDialogs.h"
#include "pages/TreeNodes.h"
#include "pages/WheelGuard.h"
#include "protocol/Names.h"
#include "protocol/Request.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

const char* const kInitQuestion =
    "Инициализация приведет к тому, что пользовательская конфигурация\n"
    "в приборе будет заменена конфигурацией по умолчанию. При этом все\n"
    "настройки, внесенные пользователем, включая коды доступа будут\n"
    "утеряны. Вы уверены, что хотите выполнить инициализацию?";
const char* const kInitDone =
    "Инициализация завершена! Все настройки и коды доступа сброшены\nв значение по умолчанию.";
const char* const kInitNoAnswer =
    "Инициализация не выполнена: прибор не ответил на команду инициализации.\n"
    "Проверьте подключение прибора и повторите попытку.";

const char* const kInitCutShort =
    "Ожидание инициализации прервано до ответа прибора: выполнена ли инициализация, неизвестно.";

QString InitRefusedText(int answer)
{
    return "Инициализация не выполнена: прибор отказал (" + DirectAnswerText(quint8(answer), CmdInitDevice) + ").";
}

// ---- the wait window -------------------------------------------------------------

TInitForm::TInitForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(kApplicationTitle);
    // These flags ask for a title bar without a close button; Escape still rejects the dialog,
    // which the caller sees as a wait cut short.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    Label1 = new QLabel("Подождите, идет инициализация...", this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, &TInitForm::Timer1Timer);
}

TInitForm::~TInitForm()
{
    Timer1.stop();
}

void TInitForm::Timer1Timer()
{
    // The tick that fills the bar does not close the window; the one after it does. At an interval
    // of 100 ms that is 100 steps plus one closing tick, about 10 seconds.
    if (ProgressBar1->value() < ProgressBar1->maximum()) {
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        return;
    }
    Timer1.stop();
    accept();
}

void TInitForm::Finish()
{
    Timer1.stop();
    accept();
}

// Both accept and reject end up here, so the timer is stopped however the window closes and cannot
// tick on a hidden dialog.
void TInitForm::done(int result)
{
    Timer1.stop();
    QDialog::done(result);
}

// ---- the action ----------------------------------------------------------------------

TInitOutcome RunDeviceInit(TSessionEngine* main, int tickMs, QWidget* parent)
{
    // A null engine counts as declined, and the test comes first so that the question is not asked
    // through it.
    if (!main || !main->Ui->AskRiskyYesNo(kInitQuestion))
        return TInitOutcome::Declined;
    // Lies outside the answers told apart below: 0 means done and a positive value is a refusal
    // code.
    constexpr int kNone = -1;
    // The parent may destroy the form while exec runs its nested event loop. The guarded pointer
    // then turns null, and the delete further down does nothing instead of freeing the form twice.
    QPointer<TInitForm> form = new TInitForm(parent);
    form->Timer1.setInterval(tickMs);
    // The device's answer, when one came within the wait.
    int answer = kNone;
    // The callback holds a reference to a local variable, so it must be taken off the engine
    // before this function returns. An answer of 0 is only recorded and the window stays open.
    main->OnInitAnswer = [&answer, form](int a) {
        answer = a;
        // A device that refused is not resetting: nothing is left to wait for.
        if (a != 0 && form)
            form->Finish();
    };
    // "Стоп", or a failure that ends the session, ends the wait.
    const QMetaObject::Connection stopped =
        QObject::connect(main, &TSessionEngine::exchangeStopped, form, [form] {
            if (form)
                form->reject();
        });
    bool sent = true;
    try {
        main->InitDevice();
    } catch (const std::exception&) {
        sent = false;
    }
    // The wait lasts its hundred steps whatever the device answers meanwhile
    // (it takes about a minute to reset); a refusal ends it.
    bool waitedOut = !sent;
    if (sent) {
        form->Timer1.start();
        waitedOut = form->exec() == QDialog::Accepted;
    }
    QObject::disconnect(stopped);
    main->OnInitAnswer = nullptr;
    delete form.data();
    // No answer within the wait: the command is dropped, and an answer that
    // comes later is taken for none.
    main->DropPendingInit();

    // The answer outranks the way the window closed: if 0 arrives at step 30 and the user presses
    // Escape at step 40, the outcome is still Done.
    if (answer == 0) {
        main->Ui->ShowMessage(kInitDone);
        return TInitOutcome::Done;
    }
    main->Ui->Beep();
    if (answer > 0) {
        main->Ui->ShowMessage(InitRefusedText(answer));
        return TInitOutcome::Refused;
    }
    // Reached only without an answer. The device may still have carried out the command, so the
    // message must not claim failure.
    if (!waitedOut) {
        main->Ui->ShowMessage(kInitCutShort);
        return TInitOutcome::CutShort;
    }
    main->Ui->ShowMessage(kInitNoAnswer);
    return TInitOutcome::NoAnswer;
}

// ---- the page -------------------------------------------------------------------------

TCtrlInitFrm::TCtrlInitFrm(TCommForm* owner) : TEditForm(owner)
{
    setObjectName("CtrlInitFrm");
    InitButton = new QPushButton("Инициализировать прибор", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InitButton, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(InitButton, &QPushButton::clicked, this, &TCtrlInitFrm::InitButtonClick);
}

void TCtrlInitFrm::InitButtonClick()
{
    // Blocks in the nested event loop until the action is over, then keeps the outcome for whoever
    // reads it later.
    LastOutcome = RunDeviceInit(Main(), kTickMs, this);
}

// ---- the notice ----------------------------------------------------------------------------

const char* const TShowMsgFrm::kPowerOnText =
    "Включен режим загрузки/обновления программного обеспечения прибора. Включите прибор. Если он уже "
    "включен, отключите его на 10-20 секунд, затем вновь включите.";

namespace {
// The guarded pointer clears itself when the window is deleted, so Notice can create a fresh one
// afterwards instead of returning a dangling pointer.
QPointer<TShowMsgFrm>& NoticeInstance()
{
    static QPointer<TShowMsgFrm> notice;
    return notice;
}
}  // namespace

// Without a parent no other widget frees this window; that is left to FreeNotice.
TShowMsgFrm::TShowMsgFrm() : QDialog(nullptr)
{
    MarkOwnWindow(this);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    setWindowTitle(kApplicationTitle);
    Label1 = new QLabel(kPowerOnText, this);
    Label1->setWordWrap(true);
    Button1 = new QPushButton("ОК", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 1);
    layout->addWidget(Button1, 0, Qt::AlignCenter);
    connect(Button1, &QPushButton::clicked, this, &TShowMsgFrm::Button1Click);
    resize(360, 160);
}

TShowMsgFrm* TShowMsgFrm::Notice()
{
    QPointer<TShowMsgFrm>& notice = NoticeInstance();
    if (!notice)
        notice = new TShowMsgFrm();
    return notice;
}

void TShowMsgFrm::ShowNotice(const QString& text)
{
    TShowMsgFrm* notice = Notice();
    notice->setWindowTitle(kApplicationTitle);
    notice->Label1->setText(text);
    notice->show();
    notice->raise();
}

void TShowMsgFrm::CloseNotice()
{
    // Asks for the instance directly, because going through Notice would create a window just to
    // hide it. Hiding keeps the window for the next ShowNotice.
    if (TShowMsgFrm* notice = NoticeInstance())
        notice->hide();
}

void TShowMsgFrm::FreeNotice()
{
    delete NoticeInstance().data();
}

void TShowMsgFrm::Button1Click()
{
    hide();
}
