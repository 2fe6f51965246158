#pragma once
// The input editors of the large-series panels: TInputCfgVyrForm for the
// radio pages and TInputCfgVyrForm_gsm for the GSM pages.  Both edit guard
// inputs in 14-byte ShortInputRecords and start an input's calibration; they
// differ only in the data of TInputVyrVariant.

#include "editors/InputEditBase.h"
#include "protocol/InputRecords.h"

class QPushButton;

struct TInputVyrVariant
{
    // "Пожарная зона (акт.)" is offered for inputs 9 to 16, and also on
    // every input of device type 57 where this is set.
    bool ActiveFireOnType57;
    // Choosing the type "Охранный" by hand also resets the name.
    bool TypeResetsName;
};

class TInputCfgVyrForm : public TInputEditBase
{
    Q_OBJECT
public:
    explicit TInputCfgVyrForm(TCommForm* owner = nullptr);

    static constexpr TGuardFieldLayout Layout{ShortInputRecord::Size, 6, 7, 8, 9, 10, 11, 1, 255,
                                              ShortInputRecord::PartitionByte, ShortInputRecord::ActiveByte, 0,
                                              true, false};
    static constexpr TInputVyrVariant Radio{true, true};
    static constexpr TInputVyrVariant Gsm{false, false};

    QAbstractSpinBox* Edit3;  // the zone number's edit: ZoneUpDown itself
    QPushButton* CalibrateBtn;

    void TypeComboBox2222Click(bool byUser);
    // Queues the calibration of this input (command 17, type 0, index = the
    // input index) in a new exchange.
    void CalibrateBtnClick();

protected:
    TInputCfgVyrForm(TCommForm* owner, const TInputVyrVariant& variant);
    void BindKind() override;

private:
    const TInputVyrVariant& variant_;
};

class TInputCfgVyrForm_gsm : public TInputCfgVyrForm
{
    Q_OBJECT
public:
    explicit TInputCfgVyrForm_gsm(TCommForm* owner = nullptr);
};
