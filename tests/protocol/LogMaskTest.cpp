// Keys and codes in the protocol log: every key and code a request or reply
// carries is shown as "**", on the serial line and in network frames
// (scrambled or not), also when a reply arrives in pieces; everything else
// stays readable.  The frames are written out by hand; their CRC bytes are
// not checked here (CC CC).

#include "protocol/Bytes.h"
#include "protocol/LogMask.h"
#include "protocol/Request.h"
#include "protocol/Scrambler.h"

#include <gtest/gtest.h>

#include <QStringList>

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
    // The radio system record written with its pad byte: nothing secret.
    {"the radio system and channel record",
     "1BD0 22 0109 00 11223344 000102030405060708090A0B0C0D0E0F101112131415161718 00 CCCC",
     "1BD0 22 0109 00 11223344 000102030405060708090A0B0C0D0E0F101112131415161718 00 CCCC"},
    // The transmitter's settings: receiver and device address readable,
    // telemetry period and flags hidden with the code of a console's system
    // record cut short.
    {"a system record of 5 or 6 bytes, or the console's cut short", "1BD0 0A 0209 00 0100 0200 0F 05 CCCC",
     "1BD0 0A 0209 00 0100 0200 ** ** CCCC"},
    // A type-9 record and a SIM card record of sizes no device uses.
    {"a system record of a size no device uses", "1BD0 08 0109 00 11223344 CCCC", "1BD0 08 0109 00 ******** CCCC"},
    {"a SIM card record of a size no device uses", "1BD0 08 0159 00 11223344 CCCC",
     "1BD0 08 0159 00 ******** CCCC"},
    // A state reply.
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
    // SIM card 1 answered one byte short: access point "internet", user
    // "user", password "secret1".
    QByteArray sim = Hex("1BD0 47 0259 00") + "internet";
    sim.resize(6 + 32, '\0');
    sim += "user";
    sim.resize(6 + 50, '\0');
    sim += "secret1";
    sim.resize(6 + 67, '\0');
    sim += Hex("CCCC");
    const struct
    {
        QByteArray reply;
        int hidden;
        QStringList runs;  // secret bytes, never in the log
    } cases[] = {
        {Hex("1BD0 12 0205 00 0808 11223344 010203040506 0000 CCCC"), 10, {"22 33", "03 04"}},
        {sim, 67, {"73 65", "63 72", "65 74", "74 31"}},
    };
    for (const auto& c : cases)
        for (int cut = 1; cut < c.reply.size(); ++cut) {
            // The log shows each new piece; the buffer holds what came before.
            const QString first = LogMask::MaskedHexLine(c.reply.left(cut));
            const QString second = LogMask::MaskedHexLine(c.reply, cut);
            EXPECT_EQ(first.count("**") + second.count("**"), c.hidden) << cut;
            for (const QString& run : c.runs)
                EXPECT_FALSE((first + second).contains(run)) << cut << " " << run.toStdString();
        }
}

// Every record of a type that carries a key, a code or a password is masked
// by what it is, whatever its size: at the size its devices use it shows all
// but its secret bytes; one byte short or long, or at any size no device
// uses, it is hidden whole.  Each case goes as a request and as a reply (for
// a parameter type: a write and a read reply), in a direct frame and in a
// network frame over the USB adaptor or through the receiver, plain and
// scrambled.  The UDP link to the Ethernet module logs no bytes at all.
namespace {
constexpr int kWhole = -1;  // every data byte hidden
constexpr int kNone = 0;    // nothing hidden
constexpr quint8 kParam = 0;  // a parameter write (command 1) and read reply (2)

struct TSizeCase
{
    quint8 command;
    quint8 type;
    int count;  // data bytes
    int first;  // the first hidden data byte
    int size;   // hidden bytes from first, or kWhole or kNone
};

const TSizeCase kSizes[] = {
    // The login and a key read reply, whatever their size.
    {4, 0, 4, 0, kWhole},
    {4, 0, 3, 0, kWhole},
    {4, 0, 5, 0, kWhole},
    {14, 1, 6, 0, kWhole},
    {14, 1, 5, 0, kWhole},
    {14, 1, 7, 0, kWhole},
    // User records: a panel user (14), a relay user or a panel user one
    // byte short (13), a key record (6), the console's menu code (4).
    {kParam, 5, 14, 2, 10},
    {kParam, 5, 13, 2, 10},
    {kParam, 5, 15, 0, kWhole},
    {kParam, 5, 12, 0, kWhole},
    {kParam, 5, 6, 0, kWhole},
    {kParam, 5, 5, 0, kWhole},
    {kParam, 5, 7, 0, kWhole},
    {kParam, 5, 4, 0, kWhole},
    {kParam, 5, 3, 0, kWhole},
    // The console's system record: its code in bytes 4-7.  The radio
    // system and channel record (29, 30) carries none; the Zuk's system
    // record and the transmitter's settings (5, 6) keep their addresses.
    {kParam, 9, 8, 4, 4},
    {kParam, 9, 7, 0, kWhole},
    {kParam, 9, 9, 0, kWhole},
    {kParam, 9, 29, 0, kNone},
    {kParam, 9, 30, 0, kNone},
    {kParam, 9, 28, 0, kWhole},
    {kParam, 9, 31, 0, kWhole},
    {kParam, 9, 6, 4, 2},
    {kParam, 9, 5, 4, 1},
    {kParam, 9, 4, 0, kWhole},
    // Codes written: the access code (37), the identifier with the access
    // code (54), the remote access code (55).
    {kParam, 37, 4, 0, kWhole},
    {kParam, 37, 3, 0, kWhole},
    {kParam, 37, 5, 0, kWhole},
    {kParam, 54, 6, 0, kWhole},
    {kParam, 54, 5, 0, kWhole},
    {kParam, 54, 7, 0, kWhole},
    {kParam, 55, 4, 0, kWhole},
    {kParam, 55, 3, 0, kWhole},
    {kParam, 55, 5, 0, kWhole},
    // The Zuk's key records as it reads them.
    {kParam, 45, 6, 0, kWhole},
    {kParam, 45, 5, 0, kWhole},
    {kParam, 45, 7, 0, kWhole},
    // A console user: keypad code in bytes 0-3, partitions readable.
    {kParam, 49, 6, 0, 4},
    {kParam, 49, 5, 0, kWhole},
    {kParam, 49, 7, 0, kWhole},
    // A SIM card: the password in bytes 50-67.
    {kParam, 89, 68, 50, 18},
    {kParam, 89, 67, 0, kWhole},
    {kParam, 89, 69, 0, kWhole},
    // Records without a secret stay readable at any size: a server, an
    // input.
    {kParam, 90, 22, 0, kNone},
    {kParam, 90, 21, 0, kNone},
    {kParam, 0, 10, 0, kNone},
};

// The request or reply (length byte, command, type, index 1, data): data
// byte i is 0x40 + i, a value no frame starts with.
QByteArray Request(quint8 command, quint8 type, int count)
{
    QByteArray r;
    r += char(4 + count);
    r += char(command);
    r += char(type);
    r += char(1);
    for (int i = 0; i < count; ++i)
        r += char(0x40 + i);
    return r;
}

// The request in a network frame of the configuration port behind its seed
// word: scrambled from its length byte on in class 1 with a seed other than
// 0, plain otherwise (class 0 is never scrambled, whatever its seed word).
QByteArray NetFrame(const QByteArray& request, int frameClass, quint16 seed)
{
    QByteArray payload = request;
    if (frameClass == 1 && seed != 0) {
        TScrambler scrambler;
        scrambler.InitScrambler(TScrambler::kSessionFactor, seed);
        scrambler.Scramble(UBytes(payload), unsigned(payload.size() / 2));
    }
    payload.prepend(char(seed >> 8));
    payload.prepend(char(seed & 0xFF));
    return Hex("A5A5 0500 0500 FF0F") + char(0x0F | frameClass << 5) + char(payload.size()) + payload + Hex("CCCC");
}

// The frame's log line with its data bytes [first, first + size) as "**";
// the data begin at dataAt.
QString Expected(const QByteArray& frame, int dataAt, int count, int first, int size)
{
    QString line = HexLine(frame);
    const int end = size == kWhole ? count : first + size;
    for (int i = dataAt + first; i < dataAt + end; ++i)
        line.replace(3 * i, 2, QStringLiteral("**"));
    return line;
}
}  // namespace

TEST(LogMask, ASecretOfAnySizeIsHiddenOnEveryLink)
{
    for (const TSizeCase& c : kSizes) {
        const std::vector<quint8> commands =
            c.command == kParam ? std::vector<quint8>{CmdWriteParam, CmdReadParam} : std::vector<quint8>{c.command};
        for (const quint8 command : commands) {
            SCOPED_TRACE(testing::Message() << "command " << int(command) << ", type " << int(c.type) << ", "
                                            << c.count << " bytes");
            const QByteArray request = Request(command, c.type, c.count);
            const QByteArray direct = Hex("1BD0") + request + Hex("CCCC");
            EXPECT_EQ(LogMask::MaskedHexLine(direct), Expected(direct, 6, c.count, c.first, c.size)) << "direct";
            for (const auto& [frameClass, seed] : {std::pair{1, 0}, std::pair{0, 0x3412}, std::pair{1, 0x3412}}) {
                const QByteArray net = NetFrame(request, frameClass, quint16(seed));
                EXPECT_EQ(LogMask::MaskedHexLine(net), Expected(net, 16, c.count, c.first, c.size))
                    << "network, class " << frameClass << ", seed " << seed;
            }
        }
    }
}

// Each type that carries a secret has a row for every size a request or
// reply can have: none passes the table undecided.
TEST(LogMask, EverySizeOfASecretBearingTypeIsDecided)
{
    std::set<int> types;
    for (const LogMask::TSecretRule& rule : LogMask::SecretRules())
        if (rule.Carrier == LogMask::TCarrier::Param)
            types.insert(rule.Type);
    EXPECT_EQ(types, (std::set<int>{5, 9, 37, 45, 49, 54, 55, 89}));
    for (int count = 1; count < 0x80 - 4; ++count) {
        for (const int type : types)
            for (const quint8 command : {CmdWriteParam, CmdReadParam})
                EXPECT_NE(LogMask::RuleFor(command, quint8(type), count), nullptr) << type << " " << count;
        EXPECT_NE(LogMask::RuleFor(CmdLogin, 0, count), nullptr) << count;
        EXPECT_NE(LogMask::RuleFor(CmdReadKey, 1, count), nullptr) << count;
    }
}
