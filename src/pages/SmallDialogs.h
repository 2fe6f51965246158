#pragma once
// The small windows the main window and the device pages share: the access
// code prompt, the system identifier and access code prompt, the remote
// access code prompt, the wait window of key, code and calibration requests,
// and the about box.

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TSessionEngine;

extern const char* const kApplicationTitle;
// The title of the windows and message boxes: the stand-alone title, or the
// host's when the program runs inside a host.
extern QString ApplicationTitle;

// A Yes/No question box under the application title; true for Yes.  risky:
// Yes can lose work, so No is the default button (Enter answers No).
bool AskYesNoBox(QWidget* parent, const QString& text, bool risky);

// "Введите код доступа": a password of at most 6 characters.
class TRegForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRegForm(QWidget* owner = nullptr);
    QLineEdit* PasswordEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    // The form that is open, or null.
    static TRegForm* Instance;
    ~TRegForm() override;
};

// "Введите параметры": system identifier and access code.
class TUnitKyvEd : public QDialog
{
    Q_OBJECT
public:
    explicit TUnitKyvEd(QWidget* owner = nullptr);
    QLineEdit* Edit1;  // system identifier
    QLineEdit* Edit2;  // access code
    QPushButton* Button1;
    QPushButton* Button2;
    // Checks both fields; closes with OK when they are valid.
    void Button1Click();
    // Replaceable in tests: the refusal message.
    std::function<void(const QString&)> ShowError;
};

// "Введите код доступа": the remote access code.
class TUnitKyvEd2 : public QDialog
{
    Q_OBJECT
public:
    explicit TUnitKyvEd2(QWidget* owner = nullptr);
    QLineEdit* Edit2;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    void OKButtonClick();
    std::function<void(const QString&)> ShowError;
};

// "Прогресс": repeats a request while the user acts at the device.
class TProgressForm : public QDialog
{
    Q_OBJECT
public:
    TProgressForm(TSessionEngine* main, QWidget* owner = nullptr);
    ~TProgressForm() override;

    // Mode 0 calibration state, 1 key, 2 calibration, 3 keypad code, 21 key
    // on the receiver link (kept as 1); any other mode hides the window.
    void SetMode(int mode, int userNumber);
    void Tick();
    int Mode() const { return mode_; }
    int UserNumber() const { return user_; }
    // The device answered "key not read".
    void KeyNotRead();

    QProgressBar* ProgressBar1;
    QPushButton* Button1;  // "Остановить"
    QTimer Timer1;
    // Run once when the window closes, whichever way: its button, the full
    // bar, the title bar or Escape.
    std::function<void()> OnClosed;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish();

    TSessionEngine* main_;
    int mode_ = -1;
    int user_ = 0;
    bool closed_ = false;
};

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);
    QLabel* VersionLabel;
    static QString VersionLine();
};
