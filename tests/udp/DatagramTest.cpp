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

// A module's response as it sends it: whole blocks from byte 8 enciphered
// (a tail shorter than a block stays as it is).
QByteArray Encipher(QByteArray d, quint32 rc5Key)
{
    Rc5Cipher(rc5Key).Encrypt(UBytes(d) + 8, quint8((d.size() - 8) / 8));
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

// A module's search answer as its table lays it out: the header and the 40
// bytes, nothing after them.
TEST(UdpDatagram, SearchAnswerWithoutCrcGivesAddressAndIpv4)
{
    const QByteArray answer = QByteArray::fromHex("78563412" "2C" "01" "0000"  // header, 44 bytes follow
                                                  "0008DC123456"                // hardware address
                                                  "C0A80164")                   // 192.168.1.100
                              + QByteArray(30, '\0');
    ASSERT_EQ(answer.size(), 48);
    const auto parsed = ParseSearchAnswer(answer);
    ASSERT_TRUE(parsed);
    const Udp::HardwareAddress expected{0x00, 0x08, 0xDC, 0x12, 0x34, 0x56};
    EXPECT_EQ(parsed->Hardware(), expected);
    EXPECT_EQ(HardwareAddressText(parsed->Hardware()), "00:08:DC:12:34:56");
    EXPECT_EQ(parsed->Address(), "192.168.1.100");
    // The module numbered 0x123456 behind the prefix is this one; bits above
    // the low three bytes of the number do not count.
    const auto prefix = ParsePrefixOctets("00:08:DC:");
    ASSERT_TRUE(prefix);
    EXPECT_EQ(ModuleHardwareAddress(*prefix, 0x123456), expected);
    EXPECT_EQ(ModuleHardwareAddress(*prefix, 0xFF123456), expected);
    EXPECT_FALSE(ParsePrefixOctets("0:08:DC:"));
    EXPECT_FALSE(ParsePrefixOctets("zz:08:DC:"));

    // Bytes after the 40 (a CRC) are not looked at; fewer than 48 bytes or
    // another kind are no answer.
    EXPECT_TRUE(ParseSearchAnswer(answer + QByteArray::fromHex("ABCD")));
    EXPECT_FALSE(ParseSearchAnswer(answer.left(47)));
    EXPECT_FALSE(ParseSearchAnswer(QByteArray(answer).replace(5, 1, QByteArray(1, char(Udp::KindResponse)))));
}

// A module whose remote access code is 0 enciphers under the key 0 (any
// word0 and the code 0 derive it).
TEST(UdpDatagram, ResponsesAreTakenWithAndWithoutCrc)
{
    const QByteArray record = QByteArray::fromHex("0102030405060708");
    const struct
    {
        const char* what;
        const char* hex;
    } taken[] = {
        {"no CRC, padded", "78563412 10 03 0000  0A 02 5E 00  0102030405060708  00000000"},
        {"no CRC, unpadded", "78563412 10 03 0000  0A 02 5E 00  0102030405060708"},
        {"CRC after the data", "78563412 12 03 0000  0A 02 5E 00  0102030405060708  7817 0000"},
        {"a wrong CRC is not looked at", "78563412 12 03 0000  0A 02 5E 00  0102030405060708  0000 0000"},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.what);
        const auto m = OpenUdpResponse(Encipher(QByteArray::fromHex(c.hex), 0), 0);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Word0, 0x12345678u);
        EXPECT_EQ(m->L(), 10);
        EXPECT_EQ(m->Command(), Udp::CmdRead);
        EXPECT_EQ(m->Type(), Udp::ParamSystem);
        EXPECT_EQ(m->Index(), 0);
        EXPECT_EQ(m->Data, record);
    }
    // An identity reply whose L is 1 carries no text.
    const auto empty =
        OpenUdpResponse(Encipher(QByteArray::fromHex("00000000 0A 03 0000  01 07 01 00  41424300"), 0), 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Data.isEmpty());

    const struct
    {
        const char* what;
        const char* hex;
    } refused[] = {
        // L = 24 claims 22 data bytes; 12 arrived.
        {"shorter than its L claims", "78563412 12 03 0000  18 02 5D 00  0102030405060708  00000000"},
        {"no whole head", "78563412 07 03 0000  0A 02 5E"},
        {"another kind", "78563412 10 01 0000  0A 02 5E 00  0102030405060708  00000000"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(OpenUdpResponse(Encipher(QByteArray::fromHex(c.hex), 0), 0));
    }
}

TEST(UdpDatagram, EncipheredResponseOpensUnderTheDerivedKey)
{
    // The serial number reply (L = 6) with its CRC, enciphered from byte 8
    // under the key derived from its word0 and the remote access code.
    const QByteArray plain = QByteArray::fromHex("78563412 0E 03 0000  06 02 11 00  87D61200  1466  000000000000");
    ASSERT_EQ(plain.size(), 24);
    // The code 0 derives the key 0, which enciphers like any other.
    for (const quint32 key : {0u, 1u, 0x7FFFFFFFu, 218046937u}) {
        SCOPED_TRACE(key);
        QByteArray wire = plain;
        Rc5Cipher(DeriveKey(0x12345678, key)).Encrypt(UBytes(wire) + 8, 2);
        ASSERT_NE(wire, plain);
        const auto m = OpenUdpResponse(wire, key);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Type(), Udp::ParamSerial);
        EXPECT_EQ(GetLe32(UBytes(m->Data)), 1234567u);
    }
}

TEST(UdpDatagram, OversizeIsNeverSent)
{
    QByteArray d(8, '\0');
    d.append(QByteArray(243, '\x01'));  // 251 bytes, 255 once padded
    EXPECT_TRUE(SealDatagram(d, 0).isEmpty());
    EXPECT_TRUE(SealDatagram(QByteArray(252, '\0'), 0).isEmpty());
    EXPECT_EQ(SealDatagram(QByteArray(248, '\0'), 0).size(), 248);
}
