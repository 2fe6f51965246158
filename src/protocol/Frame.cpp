/*
 * Builds the byte strings of direct and network frames and converts between object numbers and
 * 12-bit addresses. The three network builders choose a payload and header fields, two of them
 * through RouteHeader, then hand both to BuildNetFrame, which alone sets the length and appends
 * the checksum. An empty result means the input cannot be framed.
 */
#include "protocol/Frame.h"

#include "protocol/Bytes.h"
#include "protocol/Crc16.h"
#include "protocol/Request.h"

QByteArray BuildDirectFrame(const QByteArray& request)
{
    QByteArray frame;
    frame.reserve(request.size() + 3);
    frame.append(char(kEsc));
    frame.append(request);
    const quint16 crc = CRC16(0, UBytes(request) + 1, int(request.size()) - 1);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

std::optional<NetAddress> ObjectNumberToAddress(qint64 number)
{
    if (number >= 1 && number <= kAddressMask)
        return NetAddress{quint16(number), false};
    // 10001 gives address 1 with the flag and 14095 gives 4095, the largest value 12 bits hold.
    if (number > kHighNumbersBase && number <= kMaxObjectNumber)
        return NetAddress{quint16(number - kHighNumbersBase), true};
    return std::nullopt;
}

int AddressToObjectNumber(int flag, int address)
{
    return address + flag * kHighNumbersBase;
}

void NetFrameHeader::Encode(quint8* out) const
{
    PutLe16(out, firstHop & kAddressMask);
    // Address and high bits share one little-endian word: destination 0 with high bits 4 is
    // 0x4000, sent as 00 40.
    PutLe16(out + 2, quint16((destination & kAddressMask) | ((destinationHigh & 0xF) << 12)));
    PutLe16(out + 4, quint16((source & kAddressMask) | ((highNumbers & 0xF) << 12)));
    // Port 15 in class 1 gives 15 + 32 = 0x2F.
    out[6] = quint8((port & 0x1F) | ((frameClass & 0x7) << 5));
    out[7] = length;
}

NetFrameHeader NetFrameHeader::Decode(const quint8* in)
{
    NetFrameHeader h;
    h.firstHop = GetLe16(in) & kAddressMask;
    const quint16 dest = GetLe16(in + 2);
    h.destination = dest & kAddressMask;
    h.destinationHigh = quint8(dest >> 12);
    const quint16 src = GetLe16(in + 4);
    h.source = src & kAddressMask;
    h.highNumbers = quint8(src >> 12);
    h.port = in[6] & 0x1F;
    h.frameClass = in[6] >> 5;
    h.length = in[7];
    return h;
}

QByteArray BuildNetFrame(NetFrameHeader header, const QByteArray& payload)
{
    // The length field is one byte, so 256 would be stored as 0.
    if (payload.size() > 255)
        return {};
    header.length = quint8(payload.size());
    // The fill writes both sync bytes and reserves the header's space, which Encode then
    // overwrites.
    QByteArray frame(2 + NetFrameHeader::Size, char(kNetSync));
    header.Encode(UBytes(frame) + 2);
    frame.append(payload);
    const quint16 crc = CRC16(0, UBytes(frame) + 2, int(frame.size()) - 2);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

static NetFrameHeader RouteHeader(const NetRoute& route, quint8 port)
{
    NetFrameHeader h;
    h.firstHop = route.firstHop;
    h.destination = route.destination;
    h.source = route.source;
    h.highNumbers = route.highNumbers ? 1 : 0;
    h.port = port;
    h.frameClass = 1;
    return h;
}

QByteArray BuildRequestNetFrame(const QByteArray& request, const NetRoute& route)
{
    if (request.isEmpty())
        return {};
    const quint8 channel = ByteAt(request, 0);
    if (channel != kConfigChannel && channel != kRemoteNodeChannel)
        return {};
    QByteArray payload(2, '\0');
    payload.append(request.mid(1));
    // A request of 254 bytes gives 2 + 253 = 255 payload bytes, the most that fits; a longer one
    // yields an empty frame.
    return BuildNetFrame(RouteHeader(route, channel == kConfigChannel ? PortConfig : PortRemoteNode), payload);
}

QByteArray BuildControlNetFrame(const QByteArray& packet, const NetRoute& route)
{
    QByteArray payload(2, '\0');
    payload.append(packet);
    return BuildNetFrame(RouteHeader(route, PortControl), payload);
}

QByteArray BuildEchoSearchFrame(quint16 ownAddress)
{
    NetFrameHeader h;
    h.destinationHigh = 4;
    h.source = ownAddress;
    h.port = PortControl;
    h.frameClass = 2;
    // The explicit length is needed because the literal contains zero bytes; without it the
    // payload would end after 0x18.
    return BuildNetFrame(h, QByteArray("\x18\x00\x00\x00", 4));
}
