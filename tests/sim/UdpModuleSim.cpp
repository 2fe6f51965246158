/*
 * Serves the module's side of the UDP dialogue: readyRead leads through ReadPending to Take, which
 * tells a search from a request, logs it and sends the reply. The TUdpModuleWire functions lay out
 * and read the bytes, while Answer reads or changes the public fields and returns a clear
 * response, empty when there is none to give. A response is built in a fixed order: header and
 * content, Close for length and CRC, then Seal for padding and encipherment, so that length and
 * CRC leave the padding out. The search and its answer bypass the cipher.
 */
#include "sim/UdpModuleSim.h"

#include "protocol/Cp1251.h"
#include "protocol/Crc16.h"
#include "protocol/Rc5Cipher.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace {
// Header: word0 (little-endian), length after the first four, kind, two zeros.
constexpr int kHeader = 8;
constexpr quint8 kSearch = 0, kSearchAnswer = 1, kRequest = 2, kResponse = 3;
constexpr quint8 kWrite = 1, kRead = 2, kIdentity = 7;

quint8* Raw(QByteArray& d) { return reinterpret_cast<quint8*>(d.data()); }
// The cast keeps bytes from 0x80 up positive; a signed char would spread its sign bit over the
// words assembled from them.
quint8 At(const QByteArray& d, int i) { return quint8(d.at(i)); }

void Le16(QByteArray& d, quint16 v)
{
    d.append(char(v & 0xFF));
    d.append(char(v >> 8));
}

// Low byte first: the serial number 1000051 (0x0F4273) goes out as 73 42 0F 00.
void Le32(QByteArray& d, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        d.append(char((v >> (8 * i)) & 0xFF));
}

quint32 Word0Of(const QByteArray& d)
{
    return quint32(At(d, 0)) | quint32(At(d, 1)) << 8 | quint32(At(d, 2)) << 16 | quint32(At(d, 3)) << 24;
}

QByteArray Header(quint32 word0, quint8 kind)
{
    QByteArray d;
    Le32(d, word0);
    d.append('\0');  // byte 4, set when the datagram is complete
    d.append(char(kind));
    d.append(2, '\0');
    return d;
}

// Byte 4: everything after the first four bytes, padding not counted; then
// the CRC of every byte before it when asked.
QByteArray Close(QByteArray d, bool crc)
{
    // The length goes in before the CRC is computed, because the CRC covers byte 4 too. A search
    // answer of 48 bytes gets 44, or 46 when two CRC bytes follow.
    d[4] = char(d.size() - 4 + (crc ? 2 : 0));
    if (crc)
        Le16(d, CRC16(d));
    return d;
}

// The length of byte 4, when the datagram holds it and the CRC at its end is
// right; 0 otherwise.
int CheckedTotal(const QByteArray& d)
{
    if (d.size() < kHeader)
        return 0;
    // A 16-byte search holds 8 here, so total is 12: the CRC lies in bytes 10 and 11, and the last
    // four bytes are padding. The bounds below keep the CRC's position inside the datagram.
    const int total = At(d, 4) + 4;
    if (total < kHeader + 4 || total > d.size())
        return 0;
    const quint16 crc = quint16(At(d, total - 2) | At(d, total - 1) << 8);
    return CRC16(0, reinterpret_cast<const quint8*>(d.constData()), total - 2) == crc ? total : 0;
}

// The data a write of each type carries.
int WriteSize(quint8 type)
{
    switch (type) {
    case 94: return 8;
    case 93: return 22;
    case 54: return 6;
    case 55: return 4;
    default: return -1;
    }
}
}  // namespace

// ---- the module's datagram code -------------------------------------------------------

quint32 TUdpModuleWire::DatagramKey(quint32 word0, quint32 key)
{
    // With key 1 and word0 3, bit 0 gives 1 and bit 1 gives 0x200001. Key 0, or a word0 whose low
    // 24 bits are clear, leaves 0; the top byte of word0 has no effect.
    quint32 acc = 0;
    for (int bit = 0; bit < 24; ++bit)
        if (word0 >> bit & 1u)
            acc = ((acc >> 11) | (acc << 21)) ^ key;
    return acc;
}

QByteArray TUdpModuleWire::SearchAnswer(const Address& hardware, quint32 ipv4, quint32 word0, bool crc)
{
    QByteArray d = Header(word0, kSearchAnswer);
    for (const quint8 octet : hardware)
        d.append(char(octet));
    // The IPv4 address goes most significant octet first, unlike the numbers written by Le16 and
    // Le32: 0x7F000001 becomes 7F 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8)
        d.append(char((ipv4 >> shift) & 0xFF));
    d.append(30, '\0');
    return Close(d, crc);
}

QByteArray TUdpModuleWire::Response(quint32 word0, quint8 command, quint8 type, const QByteArray& data, bool crc)
{
    QByteArray d = Header(word0, kResponse);
    // For the type code, two data bytes give 4 here; the datagram is then 14 bytes long without a
    // CRC and Close sets byte 4 to 10.
    d.append(char(data.size() + 2));
    d.append(char(command));
    d.append(char(type));
    d.append('\0');
    d.append(data);
    return Close(d, crc);
}

QByteArray TUdpModuleWire::Seal(QByteArray d, quint32 key)
{
    // The header stays in the clear so that the receiver can derive the key from word0. A network
    // record without a CRC makes a body of 4 + 22 = 26 bytes, which six zeros bring to four
    // blocks.
    const int body = int(d.size()) - kHeader;
    if (body % 8 != 0)
        d.append(8 - body % 8, '\0');
    // Every response is enciphered: a remote code of 0 derives the key 0.
    Rc5Cipher(DatagramKey(Word0Of(d), key)).Encrypt(Raw(d) + kHeader, quint8((d.size() - kHeader) / 8));
    return d;
}

std::optional<TUdpModuleWire::Request> TUdpModuleWire::OpenRequest(const QByteArray& datagram, quint32 key)
{
    if (datagram.size() < kHeader + 8 || (datagram.size() - kHeader) % 8 != 0 || At(datagram, 5) != kRequest)
        return std::nullopt;
    QByteArray d = datagram;
    // With key 0 a request is read as it came, although Seal enciphers responses even then. The
    // length and CRC can be checked only after this step, since the CRC lies in the enciphered
    // part.
    if (key != 0)
        Rc5Cipher(DatagramKey(Word0Of(d), key)).Decrypt(Raw(d) + kHeader, quint8((d.size() - kHeader) / 8));
    const int total = CheckedTotal(d);
    if (total == 0)
        return std::nullopt;
    Request r;
    r.Command = At(d, 9);
    r.Type = At(d, 10);
    r.Body = d.mid(12, total - 2 - 12);
    return r;
}

// ---- the module -----------------------------------------------------------------------

TUdpModuleWire::Address TUdpModuleSim::AddressOf(quint8 p0, quint8 p1, quint8 p2, quint32 number)
{
    // The narrowing casts keep the low 24 bits: 1000051 ends the address with 0F 42 73.
    return {p0, p1, p2, quint8(number >> 16), quint8(number >> 8), quint8(number)};
}

TUdpModuleSim::TUdpModuleSim(QObject* parent) : QObject(parent), socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &TUdpModuleSim::ReadPending);
}

TUdpModuleSim::~TUdpModuleSim() = default;

bool TUdpModuleSim::Start(const QHostAddress& address, quint16 port, QString* error)
{
    if (!address.isLoopback()) {
        if (error)
            *error = QStringLiteral("only a loopback address is served");
        return false;
    }
    if (!socket_->bind(address, port)) {
        if (error)
            *error = socket_->errorString();
        return false;
    }
    return true;
}

quint16 TUdpModuleSim::Port() const
{
    return socket_->localPort();
}

void TUdpModuleSim::ReadPending()
{
    // Drained in a loop because one readyRead can stand for several waiting datagrams.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        Take(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void TUdpModuleSim::Take(const QByteArray& datagram, const QHostAddress& sender, quint16 port)
{
    QByteArray reply;
    QString what = QStringLiteral("bad");
    const quint32 word0 = QRandomGenerator::global()->generate();
    // The size is tested first so that byte 5 exists. A search is recognised in the clear whatever
    // Key is, and is logged as such even when AnswerSearch is off.
    if (datagram.size() == 16 && At(datagram, 5) == kSearch && CheckedTotal(datagram) == 12) {
        what = QStringLiteral("search");
        if (AnswerSearch)
            reply = TUdpModuleWire::SearchAnswer(Hardware, Ipv4, word0, Crc);
    } else if (const auto request = TUdpModuleWire::OpenRequest(datagram, Key)) {
        what = QStringLiteral("%1:%2").arg(request->Command).arg(request->Type);
        const quint32 key = Key;  // a new remote code applies from the next request
        const QByteArray answer = Answer(*request);
        // An empty answer means an unknown item or a write not taken; the request is still logged
        // by its command and type.
        if (!answer.isEmpty())
            reply = TUdpModuleWire::Seal(answer, key);
    }
    Received << what;
    Wire << datagram;
    Q_EMIT datagramReceived(what);
    // Silent is read after the request has been carried out and announced, so a write takes effect
    // even when its confirmation is held back.
    if (!Silent && !reply.isEmpty()) {
        Sent << reply;
        socket_->writeDatagram(reply, sender, port);
        Q_EMIT datagramSent(reply);
    }
}

QByteArray TUdpModuleSim::Answer(const TUdpModuleWire::Request& request)
{
    const quint32 word0 = QRandomGenerator::global()->generate();
    const quint8 type = request.Type;
    switch (request.Command) {
    case kIdentity: {
        QByteArray text;
        switch (type) {
        case 0: Le16(text, TypeCode); break;
        case 1: text = ToCp1251(Name); break;
        case 2: text = ToCp1251(HardwareVersion); break;
        case 3: text = ToCp1251(SoftwareVersion); break;
        default: return {};
        }
        return TUdpModuleWire::Response(word0, kIdentity, type, text, Crc);
    }
    case kRead: {
        QByteArray record;
        if (type == 17)
            Le32(record, Serial);
        else if (type == 94)
            record = System;
        else if (type == 93)
            record = Network;
        else
            return {};
        // Shortened before the response is laid out, so its lengths and CRC agree with the shorter
        // record: a network read carries 21 bytes instead of 22.
        if (ShortReads.contains(type))
            record.chop(1);
        return TUdpModuleWire::Response(word0, kRead, type, record, Crc);
    }
    case kWrite: {
        const int size = WriteSize(type);
        // Nothing is stored unless the whole record is there. A longer body is accepted and cut to
        // the record's size below.
        if (size < 0 || request.Body.size() < size || !ConfirmWrites)
            return {};
        const QByteArray data = request.Body.left(size);
        const auto* p = reinterpret_cast<const quint8*>(data.constData());
        if (type == 94)
            System = data;
        else if (type == 93)
            Network = data;
        else if (type == 54) {
            SystemId = quint16(p[0] | p[1] << 8);
            AccessCode = quint32(p[2]) | quint32(p[3]) << 8 | quint32(p[4]) << 16 | quint32(p[5]) << 24;
        } else {
            // Type 55 is what remains here, as WriteSize has turned away the types not listed. The
            // bytes 78 56 34 12 give the key 0x12345678.
            Key = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        }
        // The confirmation gives back what was written.
        return TUdpModuleWire::Response(word0, kWrite, type, data, Crc);
    }
    default:
        return {};
    }
}
