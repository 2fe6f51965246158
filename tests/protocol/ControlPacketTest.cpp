/*
 * Checks the control packets byte by byte: requests to a device, the reply that brings the cipher
 * code, and the registration message. The cipher code request goes out plain; its reply is
 * enciphered under a key computed from two numbers. The code then serves as the key for the 8-byte
 * block that starts a session, behind a 6-byte plain header.
 */
#include "protocol/Bytes.h"
#include "protocol/ControlPacket.h"
#include "protocol/Rc5Cipher.h"

#include <gtest/gtest.h>

TEST(ControlPacket, CipherCodeRequestIsSixPlainBytes)
{
    EXPECT_EQ(HexLine(CipherCodeRequest()), HexLine(FromHexLine("01 00 28 02 00 00")));
}

TEST(ControlPacket, SessionStartCarriesTheEncipheredBlock)
{
    // Near the upper end of every field; the 58 seconds are dropped, not rounded up to the next
    // minute.
    const QDateTime at(QDate(2026, 12, 31), QTime(23, 59, 58));
    const ControlBlock block = ControlBlock::At(0x01020304, at);
    const quint32 cipher = 0xCAFEF00D;
    const QByteArray p = DeviceCommandPacket(CtlStartSession, block, cipher);
    ASSERT_EQ(p.size(), 14);
    EXPECT_EQ(HexLine(p.left(6)), HexLine(FromHexLine("01 00 28 03 00 00")));
    QByteArray plain = p.mid(6);
    Rc5Cipher(cipher).Decrypt(UBytes(plain), 1);
    // Access code low byte first, then month, day, hour, minute; no seconds.
    EXPECT_EQ(HexLine(plain), HexLine(FromHexLine("04 03 02 01 0C 1F 17 3B")));
    // The block is not sent in clear.
    EXPECT_NE(p.mid(6), plain);
}

TEST(ControlPacket, BlockFieldsKeepTheirUpperBitsZero)
{
    ControlBlock b;
    // Encode cuts extra bits off instead of refusing the value: month keeps 4 bits, so 0xFC
    // becomes 0x0C, day and hour keep 5 and minute keeps 6.
    b.month = 0xFC;
    b.day = 0xFF;
    b.hour = 0xFF;
    b.minute = 0xFF;
    quint8 out[8];
    b.Encode(out);
    EXPECT_EQ(out[4], 0x0C);
    EXPECT_EQ(out[5], 0x1F);
    EXPECT_EQ(out[6], 0x1F);
    EXPECT_EQ(out[7], 0x3F);
}

TEST(ControlPacket, CipherReplyKeyAndRoundTrip)
{
    EXPECT_EQ(CipherReplyKey(1000, 5), 1005u);
    EXPECT_EQ(CipherReplyKey(1000, 10005), 1005u);  // above 10000: the address
    EXPECT_EQ(CipherReplyKey(0xFFFFFFFF, 2), 1u);     // modulo 2^32
    // 10005 counts as 5 here, so the key is 777 + 5 = 782.
    const quint32 key = CipherReplyKey(777, 10005);
    const QByteArray reply = CipherCodeReply(0x11223344, key);
    ASSERT_EQ(reply.size(), 14);
    // The kind sits above the two low bits: 10 * 4 = 0x28 in a command, plus 2 in a reply.
    EXPECT_EQ(quint8(reply[2]), 0x2A);  // kind 10, reply
    EXPECT_EQ(CipherCodeFromReply(UBytes(reply), 14, key), 0x11223344u);
    // A key off by one is enough to miss the code.
    EXPECT_NE(CipherCodeFromReply(UBytes(reply), 14, key + 1), 0x11223344u);
    // A reply shorter than its packet is not read past its end.
    EXPECT_FALSE(CipherCodeFromReply(UBytes(reply), 13, key).has_value());
    // A null pointer gives no code even when the length is right.
    EXPECT_FALSE(CipherCodeFromReply(nullptr, 14, key).has_value());
}

TEST(ControlPacket, ReplyTexts)
{
    EXPECT_EQ(ControlObjectKindName(10), "Прибор");
    EXPECT_EQ(ControlObjectKindName(9), "Охранный раздел");
    EXPECT_EQ(ControlObjectKindName(11), "");
    EXPECT_EQ(DeviceReplyText(2), "Получен код шифрования");
    EXPECT_EQ(DeviceReplyText(5), "Ответ на неизвестную команду");
    EXPECT_EQ(DeviceReplyText(6), "Ответ на неизвестную команду");
    EXPECT_EQ(PartitionReplyText(4), "Состояние раздела");
    EXPECT_EQ(PartitionReplyText(5), "");
}

TEST(ControlPacket, RegistrationMessageLayout)
{
    const QByteArray m = RegistrationMessage(4095, 0x5A);
    ASSERT_EQ(m.size(), 22);
    // The letters REG, then 4095 = 0x0FFF low byte first at offset 5, and the second argument in
    // the last byte.
    EXPECT_EQ(HexLine(m), HexLine(FromHexLine("52 45 47 00 00 FF 0F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A")));
}
