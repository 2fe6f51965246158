#pragma once
// TInputsForm: the input editor "Входы" of the older panel family (node kind
// 4).  Besides guard inputs it edits measuring, counting and electronic-key
// inputs, each with its own panel.

#include "editors/InputEditBase.h"
#include "protocol/InputRecords.h"


class TInputsForm : public TInputEditBase
{
    Q_OBJECT
public:
    explicit TInputsForm(TCommForm* owner = nullptr);

    static constexpr TGuardFieldLayout Layout{InputRecord::Size, 0, 1, 2, 3, 5, 7, 2, 1200,
                                              InputRecord::PartitionByte, InputRecord::KindByte, 2, false, true};
    // The captions of the input kinds, by kind.
    static const QStringList KindNames;

    QAbstractSpinBox* Edit2;  // the zone number's edit: ZoneUpDown itself
    QStringList GuardFunctionList;
    QStringList MeasureFuncList;

    QWidget* MeasurePanel;
    QLabel* Label13;
    QComboBox* BandCombo;
    QLineEdit* LimitLoMEdit;
    QLineEdit* LimitHiMEdit;
    QWidget* CountPanel;
    QWidget* CountFields;  // the averaging time and the thresholds
    QLineEdit* AverageEdit;
    QComboBox* FrontEdit;
    QLineEdit* LimitCountLoEdit;
    QLineEdit* LimitCountHiEdit;

    void TypeComboBoxClick(bool byUser);

protected:
    // An input editor whose guard fields lie elsewhere or show more.
    TInputsForm(TCommForm* owner, const TGuardFieldLayout& layout);

    void BindKind() override;
    void ShowInput() override;
    void WriteKind(TInputWork& work) override;
    void FunctionChosen(bool byUser) override;

private:
    int Kind() const { return CopyByte(InputRecord::KindByte) & 3; }
    void WriteMeasuring(TInputWork& work);
    void WriteCounting(TInputWork& work);
    void FillBandCombo();
    QString MeasureText(int offset) const;
};

// The forms stacked in the panel (the common fields, the guard, measuring
// and counting blocks) share one caption column, so that every field starts
// at the same place: each caption is given the width of the widest.
void ShareCaptionColumn(QWidget* panel);
