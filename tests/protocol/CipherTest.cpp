/*
 * Checks the two ways bytes are hidden here: a block cipher working on 8-byte blocks, and a
 * scrambler that XORs 16-bit words with a generated keystream. Both change the caller's buffer in
 * place, and their counts are in blocks or words, not bytes. The cipher depends on its key alone,
 * while the keystream depends on an addend, derived from a factor, and on a seed that sets the
 * starting state. Both sides of a scrambled exchange therefore need the same addend and the same
 * seed.
 */
#include "protocol/Bytes.h"
#include "protocol/Rc5Cipher.h"
#include "protocol/Scrambler.h"

#include <gtest/gtest.h>

namespace {
// Takes hex with or without spaces between the bytes.
QByteArray H(const char* hex) { return FromHexLine(QString::fromLatin1(hex)); }
}  // namespace

// The RC5-32/12/16 examples published with the algorithm; the 4-byte keys of
// the links go through the same key schedule.
TEST(Rc5Cipher, PublishedVectors)
{
    struct Vector
    {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    // The rows form a chain: each plain block is the cipher block of the row before.
    const Vector vectors[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21A5DBEE154B8F6D"},
        {"915F4619BE41B2516355A50110A9CE91", "21A5DBEE154B8F6D", "F7C013AC5B2B8952"},
        {"783348E75AEB0F2FD7B169BB8DC16787", "F7C013AC5B2B8952", "2F42B3B70369FC92"},
        {"DC49DB1375A5584F6485B413B5F12BAF", "2F42B3B70369FC92", "65C178B284D197CC"},
        {"5269F149D41BA0152497574D7F153125", "65C178B284D197CC", "EB44E415DA319824"},
    };
    for (const Vector& v : vectors) {
        const QByteArray key = H(v.key);
        Rc5Cipher c(UBytes(key), int(key.size()));
        QByteArray block = H(v.plain);
        EXPECT_EQ(c.Encrypt(UBytes(block), 1), 1);
        // Compared as hex text, so that a failure prints readable bytes.
        EXPECT_EQ(HexLine(block), HexLine(H(v.cipher))) << v.key;
        c.Decrypt(UBytes(block), 1);
        EXPECT_EQ(HexLine(block), HexLine(H(v.plain))) << v.key;
    }
}

TEST(Rc5Cipher, FourByteKeyIsTheNumberLowByteFirst)
{
    const quint8 keyBytes[4] = {0x78, 0x56, 0x34, 0x12};
    Rc5Cipher byNumber(0x12345678u);
    Rc5Cipher byBytes(keyBytes, 4);
    QByteArray a = H("0102030405060708 0102030405060708");
    QByteArray b = a;
    byNumber.Encrypt(UBytes(a), 2);
    byBytes.Encrypt(UBytes(b), 2);
    EXPECT_EQ(a, b);
    // No chaining: equal blocks stay equal.
    EXPECT_EQ(a.left(8), a.mid(8));
    EXPECT_NE(a.left(8), H("0102030405060708"));
    byNumber.Decrypt(UBytes(a), 2);
    EXPECT_EQ(a, H("0102030405060708 0102030405060708"));
}

TEST(Rc5Cipher, ZeroKeyAndZeroCount)
{
    Rc5Cipher c(0);
    QByteArray block = H("1122334455667788");
    // A count of zero touches nothing and returns 0.
    EXPECT_EQ(c.Encrypt(UBytes(block), 0), 0);
    EXPECT_EQ(block, H("1122334455667788"));
    c.Encrypt(UBytes(block), 1);
    EXPECT_NE(block, H("1122334455667788"));
    c.Decrypt(UBytes(block), 1);
    EXPECT_EQ(block, H("1122334455667788"));
}

TEST(Scrambler, GeneratorStepIsBits8To23)
{
    TScrambler s;
    s.InitScrambler(TScrambler::kSessionFactor, 0x1234);
    EXPECT_EQ(s.ScramblerState, 0x1234);
    // 0x1F35 * 0x3C6D = 0x075DB591: the addend is its low word.
    EXPECT_EQ(s.ScramblerAddend, 0xB591);
    // 0x1234 * 0x9D2B + 0xB591 = 0x0B2DA84D: the next state is bits 8..23,
    // and so on, worked out by hand.
    EXPECT_EQ(s.NextScrambleWord(), 0x2DA8);
    EXPECT_EQ(s.ScramblerState, 0x2DA8);
    // 0x2DA8 * 0x9D2B + 0xB591 = 0x1C0868C9, whose bits 8..23 are 0x0868. Each word returned is
    // also the state the next step starts from.
    EXPECT_EQ(s.NextScrambleWord(), 0x0868);
    EXPECT_EQ(s.NextScrambleWord(), 0x29E7);
}

TEST(Scrambler, ScrambleWithTheSameSeedRestores)
{
    TScrambler writer;
    // The seed in use is returned because the reader cannot restore the data without it.
    const quint16 seed = writer.InitScrambler(TScrambler::kFileFactor);
    const QByteArray plain = H("00 01 02 03 04 05 06 07 08 09 0A 0B");
    QByteArray data = plain;
    writer.Scramble(UBytes(data), 6);
    EXPECT_NE(data, plain);

    TScrambler reader;
    // The seed sets only the state, so the addend has to be in place before the words are
    // processed.
    reader.ScramblerAddend = TScrambler::AddendFor(TScrambler::kFileFactor);
    // XOR with the same keystream a second time gives the plain bytes back; the result is the
    // number of words.
    EXPECT_EQ(reader.ScrambleWithSeed(seed, UBytes(data), 6), 6u);
    EXPECT_EQ(data, plain);

    // Even with no words to process, the seed becomes the state.
    reader.ScrambleWithSeed(0x4321, UBytes(data), 0);
    EXPECT_EQ(reader.ScramblerState, 0x4321);
    EXPECT_EQ(data, plain);
}

TEST(Scrambler, DescrambleFrame)
{
    TScrambler s;
    s.InitScrambler(TScrambler::kSessionFactor, 1);
    QByteArray clear = H("00 00 05 02 09 00");
    QByteArray copy = clear;
    // The count of 3 includes the seed word at the front.
    s.DescrambleFrame(UBytes(copy), 3);
    EXPECT_EQ(copy, clear);  // seed 0: not scrambled

    // A device scrambles: seed word, then words XOR keystream.
    TScrambler device;
    // Only the seed travels in the frame; the addend must already agree on both sides.
    device.ScramblerAddend = s.ScramblerAddend;
    QByteArray frame = H("34 12 05 02 09 00");
    // The seed, 0x1234 stored low byte first, stays in clear, so scrambling starts two bytes in
    // and covers two words.
    device.ScrambleWithSeed(0x1234, UBytes(frame) + 2, 2);
    s.DescrambleFrame(UBytes(frame), 3);
    // The seed word is cleared as well, so the frame now reads as one that was not scrambled. The
    // seed came from the frame, not from the 1 given to the scrambler above.
    EXPECT_EQ(frame, H("00 00 05 02 09 00"));
}

TEST(Scrambler, WritingAFileLeavesTheSessionAddend)
{
    TScrambler session;
    session.InitScrambler(TScrambler::kSessionFactor, 7);
    const quint16 addend = session.ScramblerAddend;
    TScrambler file;
    // The addend belongs to each scrambler object, so a file with its own factor can be written
    // while a session is running.
    file.InitScrambler(TScrambler::kFileFactor);
    QByteArray body(10, 'x');
    file.Scramble(UBytes(body), 5);
    EXPECT_EQ(session.ScramblerAddend, addend);
    EXPECT_NE(file.ScramblerAddend, addend);
}
