// Whole reads and writes of the large-series pages: the requests they queue,
// in order, and the bytes the writes carry.

#include "PageFixture.h"

namespace {
// Tests here queue whole reads and writes and compare the queue as tokens: r or w, then record
// type and index, so r5.63 reads record 63 of type 5 and L is a login.
struct Transfers : PageFixture
{
    Transfers() { engine.AccessCode = 0; }  // nothing is sent: the queue stays to be read
};

int Logins(const QStringList& tokens)
{
    return int(tokens.count("L"));
}
}  // namespace

TEST_F(Transfers, EveryPageReadsItsListInOrder)
{
    for (const LargeCase& c : kLargeCases) {
        SCOPED_TRACE(c.Code);
        // One engine serves the whole loop, so requests left from the page before would otherwise
        // join this page's list.
        engine.ClearConfigQueue();
        TLargeSeriesPage* page = Make(c.Code);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(QString(page->metaObject()->className()), c.ClassName);
        page->ReadAll();
        EXPECT_EQ(Tokens(engine.ConfigQueue), ExpectedRead(c));
        EXPECT_FALSE(engine.RereadMode);
    }
}

TEST_F(Transfers, EveryPageWritesItsListInOrderWithItsLogins)
{
    for (const LargeCase& c : kLargeCases) {
        SCOPED_TRACE(c.Code);
        // The count byte holds the number of partitions less one, so 0x03 gives the 4 passed to
        // ExpectedWrite. Both settings of the common flag are tried because the expected write
        // list takes it into account.
        for (const bool common : {true, false}) {
            engine.ClearConfigQueue();
            TLargeSeriesPage* page = Make(c.Code);
            *page->PartitionCountByte() = 0x03;
            page->Partition(2).SetCommon(common);
            page->WriteAll();
            const QStringList tokens = Tokens(engine.ConfigQueue);
            EXPECT_EQ(tokens, ExpectedWrite(c, 4, common));
            EXPECT_EQ(Logins(tokens), QString(c.ClassName) == "TVarskJux" ? 1 : 9);
        }
    }
}

TEST_F(Transfers, OnePartitionWritesNoPartitionRecords)
{
    for (const LargeCase& c : kLargeCases) {
        SCOPED_TRACE(c.Code);
        engine.ClearConfigQueue();
        TLargeSeriesPage* page = Make(c.Code);
        page->Partition(0).SetCommon(true);
        engine.DeviceInfo.SetPartitionCount(1);
        page->WriteAll();
        const QStringList tokens = Tokens(engine.ConfigQueue);
        EXPECT_EQ(tokens, ExpectedWrite(c, 1));
        for (const QString& t : tokens)
            for (const char* none : {"w27.", "w28.", "w29.", "w30."})
                EXPECT_FALSE(t.startsWith(none)) << t.toStdString();
    }
}

TEST_F(Transfers, WritesCarryTheBytesTheDeviceTakes)
{
    TLargeSeriesPage* page = Make(70);
    // Neighbouring bytes differ by 7 and a value comes back only after 256 bytes, so data taken
    // from a shifted place shows up. The fields below are set after this fill, which would
    // overwrite them.
    for (size_t i = 0; i < page->ConfigBlock.size(); ++i)
        page->ConfigBlock[i] = quint8(i * 7 + 3);
    *page->PartitionCountByte() = 0x13;
    for (int p = 0; p < 4; ++p)
        page->Partition(p).Data()[4] = quint8(p);
    // Partition number 2 plus bit 0x40, the mark that makes this partition the common one; the
    // loop before cleared the fill pattern's stray bits.
    page->Partition(2).Data()[4] = 0x42;
    std::fill_n(page->SetTypeZoneFlags(5), 16, quint8(0xFF));
    *page->SetTypeFlags(5) = 0xFE;
    PutLe16(page->NetworkGroupCount(), 4);
    page->WriteAll();

    const auto image = [&](quint8 type, int index, int count) { return ImageBytes(page, type, index, count); };
    // A keypad and the byte behind it: behind keypad 3 the first byte of the
    // first arming-type name.
    EXPECT_EQ(Sent("w11.3", 99), image(11, 3, 7) + image(13, 0, 1));
    // An output function and the seven bytes behind it.
    EXPECT_EQ(Sent("w62.35", 99), image(62, 35, 7) + image(29, 0, 6) + image(63, 0, 1));
    // Function 1 directly follows function 0, so one run of 14 bytes covers both; function 35
    // above is the last, and its seven extra bytes come from types 29 and 63.
    EXPECT_EQ(Sent("w62.0", 99), image(62, 0, 14));
    // The common partition's record goes as index 0.
    EXPECT_EQ(Sent("w27.0", 5), image(27, 2, 5));
    EXPECT_EQ(ByteAt(Sent("w27.0", 5), 4), 0x42);
    // The group count doubled; the group number with the byte behind it.
    EXPECT_EQ(HexLine(RequestData(Queued("w98.0"))), "08 00 ");
    // The 4 behind the group number is the low byte of the stored group count, which stays
    // undoubled in the image.
    EXPECT_EQ(Sent("w97.0", 99), image(97, 0, 1) + QByteArray(1, '\x04'));
    // Arming types: three zone bits per input, two flag bits at position 16.
    EXPECT_EQ(HexLine(RequestData(Queued("w12.5"))),
              "07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 02 00 ");  // with the pad
    EXPECT_EQ(Sent("w2.3", 17), image(2, 3, 17));
    EXPECT_EQ(Sent("w63.0", 5), image(63, 0, 5));
    EXPECT_EQ(RequestData(Queued("w63.0")).size(), 6);  // 5 bytes and the pad
}

TEST_F(Transfers, EightInputPagesSendTheArmingTypeFlagsAtPosition16)
{
    for (int code : {69, 57}) {
        engine.ClearConfigQueue();
        TLargeSeriesPage* page = Make(code);
        // Only three bits per input go out: 0xFD & 7 is 5. Eight inputs fill positions 0 to 7,
        // positions 8 to 15 are sent as zeros, and the flag byte keeps position 16.
        std::fill_n(page->SetTypeZoneFlags(3), page->Model().Layout.Find(12)->Size, quint8(0xFD));
        *page->SetTypeFlags(3) = 0x01;
        page->WriteAll();
        EXPECT_EQ(HexLine(RequestData(Queued("w12.3"))),
                  "05 05 05 05 05 05 05 05 00 00 00 00 00 00 00 00 01 00 ");
        EXPECT_EQ(RequestData(Queued("w63.0")).size(), 6);
    }
}

TEST_F(Transfers, CountsFromAFileAreClampedToTheImage)
{
    TLargeSeriesPage* page = Make(50);
    // Each count is beyond what the page's image holds. With 200 users claimed, reading ends at
    // record 63, since the image has 64; unclamped indexes would reach past their blocks.
    engine.DeviceInfo.SetUserCount(200);
    engine.DeviceInfo.SetInputCount(40);
    engine.DeviceInfo.SetOutputCount(9);
    engine.DeviceInfo.SetRadioGatewayCount(9);
    page->ReadAll();
    const QStringList tokens = Tokens(engine.ConfigQueue);
    EXPECT_FALSE(tokens.contains("r5.64"));
    EXPECT_TRUE(tokens.contains("r5.63"));
    EXPECT_FALSE(tokens.contains("r60.16"));
    EXPECT_FALSE(tokens.contains("r10.4"));
    EXPECT_FALSE(tokens.contains("r62.36"));
    engine.ClearConfigQueue();
    page->WriteAll();
    EXPECT_FALSE(Tokens(engine.ConfigQueue).contains("w29.6"));
}

TEST_F(Transfers, GsmReadOnTheReceiverLinkAsksForABulkLoadOnly)
{
    TLargeSeriesPage* page = Make(70);
    engine.PortName = "IP";
    // A nonzero code lets the engine send, so the request is on the wire and still in the queue
    // when both are checked.
    engine.AccessCode = 1234;
    page->ReadAll();
    EXPECT_TRUE(engine.RereadMode);
    EXPECT_EQ(Tokens(engine.ConfigQueue), QStringList{"r96.0"});
    EXPECT_EQ(TakeWritten(), OnWire(MakeShortRequest(2, 96, 0)));
    EXPECT_EQ(engine.ProgressMax(), 329);
    EXPECT_EQ(engine.ProgressPos(), 0);
    EXPECT_FALSE(engine.OnQueueEmpty);

    // Radio pages read as on any link.
    engine.ClearConfigQueue();
    // The bulk load above leaves this flag set; cleared here, it shows what the radio page's own
    // read does.
    engine.RereadMode = false;
    engine.AccessCode = 0;
    Make(50)->ReadAll();
    EXPECT_FALSE(engine.RereadMode);
    EXPECT_FALSE(Tokens(engine.ConfigQueue).contains("r96.0"));
}
