#pragma once
// "Системные настройки" of the older panel family: the computer's clock
// next to the device's, the clock, time-read and system identifier commands
// (the page points the buttons at the main window), and the 4-byte event
// sending settings: byte 0 repeat period (s), 1 number of repeats, 2 flags
// (bit 0 a restored zone is an event, bit 1 restore the alarm button, bit 2
// send the configuration to the station), 3 configuration send period (min).

#include "pages/EditForm.h"

#include <QTimer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TTimeForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TTimeForm(TCommForm* owner = nullptr);
    ~TTimeForm() override;

    // settings: the page's EventSendSettings; option: the capability bits
    // (bit 3 shows "Дополнительные параметры", bit 4 its send controls).
    void BindSystem(quint8* settings, int option);
    void Apply() override;
    void Revert() override;
    void Timer1Timer();

    QLabel* CurTime;
    QLineEdit* DeltaEdit;
    QPushButton* SetTimeButton;
    QPushButton* ReadTimeButton;
    QPushButton* IDButton;
    QGroupBox* AddGroup;
    QSpinBox* RepeatPeriodUpDown;
    QSpinBox* NumRepeatUpDown;
    QCheckBox* ResetIsEventCheckBox;
    QCheckBox* SendCfgCheckBox;
    QLabel* SendCfgPeriodLabel;
    QSpinBox* SendCfgPeriod;
    QCheckBox* ResetAlert;
    QTimer Timer1;

protected:
    quint8* SettingsRecord() const { return settings_; }
    int Option() const { return option_; }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    quint8* settings_ = nullptr;
    int option_ = 0;
};
