#pragma once
// A simulated Ethernet-RS485 module on a loopback UDP socket.  It answers the
// search with its hardware and IPv4 address, identity items 0-3, reads of the
// serial number, of its system (94) and network (93) records, and writes of
// 94, 93, 54 and 55, with the datagram encipherment of the real modules.
// Answers go back to the sender's address and port.
//
// It lays out and reads its datagrams with its own code (TUdpModuleWire),
// written from the modules' datagram tables, so that it and the configurator
// can disagree: its search answer is the 8-byte header and the 40 answer
// bytes; a response is the header, the length byte L (the data and two), the
// command, the type, the index and the data, with a CRC after the data only
// when told so, padded with zeros to whole 8-byte blocks and enciphered.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QUdpSocket;

// The module's own datagram code.
namespace TUdpModuleWire {
using Address = std::array<quint8, 6>;

// The key derivation shared with the configurator: for each set bit of the
// lowest 24 bits of word0, from bit 0 upward, rotate the accumulator right by
// 11 bits, then XOR the key.
quint32 DatagramKey(quint32 word0, quint32 key);
// The 48-byte search answer (50 with a CRC after the 40 bytes), in the clear.
QByteArray SearchAnswer(const Address& hardware, quint32 ipv4, quint32 word0, bool crc);
// A response before padding and encipherment.
QByteArray Response(quint32 word0, quint8 command, quint8 type, const QByteArray& data, bool crc);
// Pads to whole 8-byte blocks after the header and enciphers from byte 8 under
// the key derived from word0 and key.
QByteArray Seal(QByteArray datagram, quint32 key);

// A request as the module reads it: deciphered, its length (byte 4) and CRC
// checked.
struct Request
{
    quint8 Command = 0;
    quint8 Type = 0;
    QByteArray Body;  // from byte 12 up to the CRC
};
std::optional<Request> OpenRequest(const QByteArray& datagram, quint32 key);
}  // namespace TUdpModuleWire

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

    // Prefix first, then the number's three bytes, most significant first.
    TUdpModuleWire::Address Hardware{};
    quint32 Ipv4 = 0x7F000001;  // the address the search answer gives
    quint32 Key = 0;            // the remote access code
    quint16 TypeCode = 51;
    QString Name = QStringLiteral("RS485-Ethernet");
    QString HardwareVersion = QStringLiteral("1.0");
    QString SoftwareVersion = QStringLiteral("2.3");
    quint32 Serial = 1000051;
    QByteArray System = QByteArray(8, '\0');
    QByteArray Network = QByteArray(22, '\0');
    quint16 SystemId = 0;
    quint32 AccessCode = 0;

    bool Crc = false;            // a CRC after a response's data and after the search answer
    bool Silent = false;         // answers nothing
    bool AnswerSearch = true;    // answers searches
    bool ConfirmWrites = true;   // false: writes are neither taken nor confirmed
    QList<quint8> ShortReads;    // reads of these types are answered one byte short

    // What arrived: "search", or "<command>:<type>" of each request taken,
    // "bad" for anything it could not read.
    QStringList Received;
    // The datagrams as they came off the wire, and the ones sent back.
    QList<QByteArray> Wire;
    QList<QByteArray> Sent;

    // The hardware address of a module numbered number behind the prefix.
    static TUdpModuleWire::Address AddressOf(quint8 p0, quint8 p1, quint8 p2, quint32 number);

Q_SIGNALS:
    void datagramReceived(const QString& what);
    // A datagram sent back, as it went on the wire.
    void datagramSent(const QByteArray& datagram);

private:
    void ReadPending();
    void Take(const QByteArray& datagram, const QHostAddress& sender, quint16 port);
    QByteArray Answer(const TUdpModuleWire::Request& request);

    QUdpSocket* socket_;
};
