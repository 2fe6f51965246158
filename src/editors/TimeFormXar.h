#pragma once
// TTimeFormXar: the system settings of the small radio panels: the event
// repeat settings (3 bytes) and the option bits 2-5 of the radio channel
// block's flag byte; the buttons that set the system identifier and change
// the access code are connected by the page.

#include "pages/EditForm.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

class TTimeFormXar : public TEditForm
{
    Q_OBJECT
public:
    explicit TTimeFormXar(TCommForm* owner = nullptr);

    void BindSystem(quint8* eventSettings, quint8* channelBlock);
    void Apply() override;
    void Revert() override;

    QPushButton* IDButton;
    QPushButton* PasswordBut;
    QGroupBox* GroupBox2;
    QSpinBox* NumRepeatUpDown;
    QSpinBox* RepeatPeriodUpDown;
    QCheckBox* ResetIsEventCheckBox;
    QCheckBox* ResetAlert;
    QCheckBox* Reset_int_supply;
    QCheckBox* Enable_analys_inter_zone;
    QCheckBox* Enable_short_pack;
    QCheckBox* Disable_transmit_eeror_trans;

private:
    quint8* events_ = nullptr;
    quint8* channels_ = nullptr;
};
