#pragma once
// The operations of a device page that the session engine calls.  Every
// device page (TCommForm and its model classes) derives from this; each
// operation has a default, so a page overrides only what its model needs.

#include "app/engine/NodeTables.h"
#include "protocol/Records.h"
#include "protocol/Text.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>

class QIODevice;
class TSessionEngine;

class TDevicePage : public QObject
{
    Q_OBJECT
public:
    explicit TDevicePage(TSessionEngine* main);
    ~TDevicePage() override;

    TSessionEngine* Main() const { return main_; }

    // Reply data: the record's bytes behind the reply's index byte and their
    // count, then the reply's parameter type and index.
    virtual void OnParamReply(const quint8* data, int count, quint8 type, quint8 index);
    virtual void OnStateReply(const quint8* data, int count, quint8 type, quint8 index);
    virtual void OnKeyReply(const quint8* data, int count, quint8 type, quint8 index);
    // Default: a two-byte mask of the inputs that could not be calibrated.
    virtual void OnCalibrationReply(const quint8* data, int count, quint8 type, quint8 index);
    virtual void MarkReceived(int type, int index);
    virtual bool UserHasCode(int user);

    virtual void ReadAll();
    virtual void WriteAll();
    virtual void SelectFirstStateNode();
    // The end of a read; by default the engine's TXQueueIsEmptyEvent.
    virtual void OnQueueEmpty();
    // Queues reads of the records not yet received; returns their number.
    virtual int RequestMissing();

    virtual void InitDefaults();
    virtual void AttachTreeEvents();
    virtual void DetachTreeEvents();

    // Configuration files: the page writes the whole file and reads the body
    // behind the header.  Failures throw TFileError.
    virtual void SaveToFile(const QString& fileName);
    virtual void LoadFromStream(QIODevice& stream, bool format2, quint16 seed);
    // The text report; a page without one writes no file.
    virtual void SaveReport(const QString& fileName);

    // The item of the page's configuration tree that the record (type,
    // index) belongs to, as the tree numbers it ("вход <4>"); empty where
    // the tree shows no such item.
    virtual QString TreeItemName(quint8 type, int index) const;

    virtual DeviceInfoRecord* DeviceInfoCopy();
    virtual QString DeviceAddressText();
    virtual void ShowServicePage();
    virtual void ReadRoutes();
    virtual void ReadLocalObjects();

    int TypeCode = 0;
    // The older family's image, which every page carries.
    std::array<quint8, kPanelConfigImageSize> PanelConfigImage{};
    DeviceInfoRecord DeviceInfo;  // the page's copy of the identity record
    std::map<qint32, TLocalObjectRecord> LocalObjects;
    std::map<RouteKey, TRouteRecord> Routes;
    // The changes of those tables the node refused and the configuration
    // keeps, with what the node holds instead.
    TPendingTableChanges PendingTableChanges;
    // The state of a route-table read: the address of the last main route
    // stored, and whether a main route is being followed.
    quint32 LastRouteAddress = 0;
    int MainRouteFound = 0;

    // Remote-node statistics replies (only the relay/router keeps them):
    // the 10-byte block of one local object, and count 6-byte records of
    // remote objects (clear: the list is replaced).
    virtual void StoreLocalObjectStatistics(const quint8* block);
    virtual void StoreRemoteStatistics(const quint8* records, int count, bool clear);
    // Queues a statistics request with its continuation; sends it at once
    // when sendNow is set.
    virtual void RequestStatistics(int address, int operation, bool sendNow, std::function<void()> continuation,
                                   int parameter);

protected:
    // Where the reply to the serial-number read is kept besides the session's
    // identity record.
    enum class SerialCopy { SessionAndPage, SessionOnly };
    // The reply to the serial-number read (four bytes, low byte first): the
    // number is stored, then the engine compares it with the device the
    // configuration was read from (TSessionEngine::SerialReceived).  A shorter
    // reply stores nothing and returns false; a write it was to guard stops,
    // with the refusal given (or the common one) shown; in a read it is a
    // record that came short (NoteIfShort), and the refusal given is shown.
    bool StoreSerialReply(const quint8* data, int count, SerialCopy copy = SerialCopy::SessionAndPage,
                          const QString& refusal = QString());
    // A reply of count bytes for a record of size bytes: when it came short
    // the engine logs which record it was and the read under way ends
    // incomplete (TSessionEngine::NoteShortRecord); true then.  What the
    // page keeps of it is the page's rule.
    bool NoteIfShort(quint8 type, int index, int count, int size);

    TSessionEngine* main_;
};

// A failure of a configuration file; the text is the short code
// ("BadFormat4" ...) or the message to show.
class TFileError : public std::runtime_error
{
public:
    explicit TFileError(const QString& text) : std::runtime_error(text.toStdString()), Text(text) {}
    QString Text;
};

// A text report whose lines could not be composed (a number with no item in
// its list, a record missing): no file is written.
inline TFileError ReportNotPrepared()
{
    return TFileError("Не удалось подготовить отчет по конфигурации!");
}
