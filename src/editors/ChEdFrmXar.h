#pragma once
// TChEdFrmXar: the editor of one channel (telemetry, alarm, duplicate) of a
// 29-byte RadioChannelBlock: the device's own address, the channel's
// receiver, repeater and frequency, the telemetry periods, and the switch of
// the alarm and duplicate channels.  The frequency is kept on the 12.5 kHz
// grid inside the radio range the device reported.

#include "pages/EditForm.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

class TChEdFrmXar : public TEditForm
{
    Q_OBJECT
public:
    static constexpr qint64 kGrid = 12500;  // Hz

    explicit TChEdFrmXar(TCommForm* owner = nullptr);

    // block: the page's RadioChannelBlock; range minimum and width in kHz.
    void BindChannel(quint8* block, int channel, qint64 rangeMinKHz, qint64 rangeWidthKHz);
    void Apply() override;
    void Revert() override;

    QCheckBox* TelemChBox;
    QWidget* Panel1;
    QLineEdit* SenderEdit;
    QLineEdit* ReceiverEdit;
    QLineEdit* RetransEdit;
    QLineEdit* FrequencyEdit;
    QLabel* Label1;
    QLineEdit* PeriodDayEdit;
    QLabel* Label3;
    QLineEdit* PeriodNightEdit;

public slots:
    void TelemChBoxClick();

private:
    quint8* block_ = nullptr;
    int channel_ = 0;
    qint64 rangeMin_ = 0;
    qint64 rangeWidth_ = 0;
    std::array<quint8, 29> work_{};
};
