#pragma once
// The UDP link to the Ethernet-RS485 modules.  Every operation starts with a
// broadcast search; the addressed module's search answer gives its IPv4
// address, to which the one request of the operation then goes.  Responses
// are deciphered and checked here and reported to the result handler, which
// chooses the next step.  The socket lives in the main thread; it is rebuilt
// after every quiet interval, and at once when the local port changes.

#include "protocol/Records.h"
#include "protocol/UdpDatagram.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QUdpSocket;

class TUDPComp : public QObject
{
    Q_OBJECT
public:
    // info: the identity record that identity and serial replies fill.
    TUDPComp(quint16 localPort, DeviceInfoRecord* info, QObject* parent = nullptr);
    ~TUDPComp() override;

    // ---- where datagrams go (set before Resume) ------------------------------
    QString BroadcastAddress = QString::fromLatin1(Udp::kBroadcastAddress);
    quint16 ModulePort = Udp::kModulePort;
    QHostAddress BindAddress = QHostAddress::AnyIPv4;
    int QuietInterval = 2000;  // the socket is rebuilt after this long without a datagram

    // Opens the socket; false (and OnError) when it cannot be bound.
    bool Resume();
    bool IsOpen() const;
    // The bound local port (the ephemeral one when 0 was asked for).
    quint16 BoundPort() const;
    // A different port is stored and the socket rebuilt on it.
    void SetPort(quint16 port);

    // ---- operations --------------------------------------------------------
    using AnswerHook = std::function<void(const UdpSearchAnswer& answer)>;
    // Collects every module's answer: each is passed to the hook.
    void StartSearch(AnswerHook hook);
    void Identify(const Udp::HardwareAddress& hardware, quint8 item, quint32 key, bool storeAddress);
    void RequestIdentity(quint8 item, quint32 key);
    void ReadParam(quint8 type, quint32 word0, quint32 key);
    void WriteSystemConfig(const QByteArray& record);   // 8 bytes
    void WriteNetworkConfig(const QByteArray& record);  // 22 bytes
    void WriteCodeAndId(const QByteArray& record);      // 6 bytes
    void WriteRemoteCode(quint32 code);

    // ---- answer hooks ------------------------------------------------------
    void IdentifyAnswered(const UdpSearchAnswer& answer);
    void SendSystemConfig(const UdpSearchAnswer& answer);
    void SendNetworkConfig(const UdpSearchAnswer& answer);
    void SendCodeAndId(const UdpSearchAnswer& answer);
    void SendRemoteCode(const UdpSearchAnswer& answer);

    // Seals the datagram and sends it; a datagram that cannot be sent is
    // dropped quietly (its operation ends by the time-out).
    void SendDatagram(const QString& address, quint16 port, quint32 key, const QByteArray& bytes);
    // A received datagram (public for tests that deliver one by hand).
    void TakeDatagram(const QByteArray& datagram, const QHostAddress& sender);
    void DecodeResponse(const QByteArray& datagram);
    bool IsTarget(const UdpSearchAnswer& answer) const;

    // ---- state -------------------------------------------------------------
    Udp::HardwareAddress Target{};
    QString ModuleAddress;  // the addressed module, from its search answer
    bool SearchFlag = false;
    quint32 PendingItem = 0;
    quint32 KeyWord = Udp::kKeyWord;
    quint32 Key = 0;
    UdpSearchAnswer LastSearchAnswer;
    int ReceivedLength = -1;
    QHostAddress LastSender;  // where the last datagram came from
    QByteArray ReadSystem = QByteArray(Udp::kSystemSize, '\0');
    QByteArray ReadNetwork = QByteArray(Udp::kNetworkSize, '\0');
    QByteArray WriteSystem = QByteArray(Udp::kSystemSize, '\0');
    QByteArray WriteNetwork = QByteArray(Udp::kNetworkSize, '\0');
    QByteArray CodeAndId = QByteArray(Udp::kCodeAndIdSize, '\0');
    quint32 RemoteCodeToWrite = 0;
    std::array<quint8, 4> ResponseHead{};

    // The result handler: every decoded response.
    std::function<void(const UdpMessage& response)> ResultHandler;
    // A socket that cannot be opened: the message to show.
    std::function<void(const QString& text)> OnError;
    // Datagrams dropped for their form (for the protocol log).
    std::function<void(const QString& text)> OnDropped;

private:
    bool OpenSocket();
    void CloseSocket();
    void ReadPending();
    void QuietTimeout();
    void Broadcast(AnswerHook hook);
    void Drop(const QString& why);

    DeviceInfoRecord* info_;
    quint16 localPort_;
    QUdpSocket* socket_ = nullptr;
    bool recreate_ = false;
    bool dead_ = false;
    AnswerHook answerHook_;
    QTimer quiet_;
};
