#pragma once
// Datagrams of the Ethernet-RS485 modules (UDP).  Every datagram starts with
// an 8-byte header that is never enciphered:
//   0-3 word0 (the word the datagram's RC5 key is derived from), 4 length
//   (bytes after the first four, padding not counted), 5 kind, 6-7 zero.
// Requests carry from byte 8 on: the length byte, the command, the parameter
// type (or identity item), the index, the data and a CRC-16 of every byte
// before it, low byte first; the body is padded with zeros to whole 8-byte
// blocks and enciphered block by block from byte 8.  What the modules send is
// taken without a CRC: a search answer is the header and its 40 bytes, a
// response the head and the data its length byte L counts, with or without a
// CRC after them.
// Hardware addresses are six bytes in the order of their text: the three
// prefix octets, then the module's number, most significant byte first
// ("00:08:DC:12:34:56" is 00 08 DC 12 34 56 on the wire).

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

namespace Udp {
// The port of the modules and the address searches go to (the defaults of
// the settings that choose them).
constexpr quint16 kModulePort = 41973;
// The device type code of the modules: the only configuration this link
// reads and writes.
constexpr int kModuleTypeCode = 51;
inline constexpr const char* kBroadcastAddress = "255.255.255.255";

// The constants shared with the modules: the word of identity requests and
// the two constants of the key derivation (bits of word0 taken, rotation).
constexpr quint32 kKeyWord = 0x3C5A96A5;
constexpr int kKeyBits = 24;
constexpr int kKeyRotation = 11;

constexpr int kHeaderSize = 8;
constexpr int kMaxDatagram = 252;   // a datagram this long or longer is never sent
constexpr int kReceiveSize = 100;   // one received datagram
constexpr int kSearchAnswerSize = 40;
constexpr int kHardwareAddressSize = 6;

enum Kind : quint8 { KindSearch = 0, KindSearchAnswer = 1, KindRequest = 2, KindResponse = 3 };
enum Command : quint8 { CmdWrite = 1, CmdRead = 2, CmdIdentity = 7 };

// The parameter types the modules serve.
enum Param : quint8 {
    ParamSerial = 17,
    ParamCodeAndId = 54,
    ParamRemoteCode = 55,
    ParamNetwork = 93,
    ParamSystem = 94,
};
constexpr int kSystemSize = 8;
constexpr int kNetworkSize = 22;
constexpr int kCodeAndIdSize = 6;
constexpr int kRemoteCodeSize = 4;

using HardwareAddress = std::array<quint8, kHardwareAddressSize>;
}  // namespace Udp

// The datagram's RC5 key: for each of the lowest kKeyBits bits of word0 that
// is set, from bit 0 upward, the accumulator is rotated right by kKeyRotation
// bits and XORed with the key.  A word0 of 0 gives the key 0.
quint32 DeriveKey(quint32 word0, quint32 key);

// The bytes a send puts on the wire: padded with four zero bytes when
// (length - 8) is no multiple of 8, then, when key is not 0, enciphered from
// byte 8 under the key derived from word0 and key.  Empty when the datagram is
// shorter than a header or would be kMaxDatagram bytes or more.
QByteArray SealDatagram(const QByteArray& datagram, quint32 key);

// The search (kind 0): 12 bytes, sent in the clear.
QByteArray UdpSearchDatagram();
// Requests (kind 2) before sealing.  Identity items carry word0 kKeyWord,
// reads the word given, writes word0 0.
QByteArray UdpIdentityRequest(quint8 item);
QByteArray UdpReadRequest(quint8 type, quint32 word0);
// Writes of 94 (8 bytes), 93 (22), 54 (6) and 55 (4); empty for another type
// or a record of another size.
QByteArray UdpWriteRequest(quint8 type, const QByteArray& data);

// A module's response (kind 3), deciphered.
struct UdpMessage
{
    quint32 Word0 = 0;
    quint8 Kind = 0;
    std::array<quint8, 4> Head{};  // length byte L, command, type or item, index
    QByteArray Data;               // the L - 2 bytes after the head (none when L is below 3)

    quint8 L() const { return Head[0]; }
    quint8 Command() const { return Head[1]; }
    quint8 Type() const { return Head[2]; }
    quint8 Index() const { return Head[3]; }
};

// Deciphers a received response (under the key derived from its word0 and
// key; a key of 0 derives the RC5 key 0) and checks what can be checked: the kind, and that
// the datagram holds the head and the data its L counts.  Whatever follows the
// data (a CRC, padding) is not looked at.  Nothing for anything else.
std::optional<UdpMessage> OpenUdpResponse(const QByteArray& datagram, quint32 key);

// A module's search answer (kind 1): the header and the 40 answer bytes (0-5
// the hardware address, 6-9 the IPv4 address, most significant octet first);
// anything after them is not looked at.
struct UdpSearchAnswer
{
    std::array<quint8, Udp::kSearchAnswerSize> Bytes{};

    Udp::HardwareAddress Hardware() const;
    // The dotted IPv4 address of answer bytes 6-9.
    QString Address() const;
};
std::optional<UdpSearchAnswer> ParseSearchAnswer(const QByteArray& datagram);

// The hardware address of a module: the three prefix octets, then the three
// low bytes of the number, most significant first.
Udp::HardwareAddress ModuleHardwareAddress(const std::array<quint8, 3>& prefix, quint32 number);
// "00:08:DC:01:02:03": the six bytes in their order.
QString HardwareAddressText(const Udp::HardwareAddress& address);
// The three prefix octets of a text such as "00:08:DC:"; nothing when the text
// does not start with three hexadecimal octets.
std::optional<std::array<quint8, 3>> ParsePrefixOctets(const QString& text);
