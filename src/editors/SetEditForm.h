#pragma once
// The arming-type editors "Описание постановок" (node kind 3): the name and
// the two options of one arming type of a partition and, per input of that
// partition, whether the input is excluded and whether it uses the entry and
// the exit delay.  TSetEditFrm serves the older panels, TSetEditFrmVyr and
// TSetEditFrmVyr_gsm the large series; they differ only in the data of
// TSetEditVariant.

#include "editors/ZoneFunctions.h"
#include "pages/EditForm.h"

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTreeWidgetItem;

struct TSetEditVariant
{
    int RecordSize;      // bytes per input record
    int FunctionOffset;  // the zone function code
    int PartitionByte;   // low nibble: the input's partition
    // Rows only for active guard inputs (byte 14 bit 2 set, bits 0-1 clear).
    bool GuardInputsOnly;
    // Function names from the device type's guard function list; otherwise
    // the large series' list.
    bool FunctionNamesByDevice;
    bool ZonesLabelShown;
};

class TSetEditFrm : public TEditForm
{
    Q_OBJECT
public:
    explicit TSetEditFrm(TCommForm* owner = nullptr);

    static constexpr int MaxInputs = 16;
    static constexpr TSetEditVariant Older{16, 0, 15, true, true, true};
    static constexpr TSetEditVariant Large{14, 6, 12, false, false, false};

    // node: the arming type's node; zoneFlags: its SetTypeZoneFlags, one byte
    // per input; setTypeFlags: its SetTypeFlags byte; inputCount: the
    // device's inputs (clamped to 16); zoneFunctions: the main window's
    // ZoneFunctionCodes; nameSlot: the arming type's NameSlot; inputRecords:
    // the page's input record array; inputNames: its input NameSlots;
    // partition: the arming type's partition (0-based); deviceType: the
    // device type code.  A null flag or name pointer fails with
    // "Некорректный указатель на конфигурацию".
    void BindSetType(QTreeWidgetItem* node, quint8* zoneFlags, quint8* setTypeFlags, int inputCount,
                     const TZoneFunctionCodes& zoneFunctions, quint8* nameSlot, const quint8* inputRecords,
                     const quint8* inputNames, int partition, int deviceType);
    void Apply() override;
    void Revert() override;

    struct TZoneRow
    {
        QFrame* Panel;
        QLabel* Number;
        QLabel* Name;
        QLabel* Function;
        QFrame* ExcludedCell;
        QFrame* EntryCell;
        QFrame* ExitCell;
        QCheckBox* Excluded;
        QCheckBox* Entry;
        QCheckBox* Exit;
        bool Shown;
    };

    QLabel* Label3;
    QLineEdit* NameEdit;
    QCheckBox* CheckInternalZonesBox;
    QCheckBox* SetFromKeyBox;
    QLabel* Label1;
    QWidget* Panel7;
    QScrollArea* ScrollBox1;
    std::array<TZoneRow, MaxInputs> Rows{};
    QStringList GuardTypesNames;
    // A page's own zone-function names: when set, binding keeps them in
    // GuardTypesNames instead of the device type's list.
    QStringList PageFunctionNames;

    // Editor state of the last bind.
    int InputCount = 0;
    int Partition = 0;
    int DeviceType = 0;
    TZoneFunctionCodes ZoneFunctions{};
    const quint8* InputRecords = nullptr;
    const quint8* InputNames = nullptr;
    quint8* BoundName = nullptr;
    quint8* ZoneFlags = nullptr;
    quint8* BoundFlags = nullptr;
    QTreeWidgetItem* BoundNode = nullptr;

protected:
    TSetEditFrm(TCommForm* owner, const TSetEditVariant& variant);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillZoneRow(int input);
    const TSetEditVariant& variant_;
};

class TSetEditFrmVyr : public TSetEditFrm
{
    Q_OBJECT
public:
    explicit TSetEditFrmVyr(TCommForm* owner = nullptr);
};

class TSetEditFrmVyr_gsm : public TSetEditFrm
{
    Q_OBJECT
public:
    explicit TSetEditFrmVyr_gsm(TCommForm* owner = nullptr);
};
