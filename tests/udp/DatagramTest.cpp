// The module datagrams byte by byte: the search, the request table, the
// padding and encipherment, the key derivation and the checks of what comes
// back.

#include "protocol/Bytes.h"
#include "protocol/Crc16.h"
#include "protocol/Rc5Cipher.h"
#include "protocol/UdpDatagram.h"

#include <gtest/gtest.h>

namespace {
QByteArray Decipher(QByteArray d, quint32 rc5Key)
{
    Rc5Cipher(rc5Key).Decrypt(UBytes(d) + 8, quint8((d.size() - 8) / 8));
    return d;
}

quint16 CrcAt(const QByteArray& d, int at) { return GetLe16(UBytes(d) + at); }
}  // namespace

TEST(UdpDatagram, SearchIsSixteenClearBytes)
{
    // The link sends it with no key: nothing is enciphered.
    const QByteArray wire = SealDatagram(UdpSearchDatagram(), 0);
    ASSERT_EQ(wire.size(), 16);
    EXPECT_EQ(HexLine(wire.left(10)), "00 00 00 00 08 00 00 00 00 00 ");
    EXPECT_EQ(CrcAt(wire, 10), CRC16(0, UBytes(wire), 10));
    EXPECT_EQ(wire.mid(12), QByteArray(4, '\0'));
}

TEST(UdpDatagram, RequestTable)
{
    struct Row
    {
        const char* what;
        QByteArray plain;
        quint32 word0;
        quint8 byte4, byte8, byte9, byte10;
        int crcAt, onWire;
    };
    const Row rows[] = {
        {"identity 2", UdpIdentityRequest(2), Udp::kKeyWord, 12, 0, 7, 2, 14, 16},
        {"read 93", UdpReadRequest(93, 0x01020304), 0x01020304, 12, 0, 2, 93, 14, 16},
        {"write 94", UdpWriteRequest(94, QByteArray(8, '\x11')), 0, 20, 0, 1, 94, 22, 24},
        {"write 54", UdpWriteRequest(54, QByteArray(6, '\x22')), 0, 16, 10, 1, 54, 18, 24},
        {"write 55", UdpWriteRequest(55, QByteArray(4, '\x33')), 0, 16, 8, 1, 55, 18, 24},
        {"write 93", UdpWriteRequest(93, QByteArray(22, '\x44')), 0, 32, 0, 1, 93, 34, 40},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QByteArray& p = r.plain;
        ASSERT_EQ(p.size(), r.crcAt + 2);
        EXPECT_EQ(GetLe32(UBytes(p)), r.word0);
        EXPECT_EQ(ByteAt(p, 4), r.byte4);
        EXPECT_EQ(ByteAt(p, 5), Udp::KindRequest);
        EXPECT_EQ(ByteAt(p, 8), r.byte8);
        EXPECT_EQ(ByteAt(p, 9), r.byte9);
        EXPECT_EQ(ByteAt(p, 10), r.byte10);
        EXPECT_EQ(ByteAt(p, 11), 0);
        EXPECT_EQ(CrcAt(p, r.crcAt), CRC16(0, UBytes(p), r.crcAt));
        const QByteArray wire = SealDatagram(p, 0);
        EXPECT_EQ(wire.size(), r.onWire);
        EXPECT_EQ(wire.mid(r.crcAt + 2), QByteArray(r.onWire - r.crcAt - 2, '\0'));
    }
    // Records of another size or another type are not sent.
    EXPECT_TRUE(UdpWriteRequest(94, QByteArray(7, '\0')).isEmpty());
    EXPECT_TRUE(UdpWriteRequest(17, QByteArray(4, '\0')).isEmpty());
}

TEST(UdpDatagram, WriteIsEncipheredUnderKeyZero)
{
    QByteArray code(4, '\0');
    PutLe32(UBytes(code), 987654321);
    const QByteArray plain = UdpWriteRequest(55, code);
    // With a stored key, word0 0 derives the key 0: two RC5 blocks under 0.
    const QByteArray wire = SealDatagram(plain, 0xCAFEF00D);
    ASSERT_EQ(wire.size(), 24);
    EXPECT_EQ(wire.left(8), plain.left(8));
    EXPECT_NE(wire.mid(8, 16), (plain + QByteArray(4, '\0')).mid(8, 16));
    EXPECT_EQ(Decipher(wire, 0), plain + QByteArray(4, '\0'));
    // Without a stored key nothing is enciphered.
    EXPECT_EQ(SealDatagram(plain, 0), plain + QByteArray(4, '\0'));
}

TEST(UdpDatagram, KeyDerivation)
{
    EXPECT_EQ(DeriveKey(0, 0xDEADBEEF), 0u);
    EXPECT_EQ(DeriveKey(1, 0xDEADBEEF), 0xDEADBEEFu);
    EXPECT_EQ(DeriveKey(0x80, 0xDEADBEEF), 0xDEADBEEFu);
    // Two set bits: the key, rotated right, then XORed with the key again.
    const quint32 k = 0x12345678;
    const quint32 rotated = (k >> Udp::kKeyRotation) | (k << (32 - Udp::kKeyRotation));
    EXPECT_EQ(DeriveKey(3, k), rotated ^ k);
    // Bits above the derivation width do not count.
    EXPECT_EQ(DeriveKey(1u << Udp::kKeyBits, k), 0u);
    EXPECT_EQ(DeriveKey((1u << 31) | 3u, k), DeriveKey(3, k));
    EXPECT_NE(DeriveKey(Udp::kKeyWord, k), 0u);
}

TEST(UdpDatagram, RoundTripsWithStoredKeyAndKeyZero)
{
    const QByteArray record = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10111213141516");
    for (const quint32 key : {0u, 1u, 0x7FFFFFFFu, 123456u}) {
        SCOPED_TRACE(key);
        const QByteArray wire = SealDatagram(UdpResponse(0x00ABCDEF, Udp::CmdRead, 93, record), key);
        ASSERT_EQ((wire.size() - 8) % 8, 0);
        const auto m = OpenUdpMessage(wire, key, Udp::KindResponse);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Word0, 0x00ABCDEFu);
        EXPECT_EQ(m->L(), 24);
        EXPECT_EQ(m->Command(), Udp::CmdRead);
        EXPECT_EQ(m->Type(), 93);
        EXPECT_EQ(m->Data, record);
        // A request built by the configurator opens on the module's side.
        const QByteArray request = SealDatagram(UdpReadRequest(94, 0x00135790), key);
        const auto r = OpenUdpMessage(request, key, Udp::KindRequest);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Command(), Udp::CmdRead);
        EXPECT_EQ(r->Type(), 94);
    }
    // Under another key the CRC does not hold.
    const QByteArray wire = SealDatagram(UdpResponse(0x00ABCDEF, Udp::CmdRead, 94, QByteArray(8, '\x5A')), 111);
    EXPECT_FALSE(OpenUdpMessage(wire, 222, Udp::KindResponse));
}

TEST(UdpDatagram, MalformedAnswersAreRefused)
{
    const QByteArray good = UdpResponse(0, Udp::CmdRead, 94, QByteArray(8, '\x5A'));
    ASSERT_TRUE(OpenUdpMessage(good, 0, Udp::KindResponse));
    QByteArray badCrc = good;
    badCrc[12] = char(badCrc[12] ^ 1);
    QByteArray longClaim = good;
    longClaim[4] = char(ByteAt(good, 4) + 8);
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"wrong CRC", badCrc},
        {"cut short", good.left(good.size() - 3)},
        {"length beyond the datagram", longClaim},
        {"eleven bytes", good.left(11)},
        {"another kind", QByteArray(good).replace(5, 1, QByteArray(1, char(Udp::KindRequest)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(OpenUdpMessage(c.bytes, 0, Udp::KindResponse));
    }

    const Udp::HardwareAddress mac{1, 2, 3, 4, 5, 6};
    const QByteArray answer = UdpSearchAnswerDatagram(mac, 0xC0A80164);
    const auto parsed = ParseSearchAnswer(answer);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Hardware(), mac);
    EXPECT_EQ(parsed->Address(), "192.168.1.100");
    // An 11-byte answer (and any other short one) brings no 40 bytes.
    EXPECT_FALSE(ParseSearchAnswer(answer.left(11)));
    EXPECT_FALSE(ParseSearchAnswer(answer.left(48)));
}

TEST(UdpDatagram, HardwareAddresses)
{
    const auto prefix = ParsePrefixOctets("00:08:DC:");
    ASSERT_TRUE(prefix);
    const Udp::HardwareAddress a = ModuleHardwareAddress(*prefix, 0xFF010203);
    EXPECT_EQ(HardwareAddressText(a), "00:08:DC:01:02:03");
    EXPECT_EQ(a[0], 0x03);
    EXPECT_FALSE(ParsePrefixOctets("0:08:DC:"));
    EXPECT_FALSE(ParsePrefixOctets("zz:08:DC:"));
}

TEST(UdpDatagram, OversizeIsNeverSent)
{
    QByteArray d(8, '\0');
    d.append(QByteArray(243, '\x01'));  // 251 bytes, 255 once padded
    EXPECT_TRUE(SealDatagram(d, 0).isEmpty());
    EXPECT_TRUE(SealDatagram(QByteArray(252, '\0'), 0).isEmpty());
    EXPECT_EQ(SealDatagram(QByteArray(248, '\0'), 0).size(), 248);
}
