// Defaults of a new configuration and how replies land in the image.

#include "PageFixture.h"

namespace {
using Replies = PageFixture;

// Turns a line of spaced hex pairs into raw bytes, so replies can be written the way they look on
// the wire.
QByteArray Bytes(const char* hex)
{
    return FromHexLine(QString::fromLatin1(hex));
}
}  // namespace

// Make clears the engine's device info and sets only the type code before it runs InitDefaults, so
// the counts checked here come from the page and its defaults, not from a device reply.
TEST_F(Replies, DefaultsAnnounceTheModelAndNameEmptySlots)
{
    struct Case
    {
        int code, inputs, radio, rs485;
    };
    for (const Case c : {Case{70, 16, 0, 1}, Case{79, 16, 0, 0}, Case{52, 16, 0, 1}, Case{50, 16, 3, 1},
                         Case{69, 8, 0, 1}, Case{57, 8, 3, 1}}) {
        SCOPED_TRACE(c.code);
        TLargeSeriesPage* page = Make(c.code);
        const DeviceInfoRecord& info = engine.DeviceInfo;
        EXPECT_EQ(info.UserCount(), 64);
        EXPECT_EQ(info.TimerCount(), 4);
        EXPECT_EQ(info.InputCount(), c.inputs);
        EXPECT_EQ(info.OutputCount(), 6);
        EXPECT_EQ(info.SounderCount(), 0);
        EXPECT_EQ(info.RadioGatewayCount(), c.radio);
        EXPECT_EQ(info.Rs485GatewayCount(), c.rs485);
        EXPECT_EQ(info.PartitionCount(), 4);
        EXPECT_EQ(info.FunctionsPerOutput(), 6);
        EXPECT_EQ(info.CapabilityBits(), 0x9F);
        EXPECT_EQ(engine.ZoneFunctionCodes, (std::array<quint32, 6>{1, 0, 17, 16, 4, 5}));
        EXPECT_EQ(page->DeviceInfo.Bytes, info.Bytes);  // the page's copy

        EXPECT_EQ(page->Name(2, 0).Raw(), "Вход 1");
        EXPECT_EQ(page->Name(2, c.inputs - 1).Raw(), "Вход " + QString::number(c.inputs));
        // Only an 8-input page whose name table still has 16 slots has a ninth slot to look at;
        // its first byte must stay zero, which marks the name as empty.
        if (c.inputs == 8 && page->Model().Layout.Find(2)->Count == 16) {
            EXPECT_EQ(page->Name(2, 8).Data()[0], 0);  // room the page does not use
        }
        // Default user names count from 0, so index 63 is "Пользователь 63", while inputs, arming
        // types and partitions count from 1.
        EXPECT_EQ(page->Name(6, 0).Raw(), "Пользователь 0");
        EXPECT_EQ(page->Name(6, 63).Raw(), "Пользователь 63");
        EXPECT_EQ(page->Name(13, 3).Raw(), "Постановка 4");
        EXPECT_EQ(page->Name(13, 4).Data()[0], 0);
        // "Раздел 4" fills bytes 0 to 7 in the single-byte code page, so byte 8 is the terminator;
        // a padded name would have a space there.
        EXPECT_EQ(page->Name(30, 3).Raw(), "Раздел 4");
        // Plain texts, not padded.
        EXPECT_EQ(page->Name(30, 3).Data()[8], 0);
    }
    // A name already there is kept.
    TLargeSeriesPage* page = Make(70);
    // Make has already put a default name in this slot; InitDefaults run again must fill empty
    // slots only.
    page->Name(2, 1).SetText("Склад");
    page->InitDefaults();
    EXPECT_EQ(page->Name(2, 1).Text(), "Склад");
}

TEST_F(Replies, NamesArePaddedToSixteenCharacters)
{
    TLargeSeriesPage* page = Make(70);
    Reply(page, 2, 4, ToCp1251("Дверь"));
    // Five letters and eleven spaces make 16 characters, and byte 16 is the terminator.
    EXPECT_EQ(ImageBytes(page, 2, 4, 17), ToCp1251("Дверь") + QByteArray(11, ' ') + QByteArray(1, '\0'));
    // 21 letters come in; the name is cut after the sixteenth, "P", and the terminator still fits.
    Reply(page, 6, 63, QByteArray("ABCDEFGHIJKLMNOPQRSTU"));
    EXPECT_EQ(ImageBytes(page, 6, 63, 17), QByteArray("ABCDEFGHIJKLMNOP") + QByteArray(1, '\0'));
    // The explicit length keeps the bytes behind the embedded zero in the reply. The name ends at
    // that zero, so "CD" is dropped and padding takes its place.
    Reply(page, 13, 0, QByteArray("AB\0CD", 5));
    EXPECT_EQ(page->Name(13, 0).Raw(), "AB              ");
    // The slot behind is untouched.
    EXPECT_EQ(page->Name(13, 1).Raw(), "Постановка 2");
}

TEST_F(Replies, RecordsAreStoredOnlyInsideTheirTables)
{
    TLargeSeriesPage* page = Make(69);  // 8 inputs, 2 gateways
    // Snapshot of the whole image: a refused reply must not change a byte anywhere, not just in
    // its own table.
    const std::vector<quint8> before = page->ConfigBlock;
    Reply(page, 60, 8, QByteArray(14, '\x11'));  // input 9 of an 8-input page
    // Indexes 64, 2 and 16 here and in the next two replies are the first past their tables, where
    // an off-by-one bounds check would show.
    Reply(page, 5, 64, QByteArray(14, '\x11'));
    Reply(page, 10, 2, QByteArray(13, '\x11'));
    Reply(page, 12, 16, QByteArray(9, '\x11'));
    Reply(page, 2, 200, QByteArray(17, 'x'));
    Reply(page, 1, 0, QByteArray(8, '\x11'));    // a type the page does not keep
    // The fifth byte names the partition counted from 0; 5 is past the four that exist.
    Reply(page, 27, 0, Bytes("01 02 03 04 05"));  // partition 6
    Reply(page, 27, 0, Bytes("01 02 03"));        // no partition named
    EXPECT_EQ(page->ConfigBlock, before);

    // Longer replies are cut to the record, shorter ones store what they carry.
    Reply(page, 14, 3, Bytes("01 02 03 04 05 06 07"));
    // The record holds five bytes; 06 and 07 would otherwise spill into the type 16 record that
    // follows it in the image.
    EXPECT_EQ(HexLine(ImageBytes(page, 14, 3, 5)), "01 02 03 04 05 ");
    EXPECT_EQ(HexLine(ImageBytes(page, 16, 0, 1)), "00 ");  // the record behind
    Reply(page, 5, 63, Bytes("AA BB"));
    EXPECT_EQ(HexLine(ImageBytes(page, 5, 63, 3)), "AA BB 00 ");
    Reply(page, 63, 0, Bytes("01 02 03 04 05 06 07"));
    EXPECT_EQ(HexLine(ImageBytes(page, 63, 0, 7)), "01 02 03 04 05 06 00 ");  // 6 bytes here
    Reply(page, 3, 7, QByteArray(90, '\x33'));
    EXPECT_EQ(ImageBytes(page, 3, 7, 76), QByteArray(76, '\x33'));
    EXPECT_EQ(ImageBytes(page, 3, 7, 77).back(), '\0');  // the gap behind
}

TEST_F(Replies, ArmingTypeRepliesReplaceOnlyTheirBits)
{
    TLargeSeriesPage* page = Make(70);
    // Seeds bits that the reply does not own, so that overwriting a whole byte would be noticed.
    std::fill_n(page->SetTypeZoneFlags(6), 16, quint8(0xA8));
    *page->SetTypeFlags(6) = 0xF0;
    QByteArray reply(17, '\x01');
    reply[0] = char(0xFF);
    reply[16] = char(0xFF);
    Reply(page, 12, 6, reply);
    // The reply supplies the low three bits of a zone byte: A8 with FF gives AF, and with 01 gives
    // A9. The flags byte takes only the low two, so F0 with FF gives F3.
    EXPECT_EQ(page->SetTypeZoneFlags(6)[0], 0xAF);
    EXPECT_EQ(page->SetTypeZoneFlags(6)[1], 0xA9);
    EXPECT_EQ(*page->SetTypeFlags(6), 0xF3);

    // Eight inputs: the flags follow the eighth zone byte.
    page = Make(57);
    Reply(page, 12, 2, Bytes("01 02 03 04 05 06 07 0F 02"));
    // The eighth zone byte 0F is masked to 07. The image keeps 16 zone bytes even for eight
    // inputs, and the unused half stays zero.
    EXPECT_EQ(HexLine(ImageBytes(page, 12, 2, 16)), "01 02 03 04 05 06 07 07 00 00 00 00 00 00 00 00 ");
    EXPECT_EQ(*page->SetTypeFlags(2), 0x02);
    // A reply without its flags byte leaves the flags.
    Reply(page, 12, 2, Bytes("00 00 00"));
    EXPECT_EQ(*page->SetTypeFlags(2), 0x02);
    // Zones 0 to 2 were overwritten with zero; zone 3 was not in the short reply and keeps its 04.
    EXPECT_EQ(page->SetTypeZoneFlags(2)[3], 0x04);
}

TEST_F(Replies, ThePartitionRecordGoesWhereItsByteFourSays)
{
    struct Case
    {
        int code;
        quint8 count;
        bool common;
    };
    // 16-input pages take the common flag from the partition count byte,
    // 8-input pages store the record as received.
    for (const Case c : {Case{70, 0x13, true}, Case{70, 0x03, false}, Case{50, 0x03, false}, Case{69, 0x03, true},
                         Case{57, 0x03, true}}) {
        SCOPED_TRACE(c.code);
        // The count and the record may arrive in either order, and the result must be the same.
        for (const bool countFirst : {true, false}) {
            TLargeSeriesPage* page = Make(c.code);
            // Non-zero filler makes it visible that the partitions not named by the reply are
            // cleared.
            for (int p = 0; p < 4; ++p)
                std::fill_n(page->Partition(p).Data(), 5, quint8(0x5A));
            if (countFirst)
                Reply(page, 28, 0, QByteArray(1, char(c.count)));
            // In 42 the low part selects partition index 2 and bit 0x40 is the common flag. A
            // 16-input page overrides that flag from bit 0x10 of the count byte: 0x13 sets it,
            // 0x03 clears it.
            Reply(page, 27, 0, Bytes("11 22 33 44 42"));
            if (!countFirst)
                Reply(page, 28, 0, QByteArray(1, char(c.count)));
            for (int p : {0, 1, 3})
                EXPECT_EQ(HexLine(ImageBytes(page, 27, p, 5)), "00 00 00 00 00 ");
            // The fifth byte is left out because it varies with the common flag, checked next.
            EXPECT_EQ(HexLine(ImageBytes(page, 27, 2, 4)), "11 22 33 44 ");
            EXPECT_EQ(page->Partition(2).Common(), c.common) << countFirst;
            EXPECT_EQ(page->Partition(2).OwnIndex(), 2);
            EXPECT_EQ(page->CommonPartition(), c.common ? 2 : -1);
        }
    }
}

TEST_F(Replies, RecordsOutsideTheImage)
{
    TLargeSeriesPage* page = Make(50);
    // Little-endian: 39 30 00 00 is 0x3039, or 12345.
    Reply(page, 17, 0, Bytes("39 30 00 00"));
    EXPECT_EQ(engine.DeviceInfo.Serial(), 12345u);
    EXPECT_EQ(page->DeviceInfo.Serial(), 12345u);
    Reply(page, 18, 0, Bytes("40 42 0F 00"));
    Reply(page, 19, 0, Bytes("10 27 00 00"));
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 1000000u);
    EXPECT_EQ(engine.DeviceInfo.RangeWidth(), 10000u);
    // Plain binary, not BCD: seconds 5, minutes 6, hours 7, then after a skipped byte day 8, month
    // 9 and year 0x18, which is 24 for 2024.
    Reply(page, 25, 0, Bytes("05 06 07 00 08 09 18"));
    EXPECT_EQ(engine.DeviceTime.ToDateTime(), QDateTime(QDate(2024, 9, 8), QTime(7, 6, 5)));
    Reply(page, 4, 0, QByteArray(60, '\x44'));
    EXPECT_EQ(page->MeasureCalibRecord[55], 0x44);

    // The GSM pages keep no radio range; a short serial is no serial.
    page = Make(70);
    // Make cleared the device info, so a zero start means this reply was ignored and is not a
    // leftover of the 1000000 above.
    Reply(page, 18, 0, Bytes("01 00 00 00"));
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 0u);
    Reply(page, 17, 0, Bytes("01 02"));
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0u);
    // The network group count is kept halved.
    Reply(page, 98, 0, Bytes("08 00"));
    EXPECT_EQ(GetLe16(page->NetworkGroupCount()), 4);
}

TEST_F(Replies, TheRadioPagesSystemRecordEndsTheReadWithThePage)
{
    TLargeSeriesPage* page = Make(50);
    // Emptied first, so a handler found afterwards can only have been set by the reply.
    engine.OnQueueEmpty = nullptr;
    Reply(page, 63, 0, QByteArray(5, '\x01'));
    ASSERT_TRUE(engine.OnQueueEmpty);
    auto continuation = std::move(engine.OnQueueEmpty);
    continuation();
    EXPECT_EQ(ui.TreeRebuilds, 1);  // TCommForm's end of a read
    page = Make(57);
    engine.OnQueueEmpty = nullptr;
    // Type 57 has radio gateways too, but its system record must not set a continuation.
    Reply(page, 63, 0, QByteArray(6, '\x01'));
    EXPECT_FALSE(engine.OnQueueEmpty);
}

TEST_F(Replies, UserHasACodeOrAKey)
{
    TLargeSeriesPage* page = Make(70);
    EXPECT_FALSE(page->UserHasCode(3));
    // Only bit 32 is set, so a test of the key's low 32 bits alone would miss it.
    page->User(3).SetKeyCode(0x0100000000ull);
    EXPECT_TRUE(page->UserHasCode(3));
    page->User(4).SetKeypadCode(0xFFFFFFFF);
    page->User(4).Data()[6] = 1;  // a sum of both would run over to 0
    EXPECT_TRUE(page->UserHasCode(4));
    // An access level without a code does not count, and index 64, past the last user, answers
    // false.
    page->User(5).SetCodeLevel(8);
    EXPECT_FALSE(page->UserHasCode(5));
    EXPECT_FALSE(page->UserHasCode(64));
}

TEST_F(Replies, EightInputGsmPageLogsItsCardsAndServers)
{
    TLargeSeriesPage* page = Make(69);
    // One card's reply logs both SIM lines, the first still empty.
    Reply(page, 89, 1, ToCp1251("internet.apn") + QByteArray(1, '\0'));
    const QString marks(20, QChar(0x2116));
    EXPECT_TRUE(LogHas(marks + " SIM1:"));
    EXPECT_TRUE(LogHas(marks + " SIM2:internet.apn"));
    EXPECT_TRUE(LogHas(marks + " СИМ:89 1"));
    // An access point that fills its 32 bytes: the user name and password
    // behind it stay out of the line.
    const QByteArray apn = ToCp1251("internet.example.apn.name.long.x");
    Reply(page, 89, 0, apn + ToCp1251("gprsuser") + QByteArray(10, '\0') + ToCp1251("secretpw") + QByteArray(10, '\0'));
    QString line;
    // Runs on to the last match, because the earlier reply already logged an empty SIM1 line.
    for (const QString& l : log)
        if (l.contains(" SIM1:"))
            line = l;
    EXPECT_TRUE(line.endsWith(marks + " SIM1:internet.example.apn.name.long.x")) << line.toStdString();
    Reply(page, 90, 0, QByteArray("10.0.0.1\0", 9));
    EXPECT_TRUE(LogHas(marks + " SEVER1:10.0.0.1"));
    EXPECT_TRUE(LogHas(marks + " СЕРВЕР:90 0"));
    // The device address is the little-endian word at the start of the system record.
    PutLe16(page->SystemRecord(), 4095);
    EXPECT_EQ(page->DeviceAddressText(), "4095");
}
