// The simulated device answering byte frames, without any line.

#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/Frame.h"
#include "sim/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
QByteArray H(const char* hex) { return FromHexLine(QString::fromLatin1(hex)); }
// A request as the configurator puts it on the line: ESC, request, CRC, 00 00.
QByteArray Wire(const QByteArray& request) { return BuildDirectFrame(request) + QByteArray(2, '\0'); }
QByteArray Wire(const char* hex) { return Wire(H(hex)); }
QByteArray Frame(const char* hex) { return BuildDirectFrame(H(hex)); }

// Drops the pauses between the writes; tests that care about timing compare the list itself.
QByteArray Joined(const QList<TSimWrite>& writes)
{
    QByteArray all;
    for (const TSimWrite& w : writes)
        all += w.Bytes;
    return all;
}

// One request, all its reply bytes.
QByteArray Ask(TDeviceSimulator& dev, const QByteArray& wire) { return Joined(dev.Receive(wire)); }
QByteArray Ask(TDeviceSimulator& dev, const char* hex) { return Ask(dev, Wire(hex)); }

// The code is sent as four bytes, low byte first: 40 E2 01 00 is 0x0001E240.
const char* const kLogin = "D0 08 04 00 00 40 E2 01 00";  // 123456
}  // namespace

TEST(DeviceSimulator, IdentityItemsAnswerWithoutLogin)
{
    TDeviceSimulator dev;
    dev.TypeCode = 0x0141;
    dev.Name = QStringLiteral("Прибор");
    dev.Hardware = QStringLiteral("HW 2.1");
    dev.Software = QStringLiteral("SW 3.4");
    // The probe of the port search, byte for byte: 10 bytes starting 1B D0 06.
    EXPECT_EQ(Ask(dev, "D0 04 07 00 00"), Frame("D0 06 07 00 00 41 01"));
    EXPECT_EQ(Ask(dev, "D0 04 07 00 00").size(), 10);

    struct Case
    {
        quint8 item;
        QByteArray text;
    };
    const Case cases[] = {{1, ToCp1251(dev.Name)}, {2, QByteArray("HW 2.1")}, {3, QByteArray("SW 3.4")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A template whose length and item are filled in below. The length byte counts itself, the
        // D0, the command and so on up to the last data byte less one: 4 plus the text, so 10 for
        // the six letters of the first name, one byte each in CP1251.
        QByteArray expected = H("D0 00 07 00 00");
        expected[1] = char(4 + c.text.size());
        expected[3] = char(c.item);
        QByteArray request = H("D0 04 07 00 00");
        request[3] = char(c.item);
        EXPECT_EQ(Ask(dev, Wire(request)), BuildDirectFrame(expected + c.text));
    }
    // A refusal repeats type and index, sets the high bit of the command (07 becomes 87) and adds
    // one code byte. An unknown item is refused in this way, not left unanswered.
    EXPECT_EQ(Ask(dev, "D0 04 07 04 00"), Frame("D0 05 87 04 00 FF"));
    EXPECT_FALSE(dev.LoggedIn());
}

TEST(DeviceSimulator, LoginGuardsEverythingButIdentityAndInitialisation)
{
    TDeviceSimulator dev;
    EXPECT_EQ(Ask(dev, "D0 04 02 11 00"), Frame("D0 05 82 11 00 FF"));
    // Initialisation is accepted here before any login.
    EXPECT_EQ(Ask(dev, "D0 04 03 00 00"), Frame("D0 04 03 00 00"));

    // 41 instead of 40 in the low byte makes the code 123457, one too high.
    EXPECT_EQ(Ask(dev, "D0 08 04 00 00 41 E2 01 00"), Frame("D0 05 84 00 00 FF"));
    EXPECT_FALSE(dev.LoggedIn());
    EXPECT_EQ(Ask(dev, kLogin), Frame("D0 04 04 00 00"));
    EXPECT_TRUE(dev.LoggedIn());
    // Numbers travel low byte first, so the reply ends in 04 03 02 01.
    dev.SetSerial(0x01020304);
    EXPECT_EQ(Ask(dev, "D0 04 02 11 00"), Frame("D0 08 02 11 00 04 03 02 01"));

    // A wrong login ends the session.
    EXPECT_EQ(Ask(dev, "D0 08 04 00 00 00 00 00 00"), Frame("D0 05 84 00 00 FF"));
    EXPECT_EQ(Ask(dev, "D0 04 02 11 00"), Frame("D0 05 82 11 00 FF"));
}

TEST(DeviceSimulator, ReadsAndWritesRecordsOfTheModel)
{
    TDeviceSimulator dev;
    // Each entry is type, record size and count: type 0 has five records of 10 bytes, indexes 0 to
    // 4, and type 9 a single record of 3 bytes.
    dev.SetModel({{0, 10, 5}, {9, 3, 1}});
    Ask(dev, kLogin);

    // Preloaded records are read back; new ones are zero.
    ASSERT_TRUE(dev.SetRecord(0, 4, H("01 02 03 04 05 06 07 08 09 0A")));
    EXPECT_EQ(Ask(dev, "D0 04 02 00 04"), Frame("D0 0E 02 00 04 01 02 03 04 05 06 07 08 09 0A"));
    EXPECT_EQ(Ask(dev, "D0 04 02 00 00"), Frame("D0 0E 02 00 00 00 00 00 00 00 00 00 00 00 00"));

    // A write stores the record's bytes; the pad after an odd size is not stored.
    EXPECT_EQ(Ask(dev, "D0 0E 01 00 02 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9"), Frame("D0 04 01 00 02"));
    EXPECT_EQ(dev.Record(0, 2), H("A0 A1 A2 A3 A4 A5 A6 A7 A8 A9"));
    EXPECT_EQ(Ask(dev, "D0 08 01 09 00 B1 B2 B3 00"), Frame("D0 04 01 09 00"));
    EXPECT_EQ(dev.Record(9, 0), H("B1 B2 B3"));
    // The reply carries the three stored bytes without a pad, so its length is 07 where the write
    // had 08.
    EXPECT_EQ(Ask(dev, "D0 04 02 09 00"), Frame("D0 07 02 09 00 B1 B2 B3"));

    // Outside the model or of another size: refused, nothing stored.
    const char* const refused[] = {
        "D0 04 02 00 05",                 // index beyond the count
        "D0 04 02 30 00",                 // type not in the model
        "D0 04 02 25 00",                 // the access code cannot be read
        "D0 06 01 00 01 01 02",           // too short
        "D0 0A 01 09 00 01 02 03 04 05 00",  // too long
    };
    for (const char* request : refused) {
        SCOPED_TRACE(request);
        const QByteArray reply = Ask(dev, request);
        // A refusal is ESC, six bytes and the CRC. That puts the command at index 3 of the reply
        // and the code at index 6, while the request without ESC has its command at index 2.
        ASSERT_EQ(reply.size(), 9);
        EXPECT_EQ(ByteAt(reply, 3), ByteAt(H(request), 2) | 0x80);
        EXPECT_EQ(ByteAt(reply, 6), 0xFF);
    }
    // The short write was aimed at this record, and not even its two bytes may have been stored.
    EXPECT_EQ(dev.Record(0, 1), QByteArray(10, '\0'));
    EXPECT_EQ(dev.Record(9, 0), H("B1 B2 B3"));
}

TEST(DeviceSimulator, ChosenBytesGoIntoARecordWithinItsSize)
{
    TDeviceSimulator dev;
    dev.SetModel({{32, 4, 1}});
    ASSERT_TRUE(dev.SetRecord(32, 0, H("0F 01 00 3C")));
    EXPECT_TRUE(dev.SetRecordBytes(32, 0, 0, H("00 00")));
    // Offset 3 is the last byte of the four, so one byte just fits; two from there, as tried
    // below, would end at 5.
    EXPECT_TRUE(dev.SetRecordBytes(32, 0, 3, H("05")));
    EXPECT_EQ(dev.Record(32, 0), H("00 00 00 05"));
    // No such record, or bytes past its end: nothing changes.
    EXPECT_FALSE(dev.SetRecordBytes(32, 1, 0, H("01")));
    EXPECT_FALSE(dev.SetRecordBytes(9, 0, 0, H("01")));
    EXPECT_FALSE(dev.SetRecordBytes(32, 0, 3, H("01 02")));
    EXPECT_FALSE(dev.SetRecordBytes(32, 0, 5, H("01")));
    EXPECT_FALSE(dev.SetRecordBytes(32, 0, -1, H("01")));
    EXPECT_EQ(dev.Record(32, 0), H("00 00 00 05"));
}

TEST(DeviceSimulator, ServiceRecords)
{
    TDeviceSimulator dev;
    Ask(dev, kLogin);
    // 433050000 is 0x19CFD190 and 1740000 is 0x1A8CE0, each sent as four bytes with the low byte
    // first.
    dev.SetRange(433050000, 1740000);
    EXPECT_EQ(Ask(dev, "D0 04 02 12 00"), Frame("D0 08 02 12 00 90 D1 CF 19"));
    EXPECT_EQ(Ask(dev, "D0 04 02 13 00"), Frame("D0 08 02 13 00 E0 8C 1A 00"));

    EXPECT_EQ(Ask(dev, "D0 06 01 1A 00 FF FF"), Frame("D0 04 01 1A 00"));
    EXPECT_EQ(dev.SystemId(), 0xFFFF);

    // The clock runs from the simulator's time plus what was written.
    const QDateTime now(QDate(2026, 3, 5), QTime(7, 8, 9));
    // Fixes the time, so that the replies can be compared byte for byte.
    dev.Now = [&] { return now; };
    // Plain binary values, not BCD: second 9, minute 8, hour 7, then a zero byte, day 5, month 3
    // and the year as 26, which is 1A.
    EXPECT_EQ(Ask(dev, "D0 04 02 19 00"), Frame("D0 0B 02 19 00 09 08 07 00 05 03 1A"));
    EXPECT_EQ(Ask(dev, "D0 0C 01 19 00 00 08 07 00 05 03 1A 00"), Frame("D0 04 01 19 00"));
    // Setting the clock keeps just a difference: second 0 was written while the time source stood
    // at second 9. The next read adds it and shows 00.
    EXPECT_EQ(dev.ClockOffsetSecs, -9);
    EXPECT_EQ(Ask(dev, "D0 04 02 19 00"), Frame("D0 0B 02 19 00 00 08 07 00 05 03 1A"));
    EXPECT_EQ(Ask(dev, "D0 0C 01 19 00 00 08 07 00 1F 02 1A 00"), Frame("D0 05 81 19 00 FF"));  // 31 February

    // A new access code: the old one no longer logs in.
    EXPECT_EQ(Ask(dev, "D0 08 01 25 00 07 00 00 00"), Frame("D0 04 01 25 00"));
    EXPECT_EQ(dev.AccessCode, 7u);
    // A failed login closes the session, so the new code has to log in again.
    EXPECT_EQ(Ask(dev, kLogin), Frame("D0 05 84 00 00 FF"));
    EXPECT_EQ(Ask(dev, "D0 08 04 00 00 07 00 00 00"), Frame("D0 04 04 00 00"));
}

TEST(DeviceSimulator, StateKeyCalibrationAndOtherCommands)
{
    TDeviceSimulator dev;
    Ask(dev, kLogin);
    // Keyed by the block number 136, which the request carries as 88 in its last byte.
    dev.StateRecords[136] = H("2C 05 64 00 4B");
    dev.CalibrationMask = 0x0005;
    struct Case
    {
        const char* request;
        const char* reply;
    };
    const Case cases[] = {
        {"D0 04 0D 04 88", "D0 09 0D 04 88 2C 05 64 00 4B"},  // state block 136
        {"D0 04 0D 04 87", "D0 05 8D 04 87 FF"},              // a block without a record
        {"D0 04 0D 05 88", "D0 05 8D 05 88 FF"},              // not a state query
        {"D0 04 0E 01 03", "D0 05 8E 01 03 FF"},              // no key presented
        {"D0 04 11 00 FF", "D0 06 11 00 FF 05 00"},           // calibration mask
        {"D0 04 03 00 00", "D0 04 03 00 00"},                 // initialisation
        {"D0 04 09 00 00", "D0 05 89 00 00 FF"},              // lists are not simulated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Ask(dev, c.request), Frame(c.reply));
    }
    // A presented key turns the refusal seen in the table into a reply with these six bytes,
    // length 4 + 6 = 0A.
    dev.KeyBytes = H("01 02 03 04 05 06");
    EXPECT_EQ(Ask(dev, "D0 04 0E 01 03"), Frame("D0 0A 0E 01 03 01 02 03 04 05 06"));
}

TEST(DeviceSimulator, FindsFramesInTheByteStream)
{
    TDeviceSimulator dev;
    const QByteArray probe = Wire("D0 04 07 00 00");
    const QByteArray typeReply = Frame("D0 06 07 00 00 41 00");

    // Garbage ahead, a frame in two pieces, two frames in one piece.
    EXPECT_TRUE(dev.Receive(H("00 55 1B 33 1B") + probe.left(5)).isEmpty());
    EXPECT_EQ(Joined(dev.Receive(probe.mid(5))), typeReply);
    EXPECT_EQ(Joined(dev.Receive(probe + probe)), typeReply + typeReply);
    // Frames are recorded without the two zero bytes that end a request on the line, so 8 of the
    // 10 bytes remain.
    EXPECT_EQ(dev.Frames, (QList<QByteArray>{probe.left(8), probe.left(8), probe.left(8)}));
    EXPECT_EQ(dev.RawReceived, H("00 55 1B 33 1B") + probe + probe + probe);

    // A wrong CRC is answered with code 9; remote-node frames are recorded only.
    QByteArray broken = probe;
    // Index 6 is the first CRC byte, behind ESC and the five request bytes.
    broken[6] = char(broken[6] ^ 0x01);
    EXPECT_EQ(Joined(dev.Receive(broken)), Frame("D0 05 87 00 00 09"));
    EXPECT_TRUE(dev.Receive(Wire("D1 06 01 00 00 05 00")).isEmpty());
    // Three good probes, the broken one and the remote-node frame were recorded; the last got no
    // reply, which leaves four.
    EXPECT_EQ(dev.Frames.size(), 5);
    EXPECT_EQ(dev.Replies.size(), 4);
}

TEST(DeviceSimulator, RefusalFaultsAnswerWithTheirCodeAndSkipTheRequest)
{
    struct Case
    {
        const char* what;
        // A pointer to member lets one test body arm either fault. The counter says how many
        // requests are refused before the device works normally again.
        int TSimFaults::*counter;
        quint8 code;
    };
    const Case cases[] = {{"busy", &TSimFaults::Busy, 8}, {"crc error", &TSimFaults::CrcError, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDeviceSimulator dev;
        dev.SetModel({{3, 2, 1}});
        Ask(dev, kLogin);
        dev.Faults.*c.counter = 2;
        const QByteArray failed = SimFailureFrame(0x01, 3, 0, c.code);
        EXPECT_EQ(Ask(dev, "D0 06 01 03 00 AA BB"), failed);
        EXPECT_EQ(Ask(dev, "D0 06 01 03 00 AA BB"), failed);
        // Both writes were refused before they were carried out, so the record is still zero. The
        // third, identical request is stored.
        EXPECT_EQ(dev.Record(3, 0), H("00 00"));
        EXPECT_EQ(Ask(dev, "D0 06 01 03 00 AA BB"), Frame("D0 04 01 03 00"));
        EXPECT_EQ(dev.Record(3, 0), H("AA BB"));
    }
}

TEST(DeviceSimulator, ReplyFaultsShapeTheWrites)
{
    const QByteArray typeReply = Frame("D0 06 07 00 00 41 00");
    // Length 14 hex is 20: 4 plus the 16 characters of the default name.
    const QByteArray nameReply = BuildDirectFrame(H("D0 14 07 01 00") + ToCp1251(QStringLiteral("Имитатор прибора")));
    const QByteArray probe = Wire("D0 04 07 00 00");
    const QByteArray nameProbe = Wire("D0 04 07 01 00");

    {
        SCOPED_TRACE("silent");
        TDeviceSimulator dev;
        dev.Faults.Silent = 2;
        EXPECT_TRUE(dev.Receive(probe).isEmpty());
        EXPECT_TRUE(dev.Receive(probe).isEmpty());
        EXPECT_EQ(Ask(dev, probe), typeReply);
        // Silence suppresses the reply, not the reception: all three requests are recorded.
        EXPECT_EQ(dev.Frames.size(), 3);
    }
    {
        SCOPED_TRACE("split");
        TDeviceSimulator dev;
        dev.Faults.Split = 1;
        dev.Faults.SplitPauseMs = 70;
        // The second number of a write is the pause in milliseconds ahead of it. Without a set
        // position the ten-byte reply is cut after byte 5.
        EXPECT_EQ(dev.Receive(probe), (QList<TSimWrite>{{typeReply.left(5), 0}, {typeReply.mid(5), 70}}));
        // The counter was used up by the request before and has to be armed again; the pause of 70
        // stays set.
        dev.Faults.Split = 1;
        dev.Faults.SplitAt = 9;
        EXPECT_EQ(dev.Receive(probe), (QList<TSimWrite>{{typeReply.left(9), 0}, {typeReply.mid(9), 70}}));
        EXPECT_EQ(dev.Receive(probe), (QList<TSimWrite>{{typeReply, 0}}));
    }
    {
        SCOPED_TRACE("merge");
        TDeviceSimulator dev;
        dev.Faults.Merge = 1;
        // The reply is held back and goes out in one write with the next one, as two replies run
        // together on the line.
        EXPECT_TRUE(dev.Receive(probe).isEmpty());
        EXPECT_EQ(dev.Receive(nameProbe), (QList<TSimWrite>{{typeReply + nameReply, 0}}));
        EXPECT_EQ(dev.Receive(probe), (QList<TSimWrite>{{typeReply, 0}}));
    }
    {
        SCOPED_TRACE("garbage");
        TDeviceSimulator dev;
        // Contains an ESC, so a reader that starts at the first one it sees is misled.
        dev.Faults.Garbage = H("FF 1B 00");
        EXPECT_EQ(dev.Receive(probe), (QList<TSimWrite>{{H("FF 1B 00") + typeReply, 0}}));
        EXPECT_EQ(Ask(dev, probe), typeReply);
    }
    {
        SCOPED_TRACE("corrupt crc");
        TDeviceSimulator dev;
        dev.Faults.CorruptCrc = 1;
        const QByteArray bad = Ask(dev, probe);
        // Nine of the ten bytes are right, so the damage is in the last CRC byte alone and the
        // frame still has its proper length.
        EXPECT_EQ(bad.left(9), typeReply.left(9));
        EXPECT_NE(bad, typeReply);
        EXPECT_EQ(Ask(dev, probe), typeReply);
    }
    {
        SCOPED_TRACE("tamper");
        TDeviceSimulator dev;
        // Gets the finished reply with ESC and CRC, so the extra byte lands behind the CRC and is
        // not covered by it.
        dev.Faults.Tamper = [](const QByteArray& r) { return r + QByteArray(1, '\x77'); };
        EXPECT_EQ(Ask(dev, probe), typeReply + QByteArray(1, '\x77'));
    }
}
