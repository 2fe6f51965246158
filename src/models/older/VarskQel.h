#pragma once
// The older 16-input panel page and the base of the later older pages.  The
// configuration lives in the 5579-byte panel image (PanelConfigLayout); the
// page stores replies into it, builds the tree with its partition subtrees,
// opens the shared editors on records inside it, queues single and whole
// writes, keeps the partition tables consistent and writes the file body.

#include "editors/UserRecords.h"
#include "models/older/OlderModel.h"
#include "pages/AlarmPanelPage.h"
#include "protocol/InputRecords.h"
#include "protocol/Records.h"

#include <QByteArray>
#include <QPointer>
#include <array>
#include <bitset>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

class TVarskQel : public TAlarmPanelPage
{
    Q_OBJECT
public:
    explicit TVarskQel(TSessionEngine* main);

    const TOlderModel& Model() const { return model_; }

    // ---- records of the image (null outside the tables) ---------------------
    // (The shared ones are TAlarmPanelPage's.)
    InputRecord Input(int input) { return InputRecord(Record(OpInput, input)); }
    quint8* ChannelPeriods() { return Record(OpChannels); }
    quint8* EventSend() { return Record(OpEventSend); }
    // The last record of parameter type 4; never requested, written or saved.
    std::array<quint8, 56> MeasureCalibrationBlock{};
    // Zeroed by the constructor; clock replies go to the main window's.
    DeviceTimeRecord OwnDeviceTime;

    // ---- counts of the main window's identity record, clamped to the image ---
    int RadioGatewayCount() const;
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

    // ---- editors and single writes (the shared ones in TAlarmPanelPage) -----
    void WriteSystemSettings(int, int) override;
    void WriteInput(int input, int partition) override;
    void WriteAdditional(int, int) override;
    // The page's names of the shared partition changes.
    void CommonPartitionChanged(int partition, bool common) { OnCommonFlagChanged(partition, common); }
    void PartitionCountChanged(int count) { OnPartitionCountChanged(count); }

    // Whether input i shows as active in the tree.
    virtual bool ShownActive(int input) { return Input(input).Active(); }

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
    void QueueRecordWrite(quint8 type, int index = 0) override;
    void QueueInputWrite(int input, bool wholeWrite);
    void SetDefaultNames();
    // The user editor changed the user's partition mask.
    virtual void UserMaskChanged(int) {}

    // The editors the page opens itself and what it sets up in the shared
    // ones (VarskQelEditing.cpp).
    void OpenOwnEditor(QTreeWidgetItem* node, int kind, int state) override;
    TSetEditFrm* NewSetTypeEditor() override;
    TInputEditBase* NewInputEditor() override;
    void InputEditorBound(TInputEditBase* form, int input) override;
    TOutputsFormBase* NewOutputEditor(const QString& presetsDir) override;
    std::optional<QStringList> OutputTypes(int typeCode) override;
    TGatewayEditBase* NewGatewayEditor() override;
    void PrepareUserEditor(TAccessEditFrm* form, int user) override;
    void UserWriting(int user) override;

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
