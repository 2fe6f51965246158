#pragma once
// The page base of the large series of radio and GSM panels (16 and 8
// inputs, radio and GSM variants).  Everything the four pages share lives
// here and is driven by the model's data (TLargeSeriesModel): the image and
// its records, the defaults, reply storage, the request lists of a whole
// read, a whole write and a re-request, and the configuration tree.

#include "models/large/LargeSeriesModel.h"
#include "models/large/ReceivedCounters.h"
#include "pages/AlarmPanelPage.h"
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

class TLargeSeriesPage : public TAlarmPanelPage
{
    Q_OBJECT
public:
    TLargeSeriesPage(TSessionEngine* main, const TLargeSeriesModel& model);

    const TLargeSeriesModel& Model() const { return model_; }
    // Capabilities of the device type code in the page's identity copy.
    TLargeCodeCaps Caps() const;

    // ---- the image: records by (type, index), null outside the tables ------
    // (Record(type, index) of the base serves every table; these and the
    // panel base's name them.)
    quint8* ShortInput(int input) { return Record(PShortInput, input); }
    PackedOutputFunctionRecord OutputFunction(int output, int function);
    quint8* SystemRecord() { return Record(PSystem); }
    quint8* ChannelSettings() { return Record(PChannels); }
    quint8* ButtonSetTypeByte(int partition) { return Record(PButtonSetType, partition); }
    quint8* Descriptions() { return Record(PDescriptions); }
    quint8* InputMeasure(int input) { return Record(PInputMeasure, input); }
    GatewayRecord Gateway(int gateway) { return GatewayRecord(Record(PGateway, gateway)); }
    // GSM pages only (null elsewhere).
    quint8* SimSettings(int sim) { return Record(PSim, sim); }
    quint8* ServerAddress(int server) { return Record(PServer, server); }
    quint8* NetworkGroupNumber() { return Record(PNetGroupNumber); }
    // The device's value halved.
    quint8* NetworkGroupCount() { return Record(PNetGroupCount); }
    // The record of parameter type 4; filled only by replies.
    std::array<quint8, 56> MeasureCalibRecord{};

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
    void QueueRecordWrite(quint8 type, int index = 0) override;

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
    using TAlarmPanelPage::RootNode;
    QTreeWidgetItem* RootNode(TLargeRoot root) const { return RootNode(int(root)); }

    // ---- editors and single writes (the shared ones in TAlarmPanelPage) ---
    void WriteSystemSettings(int, int) override;
    void WriteInput(int input, int partition) override;
    void GprsApplied(int, int);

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
    // The editors the page opens itself and what it sets up in the shared
    // ones (LargeSeriesEditing.cpp).
    void OpenOwnEditor(QTreeWidgetItem* node, int kind, int state) override;
    void EditorChanged() override;
    TSetEditFrm* NewSetTypeEditor() override;
    TInputEditBase* NewInputEditor() override;
    void PrepareInputEditor(TInputEditBase* form) override;
    TOutputsFormBase* NewOutputEditor(const QString& presetsDir) override;
    std::optional<QStringList> OutputTypes(int typeCode) override;
    TGatewayEditBase* NewGatewayEditor() override;
    void PrepareUserEditor(TAccessEditFrm* form, int user) override;
    void UserEditorBound(TAccessEditFrm* form) override;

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

    // The page's own editors (LargeSeriesEditing.cpp).
    void OpenSystem();
    void WriteList(const TLargeList& list);
    QPointer<TLargeSystemForm> systemEditor_;

    int receivedPartition_ = -1;  // where the last type-27 reply went
    int expandings_ = 0;
};
