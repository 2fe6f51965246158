#pragma once
// The editing base of the alarm panel pages (the older panels and the large
// series).  Both families keep the same kinds of records - inputs, outputs,
// users, timers, keypads, arming types, partitions - open the same editors on
// them and write them back in the same order; they differ in the parameter
// types of some tables and in a few switches, which TPanelTraits describes.
// The base opens the shared editors, writes what they applied and keeps the
// partition tables consistent; a family's page keeps its image, its reads
// and whole writes, its tree and the editors that are its own.

#include "pages/CommForm.h"
#include "protocol/Records.h"

#include <QStringList>
#include <functional>
#include <optional>

class QTreeWidgetItem;
class TAccessEditFrm;
class TGatewayEditBase;
class TInputEditBase;
class TOutputsFormBase;
class TSetEditFrm;

// The parameter types of the records the editors change.  Both families
// use the device protocol's types for most tables; a family sets its own for
// the rest (the input records, the output functions, the channel block).
struct TPanelTypes
{
    quint8 Input = 0;
    quint8 OutputFunction = 0;
    quint8 Channels = 0;
    quint8 InputName = 2;
    quint8 InputMeasure = 3;
    quint8 User = 5;
    quint8 UserName = 6;
    quint8 Gateway = 10;
    quint8 Keypad = 11;
    quint8 SetType = 12;
    quint8 SetTypeName = 13;
    quint8 Timer = 14;
    // The partition's quick-arm (button-arm) byte.
    quint8 QuickArm = 15;
    quint8 Descriptions = 16;
    quint8 Partition = 27;
    quint8 PartitionCount = 28;
    quint8 OutputPartition = 29;
    quint8 PartitionName = 30;
    quint8 UserPartitions = 31;
    // The arming types' flag bytes: no request names them; their key lies
    // above every parameter type.
    quint8 SetTypeFlags = 0xF0;
};

// How the gateway editor is told a gateway's kind.
enum class TPanelGatewayKind : quint8 {
    RadioThenRs485,  // the radio gateways, then RS-485 ones (1)
    AllRs485,        // every gateway is an RS-485 one
    ByIndex,         // the gateway's own index (GSM, then RS-485)
};

// What tells the families' editing apart.
struct TPanelTraits
{
    TPanelTypes Types{};
    // Everything lies in partition 1: the editors offer no partition choice,
    // an input's zone number is its own number.
    bool SinglePartition = false;
    // The partition count handed to the editors; -1: the image's.
    int EditorPartitionCount = -1;
    // Keypads whose partition the partition count change looks at; -1: the
    // keypad table's count.
    int Keypads = -1;
    // The outputs' partition records cover the sounders behind the outputs.
    bool OutputsWithSounders = false;
    // The outputs keep packed function records, and their partition byte is
    // the partition (else bits 1-4 of it: TOutputFunctionStore).
    bool PackedOutputs = true;
    // The input record's byte with the partition (low nibble) and the zone
    // index (high nibble).
    int InputPartitionByte = 0;
    // The overview's partition count is clamped to the partition table.
    bool ClampsPartitionCount = false;
    // A partition name is blank-padded in place before it is written.
    bool PadsPartitionName = false;
    // Output partitions and users' partition masks go to the device.
    bool PartitionTables = true;
    TPanelGatewayKind GatewayKind = TPanelGatewayKind::RadioThenRs485;
};

class TAlarmPanelPage : public TCommForm
{
    Q_OBJECT
public:
    TAlarmPanelPage(TSessionEngine* main, const TConfigLayout* layout, const TPanelTraits& traits);

    // ---- records of the image (null outside the tables) ----------------------
    UserRecord User(int user) { return UserRecord(Record(traits_.Types.User, user)); }
    TimerRecord Timer(int timer) { return TimerRecord(Record(traits_.Types.Timer, timer)); }
    ExtDeviceRecord Keypad(int keypad) { return ExtDeviceRecord(Record(traits_.Types.Keypad, keypad)); }
    PartitionRecord Partition(int partition) { return PartitionRecord(Record(traits_.Types.Partition, partition)); }
    // Name slots of inputs, users, arming types and partitions.
    NameSlot Name(quint8 type, int index) { return NameSlot(Record(type, index)); }
    quint8* OutputPartitionByte(int output) { return Record(traits_.Types.OutputPartition, output); }
    quint8* PartitionCountByte() { return Record(traits_.Types.PartitionCount); }
    quint8* UserPartitionMask(int user) { return Record(traits_.Types.UserPartitions, user); }
    // The zone bytes of arming type partition × 4 + type, one per input, and
    // its flag byte.
    quint8* SetTypeZoneFlags(int setType) { return Record(traits_.Types.SetType, setType); }
    quint8* SetTypeFlags(int setType) { return Record(traits_.Types.SetTypeFlags, setType); }

    // ---- counts of the main window's identity record, clamped to the image ---
    int TableCount(quint8 type) const;
    int InputCount() const;
    int OutputCount() const;
    int SounderCount() const;  // sounders, behind the outputs
    int FunctionsPerOutput() const;
    int UserCount() const;
    int TimerCount() const;
    int PartitionCount() const;
    // Partitions in use: the low nibble of PartitionCountByte + 1, at most
    // the table's.
    int ImagePartitionCount();
    // The first partition in use marked common, -1 for none.
    int CommonPartition();
    // The partition an output's byte names; -1 outside the table.
    int OutputPartition(int output);
    // Users 1 .. count - 1 include an administrator with a code or a key.
    bool HasAdministrator();

    // The root folder of the host's tree with that image, or null.
    QTreeWidgetItem* RootNode(int image) const;

    // Queues the write of one record with the bytes the device takes.
    virtual void QueueRecordWrite(quint8 type, int index = 0) = 0;

    // ---- editors and single writes -------------------------------------------
    // Opens the editor of the node's kind in the host (none for no node).
    void TreeChange(QTreeWidgetItem* node) override;
    // Each writes the records an editor changed between the single write's
    // beginning and RunQueue.
    void WriteOutput(int output, int) override;
    void WriteChannels(int, int) override;
    void WriteSetType(int setType, int partition) override;
    void WriteDescriptions(int, int) override;
    void WriteGateway(int gateway, int) override;
    void WriteExtDevice(int keypad, int) override;
    void WriteTimer(int timer, int) override;
    // The access-code editor applied the user.  Refused when no user 1 ..
    // count - 1 would keep an active administrator code or key; the edit
    // stays in the image.
    void WriteUser(int user, int) override;
    void PartitionApplied(int partition, int);
    void PartitionsApplied(int, int);
    // At most one partition is common.
    void OnCommonFlagChanged(int partition, bool common);
    // The partitions overview is about to store count partitions: with
    // fewer, the records of the removed partitions move to partition 1 and
    // each changed record goes to the device behind a login.
    void OnPartitionCountChanged(int count);

    // The image holds the device's partition mask of the user (read or
    // loaded), so that a write cannot put zeros over the device's.
    virtual bool UserMaskKnown(int) { return true; }

protected:
    // Root folders of the tree by their image.
    enum PanelRoot : int {
        RootKeypads = 7,
        RootInputs = 8,
        RootOutputs = 9,
        RootUsers = 10,
        RootTimers = 11,
        RootSetTypes = 12,
        RootPartitions = 14,
        ImagePartition = 15,
    };

    std::function<void(int, int)> Callback(void (TAlarmPanelPage::*method)(int, int));
    // A single write may begin (see BeginGuardedWrite): the caller queues its
    // writes and runs the queue.
    bool BeginWrite();
    void WriteRecords(std::initializer_list<std::pair<quint8, int>> records);
    // The common partition's record, as index 0, when there is one.
    void QueueCommonPartition();
    void SetChildActive(int rootImage, int child, bool active);
    // The partition count the editors offer.
    int EditorPartitionCount();

    // ---- what a family opens or sets up itself ---------------------------------
    // The editors of the nodes the base does not open (channels, system
    // settings and the family's own).
    virtual void OpenOwnEditor(QTreeWidgetItem*, int /*kind*/, int /*state*/) {}
    // After the tree's change, whatever editor is shown.
    virtual void EditorChanged() {}
    virtual TSetEditFrm* NewSetTypeEditor() = 0;
    // The input records the arming-type editor shows.
    virtual quint8* SetTypeInputRecords() { return Record(traits_.Types.Input); }
    virtual TInputEditBase* NewInputEditor() = 0;
    // Before and after the input editor's bind.
    virtual void PrepareInputEditor(TInputEditBase*) {}
    virtual void InputEditorBound(TInputEditBase*, int /*input*/) {}
    virtual TOutputsFormBase* NewOutputEditor(const QString& presetsDir) = 0;
    // The output editor's function list for the device type; none: the
    // editor keeps its own.
    virtual std::optional<QStringList> OutputTypes(int /*typeCode*/) { return std::nullopt; }
    virtual TGatewayEditBase* NewGatewayEditor() = 0;
    // Before and after the access-code editor's bind.
    virtual void PrepareUserEditor(TAccessEditFrm*, int /*user*/) {}
    virtual void UserEditorBound(TAccessEditFrm*) {}
    // An applied user that will be written: the family's own bookkeeping.
    virtual void UserWriting(int) {}

    const TPanelTraits traits_;

private:
    void OpenEditor(QTreeWidgetItem* node);
    void OpenUser(QTreeWidgetItem* node, int user);
    void OpenInput(QTreeWidgetItem* node, int input);
};
