/*
 * Checks the wire format from the bottom up: the 16-bit checksum, then requests built in a queue,
 * then the frames that carry a request over the serial line or the network. Expected bytes are
 * mostly written by hand as hex text, which H turns into a QByteArray. Comparing HexLine strings
 * makes a failed check print readable bytes. The network frame tests take their expected checksums
 * from CRC16 itself, so they rest on the fixed values in the first test.
 */
#include "protocol/Bytes.h"
#include "protocol/Crc16.h"
#include "protocol/Frame.h"
#include "protocol/Request.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
QByteArray H(const char* hex) { return FromHexLine(QString::fromLatin1(hex)); }
}  // namespace

TEST(Crc16, KermitCheckValueAndExamples)
{
    EXPECT_EQ(CRC16(QByteArray("123456789")), 0x2189);
    EXPECT_EQ(CRC16(H("04 07 00 00")), 0xFEE9);
    EXPECT_EQ(CRC16(H("04 02 11 00")), 0x4B1D);
    // Over data and its appended checksum the register comes out 0.
    EXPECT_EQ(CRC16(H("04 02 11 00 1D 4B")), 0);
    // The three-argument form starts from a given register. With a zero or negative count it must
    // hand that value back without reading the pointer, which is null here.
    EXPECT_EQ(CRC16(7, nullptr, 0), 7);
    EXPECT_EQ(CRC16(7, nullptr, -3), 7);
}

TEST(Request, BuildersProduceTheExactBytes)
{
    struct Case
    {
        const char* what;
        std::function<void(TRequestQueue&)> build;
        const char* bytes;
    };
    const quint8 d3[] = {0xA1, 0xA2, 0xA3};
    // After D0 come the length, command, type and index, then the data. The length counts itself
    // and is kept even by a zero pad: 3 data bytes make 4 + 3 = 7, padded to 08, while 2 make 06
    // and need no pad. The login code goes low byte first, so 0x04030201 becomes 01 02 03 04.
    const Case cases[] = {
        {"write 3 bytes", [&](TRequestQueue& q) { q.QueueWriteParam(d3, 3, 9, 1); }, "D0 08 01 09 01 A1 A2 A3 00"},
        {"write 2 bytes", [&](TRequestQueue& q) { q.QueueWriteParam(d3, 2, 9, 1); }, "D0 06 01 09 01 A1 A2"},
        {"write nothing", [&](TRequestQueue& q) { q.QueueWriteParam(nullptr, 0, 9, 1); }, "D0 04 01 09 01"},
        {"read serial", [](TRequestQueue& q) { q.QueueReadParam(17, 0); }, "D0 04 02 11 00"},
        {"identity item 2", [](TRequestQueue& q) { q.QueueReadInfo(2); }, "D0 04 07 02 00"},
        {"state command", [](TRequestQueue& q) { q.QueueCommand(13, 4, 0x80); }, "D0 04 0D 04 80"},
        {"short request", [](TRequestQueue& q) { q.QueueShortRequest(3, 0, 0); }, "D0 04 03 00 00"},
        {"login", [](TRequestQueue& q) { q.QueueLogin(0x04030201); }, "D0 08 04 00 00 01 02 03 04"},
    };
    for (const Case& c : cases) {
        TRequestQueue q;
        c.build(q);
        ASSERT_EQ(q.Count(), 1) << c.what;
        EXPECT_EQ(HexLine(q.Head()), HexLine(H(c.bytes))) << c.what;
    }
}

TEST(Request, MoreThan127DataBytesIsRefused)
{
    QByteArray data(128, '\x55');
    TRequestQueue q;
    // A refused request must leave the queue as it was, not with a partial entry.
    EXPECT_FALSE(q.QueueWriteParam(UBytes(data), 128, 5, 0));
    EXPECT_TRUE(q.IsEmpty());
    // 127 data bytes is the largest request; with its pad the length byte is
    // 0x84, which the parsers read unsigned.
    ASSERT_TRUE(q.QueueWriteParam(UBytes(data), 127, 5, 0));
    // 4 + 127 + 1 = 132 = 0x84, which would be negative if read as a signed byte.
    EXPECT_EQ(ByteAt(q.Head(), 1), 0x84);
    // One more than the length byte says, since the leading D0 is not counted.
    EXPECT_EQ(q.Head().size(), 5 + 127 + 1);
    EXPECT_FALSE(MakeRequest(1, nullptr, -1, 0, 0).has_value());
}

TEST(Request, QueueKeepsOrderAndHead)
{
    TRequestQueue q;
    q.QueueReadInfo(0);
    q.QueueLogin(1);
    // The same request queued twice is kept twice; the queue does not merge duplicates.
    q.QueueReadInfo(0);
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(ByteAt(q.Head(), 2), CmdReadInfo);
    q.RemoveHead();
    EXPECT_EQ(ByteAt(q.Head(), 2), CmdLogin);
    q.Clear();
    q.RemoveHead();  // removing from an empty queue does nothing
    EXPECT_TRUE(q.IsEmpty());
}

TEST(Frame, DirectFrame)
{
    // The checksum covers 04 02 11 00 but not the 1B D0 in front. It is 0x4B1D, as in the first
    // test, and goes low byte first as 1D 4B.
    EXPECT_EQ(HexLine(BuildDirectFrame(MakeShortRequest(2, 0x11, 0))), "1B D0 04 02 11 00 1D 4B ");
    EXPECT_EQ(HexLine(BuildDirectFrame(MakeShortRequest(7, 0, 0))), "1B D0 04 07 00 00 E9 FE ");
}

TEST(Frame, NetworkFrameOfALoginOverTheAdaptor)
{
    const QByteArray login = MakeLoginRequest(0x44332211);
    NetRoute route{5, 5, 4095, false};
    const QByteArray f = BuildRequestNetFrame(login, route);
    // The D0 of the request is dropped and two zero bytes take its place, so the length is 2 + 8 =
    // 0A. Addresses go low byte first: 4095 is FF 0F. 2F is port 15 with class 1 in the bits from
    // 5 up.
    const QByteArray head = H("A5 A5 05 00 05 00 FF 0F 2F 0A 00 00 08 04 00 00 11 22 33 44");
    ASSERT_EQ(f.size(), head.size() + 2);
    EXPECT_EQ(HexLine(f.left(head.size())), HexLine(head));
    // The checksum skips the two A5 bytes in front and its own two bytes at the end, hence 4 less
    // than the frame size.
    const quint16 crc = CRC16(0, UBytes(f) + 2, int(f.size()) - 4);
    EXPECT_EQ(ByteAt(f, f.size() - 2), crc & 0xFF);
    EXPECT_EQ(ByteAt(f, f.size() - 1), crc >> 8);
    // Over header, payload and CRC the checksum is 0.
    EXPECT_EQ(CRC16(0, UBytes(f) + 2, int(f.size()) - 2), 0);
}

TEST(Frame, HighNumbersRetranslatorAndRemoteNodePort)
{
    const auto addr = ObjectNumberToAddress(10005);
    ASSERT_TRUE(addr.has_value());
    EXPECT_EQ(addr->address, 5);
    EXPECT_TRUE(addr->highNumbers);
    const QByteArray f = BuildRequestNetFrame(MakeShortRequest(2, 9, 0), NetRoute{120, 5, 4095, true});
    // The high-number flag is bit 12 of the source word: 0x0FFF becomes 0x1FFF, sent as FF 1F. The
    // first hop, 120, is 78 00.
    EXPECT_EQ(HexLine(f.mid(2, 6)), "78 00 05 00 FF 1F ");
    EXPECT_EQ(ByteAt(f, 8), 0x2F);

    QByteArray node = MakeShortRequest(2, 0, 0);
    // The first byte of a request selects the port. With this one in place of D0, byte 8 becomes
    // 0x34, port 20 in class 1; a request starting with C0 gives an empty frame.
    node[0] = char(kRemoteNodeChannel);
    EXPECT_EQ(ByteAt(BuildRequestNetFrame(node, NetRoute{5, 5, 4095, false}), 8), 0x34);
    EXPECT_TRUE(BuildRequestNetFrame(H("C0 04 02 00 00"), NetRoute{}).isEmpty());
}

TEST(Frame, ObjectNumbersWithoutAnAddressAreRefused)
{
    struct Case
    {
        qint64 number;
        bool valid;
        int address;
        bool high;
    };
    // Valid numbers are 1 to 4095, and 10001 to 14095 for the high range, where the address is the
    // number less 10000. The refused cases sit on the edges of both ranges.
    const Case cases[] = {
        {1, true, 1, false},          {4095, true, 4095, false},  {4096, false, 0, false},
        {10000, false, 0, false},     {10001, true, 1, true},     {14095, true, 4095, true},
        {14096, false, 0, false},     {0, false, 0, false},       {-5, false, 0, false},
    };
    for (const Case& c : cases) {
        const auto a = ObjectNumberToAddress(c.number);
        ASSERT_EQ(a.has_value(), c.valid) << c.number;
        if (c.valid) {
            EXPECT_EQ(a->address, c.address) << c.number;
            EXPECT_EQ(a->highNumbers, c.high) << c.number;
            EXPECT_EQ(AddressToObjectNumber(a->highNumbers, a->address), c.number);
        }
    }
}

TEST(Frame, HeaderRoundTripAndEchoSearch)
{
    NetFrameHeader h;
    h.firstHop = 0x123;
    h.destination = 0x456;
    h.destinationHigh = 4;
    h.source = 0xFFF;
    h.highNumbers = 1;
    h.port = 19;
    h.frameClass = 2;
    h.length = 9;
    // The header alone is eight bytes; the A5 A5 in front of a frame is not part of it.
    quint8 raw[8];
    h.Encode(raw);
    const NetFrameHeader back = NetFrameHeader::Decode(raw);
    EXPECT_EQ(back.firstHop, 0x123);
    EXPECT_EQ(back.destination, 0x456);
    EXPECT_EQ(back.destinationHigh, 4);
    EXPECT_EQ(back.source, 0xFFF);
    EXPECT_EQ(back.highNumbers, 1);
    EXPECT_EQ(back.port, 19);
    EXPECT_EQ(back.frameClass, 2);
    EXPECT_EQ(back.length, 9);

    const QByteArray echo = BuildEchoSearchFrame(4095);
    ASSERT_EQ(echo.size(), 16);
    // 00 40 is a destination of 0 with 4 in its top four bits, and 53 is port 19 with class 2:
    // 0x13 | 2 << 5. The four payload bytes and the eight of the header make the 12 bytes under
    // the checksum.
    EXPECT_EQ(HexLine(echo.left(14)), "A5 A5 00 00 00 40 FF 0F 53 04 18 00 00 00 ");
    const quint16 crc = CRC16(0, UBytes(echo) + 2, 12);
    EXPECT_EQ(ByteAt(echo, 14), crc & 0xFF);
    EXPECT_EQ(ByteAt(echo, 15), crc >> 8);

    // The length field is one byte, so a payload of 256 cannot be expressed and the result is
    // empty.
    EXPECT_TRUE(BuildNetFrame(NetFrameHeader{}, QByteArray(256, 0)).isEmpty());
}
