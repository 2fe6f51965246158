#pragma once
// Device initialisation: the question, the initialise command, the wait
// window and the closing message, run from the initialisation page of a
// device page (and from the firmware update page); and the stay-on-top
// notice shown while a device enters its loading mode.

#include "pages/EditForm.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class TSessionEngine;

// The wait window: 100 steps of the timer's interval; it closes with OK at
// the last step, or earlier when Finish is called; closed any other way it
// is rejected.
class TInitForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInitForm(QWidget* parent = nullptr);
    ~TInitForm() override;

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QTimer Timer1;

    void Timer1Timer();
    // Ends the wait now (the device refused).
    void Finish();

protected:
    void done(int result) override;
};

enum class TInitOutcome { Declined, Done, Refused, NoAnswer, CutShort };

// The initialisation action: asks, sends the initialise command without a
// login and waits its hundred steps of tickMs, then tells the user what came
// of it: done when the device answered within the wait, failed when it
// refused (the wait ends then) or did not answer in the whole wait, unknown
// when the wait was closed or stopped before any answer.
TInitOutcome RunDeviceInit(TSessionEngine* main, int tickMs, QWidget* parent);
// The texts of the action.
extern const char* const kInitQuestion;
extern const char* const kInitDone;
QString InitRefusedText(int answer);
extern const char* const kInitNoAnswer;
extern const char* const kInitCutShort;

// The initialisation page: a single button.
class TCtrlInitFrm : public TEditForm
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    explicit TCtrlInitFrm(TCommForm* owner = nullptr);
    QPushButton* InitButton;
    void InitButtonClick();
    TInitOutcome LastOutcome = TInitOutcome::Declined;
};

// The stay-on-top notice; at most one exists.
class TShowMsgFrm : public QDialog
{
    Q_OBJECT
public:
    // The default text: switch the device on (or off and on again).
    static const char* const kPowerOnText;
    // The notice, created on first need.
    static TShowMsgFrm* Notice();
    // Shows the text without blocking.
    static void ShowNotice(const QString& text);
    static void CloseNotice();
    // Frees the notice (the main window's end).
    static void FreeNotice();

    QLabel* Label1;
    QPushButton* Button1;
    void Button1Click();

private:
    TShowMsgFrm();
};
