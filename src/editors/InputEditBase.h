#pragma once
// The common part of the input (zone) editors: whether the input is active,
// its name, partition and zone number, and the guard parameters (function,
// entry and exit delays, trigger and restore times, threshold and the
// arming type of inputs that arm by switch or button).  The older family's
// 16-byte records and the large series' 14-byte records differ only in where
// these fields lie and in their limits, which TGuardFieldLayout describes.
//
// The controls show a working copy of the record; Apply checks every field,
// then merges only the fields the editor shows into the page's record, so
// bytes the editor does not show keep whatever the page holds.

#include "editors/ZoneFunctions.h"
#include "pages/EditForm.h"

#include <array>
#include <optional>

class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidgetItem;
class QVBoxLayout;

// Where a guard input's fields lie in its record, and their limits.
struct TGuardFieldLayout
{
    int RecordSize;
    int Function, EntryDelay, ExitDelay, TriggerTime, RestoreTime, Threshold;
    int TimeBytes;       // trigger and restore times: 1 or 2 bytes
    int TimeMax;         // their upper limit
    int PartitionByte;   // low nibble partition, high nibble zone number - 1
    int ActiveByte, ActiveBit;
    bool ThresholdShown;            // the threshold edit is part of the form
    bool FunctionResetsDelays;      // choosing a function clears both delays
};

// A record being written by Apply: the new bytes and which bits of them the
// editor sets; the name and threshold texts when they change.
struct TInputWork
{
    std::array<quint8, 16> Bytes{};
    std::array<quint8, 16> Mask{};
    std::optional<QString> Name;
    std::optional<QString> LowText, HighText;  // the measuring block's texts
    int ButtonSetType = -1;                    // for the selected partition

    void Put8(int offset, quint8 v)
    {
        Bytes[offset] = v;
        Mask[offset] = 0xFF;
    }
    void Put(int offset, int bytes, quint32 v)
    {
        for (int i = 0; i < bytes; ++i)
            Put8(offset + i, quint8(v >> (8 * i)));
    }
    void PutBits(int offset, int first, int count, unsigned v)
    {
        const unsigned mask = ((1u << count) - 1) << first;
        Bytes[offset] = quint8((Bytes[offset] & ~mask) | ((v << first) & mask));
        Mask[offset] |= quint8(mask);
    }
};

class TInputEditBase : public TEditForm
{
    Q_OBJECT
public:
    // partitionNames: the page's partition name slots; node: the input's node
    // (its state index is the input index); record: the input's record;
    // measure: its 76-byte InputMeasureRecord (may be null where the page has
    // none); nameSlot: its NameSlot; inputIndex: 0-based; inputCount: the
    // device's inputs (clamped to 16); zoneFunctions: the main window's
    // ZoneFunctionCodes; buttonSetTypes: the page's ButtonSetTypeByte array,
    // one per partition; setTypeNames: the page's arming-type names, four
    // slots per partition; partitionCount: 0 when the device has no
    // partition choice; measuringAllowed: the device has measuring inputs;
    // deviceType: the device type code.  A null record or name slot fails
    // with "Некорректный указатель на конфигурацию".
    void BindInput(const quint8* partitionNames, QTreeWidgetItem* node, quint8* record, quint8* measure,
                   quint8* nameSlot, int inputIndex, int inputCount, const TZoneFunctionCodes& zoneFunctions,
                   quint8* buttonSetTypes, const quint8* setTypeNames, int partitionCount, bool measuringAllowed,
                   int deviceType);
    void Apply() override;
    void Revert() override;

    QCheckBox* UseCheckBox;
    QWidget* Panel1;
    QLineEdit* NameEdit;
    QComboBox* TypeComboBox;
    QComboBox* FuncComboBox;
    QComboBox* PartNamesCombo;
    QSpinBox* ZoneUpDown;  // with its edit field
    QWidget* GuardPanel;
    QWidget* DelayPanel;
    QLineEdit* DelayInEdit;
    QLineEdit* DelayOutEdit;
    QLineEdit* SetDelayEdit;
    QLineEdit* ResetDelayEdit;
    QLineEdit* LimitNomEdit;
    QLabel* Label8;
    QComboBox* FSetTypeCBox;

    // The state of the last bind.
    QTreeWidgetItem* BoundNode = nullptr;
    int InputIndex = 0;
    // The page lists the active fire zone among every input's functions
    // (the 8-input GSM page); kept across Revert.
    bool ActiveFireOnEveryInput = false;
    int InputCount = 0;
    int DeviceType = 0;
    TZoneFunctionCodes ZoneFunctions{};
    bool MeasuringAllowed = false;
    const quint8* PartitionNames = nullptr;
    quint8* BoundMeasure = nullptr;
    std::array<quint8, 16> RecordCopy{};  // what the controls show
    quint8* BoundRecord = nullptr;
    quint8* BoundName = nullptr;
    const quint8* SetTypeNames = nullptr;
    quint8* ButtonSetTypes = nullptr;
    int PartitionCount = 0;

    // Handlers.
    void FuncComboBoxClick(bool byUser);
    void UseCheckBoxClick();
    void PartNamesComboClick();

protected:
    TInputEditBase(TCommForm* owner, const TGuardFieldLayout& layout);

    // The input's kind-dependent part of the bind (type list, panels).
    virtual void BindKind() {}
    // Fills the controls from the working copy.
    virtual void ShowInput();
    // Checks and writes the fields of the record's kind; throws TEditError.
    virtual void WriteKind(TInputWork& work);
    // The function handler's part for the kind (the base serves guards).
    virtual void FunctionChosen(bool byUser);

    void ShowGuard();
    void WriteGuard(TInputWork& work);
    // Shows or hides the delays and the button arming type by the function.
    void ShowFunctionFields();
    void FillButtonSetTypes();
    int SelectedPartition() const;
    QString InputNumber() const { return QString::number(InputIndex + 1); }
    quint8 CopyByte(int offset) const { return RecordCopy[size_t(offset)]; }
    // Sets the name edit and the working copy's name.
    void SetDefaultName(const QString& name);
    // The name to store: the edit's text, or the default when it is empty.
    QString NameOrDefault(const QString& defaultName);

    const TGuardFieldLayout& Fields;
    QVBoxLayout* PanelLayout;  // Panel1's layout, for the kinds' panels

private:
    int partitionLimit() const { return PartitionCount > 0 ? PartitionCount : 1; }
};
