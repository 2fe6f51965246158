#pragma once
// The page base of the large series of radio and GSM panels (16 and 8
// inputs, radio and GSM variants).  Everything the four pages share lives
// here and is driven by the model's data (TLargeSeriesModel): the image and
// its records, the defaults, reply storage, the request lists of a whole
// read, a whole write and a re-request, and the configuration tree.

#include "models/large/LargeSeriesModel.h"
#include "models/large/ReceivedCounters.h"
#include "protocol/Records.h"

#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;
class TAccessEditFrm;
class TEditForm;
class TLargeSystemForm;

class TLargeSeriesPage : public TCommForm
{
    Q_OBJECT
public:
    TLargeSeriesPage(TSessionEngine* main, const TLargeSeriesModel& model);

    const TLargeSeriesModel& Model() const { return model_; }
    // Capabilities of the device type code in the page's identity copy.
    TLargeCodeCaps Caps() const;

    // ---- the image: records by (type, index), null outside the tables ------
    // (Record(type, index) of the base serves every table; these name them.)
    quint8* ShortInput(int input) { return Record(PShortInput, input); }
    UserRecord User(int user) { return UserRecord(Record(PUser, user)); }
    PackedOutputFunctionRecord OutputFunction(int output, int function);
    quint8* OutputPartitionByte(int output) { return Record(POutputPartition, output); }
    quint8* SystemRecord() { return Record(PSystem); }
    quint8* ChannelSettings() { return Record(PChannels); }
    // The zone bytes of arming type partition × 4 + type, one per input.
    quint8* SetTypeZoneFlags(int setType) { return Record(PSetType, setType); }
    quint8* SetTypeFlags(int setType) { return Record(kSetTypeFlagsTable, setType); }
    quint8* ButtonSetTypeByte(int partition) { return Record(PButtonSetType, partition); }
    TimerRecord Timer(int timer) { return TimerRecord(Record(PTimer, timer)); }
    quint8* Descriptions() { return Record(PDescriptions); }
    ExtDeviceRecord Keypad(int keypad) { return ExtDeviceRecord(Record(PKeypad, keypad)); }
    // Name slots of inputs (2), users (6), arming types (13), partitions (30).
    NameSlot Name(quint8 type, int index) { return NameSlot(Record(type, index)); }
    quint8* InputMeasure(int input) { return Record(PInputMeasure, input); }
    GatewayRecord Gateway(int gateway) { return GatewayRecord(Record(PGateway, gateway)); }
    PartitionRecord Partition(int partition) { return PartitionRecord(Record(PPartition, partition)); }
    quint8* PartitionCountByte() { return Record(PPartitionCount); }
    quint8* UserPartitionMask(int user) { return Record(PUserPartitions, user); }
    // GSM pages only (null elsewhere).
    quint8* SimSettings(int sim) { return Record(PSim, sim); }
    quint8* ServerAddress(int server) { return Record(PServer, server); }
    quint8* NetworkGroupNumber() { return Record(PNetGroupNumber); }
    // The device's value halved.
    quint8* NetworkGroupCount() { return Record(PNetGroupCount); }
    // The record of parameter type 4; filled only by replies.
    std::array<quint8, 56> MeasureCalibRecord{};

    // ---- counts ------------------------------------------------------------
    // Counts of the main window's identity record, clamped to the image.
    int InputCount() const;
    int OutputCount() const;
    int UserCount() const;
    int TimerCount() const;
    int PartitionCount() const;  // the main window's
    // The partitions in use: low nibble of PartitionCountByte + 1, at most 4.
    int ImagePartitionCount();
    // The first partition, of those in use, marked common; -1 for none.
    int CommonPartition();
    // The table's number of records (0 when the page has none).
    int TableCount(quint8 type) const;

    // ---- page interface ----------------------------------------------------
    void InitDefaults() override;
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    bool UserHasCode(int user) override;
    void ReadAll() override;
    void WriteAll() override;
    int RequestMissing() override;

    // The GSM pages' read prologue and the continuation of a bulk load.
    void BeginPageRead();
    void StartBulkRead();

    // Queues the write of one record with the bytes the device takes: type
    // 27 as index 0 (only the common partition's record, when there is one),
    // type 12 built as 17 bytes, type 98 doubled, the rest as the layout says.
    void QueueRecordWrite(quint8 type, int index = 0);

    // ---- the tree ----------------------------------------------------------
    void BuildTree(QTreeWidget* tree) override;
    void TreeExpanding(QTreeWidgetItem* node) override;
    // Replaces the node's children with the partition's four arming types.
    int FillSetTypeNodes(QTreeWidgetItem* parent, int partition) override;
    void FillPartitionNode(QTreeWidgetItem* node);
    void FillPartitionInputs(QTreeWidgetItem* group, int partition);
    void FillPartitionOutputs(QTreeWidgetItem* group, int partition);
    void FillPartitionKeypads(QTreeWidgetItem* group, int partition);
    void FillPartitionUsers(QTreeWidgetItem* group, int partition);
    void FillPartitionTimers(QTreeWidgetItem* group, int partition);
    // Refolds the tree onto partition n (1-based) after an editor moved a
    // record there; installed as every editor's OnPartitionChanged.
    void OnEditorPartitionChanged(int partition);
    // A root node of the host's tree, or null.
    QTreeWidgetItem* RootNode(TLargeRoot root) const;

    // ---- editors and single writes ------------------------------------------
    // Opens the editor of the node's kind in the host (none for no node).
    void TreeChange(QTreeWidgetItem* node) override;
    // Each writes the records an editor changed, when the serial number of
    // the configuration is known, between BeginSingleWrite and RunQueue.
    void WriteOutput(int output, int partition) override;
    void WriteChannels(int node, int sheet) override;
    void WriteSystemSettings(int, int) override;
    void WriteInput(int input, int partition) override;
    void WriteSetType(int setType, int partition) override;
    void WriteDescriptions(int, int) override;
    void WriteGateway(int gateway, int) override;
    void WriteExtDevice(int keypad, int partition) override;
    void WriteTimer(int timer, int partition) override;
    // The access-code editor applied user u.  The write is refused when no
    // user 1 .. count - 1 keeps an active administrator code or key; the
    // edit stays in the image.
    virtual void UserApplied(int user, int keyPartition);
    void PartitionApplied(int partition, int);
    void PartitionsApplied(int, int);
    void GprsApplied(int, int);
    // At most one partition is common.
    void OnCommonFlagChanged(int partition, bool common);
    // The partitions overview is about to store count partitions: with
    // fewer, the records of the removed partitions move to partition 1.
    void OnPartitionCountChanged(int count);

    // ---- state, key and clock ------------------------------------------------
    void ControlViewChange(QTreeWidgetItem* node) override;
    void SelectFirstStateNode() override;
    void OnStateReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void OnKeyReply(const quint8* data, int count, quint8 type, quint8 index) override;
    // The system settings editor's clock and remote code buttons.
    void ReadClockClick();
    void EndReadClock();
    void SetClockClick();
    void EndSetClock();
    // Asks with TCommForm::AskRemoteCode.
    void RemoteCodeClick();

    // The firmware advisory's side effects; the program puts the text on the
    // clipboard and opens the page in the browser, tests replace both.
    static std::function<void(const QString& text)> CopyToClipboard;
    static std::function<void(const QString& address)> OpenWebPage;

protected:
    // Bookkeeping of received records (the GSM pages).
    virtual void NoteReply(quint8 type, int index);
    virtual void ClearBookkeeping();
    virtual bool IsMissing(int type, int index);
    // After a reply has been stored.
    virtual void ReplyStored(quint8 type);

    const TLargeSeriesModel& model_;

private:
    bool Holds(TLargeWhen when) const;
    int StepCount(const TLargeStep& step) const;
    void QueueList(const TLargeList& list, bool reads);
    void StoreSetType(int index, const quint8* data, int count);
    void StorePartition(const quint8* data, int count);
    void ApplyCommonFlag();
    QString NameText(quint8 type, int index, int width);
    void AddInputNode(QTreeWidgetItem* parent, int input);
    void AddOutputNode(QTreeWidgetItem* parent, int output);
    void AddKeypadNode(QTreeWidgetItem* parent, int keypad, const QString& word);
    void AddTimerNode(QTreeWidgetItem* parent, int timer);
    void AddUserNode(QTreeWidgetItem* parent, int user);
    void AddGatewayNodes(QTreeWidgetItem* root);
    void FirmwareAdvisory();

    // Editor dispatch (LargeSeriesEditing.cpp).
    void OpenEditor(QTreeWidgetItem* node);
    void OpenUser(QTreeWidgetItem* node, int user);
    void OpenInput(QTreeWidgetItem* node, int input);
    void OpenSystem();
    std::function<void(int, int)> Callback(void (TLargeSeriesPage::*method)(int, int));
    // The serial number of the configuration is known and a session began:
    // the caller queues its writes and runs the queue.
    bool BeginWrite();
    void WriteRecords(std::initializer_list<std::pair<quint8, int>> records);
    void WriteList(const TLargeList& list);
    void SetChildActive(TLargeRoot root, int child, bool active);
    QPointer<TLargeSystemForm> systemEditor_;

    int receivedPartition_ = -1;  // where the last type-27 reply went
    int expandings_ = 0;
};
