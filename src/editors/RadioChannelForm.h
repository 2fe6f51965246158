#pragma once
// The editor of one channel (telemetry, alarm, duplicate) of a radio panel's
// RadioChannelBlock: the device's own address, the channel's receiver,
// repeater and frequency, the telemetry periods and the switch of the alarm
// and duplicate channels.  The frequency is kept on the 12.5 kHz grid inside
// the radio range the device reported.
//
// The panels' channel editors are one form that differs by data: the size of
// the record (29 bytes, 30 with the option byte behind it), whether the form
// has the own address and the frequency, and the period captions.

#include "pages/EditForm.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;

class TRadioChannelForm : public TEditForm
{
    Q_OBJECT
public:
    static constexpr qint64 kGrid = 12500;  // Hz

    struct TVariant
    {
        const char* FormName;
        int RecordSize;            // bytes copied in and back (29 or 30)
        bool Sender;               // the own address field
        bool Frequency;            // the frequency field; without it the channel's frequency is stored as 0
        const char* DayCaption;    // labels of the two period fields
        const char* NightCaption;
    };

    // block: the page's RadioChannelBlock; range minimum and width in kHz.
    void BindChannel(quint8* block, int channel, qint64 rangeMinKHz, qint64 rangeWidthKHz);
    void Apply() override;
    void Revert() override;
    const TVariant& Variant() const { return variant_; }

    QCheckBox* TelemChBox;
    QWidget* Panel1;
    QLineEdit* SenderEdit = nullptr;     // null where the form has no own address
    QLineEdit* ReceiverEdit;
    QLineEdit* RetransEdit;
    QLineEdit* FrequencyEdit = nullptr;  // null where the form has no frequency
    QLabel* Label1;
    QLineEdit* PeriodDayEdit;
    QLabel* Label3;
    QLineEdit* PeriodNightEdit;

public slots:
    void TelemChBoxClick();

protected:
    TRadioChannelForm(TCommForm* owner, const TVariant& variant);

private:
    const TVariant& variant_;
    quint8* block_ = nullptr;
    int channel_ = 0;
    qint64 rangeMin_ = 0;
    qint64 rangeWidth_ = 0;
    std::array<quint8, 30> work_{};
};

// The small radio panel.
class TChEdFrmXar : public TRadioChannelForm
{
    Q_OBJECT
public:
    explicit TChEdFrmXar(TCommForm* owner = nullptr);
};

// The compact radio panel.
class TChEdFrmXeb : public TRadioChannelForm
{
    Q_OBJECT
public:
    explicit TChEdFrmXeb(TCommForm* owner = nullptr);
};

// The compact GSM panel: the same editor under its own name.
class TChEdFrmXebGSM : public TRadioChannelForm
{
    Q_OBJECT
public:
    explicit TChEdFrmXebGSM(TCommForm* owner = nullptr);
};

// The small radio panel with the 30-byte record: no own address.
class TChEdFrmQad : public TRadioChannelForm
{
    Q_OBJECT
public:
    explicit TChEdFrmQad(TCommForm* owner = nullptr);
};

// The radio device: no frequency (stored as 0), other period captions.
class TChEdFrmKyv : public TRadioChannelForm
{
    Q_OBJECT
public:
    explicit TChEdFrmKyv(TCommForm* owner = nullptr);
};
