/*
 * Builds, seals and opens the datagrams exchanged with the modules. The request builders lay out
 * header, head and data in the clear and end in Finish, which sets the length and the CRC.
 * SealDatagram then pads the result and, given a key, enciphers the body with the CRC inside it.
 * In the other direction OpenUdpResponse deciphers before it reads the length byte, while search
 * answers are read as they came.
 */
#include "protocol/UdpDatagram.h"

#include "protocol/Bytes.h"
#include "protocol/Crc16.h"
#include "protocol/Rc5Cipher.h"

#include <QStringList>
#include <algorithm>

namespace {
constexpr int kHeadSize = 4;  // length byte, command, type, index
constexpr int kCrcSize = 2;

quint32 RotateRight(quint32 x, int n)
{
    n &= 31;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for n = 0.
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

QByteArray Header(quint32 word0, quint8 kind)
{
    QByteArray d(Udp::kHeaderSize, '\0');
    PutLe32(UBytes(d), word0);
    d[5] = char(kind);
    return d;
}

// Sets byte 4 to the length behind the first four bytes (the CRC included)
// and appends the CRC of every byte before it.
QByteArray Finish(QByteArray d)
{
    // The length goes in first because the CRC covers it. A search has 10 bytes here: 10 + 2 - 4 =
    // 8.
    d[4] = char(d.size() + kCrcSize - 4);
    const quint16 crc = CRC16(d);
    d.append(char(crc & 0xFF));
    d.append(char(crc >> 8));
    return d;
}

QByteArray Request(quint32 word0, quint8 lengthByte, quint8 command, quint8 type, const QByteArray& data,
                   int unused)
{
    QByteArray d = Header(word0, Udp::KindRequest);
    d.append(char(lengthByte));
    d.append(char(command));
    d.append(char(type));
    d.append('\0');
    d.append(data);
    // Added before Finish, so the length and the CRC cover these zeros, unlike the padding of
    // SealDatagram.
    d.append(QByteArray(unused, '\0'));
    return Finish(d);
}
}  // namespace

quint32 DeriveKey(quint32 word0, quint32 key)
{
    quint32 acc = 0;
    // Clear bits do not rotate. A word0 of 3 gives the key after bit 0, then that key rotated
    // right by 11 and XORed with the key.
    for (int bit = 0; bit < Udp::kKeyBits; ++bit)
        if (word0 & (1u << bit))
            acc = RotateRight(acc, Udp::kKeyRotation) ^ key;
    return acc;
}

QByteArray SealDatagram(const QByteArray& datagram, quint32 key)
{
    if (datagram.size() < Udp::kHeaderSize || datagram.size() >= Udp::kMaxDatagram)
        return {};
    QByteArray d = datagram;
    const int body = int(d.size()) - Udp::kHeaderSize;
    // A network write has 8 + 4 + 22 + 2 = 36 bytes, a body of 28, so 4 zeros bring it to 40.
    if (body % 8 != 0)
        d.append(QByteArray(8 - body % 8, '\0'));
    // Padding can carry a length past the limit after the first check: 249 becomes 256.
    if (d.size() >= Udp::kMaxDatagram)
        return {};
    if (key != 0) {
        const Rc5Cipher cipher(DeriveKey(GetLe32(UBytes(d)), key));
        cipher.Encrypt(UBytes(d) + Udp::kHeaderSize, quint8((d.size() - Udp::kHeaderSize) / 8));
    }
    return d;
}

QByteArray UdpSearchDatagram()
{
    QByteArray d = Header(0, Udp::KindSearch);
    d.append(2, '\0');
    return Finish(d);
}

QByteArray UdpIdentityRequest(quint8 item)
{
    return Request(Udp::kKeyWord, 0, Udp::CmdIdentity, item, {}, 2);
}

QByteArray UdpReadRequest(quint8 type, quint32 word0)
{
    return Request(word0, 0, Udp::CmdRead, type, {}, 2);
}

QByteArray UdpWriteRequest(quint8 type, const QByteArray& data)
{
    struct Form
    {
        quint8 type;
        int size;
        quint8 lengthByte;
        int unused;
    };
    static const Form forms[] = {
        {Udp::ParamSystem, Udp::kSystemSize, 0, 2},
        {Udp::ParamCodeAndId, Udp::kCodeAndIdSize, 10, 0},
        {Udp::ParamRemoteCode, Udp::kRemoteCodeSize, 8, 2},
        {Udp::ParamNetwork, Udp::kNetworkSize, 0, 0},
    };
    // The type's own row decides: a wrong size returns an empty array at once.
    for (const Form& f : forms)
        if (f.type == type)
            return data.size() == f.size ? Request(0, f.lengthByte, Udp::CmdWrite, type, data, f.unused)
                                         : QByteArray();
    return {};
}

std::optional<UdpMessage> OpenUdpResponse(const QByteArray& datagram, quint32 key)
{
    const int first = Udp::kHeaderSize + kHeadSize;
    if (datagram.size() < first || ByteAt(datagram, 5) != Udp::KindResponse)
        return std::nullopt;
    QByteArray d = datagram;
    // A module enciphers every response, under whatever key its word0 and
    // its remote access code derive; a code of 0 derives the key 0, which is
    // a key like any other.
    const Rc5Cipher cipher(DeriveKey(GetLe32(UBytes(d)), key));
    // Only whole blocks are deciphered: of 21 bytes, 8 to 15 change and the last 5 stay as
    // received.
    cipher.Decrypt(UBytes(d) + Udp::kHeaderSize, quint8((d.size() - Udp::kHeaderSize) / 8));
    // L counts the data and two bytes more; the data must have arrived.
    const int count = std::max(0, int(ByteAt(d, Udp::kHeaderSize)) - 2);
    // An L of 6 means 4 data bytes, so at least 12 + 4 = 16 bytes must have arrived.
    if (first + count > d.size())
        return std::nullopt;
    UdpMessage m;
    m.Word0 = GetLe32(UBytes(d));
    m.Kind = Udp::KindResponse;
    for (int i = 0; i < kHeadSize; ++i)
        m.Head[size_t(i)] = ByteAt(d, Udp::kHeaderSize + i);
    m.Data = d.mid(first, count);
    return m;
}

Udp::HardwareAddress UdpSearchAnswer::Hardware() const
{
    Udp::HardwareAddress a{};
    std::copy(Bytes.begin(), Bytes.begin() + Udp::kHardwareAddressSize, a.begin());
    return a;
}

QString UdpSearchAnswer::Address() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(Bytes[6]).arg(Bytes[7]).arg(Bytes[8]).arg(Bytes[9]);
}

std::optional<UdpSearchAnswer> ParseSearchAnswer(const QByteArray& datagram)
{
    if (datagram.size() < Udp::kHeaderSize + Udp::kSearchAnswerSize || ByteAt(datagram, 5) != Udp::KindSearchAnswer)
        return std::nullopt;
    UdpSearchAnswer a;
    for (int i = 0; i < Udp::kSearchAnswerSize; ++i)
        a.Bytes[size_t(i)] = ByteAt(datagram, Udp::kHeaderSize + i);
    return a;
}

Udp::HardwareAddress ModuleHardwareAddress(const std::array<quint8, 3>& prefix, quint32 number)
{
    // Only the low three bytes count: 0x123456 ends the address with 12 34 56.
    return {prefix[0], prefix[1], prefix[2], quint8(number >> 16), quint8(number >> 8), quint8(number)};
}

QString HardwareAddressText(const Udp::HardwareAddress& address)
{
    QStringList octets;
    for (const quint8 octet : address)
        octets << QStringLiteral("%1").arg(octet, 2, 16, QChar('0')).toUpper();
    return octets.join(':');
}

std::optional<std::array<quint8, 3>> ParsePrefixOctets(const QString& text)
{
    const QStringList parts = text.split(':');
    // The closing colon of "00:08:DC:" yields a fourth, empty part, which is not examined.
    if (parts.size() < 3)
        return std::nullopt;
    std::array<quint8, 3> prefix{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok, 16);
        // Two characters can still parse as a negative number: "-8" passes the length test and
        // fails v < 0.
        if (!ok || parts[i].size() != 2 || v < 0 || v > 255)
            return std::nullopt;
        prefix[size_t(i)] = quint8(v);
    }
    return prefix;
}
