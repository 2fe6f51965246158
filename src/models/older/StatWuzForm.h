#pragma once
// The live state of the measuring panel: once a second the form asks the
// device (command 13) alternately for its state record (block 137: supply
// and clock battery voltages, a state code per input) and for its measured
// values (block 138: kind and value per input), and shows each input's state
// or measured value with its colours and pictures.  The page hands the
// replies over by their length while the form is shown.

#include "pages/EditForm.h"

#include <QPalette>
#include <QTimer>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class TSessionEngine;

class TStatWuzForm : public TEditForm
{
    Q_OBJECT
public:
    // main: the engine that polls; null shows replies only.
    explicit TStatWuzForm(TSessionEngine* main);
    ~TStatWuzForm() override;
    bool IsStatusPage() const override { return true; }

    // A state record of at least 24 bytes, or nothing (no reply came).
    void ShowState(const quint8* data, int count);
    // The 80 measured-value bytes, or nothing.
    void ShowMeasurements(const quint8* data, int count);
    // One poll; opened: the poll of the form's opening, which may ask for the
    // access code.
    void Poll(bool opened);
    void Timer1Timer() { Poll(false); }

    // The texts and colours of a state code; false for a code that shows no
    // text.
    static bool StateLook(int code, QString* text, QColor* background, QColor* foreground);

    int MissCountdown = 0;
    int NextStateCode = 137;
    // The first poll was made (it reads the identity too).
    bool FirstPollMade = false;
    QTimer Timer1;

    QGroupBox* GroupBox1;
    std::vector<QLineEdit*> Inp;       // Inp1 .. Inp16
    std::vector<QLabel*> Thermometer;  // I1 .. I16
    std::vector<QLabel*> Padlock;      // I1_2 .. I16_2
    QLineEdit* InV;
    QLineEdit* KSW;
    QLineEdit* OutPow;
    QLineEdit* ClockV;
    QLineEdit* AccV;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Clear();
    void Look(int input, const QString& text, const QColor& background, const QColor& foreground);
    void WindowLook(int input, const QString& text);
    void PassiveLook(int input);
    void ShowPadlock(int input);
    void ShowThermometer(int input);
    void StopPolling();

    TSessionEngine* main_;
    QPalette plain_;
};
