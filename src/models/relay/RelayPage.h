#pragma once
// The pages of the radio relay family.  TRelayPage carries what the
// relay/router and the transmitters share, driven by their TRelayModel: reply
// storage, the tree, whole reads and writes with the route and object tables,
// single writes, the identifier and code buttons and the configuration file.
// TVarskQop and TVarskTX add their users, statistics and reports.

#include "models/relay/RelayModel.h"

#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>

class QTreeWidgetItem;

class TRelayPage : public TCommForm
{
    Q_OBJECT
public:
    TRelayPage(TSessionEngine* main, const TRelayModel& model);

    const TRelayModel& Model() const { return model_; }

    // The block: "RelayConfigBlock" of the file.
    std::vector<quint8>& RelayConfigBlock() { return ConfigBlock; }
    quint8* EventSendSettings() { return Record(RelayParamEventSend); }

    // ---- page interface ----------------------------------------------------
    void BuildTree(QTreeWidget* tree) override;
    void TreeChange(QTreeWidgetItem* node) override;
    void ControlViewChange(QTreeWidgetItem* node) override;
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void InitDefaults() override;
    DeviceInfoRecord* DeviceInfoCopy() override { return &DeviceInfo; }
    void ReadAll() override;
    void ContinueReadAll();
    void WriteAll() override;
    void OnQueueEmpty() override;
    void ReadRoutes() override;
    void ReadLocalObjects() override;
    void WriteSystemSettings(int, int) override;

    // The system settings editor's two buttons: a new system identifier and
    // access code (type 54, WriteIdAndCode), a new remote access code (type
    // 55, ChangeRemoteCode).
    void WriteCodeAndId() { WriteIdAndCode(); }
    void WriteRemoteCode();

    // ---- configuration file --------------------------------------------------
    void SaveToFile(const QString& fileName) override;
    void LoadFromStream(QIODevice& stream, bool format2, quint16 seed) override;

    // The frequency range of the page's identity copy, in Hz.
    qint64 RangeMinimumHz() const;
    qint64 RangeMaximumHz() const;

protected:
    // Opens the editor of a node kind the base does not handle.
    virtual void OpenEditor(QTreeWidgetItem* node);
    virtual void AddChildNodes(QTreeWidget* tree, QTreeWidgetItem* node, int kind);
    // The frequency range of the page's identity copy becomes 0.
    void ZeroRange();
    // The read of a table queued behind a list's changes: this page's
    // continuation, the progress, and the queue started unless a request
    // is under way.
    void ReadTableBack();
    // Writes the records between BeginSingleWrite and RunQueue.
    void WriteRecords(const std::vector<TRecordRef>& records);
    void QueueRecords(const std::vector<TRecordRef>& records);
    std::function<void(int, int)> Callback(void (TRelayPage::*method)(int, int));
    // Report helpers.
    static QString DashLine() { return "  " + QString(105, '-'); }
    static QString ClosingLine() { return "   " + QString(105, '-'); }
    QString DeviceText(int offset, bool trimmed) const;
    static QString YesNo(bool on) { return on ? "Да" : "Нет"; }
    void WriteReportFile(const QString& fileName, const QStringList& lines);

    const TRelayModel& model_;
};

class TVarskQop : public TRelayPage
{
    Q_OBJECT
public:
    explicit TVarskQop(TSessionEngine* main);
    // Closes an open statistics page first: it saves the list on its way.
    ~TVarskQop() override;

    quint8* RelaySystemSettings() { return Record(RelayParamSystem); }
    quint8* RoutingSettings() { return Record(RelayParamRouting); }
    quint8* RelayUserRecord(int user) { return Record(RelayParamUser, user); }
    quint32 UserCode(int user);
    bool UserHasCode(int user) override { return UserCode(user) != 0; }

    void WriteRoutingSettings(int, int);
    void WriteUser(int user, int) override;
    void SaveReport(const QString& fileName) override;
    QStringList ReportLines();

    // Statistics of the objects the relay/router hears.
    std::map<int, std::array<quint8, 6>> TStatisticList;
    std::array<quint8, 10> LocalObjectStatistics{};
    void StoreLocalObjectStatistics(const quint8* block) override;
    void StoreRemoteStatistics(const quint8* records, int count, bool clear) override;
    void RequestStatistics(int address, int operation, bool sendNow, std::function<void()> continuation,
                           int parameter) override;
    void RequestObjectStatistics(int address, std::function<void()> continuation);
    // The statistics file of the relay with that serial number: the list
    // written whole, or loaded only when the file holds at least the records
    // its count gives (its signature is not compared; false and a beep
    // otherwise, and a failed load changes nothing).  A missing file loads
    // as success and changes nothing.
    static QString StatisticsFile(quint32 serial);
    static QString StatisticsFolder;  // empty: beside the places folder
    bool SaveStatistics(const QString& fileName);
    bool LoadStatistics(const QString& fileName);

    QTreeWidgetItem* UsersNode = nullptr;

protected:
    void OpenEditor(QTreeWidgetItem* node) override;
    void AddChildNodes(QTreeWidget* tree, QTreeWidgetItem* node, int kind) override;
};

class TVarskTX : public TRelayPage
{
    Q_OBJECT
public:
    explicit TVarskTX(TSessionEngine* main);

    quint8* TransmitterSettings() { return Record(RelayParamTransmitter); }
    void SaveReport(const QString& fileName) override;
    QStringList ReportLines();

protected:
    void OpenEditor(QTreeWidgetItem* node) override;
};

void RegisterRelayPages();
