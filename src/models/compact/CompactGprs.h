#pragma once
// The GPRS editors of the compact GSM pages and the RS-485 modem editor.
// The GPRS editors are the GSM panels' shared GPRS form (SIM cards, servers,
// SMS phones, delivery settings) with the compact family's variants: every
// apply marks bit 7 of the radio channel block's flag byte, and the own-design
// panel has an update server in place of phones and delivery.

#include "models/large/editors/GprsEditors.h"

class QComboBox;
class QSpinBox;

// The compact GSM panel.
class TGPRSForm : public TLargeGprsForm
{
    Q_OBJECT
public:
    explicit TGPRSForm(TCommForm* owner = nullptr);
};

// The small GSM panel: the same editor, its server labels without colons.
class TGPRSFrmWyv : public TLargeGprsForm
{
    Q_OBJECT
public:
    explicit TGPRSFrmWyv(TCommForm* owner = nullptr);
    // A device without the second SIM card's SMS phones and the delivery
    // settings (type code 61): their fields show the image but take no
    // edits, as nothing of them reaches the device.
    void SetWithoutDelivery(bool without);
};

// The own-design GSM panel: SIM cards, main, reserve and update server.
class TGPRSFrmZuk : public TLargeGprsForm
{
    Q_OBJECT
public:
    explicit TGPRSFrmZuk(TCommForm* owner = nullptr);
};

// ModemSettings (4 bytes): u16 accumulation period in 10 ms at 0, RS-485 bit
// rate index at 2, bit 0 of byte 3 the operating mode.
class TGprsModForm : public TEditForm
{
    Q_OBJECT
public:
    static constexpr int Size = 4;
    explicit TGprsModForm(TCommForm* owner = nullptr);

    void BindModem(quint8* record, int stateIndex);
    // Never fails; a list without a choice keeps the stored value.
    void Apply() override;
    void Revert() override;

    QComboBox* Bitrate485;
    QComboBox* ModeComboBox;
    QSpinBox* PeriodUpDown;

private:
    quint8* record_ = nullptr;
    int stateIndex_ = 0;
    bool binding_ = false;
};
