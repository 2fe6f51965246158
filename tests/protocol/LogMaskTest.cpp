// Keys and codes in the protocol log: every key and code a request or reply
// carries is shown as "**", on the serial line and in network frames
// (scrambled or not), also when a reply arrives in pieces; everything else
// stays readable.  The frames are written out by hand; their CRC bytes are
// not checked here (CC CC).

#include "protocol/Bytes.h"
#include "protocol/LogMask.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A log line as the pane shows it, from hex written in groups: every byte
// (or "**") followed by a blank.
QString Line(const char* text)
{
    const QString packed = QString::fromLatin1(text).remove(' ');
    QString line;
    for (int i = 0; i + 1 < packed.size(); i += 2)
        line += packed.mid(i, 2) + ' ';
    return line;
}

struct TCase
{
    const char* rule;  // the row of the table that decides, or null: nothing secret
    const char* frame;
    const char* logged;
};

// One case or more per row of the table, then frames that carry nothing
// secret.
const TCase kDirect[] = {
    {"the access code of the login", "1BD0 08 0400 00 11223344 CCCC", "1BD0 08 0400 00 ******** CCCC"},
    {"a key or code read from the device", "1BD0 0A 0E01 05 A1A2A3A4A5A6 CCCC",
     "1BD0 0A 0E01 05 ************ CCCC"},
    {"an access code written", "1BD0 08 0125 00 11223344 CCCC", "1BD0 08 0125 00 ******** CCCC"},
    {"the system identifier and access code", "1BD0 0A 0136 00 BBD8 11223344 CCCC",
     "1BD0 0A 0136 00 **** ******** CCCC"},
    {"the remote access code", "1BD0 08 0137 00 11223344 CCCC", "1BD0 08 0137 00 ******** CCCC"},
    {"a user's key record as the Zuk GSM panel reads it", "1BD0 0A 022D 03 A1A2A3A4A5A6 CCCC",
     "1BD0 0A 022D 03 ************ CCCC"},
    // A compact GSM user written: levels and flags readable, code and key not.
    {"a user record", "1BD0 12 0105 02 0000 11223344 A1A2A3A4A5A6 0000 CCCC",
     "1BD0 12 0105 02 0000 ******** ************ 0000 CCCC"},
    // A panel user read back, its arming-type and partition bytes readable.
    {"a user record", "1BD0 12 0205 00 0801 11223344 A1A2A3A4A5A6 3F01 CCCC",
     "1BD0 12 0205 00 0801 ******** ************ 3F01 CCCC"},
    // A relay user's 13 bytes written with their pad byte.
    {"a user record", "1BD0 12 0105 01 0800 11223344 00000000000007 00 CCCC",
     "1BD0 12 0105 01 0800 ******** ************ 07 00 CCCC"},
    // A relay user read back: its code and the kept bytes after it hidden as
    // when it is written, its last byte readable.
    {"a relay user record, or a user record one byte short", "1BD0 11 0205 01 0800 11223344 00000000000007 CCCC",
     "1BD0 11 0205 01 0800 ******** ************ 07 CCCC"},
    // A compact GSM user in the key-interface mode (keypad code in the key
    // bytes) that came one byte short: neither code shows.
    {"a relay user record, or a user record one byte short", "1BD0 11 0205 02 0801 11223344 31323334FFFF 3F CCCC",
     "1BD0 11 0205 02 0801 ******** ************ 3F CCCC"},
    {"a user's key record", "1BD0 0A 0105 03 A1A2A3A4A5A6 CCCC", "1BD0 0A 0105 03 ************ CCCC"},
    {"the console's menu code", "1BD0 08 0105 00 11223344 CCCC", "1BD0 08 0105 00 ******** CCCC"},
    {"a user record of a size no device uses", "1BD0 0C 0205 00 0102030405060708 CCCC",
     "1BD0 0C 0205 00 **************** CCCC"},
    {"a console user's keypad code", "1BD0 0A 0131 03 11223344 0F00 CCCC", "1BD0 0A 0131 03 ******** 0F00 CCCC"},
    {"a console user code of a size no console uses", "1BD0 08 0231 00 11223344 CCCC",
     "1BD0 08 0231 00 ******** CCCC"},
    {"the object-device code of the console's system record", "1BD0 0C 0109 00 0100 0200 11223344 CCCC",
     "1BD0 0C 0109 00 0100 0200 ******** CCCC"},
    // A SIM card: access point "internet", user "user", password "secret1".
    {"the GPRS password of a SIM card",
     "1BD0 48 0159 01 696E7465726E6574 000000000000000000000000000000000000000000000000"
     " 75736572 0000000000000000000000000000 73656372657431 0000000000000000000000 CCCC",
     "1BD0 48 0159 01 696E7465726E6574 000000000000000000000000000000000000000000000000"
     " 75736572 0000000000000000000000000000 ************************************ CCCC"},
    // A key read asked for, refused ("Ключ не считан"), a user refused.
    {nullptr, "1BD0 04 0E01 05 CCCC", "1BD0 04 0E01 05 CCCC"},
    {nullptr, "1BD0 05 8E01 05 FF CCCC", "1BD0 05 8E01 05 FF CCCC"},
    {nullptr, "1BD0 05 8105 00 14 CCCC", "1BD0 05 8105 00 14 CCCC"},
    {nullptr, "1BD0 04 0205 03 CCCC", "1BD0 04 0205 03 CCCC"},
    // The radio system record, a short type-9 write, a record of type 89
    // that is no SIM card's, a state reply.
    {nullptr, "1BD0 22 0109 00 11223344 000102030405060708090A0B0C0D0E0F101112131415161718 00 CCCC",
     "1BD0 22 0109 00 11223344 000102030405060708090A0B0C0D0E0F101112131415161718 00 CCCC"},
    {nullptr, "1BD0 08 0109 00 11223344 CCCC", "1BD0 08 0109 00 11223344 CCCC"},
    {nullptr, "1BD0 08 0159 00 11223344 CCCC", "1BD0 08 0159 00 11223344 CCCC"},
    {nullptr, "1BD0 08 0D04 81 11223344 CCCC", "1BD0 08 0D04 81 11223344 CCCC"},
};
}  // namespace

TEST(LogMask, EachRowOfTheTableHidesItsBytesAndNothingElse)
{
    for (const TCase& c : kDirect) {
        const QByteArray frame = Hex(c.frame);
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(LogMask::MaskedHexLine(frame), Line(c.logged));
        const LogMask::TSecretRule* rule =
            LogMask::RuleFor(quint8(frame.at(3)), quint8(frame.at(4)), quint8(frame.at(2)) - 4);
        EXPECT_EQ(rule ? std::string(rule->What) : std::string(), c.rule ? std::string(c.rule) : std::string());
    }
}

TEST(LogMask, EveryRowOfTheTableHasItsCase)
{
    std::set<std::string> named;
    for (const TCase& c : kDirect)
        if (c.rule)
            named.insert(c.rule);
    for (const LogMask::TSecretRule& rule : LogMask::SecretRules())
        EXPECT_TRUE(named.count(rule.What)) << rule.What;
}

// Network frames over the USB adaptor and the receiver carry the same
// requests and replies behind their header and seed word; a scrambled
// payload is masked where its descrambled bytes say.
TEST(LogMask, NetworkFramesAreMaskedScrambledOrNot)
{
    const struct
    {
        const char* what;
        const char* frame;
        const char* logged;
    } cases[] = {
        {"a user written over the adaptor",
         "A5A5 0500 0500 FF0F 2F 14 0000 12 0105 02 0000 11223344 A1A2A3A4A5A6 0000 CCCC",
         "A5A5 0500 0500 FF0F 2F 14 0000 12 0105 02 0000 ******** ************ 0000 CCCC"},
        {"a login through the receiver", "A5A5 0500 0500 B90B 2F 0A 0000 08 0400 00 11223344 CCCC",
         "A5A5 0500 0500 B90B 2F 0A 0000 08 0400 00 ******** CCCC"},
        {"the console's system record read back", "A5A5 B90B B90B 0500 2F 0E 0000 0C 0209 00 0100 0200 11223344 CCCC",
         "A5A5 B90B B90B 0500 2F 0E 0000 0C 0209 00 0100 0200 ******** CCCC"},
        // The seed 12 34 scrambles 0A 0E 01 05 A1 A2 A3 A4 A5 A6 (a key read
        // reply) into the bytes below.
        {"a scrambled key read reply", "A5A5 0500 0500 0500 2F 0C 3412 A223690D468BC91EA2D5 CCCC",
         "A5A5 0500 0500 0500 2F 0C 3412 A223690D ************ CCCC"},
        // ... and 0A 02 2D 03 A1 A2 A3 A4 A5 A6 (a user's key record read).
        {"a scrambled key record read", "A5A5 0500 0500 0500 2F 0C 3412 A22F450B468BC91EA2D5 CCCC",
         "A5A5 0500 0500 0500 2F 0C 3412 A22F450B ************ CCCC"},
        {"a scrambled key read reply cut short", "A5A5 0500 0500 0500 2F 0C 3412 A223690D468BC9",
         "A5A5 0500 0500 0500 2F 0C 3412 A223690D ******"},
        // Class 0 is never descrambled, whatever its first word.
        {"a class-0 key read reply", "A5A5 0500 0500 0500 0F 0C 3412 0A0E0105 A1A2A3A4A5A6 CCCC",
         "A5A5 0500 0500 0500 0F 0C 3412 0A0E0105 ************ CCCC"},
        // A control frame (port 19) carries its code enciphered.
        {"a control frame", "A5A5 0500 0500 FF0F 33 10 0000 0100 28 03 0000 0102030405060708 CCCC",
         "A5A5 0500 0500 FF0F 33 10 0000 0100 28 03 0000 0102030405060708 CCCC"},
        // Two frames in one delivery, the second after the first's CRC.
        {"two replies in one delivery",
         "A5A5 0500 0500 0500 2F 06 0000 04 0E01 05 CCCC A5A5 0500 0500 0500 2F 0C 0000 0A0E0105 A1A2A3A4A5A6 CCCC",
         "A5A5 0500 0500 0500 2F 06 0000 04 0E01 05 CCCC A5A5 0500 0500 0500 2F 0C 0000 0A0E0105 ************ CCCC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogMask::MaskedHexLine(Hex(c.frame)), Line(c.logged)) << c.what;
}

// The serial parser takes the first 0xD0 behind an ESC, bytes between them
// or not: so does the log.
TEST(LogMask, ADirectReplyBehindStrayBytesIsMasked)
{
    EXPECT_EQ(LogMask::MaskedHexLine(Hex("00 1B 00 D0 0A 0E01 05 A1A2A3A4A5A6 CCCC")),
              Line("00 1B 00 D0 0A 0E01 05 ************ CCCC"));
    // Without an ESC before it a 0xD0 starts no frame.
    EXPECT_EQ(LogMask::MaskedHexLine(Hex("D0 0A 0E01 05 A1A2A3A4A5A6 CCCC")),
              Line("D0 0A 0E01 05 A1A2A3A4A5A6 CCCC"));
}

TEST(LogMask, AReplyInPiecesIsMaskedInEveryPiece)
{
    const QByteArray reply = Hex("1BD0 12 0205 00 0808 11223344 010203040506 0000 CCCC");
    for (int cut = 1; cut < reply.size(); ++cut) {
        // The log shows each new piece; the buffer holds what came before.
        const QString first = LogMask::MaskedHexLine(reply.left(cut));
        const QString second = LogMask::MaskedHexLine(reply, cut);
        EXPECT_EQ(first.count("**") + second.count("**"), 10) << cut;
        EXPECT_FALSE((first + second).contains("22 33")) << cut;
        EXPECT_FALSE((first + second).contains("03 04")) << cut;
    }
}
