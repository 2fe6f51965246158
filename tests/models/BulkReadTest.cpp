// Bulk loads of the GSM pages on the receiver link: the bookkeeping of what
// arrived and the re-reading of what did not, with replies injected into the
// engine's link.

#include "PageFixture.h"

namespace {
struct Bulk : PageFixture
{
    Bulk()
    {
        engine.PortName = "IP";  // the receiver link: the GSM pages load in bulk
        engine.AccessCode = 1234;
        engine.SetIdleFlag(0);
    }

    TLargeSeriesPage* StartBulk(int code)
    {
        TLargeSeriesPage* page = Make(code);
        page->ReadAll();
        EXPECT_EQ(TakeWritten(), OnWire(MakeShortRequest(2, 96, 0)));
        return page;
    }

    // A record reply the device streams; its data are long enough for any record.
    void Record(int type, int index) { Deliver(DirectReply(2, quint8(type), quint8(index), QByteArray(20, '\x21'))); }

    // An identity reply through the network path.
    void Identity(int item)
    {
        QByteArray reply = QByteArray(1, char(4 + 4)) + char(7) + char(item) + char(0) + QByteArray("v1.0");
        reply.append(2, '\0');
        engine.OnConfigReply(UBytes(reply), int(reply.size()));
    }

    // Streams every record of the read list but those left out.
    void Stream(const LargeCase& c, const QStringList& leftOut)
    {
        for (const QString& t : ExpectedRead(c)) {
            if (leftOut.contains(t))
                continue;
            if (t.startsWith('i')) {
                Identity(t.mid(1).toInt());
                continue;
            }
            const QStringList parts = t.mid(1).split('.');
            Record(parts[0].toInt(), parts[1].toInt());
        }
    }

    void EndOfBulk() { Deliver(DirectReply(0x82, 96, 1, QByteArray(1, '\x13'))); }
};

QStringList AllMissingVyrGsm(bool sms, bool netGroups)
{
    Seq s;
    s.R(5, 64).R(29, 6).R(62, 36).R(60, 16).R(63).R(64).R(28).R(27).R(10, 2).R(12, 16).R(15, 4).R(14, 4).R(11, 4);
    s.R(31, 64).R(16).R(13, 16).R(6, 64).R(2, 16).R(30, 4).R(89, 2).R(90, 2);
    if (netGroups)
        s.R(97).R(98);
    s.R(17).I({1, 2, 3});
    if (sms)
        s.R(91, 2).R(101).R(92, 2);
    return s.t;
}

QStringList AllMissingJuxGsm(bool sms)
{
    Seq s;
    s.R(30, 4).R(16).R(63).R(64).R(28).R(27).R(10, 2).Each('r', {2, 60}, 8).R(62, 36).R(29, 6);
    s.Each('r', {6, 5, 31}, 64).Each('r', {13, 12}, 16).R(15, 4).R(14, 4).R(11, 4);
    if (sms)
        s.R(101).Each('r', {91, 92}, 2);
    s.R(89, 2).R(90, 2);
    return s.t;
}
}  // namespace

TEST_F(Bulk, NothingReceivedReadsEveryRecordInTheListsOrder)
{
    struct Case
    {
        int code;
        QStringList expected;
    };
    for (const Case& c : {Case{70, AllMissingVyrGsm(true, true)}, Case{52, AllMissingVyrGsm(false, false)},
                          Case{59, AllMissingVyrGsm(false, true)}, Case{69, AllMissingJuxGsm(true)},
                          Case{56, AllMissingJuxGsm(false)}}) {
        SCOPED_TRACE(c.code);
        engine.ClearConfigQueue();
        TLargeSeriesPage* page = Make(c.code);
        EXPECT_EQ(page->RequestMissing(), int(c.expected.size()));
        EXPECT_EQ(Tokens(engine.ConfigQueue), c.expected);
    }
    // Radio pages have nothing to read again.
    engine.ClearConfigQueue();
    EXPECT_EQ(Make(50)->RequestMissing(), 0);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
}

TEST_F(Bulk, WhatDidNotArriveIsReadAgainAndTheReadEnds)
{
    const LargeCase c = kLargeCases[0];  // TVarskVyr_GSM, 70
    StartBulk(c.Code);
    Stream(c, {"r5.7", "r2.3", "i2"});
    EXPECT_TRUE(engine.RereadMode);
    EXPECT_TRUE(written.isEmpty());  // the device streams; nothing is asked
    EndOfBulk();
    EXPECT_FALSE(engine.RereadMode);
    EXPECT_EQ(Tokens(engine.ConfigQueue), (QStringList{"r5.7", "r2.3", "i2"}));
    EXPECT_EQ(TakeWritten(), OnWire(MakeShortRequest(2, 5, 7)));
    EXPECT_EQ(engine.ProgressMax(), 3);

    Record(5, 7);
    Record(2, 3);
    Deliver(DirectReply(7, 2, 0, QByteArray("hw")));
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_EQ(ui.TreeRebuilds, 1);
    EXPECT_TRUE(LogHas("Завершено дочитывание непринятых параметров"));
}

TEST_F(Bulk, EverythingReceivedEndsTheReadAtOnce)
{
    const LargeCase c = kLargeCases[0];
    auto* page = StartBulk(c.Code);
    Stream(c, {});
    auto* vyr = dynamic_cast<TVarskVyr_GSM*>(page);
    ASSERT_NE(vyr, nullptr);
    EXPECT_EQ(vyr->ReceivedMatrix.Value(0, 3), 1u);  // identity item 3 by the network path
    EndOfBulk();
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_EQ(ui.TreeRebuilds, 1);
    EXPECT_FALSE(LogHas("Завершено дочитывание"));
}

TEST_F(Bulk, TheMatrixCountsInsideItsRowsAndSharesOneCounterForTheRest)
{
    auto* page = dynamic_cast<TVarskVyr_GSM*>(Make(70));
    ASSERT_NE(page, nullptr);
    page->MarkReceived(5, 63);
    page->MarkReceived(5, 63);
    page->MarkReceived(5, 64);   // outside the row: not counted anywhere
    page->MarkReceived(5, 300);
    page->MarkReceived(3, 9);    // no row: the shared counter
    page->MarkReceived(1, 0);    // an identity item of a direct reply, too
    EXPECT_EQ(page->ReceivedMatrix.Value(5, 63), 2u);
    EXPECT_EQ(page->ReceivedMatrix.Value(29, 0), 0u);  // the next row untouched
    EXPECT_EQ(page->ReceivedMatrix.Value(0, 1), 0u);
    EXPECT_EQ(page->ReceivedMatrix.Size(), 35 * 64);
    // A new read starts from nothing.
    engine.PortName = "COM1";
    engine.AccessCode = 0;
    page->ReadAll();
    EXPECT_EQ(page->ReceivedMatrix.Value(5, 63), 0u);
}

TEST_F(Bulk, BadRecordsOfTheEightInputPageAreLoggedNotShown)
{
    auto* page = dynamic_cast<TVarskJux_GSM*>(StartBulk(69));
    ASSERT_NE(page, nullptr);
    Record(5, 70);
    Record(62, 36);
    Record(2, 9);     // ignored silently
    Record(77, 0);
    Record(63, 5);    // any index counts for a single record
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_TRUE(LogHas("config_code_access выход за границу"));
    EXPECT_TRUE(LogHas("Config_output_function_com_n выход за границу"));
    EXPECT_TRUE(LogHas("MarkConfigParam:Неизвестный параметр:77 0"));
    EXPECT_FALSE(page->IsParamMissing(63, 0));
    EXPECT_TRUE(page->IsParamMissing(5, 0));
    EXPECT_TRUE(page->IsParamMissing(17, 0));  // no counter
    EXPECT_EQ(page->ParamCounters.Size(), 350);

    // Only 16 and 63 missing: each read once.
    Stream(kLargeCases[6], {"r16.0", "r63.0"});
    EXPECT_TRUE(page->IsParamMissing(16, 0));
    EndOfBulk();
    EXPECT_EQ(Tokens(engine.ConfigQueue), (QStringList{"r16.0"}));  // 63 arrived above
}

TEST_F(Bulk, SilenceDuringABulkLoadLeadsToTheReread)
{
    engine.ResponseTimeout = 20;
    StartBulk(69);
    Record(63, 0);
    ASSERT_TRUE(WaitUntil([&] { return !engine.RereadMode; }, 3000));
    const QStringList expected = AllMissingJuxGsm(true);
    const QStringList queued = Tokens(engine.ConfigQueue);
    EXPECT_EQ(queued.size(), expected.size() - 1);
    EXPECT_FALSE(queued.contains("r63.0"));
    EXPECT_TRUE(TakeWritten().startsWith(OnWire(MakeShortRequest(2, 30, 0))));
}
