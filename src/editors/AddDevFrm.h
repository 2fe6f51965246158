#pragma once
// "Дополнительные свойства" of an older-family panel: the power options in
// the flag byte (byte 7) of the ChannelPeriodsBlock - bit 3 internal
// accumulator (energy saving on types 14 and 21), bit 4 internal supply,
// bit 5 reset of the internal supply, bit 7 power through RS485 - and, on
// the panel with measuring inputs, the measuring period and the power
// preset time (two signed 16-bit values).

#include "pages/EditForm.h"

class QCheckBox;
class QLabel;
class QSpinBox;

class TAddDevFrm : public TEditForm
{
    Q_OBJECT
public:
    explicit TAddDevFrm(TCommForm* owner = nullptr);

    // block: the start of the ChannelPeriodsBlock; optionMask: the capability
    // bits (bit 0 shows the accumulator box, bit 1 the supply box, bit 2 the
    // supply reset box); deviceType: the accumulator caption's type code.
    void BindOptions(quint8* block, int optionMask, int deviceType);
    // The same with the measuring pair (4 bytes: period, preset time).
    void BindOptionsWithMeasuring(quint8* block, quint8* pair, int deviceType, int optionMask);
    void ShowMeasuringControls();
    // Checks the measuring pair first (the period must be greater than the
    // preset time); stores nothing when it fails.
    void Apply() override;
    void Revert() override;

    QCheckBox* AccCheckBox;
    QCheckBox* SupplCheckBox;
    QCheckBox* ResetSupplCheckBox;
    QCheckBox* Sup485;  // hidden unless the page shows it before binding
    QLabel* PeriodLabel;
    QSpinBox* PeriodUD;
    QLabel* ResetTimeLabel;
    QSpinBox* ResetTimeUD;

private:
    void Show(quint8* block, int optionMask, int deviceType);
    quint8* block_ = nullptr;
    quint8* pair_ = nullptr;
    int optionMask_ = 0;
    int deviceType_ = 0;
    // The pair as bound: a new configuration's 0/0 left as it is passes.
    int boundPeriod_ = 0;
    int boundPreset_ = 0;
};
