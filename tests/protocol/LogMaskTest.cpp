// Access codes in the protocol log: every code a request or reply carries is
// shown as "**", on the serial line and in network frames, also when a reply
// arrives in pieces; everything else stays readable.

#include "protocol/Bytes.h"
#include "protocol/LogMask.h"

#include <gtest/gtest.h>

namespace {
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}
}  // namespace

TEST(LogMask, EveryCodeIsMaskedAndNothingElse)
{
    // The code is always 11 22 33 44; CRC bytes are not checked (CC CC).
    const struct
    {
        const char* what;
        const char* frame;
        int masked;
    } cases[] = {
        {"relay user record written", "1BD0 12 0105 02 0800 11223344 000000000000 0000 CCCC", 4},
        {"panel user record read back", "1BD0 12 0205 00 0808 11223344 010203040506 0000 CCCC", 4},
        {"console menu code", "1BD0 08 0105 00 11223344 CCCC", 4},
        {"console user code", "1BD0 0A 0131 03 11223344 0F00 CCCC", 4},
        {"console system record", "1BD0 0C 0109 00 0100 0200 11223344 CCCC", 4},
        {"console system record read through the receiver",
         "A5A5 B90B B90B 0500 2F 0E 0000 0C 0209 00 0100 0200 11223344 CCCC", 4},
        {"login through the receiver", "A5A5 0500 0500 B90B 2F 0A 0000 08 0400 00 11223344 CCCC", 4},
        {"access code write", "1BD0 08 0125 00 11223344 CCCC", 4},
        {"radio system record", "1BD0 22 0109 00 11223344 000102030405060708090A0B0C0D0E0F101112131415161718 00 CCCC", 0},
        {"a short type-9 write", "1BD0 08 0109 00 11223344 CCCC", 0},
        {"a refused user write", "1BD0 05 8105 00 14 CCCC", 0},
        {"a scrambled payload", "A5A5 B90B B90B 0500 2F 0E 1234 0C 0209 00 0100 0200 11223344 CCCC", 0},
    };
    for (const auto& c : cases) {
        const QByteArray frame = Hex(c.frame);
        const QString text = LogMask::MaskedHexLine(frame);
        EXPECT_EQ(text.count("**"), c.masked) << c.what << ": " << text.toStdString();
        EXPECT_FALSE(c.masked > 0 && text.contains("11 22 33 44")) << c.what;
        // Only the code bytes change.
        QString plain = text;
        plain.replace("**", "??");
        EXPECT_EQ(plain.size(), 3 * frame.size()) << c.what;
        EXPECT_EQ(QString(text).replace("** ** ** **", "11 22 33 44"), HexLine(frame)) << c.what;
    }
}

// The SIM card's GPRS password (bytes 50-67 of its 68-byte record) is hidden
// like a code, written or read back; its access point and user stay readable.
TEST(LogMask, TheGprsPasswordIsMasked)
{
    QByteArray data(68, '\0');
    data.replace(0, 8, "internet");
    data.replace(32, 4, "user");
    data.replace(50, 7, "secret1");
    for (const char* head : {"1BD0 48 0159 01", "1BD0 48 0259 00"}) {
        const QByteArray frame = Hex(head) + data + Hex("CCCC");
        const QString text = LogMask::MaskedHexLine(frame);
        EXPECT_EQ(text.count("**"), 18) << head;
        EXPECT_FALSE(text.contains(HexLine(UBytes(QByteArray("secret1")), 7))) << head;
        EXPECT_TRUE(text.contains(HexLine(UBytes(QByteArray("internet")), 8))) << head;
        EXPECT_TRUE(text.contains(HexLine(UBytes(QByteArray("user")), 4))) << head;
    }
    // A record of another size is no SIM card's: nothing is hidden.
    EXPECT_FALSE(LogMask::MaskedHexLine(Hex("1BD0 08 0159 00 11223344 CCCC")).contains("**"));
}

TEST(LogMask, AReplyInPiecesIsMaskedInEveryPiece)
{
    const QByteArray reply = Hex("1BD0 12 0205 00 0808 11223344 010203040506 0000 CCCC");
    for (int cut = 1; cut < reply.size(); ++cut) {
        // The log shows each new piece; the buffer holds what came before.
        const QString first = LogMask::MaskedHexLine(reply.left(cut));
        const QString second = LogMask::MaskedHexLine(reply, cut);
        EXPECT_EQ(first.count("**") + second.count("**"), 4) << cut;
        EXPECT_FALSE((first + second).contains("22 33")) << cut;
    }
}
