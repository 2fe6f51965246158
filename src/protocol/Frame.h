#pragma once
// Direct frames (serial line) and network frames (USB adaptor, receiver).
//
// Direct:  1B, the request, CRC16 over the request from its length byte on.
// Network: A5 A5, NetFrameHeader (8 bytes), payload, CRC16 over header and
//          payload.

#include <QByteArray>
#include <QtGlobal>
#include <optional>

constexpr quint8 kEsc = 0x1B;
constexpr quint8 kNetSync = 0xA5;

enum NetPort : quint8 { PortConfig = 15, PortIgnored = 18, PortControl = 19, PortRemoteNode = 20 };

constexpr int kMaxObjectNumber = 14095;
constexpr int kHighNumbersBase = 10000;
constexpr quint16 kAddressMask = 0x0FFF;

// ESC + request + CRC16 (low byte first) over the request from byte 1 on.
// The request's first byte must be a channel byte; the caller checks it.
QByteArray BuildDirectFrame(const QByteArray& request);

struct NetAddress
{
    quint16 address = 0;  // 12 bits
    bool highNumbers = false;
    bool operator==(const NetAddress&) const = default;
};

// Object numbers 1-4095 are their own address; 10001-14095 are sent as
// number - 10000 with the high-numbers flag.  Every other number (0, negative,
// 4096-10000, above 14095) has no address and is refused, never masked into
// another object's address.
std::optional<NetAddress> ObjectNumberToAddress(qint64 number);
int AddressToObjectNumber(int flag, int address);

struct NetFrameHeader
{
    static constexpr int Size = 8;
    quint16 firstHop = 0;         // bits 0-11 of word 0
    quint16 destination = 0;      // bits 0-11 of word 1
    quint8 destinationHigh = 0;   // bits 12-15 of word 1 (4 in the device search frame)
    quint16 source = 0;           // bits 0-11 of word 2
    quint8 highNumbers = 0;       // bits 12-15 of word 2
    quint8 port = 0;              // bits 0-4 of byte 6
    quint8 frameClass = 0;        // bits 5-7 of byte 6
    quint8 length = 0;            // payload length

    void Encode(quint8* out) const;
    static NetFrameHeader Decode(const quint8* in);
};

// A5 A5 + header + payload + CRC; the header's length is taken from the
// payload.  Empty when the payload is longer than 255 bytes.
QByteArray BuildNetFrame(NetFrameHeader header, const QByteArray& payload);

// Addresses of a frame to the selected object.
struct NetRoute
{
    quint16 firstHop = 0;
    quint16 destination = 0;
    quint16 source = 0;
    bool highNumbers = false;
};

// A configuration (0xD0, port 15) or remote-node (0xD1, port 20) request in a
// class-1 network frame: payload = seed word 00 00 + the request without its
// channel byte.  Empty for a request that starts with another byte.
QByteArray BuildRequestNetFrame(const QByteArray& request, const NetRoute& route);
// A control packet in a class-1 frame of port 19: payload 00 00 + packet.
QByteArray BuildControlNetFrame(const QByteArray& packet, const NetRoute& route);
// The broadcast device search: class 2, port 19, destination 0 with 0100 in
// bits 12-15, payload 18 00 00 00.
QByteArray BuildEchoSearchFrame(quint16 ownAddress);
