#pragma once
// The editor of one 10-byte CompactInputRecord (the small radio panels and
// the compact panels): whether the input is active, its zone function, entry
// and exit delay, trigger and restore time and threshold.  The input's type,
// partition and name are fixed on these models and only shown.  A button
// asks the device to calibrate its input loops.
//
// The panels' input editors are one form that differs by data: the zone
// functions each offers (one list for every input, or one for the first two
// inputs and another for the rest; an item carries its function's code) and
// the calibration button.

#include "pages/EditForm.h"

#include <QStringList>
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TCompactInputForm : public TEditForm
{
    Q_OBJECT
public:
    struct TFunction
    {
        const char* Text;
        int Code;
    };
    using TFunctionList = std::vector<TFunction>;

    // Which loop the calibration button asks for.
    enum class TCalibration : quint8 { None, BoundInput, AllInputs };

    struct TVariant
    {
        const char* FormName;
        TFunctionList ListA;  // inputs 1 and 2 (every input when ListB is empty)
        TFunctionList ListB;  // inputs 3 and later
        TCalibration Calibration = TCalibration::None;
        const char* ButtonName = "CalibrateBtn";
        const char* ButtonCaption = "Калибровать";
        // Delays hidden by the zone function keep the bytes bound (else
        // they are stored as their boxes read).
        bool HiddenDelaysKept = false;
    };

    void BindInput(QTreeWidgetItem* node, quint8* record, int index);
    // Checks the fields and stores them into the work copy; throws
    // TEditError with the first failing field's message, storing nothing.
    void CheckAndStore();
    void Apply() override;
    void Revert() override;
    const TVariant& Variant() const { return variant_; }
    // The list the input at index offers.
    const TFunctionList& Functions(int index) const;
    // The zone-function code of the chosen item; -1 when none is chosen.
    int ChosenCode() const;

    QCheckBox* UseCheckBox;
    QWidget* Panel1;
    QLineEdit* NameEdit;
    QComboBox* PartNamesCombo;
    QLineEdit* Edit2;
    QComboBox* TypeComboBox;
    QComboBox* FuncComboBox;
    QLineEdit* SetDelayEdit;
    QLineEdit* ResetDelayEdit;
    QWidget* DelayPanel;
    QLineEdit* DelayInEdit;
    QLineEdit* DelayOutEdit;
    QLineEdit* TreshEdit;
    QPushButton* CalibrateBtn = nullptr;  // null where the form has none

public slots:
    void FuncComboBoxClick();
    void UseCheckBoxClick();
    // Asks the device to calibrate: after a login, command 17 with the
    // bound input's index or 255.
    void CalibrateBtnClick();

protected:
    TCompactInputForm(TCommForm* owner, const TVariant& variant);

private:
    const TVariant& variant_;
    quint8* record_ = nullptr;
    QTreeWidgetItem* node_ = nullptr;
    int index_ = 0;
    std::array<quint8, 10> work_{};
};

// The small radio panel: one list, no calibration.
class TInputsFormXar : public TCompactInputForm
{
    Q_OBJECT
public:
    explicit TInputsFormXar(TCommForm* owner = nullptr);
    // The 13 zone functions by code.
    static QStringList FunctionNames();
};

// One list whose position is the code; calibration of the bound input.
class TInputsFormXeb : public TCompactInputForm
{
    Q_OBJECT
public:
    explicit TInputsFormXeb(TCommForm* owner = nullptr);
};

// The same list; calibration of every input.
class TInputsFormXebGSM : public TCompactInputForm
{
    Q_OBJECT
public:
    explicit TInputsFormXebGSM(TCommForm* owner = nullptr);
};

// Two lists with codes: the first two inputs and the rest.
class TInputsFormZuk : public TCompactInputForm
{
    Q_OBJECT
public:
    explicit TInputsFormZuk(TCommForm* owner = nullptr);
};
class TInputsFormWyv : public TCompactInputForm
{
    Q_OBJECT
public:
    explicit TInputsFormWyv(TCommForm* owner = nullptr);
};
class TInputsFormKyv : public TCompactInputForm
{
    Q_OBJECT
public:
    explicit TInputsFormKyv(TCommForm* owner = nullptr);
    // The zone functions by code (no name: a code the list lacks).
    static QStringList FunctionNames();
};
