#pragma once
// The older 16-input panel page and the base of the later older pages.  The
// configuration lives in the 5579-byte panel image (PanelConfigLayout); the
// page stores replies into it, builds the tree with its partition subtrees,
// opens the shared editors on records inside it, queues single and whole
// writes, keeps the partition tables consistent and writes the file body.

#include "editors/UserRecords.h"
#include "models/older/OlderModel.h"
#include "protocol/InputRecords.h"
#include "protocol/Records.h"

#include <QByteArray>
#include <QPointer>
#include <array>
#include <bitset>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

class TVarskQel : public TCommForm
{
    Q_OBJECT
public:
    explicit TVarskQel(TSessionEngine* main);

    const TOlderModel& Model() const { return model_; }

    // ---- records of the image (null outside the tables) ---------------------
    InputRecord Input(int input) { return InputRecord(Record(OpInput, input)); }
    UserRecord User(int user) { return UserRecord(Record(OpUser, user)); }
    TimerRecord Timer(int timer) { return TimerRecord(Record(OpTimer, timer)); }
    ExtDeviceRecord Keypad(int keypad) { return ExtDeviceRecord(Record(OpKeypad, keypad)); }
    PartitionRecord Partition(int partition) { return PartitionRecord(Record(OpPartition, partition)); }
    NameSlot Name(quint8 type, int index) { return NameSlot(Record(type, index)); }
    quint8* OutputPartitionByte(int output) { return Record(OpOutputPartition, output); }
    quint8* PartitionCountByte() { return Record(OpPartitionCount); }
    quint8* UserPartitionMask(int user) { return Record(OpUserPartitions, user); }
    quint8* ChannelPeriods() { return Record(OpChannels); }
    quint8* EventSend() { return Record(OpEventSend); }
    quint8* SetTypeZoneFlags(int setType) { return Record(OpSetType, setType); }
    quint8* SetTypeFlags(int setType) { return Record(kOlderSetTypeFlags, setType); }
    // The last record of parameter type 4; never requested, written or saved.
    std::array<quint8, 56> MeasureCalibrationBlock{};
    // Zeroed by the constructor; clock replies go to the main window's.
    DeviceTimeRecord OwnDeviceTime;

    // ---- counts of the main window's identity record, clamped to the image ---
    int InputCount() const;
    int OutputCount() const;   // outputs
    int SounderCount() const;  // sounders, behind the outputs
    int FunctionsPerOutput() const;
    int UserCount() const;
    int TimerCount() const;
    int PartitionCount() const;
    int RadioGatewayCount() const;
    int TableCount(quint8 type) const;
    // Partitions in use: the low nibble of PartitionCountByte + 1, at most 4.
    int ImagePartitionCount();
    // The first partition in use marked common, -1 for none.
    int CommonPartition();
    // Users 1 .. count - 1 include an administrator with a code or a key.
    bool HasAdministrator();
    // The measuring record of the input was read, loaded or edited.
    bool MeasureKnown(int input) const { return input >= 0 && input < 16 && measureKnown_[size_t(input)]; }

    // ---- page interface ------------------------------------------------------
    void InitDefaults() override;
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    bool UserHasCode(int user) override;
    void ReadAll() override;
    void WriteAll() override;
    void LoadFromStream(QIODevice& stream, bool format2, quint16 seed) override;
    QString DeviceAddressText() override;

    // ---- text report (OlderReport.cpp) ----------------------------------------
    // The 8-input page reports the whole configuration and opens the file
    // with OpenReport; the 16-input pages their identity, settings and inputs.
    void SaveReport(const QString& fileName) override;
    QStringList ReportLines();
    static std::function<void(const QString&)> OpenReport;

    // ---- the tree --------------------------------------------------------------
    void BuildTree(QTreeWidget* tree) override;
    void TreeExpanding(QTreeWidgetItem* node) override;
    int FillSetTypeNodes(QTreeWidgetItem* parent, int partition) override;
    void FillPartitionNode(QTreeWidgetItem* node);
    // The root folder with that image, or null.
    QTreeWidgetItem* RootNode(int image) const;

    // ---- editors and single writes ---------------------------------------------
    void TreeChange(QTreeWidgetItem* node) override;
    void WriteOutput(int output, int) override;
    void WriteChannels(int, int) override;
    void WriteSystemSettings(int, int) override;
    void WriteInput(int input, int partition) override;
    void WriteSetType(int setType, int partition) override;
    void WriteDescriptions(int, int) override;
    void WriteGateway(int gateway, int) override;
    // Refused when no user would keep an administrator code or key; the
    // edit stays in the image.
    void WriteUser(int user, int) override;
    void WriteExtDevice(int keypad, int) override;
    void WriteTimer(int timer, int) override;
    void WriteAdditional(int, int) override;
    void PartitionApplied(int partition, int);
    void PartitionsApplied(int, int);
    // At most one partition is common.
    void CommonPartitionChanged(int partition, bool common);
    // The partitions overview is about to store count partitions; with fewer,
    // the records of the removed partitions move to partition 1.
    void PartitionCountChanged(int count);

    // Whether input i shows as active in the tree.
    virtual bool ShownActive(int input) { return Input(input).Active(); }
    // The image holds the device's partition mask of the user (read or
    // loaded), so that a write cannot put zeros over the device's.
    virtual bool UserMaskKnown(int) { return true; }

    // The message of a refused write.
    static const char* const NoAdministratorText;

    // The request bytes of a type-12 write of arming type n: one byte per
    // input, then the flag byte (17 bytes with 16 inputs, else 9).
    QByteArray SetTypeWireBytes(int setType);

protected:
    TVarskQel(TSessionEngine* main, const TOlderModel& model);

    // The reads of a whole read behind its prologue (texts to the clock).
    void QueueRecordReads();
    void QueueSinglePartitionReads(int gateways);
    void QueueRecordWrite(quint8 type, int index = 0);
    void QueueInputWrite(int input, bool wholeWrite);
    void SetDefaultNames();
    // The input records the arming-type editor shows.
    virtual quint8* SetTypeInputRecords() { return Record(OpInput); }
    // The user editor changed the user's partition mask.
    virtual void UserMaskChanged(int) {}

    void QueueCommonPartition();
    bool BeginWrite();
    void SetChildActive(int rootImage, int child, bool active);

    const TOlderModel& model_;
    std::bitset<16> measureKnown_;

private:
    QString NameOf(quint8 type, int index);
    void ReportHead(QStringList& lines, bool eightInputs);
    void ReportSettings(QStringList& lines, bool eightInputs);
    QStringList QelReportLines();
    QStringList QimReportLines();
    void StoreSetType(int index, const quint8* data, int count);
    void StorePartition(const quint8* data, int count);
    QString NameText(quint8 type, int index);
    void AddInputNode(QTreeWidgetItem* parent, int input);
    void AddOutputNode(QTreeWidgetItem* parent, int output);
    void AddKeypadNode(QTreeWidgetItem* parent, int keypad, const QString& word);
    void AddTimerNode(QTreeWidgetItem* parent, int timer);
    void AddUserNode(QTreeWidgetItem* parent, int user);
    int OutputPartition(int output);

    // Editor dispatch (VarskQelEditing.cpp).
    void OpenEditor(QTreeWidgetItem* node);
    std::function<void(int, int)> Callback(void (TVarskQel::*method)(int, int));
    void WriteRecords(std::initializer_list<std::pair<quint8, int>> records);
    // The user's records that the access editor changes, and what they held
    // when it opened or were last written: a changed partition mask goes to
    // the device with the next user write.
    TUserSlots UserSlots(int user) { return {Record(OpUser, user), Record(OpUserName, user), UserPartitionMask(user)}; }
    TUserRecords userBefore_;

    int expandings_ = 0;
};

// Registers the older pages in the device model table.
void RegisterOlderPages();
void RegisterOlderVariants();  // OlderVariants.cpp
void RegisterMeasuringPanel();  // VarskWuz.cpp
