#pragma once
// The main window's side of the UDP link: opening and closing it, the
// identification and read of an Ethernet-RS485 module, the write of its two
// records, and the steps each response leads to.  Every step is one request
// after a broadcast search; the UDP time-out (no retries) ends an operation
// that gets no answer.  The window creates one session; it lives as a child
// of the session engine, whose link hooks it installs, so that the module's
// page finds it there.

#include "link/UDPComp.h"
#include "protocol/UdpDatagram.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>

class TSessionEngine;
class TUDPComp;

class TUdpSession : public QObject
{
    Q_OBJECT
public:
    explicit TUdpSession(TSessionEngine& main);
    ~TUdpSession() override;

    // The session installed on an engine, or null.
    static TUdpSession* Of(const TSessionEngine* main);

    // Where the link binds (tests choose a loopback address and port 0).
    quint16 LocalPort = DefaultLocalPort;
    QHostAddress BindAddress = DefaultBindAddress();
    // What every session starts with: the module port on every interface;
    // the test programs bind loopback on a port of the system's choice, so
    // that no test takes the program's port.
    static quint16 DefaultLocalPort;
    static QHostAddress& DefaultBindAddress();

    TUDPComp* UDPComp() const { return udp_; }
    void OpenUdp();
    void CloseUdp();
    // "Прочитать из прибора" on the "UDP" link.
    void BeginUdpSession();
    // "Записать в прибор" on the "UDP" link, and the settings editor's Apply
    // there: the current page's system record, then its network record.
    // change: the settings editor's apply, which the window reports as a
    // single change, written only once the module confirmed both records.
    void WriteModule(bool change = false);
    // The module's identifier and access code (type 54) and its remote access
    // code (type 55).  The new access code becomes the session's only when the
    // module accepted it.
    void WriteCodeAndId(quint16 systemId, quint32 accessCode);
    void WriteRemoteCode(quint32 code);
    // Lists every module that answers a search.
    void StartSearch(std::function<void(const Udp::HardwareAddress& hardware)> found);
    // The result handler of the link.
    void UdpResult(const UdpMessage& response);
    // A pseudo-random non-negative 31-bit number.
    static quint32 RandomWord();

    // An identification, read or write is under way.
    bool Running() const { return running_; }

private:
    quint32 Key() const;
    Udp::HardwareAddress SelectedModule() const;
    void AddressSelected();
    void Step();
    void ShowOpen();
    void Finish();
    QByteArray PageRecord(quint8 type) const;
    void StorePageRecord(quint8 type, const QByteArray& record);

    TSessionEngine& main_;
    QPointer<TUDPComp> udp_;
    bool running_ = false;
    bool pendingCode_ = false;
    quint32 newAccessCode_ = 0;
};
