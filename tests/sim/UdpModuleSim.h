#pragma once
// A simulated Ethernet-RS485 module on a loopback UDP socket.  It answers the
// search with its hardware and IPv4 address, identity items 0-3, reads of the
// serial number, of its system (94) and network (93) records, and writes of
// 94, 93, 54 and 55, with the datagram encipherment of the real modules.
// Answers go back to the sender's address and port.  It can be told to stay
// silent or to refuse writes.

#include "protocol/UdpDatagram.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QUdpSocket;

class TUdpModuleSim : public QObject
{
    Q_OBJECT
public:
    explicit TUdpModuleSim(QObject* parent = nullptr);
    ~TUdpModuleSim() override;

    // Binds a loopback address (port 0: an ephemeral one); any other address
    // is refused.
    bool Start(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0, QString* error = nullptr);
    quint16 Port() const;

    Udp::HardwareAddress Hardware{};
    quint32 Ipv4 = 0x7F000001;  // the address the search answer gives
    quint32 Key = 0;            // the remote access code
    quint16 TypeCode = 51;
    QString Name = QStringLiteral("RS485-Ethernet");
    QString HardwareVersion = QStringLiteral("1.0");
    QString SoftwareVersion = QStringLiteral("2.3");
    quint32 Serial = 1000051;
    QByteArray System = QByteArray(Udp::kSystemSize, '\0');
    QByteArray Network = QByteArray(Udp::kNetworkSize, '\0');
    quint16 SystemId = 0;
    quint32 AccessCode = 0;

    bool Silent = false;        // answers nothing
    bool AnswerSearch = true;   // answers searches
    quint8 WriteStatus = 0;     // the status byte of write confirmations (0: accepted)

    // What arrived: "search", or "<command>:<type>" of each request taken.
    QStringList Received;

Q_SIGNALS:
    void datagramReceived(const QString& what);

private:
    void ReadPending();
    void Take(const QByteArray& datagram, const QHostAddress& sender, quint16 port);
    QByteArray Answer(const UdpMessage& request);

    QUdpSocket* socket_;
};
