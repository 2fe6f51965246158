// A reply shorter than the record it fills: every family's page reports it,
// the log names the record, and the read it belongs to ends incomplete, as a
// stopped read does.  What the page keeps of it is its family's rule: the
// compact pages, the Ethernet module and the console refuse it whole, the
// large series and the older pages store the bytes it carries.  A record the
// device refuses is no short record: devices refuse the records they lack.

#include "EngineFixture.h"
#include "app/engine/ModelTable.h"
#include "app/window/Application.h"
#include "pages/CommForm.h"

namespace {

enum class Kept { Nothing, BytesReceived };

struct ShortCase
{
    const char* family;
    int typeCode;
    quint8 type;
    quint8 index;
    QByteArray full;  // the record as the device holds it
    Kept kept;
};

QByteArray Bytes(const char* hex)
{
    return Hex(hex);
}

const std::vector<ShortCase>& Cases()
{
    static const std::vector<ShortCase> cases = {
        // Input 2 of the compact radio panel: 10 bytes.
        {"compact radio", 65, 0, 1, Bytes("01 02 03 04 05 06 07 08 09 0A"), Kept::Nothing},
        // The same record of the Zuk panel under its own type: 10 bytes.
        {"compact Zuk", 60, 42, 1, Bytes("01 02 03 04 05 06 07 08 09 0A"), Kept::BytesReceived},
        // The module's network record: 22 bytes.
        {"Ethernet module", 51, 93, 0,
         Bytes("C0 A8 01 0A FF FF FF 00 C0 A8 01 01 00 08 DC 00 00 01 F5 A3 00 00"), Kept::Nothing},
        // Partition 3 of the console: 10 bytes.
        {"console", 55, 28, 2, Bytes("01 02 03 04 05 06 07 08 09 0A"), Kept::Nothing},
        // User 4 of the large-series GSM panel: 14 bytes.
        {"large series", 70, 5, 3, Bytes("08 08 D2 04 00 00 01 02 03 04 05 06 00 01"), Kept::BytesReceived},
        // User 4 of the older 16-input panel: 14 bytes.
        {"older", 7, 5, 3, Bytes("08 08 D2 04 00 00 01 02 03 04 05 06 00 01"), Kept::BytesReceived},
    };
    return cases;
}

struct ShortRecord : EngineFixture
{
    ShortRecord()
    {
        RegisterAllPages();
        engine.AccessCode = 1234;
    }
    ~ShortRecord() override { engine.SetPage(nullptr); }

    TCommForm* Page(int code) { return qobject_cast<TCommForm*>(OpenModelPage(code)); }

    // A read of one record as a whole read ends: the queue drains into the
    // end of a read.
    void ReadAnswered(quint8 type, quint8 index, const QByteArray& reply)
    {
        engine.SetIdleFlag(0);
        engine.QueueReadParam(type, index);
        engine.OnQueueEmpty = [this] { engine.TXQueueIsEmptyEvent(); };
        engine.SendNext();
        Deliver(reply);
    }
};

QByteArray RecordBytes(TCommForm* page, quint8 type, quint8 index, int size)
{
    return QByteArray(reinterpret_cast<const char*>(page->Record(type, index)), size);
}

}  // namespace

TEST_F(ShortRecord, EachFamilyReportsARecordThatCameShortAndTheReadEndsIncomplete)
{
    for (const ShortCase& c : Cases()) {
        SCOPED_TRACE(c.family);
        TCommForm* page = Page(c.typeCode);
        ASSERT_NE(page, nullptr);
        const int size = int(c.full.size());
        ASSERT_NE(page->Record(c.type, c.index), nullptr);
        const QByteArray before(size, '\x55');
        std::memcpy(page->Record(c.type, c.index), before.constData(), size_t(size));
        ui.Messages.clear();
        log.clear();

        const QByteArray cut = c.full.left(size - 1);
        ReadAnswered(c.type, c.index, DirectReply(2, c.type, c.index, cut));
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
        EXPECT_EQ(engine.IdleFlag(), 1);
        EXPECT_TRUE(engine.ReadIncomplete);
        const QString which = QString(" (тип %1, индекс %2)").arg(c.type).arg(c.index);
        ASSERT_EQ(engine.ShortRecords().size(), 1);
        EXPECT_TRUE(engine.ShortRecords().first().endsWith(which)) << engine.ShortRecords().first().toStdString();
        EXPECT_TRUE(LogHas(which + " получена не полностью: " + QString::number(size - 1) + " байт из " +
                           QString::number(size) + "."))
            << log.join('\n').toStdString();
        const QByteArray kept = RecordBytes(page, c.type, c.index, size);
        if (c.kept == Kept::Nothing)
            EXPECT_EQ(kept, before);
        else
            EXPECT_EQ(kept, cut + before.right(1));

        // The whole record read again: the read is complete, nothing said.
        log.clear();
        ReadAnswered(c.type, c.index, DirectReply(2, c.type, c.index, c.full));
        EXPECT_FALSE(engine.ReadIncomplete);
        EXPECT_TRUE(engine.ShortRecords().isEmpty());
        EXPECT_FALSE(LogHas("получена не полностью")) << log.join('\n').toStdString();
        EXPECT_EQ(RecordBytes(page, c.type, c.index, size), c.full);
    }
}

TEST_F(ShortRecord, TheConsoleStillSaysItsOwnMessageForAShortRecord)
{
    TCommForm* page = Page(55);
    ASSERT_NE(page, nullptr);
    ui.Messages.clear();
    ReadAnswered(28, 2, DirectReply(2, 28, 2, Bytes("01 02 03 04 05 06 07 08 09")));
    EXPECT_EQ(ui.Messages, QStringList{"config_partitions!"});
    EXPECT_TRUE(engine.ReadIncomplete);
}

TEST_F(ShortRecord, ARecordTheDeviceRefusesOrAnEmptyReplyIsJudgedApart)
{
    TCommForm* page = Page(65);
    ASSERT_NE(page, nullptr);
    // Refused (answer code 255, "not there"): the read is complete.
    ReadAnswered(0, 4, DirectReply(0x82, 0, 4, Bytes("FF")));
    EXPECT_FALSE(engine.ReadIncomplete);
    EXPECT_TRUE(engine.ShortRecords().isEmpty());
    // A good reply without data is a record that came short.
    ReadAnswered(0, 4, DirectReply(2, 0, 4));
    EXPECT_TRUE(engine.ReadIncomplete);
    EXPECT_TRUE(LogHas("(тип 0, индекс 4) получена не полностью: 0 байт из 10."));
}

TEST_F(ShortRecord, AShortReplyOutsideAnExchangeIsLoggedButSpoilsNoLaterImport)
{
    TCommForm* page = Page(7);
    ASSERT_NE(page, nullptr);
    // A late reply after the exchange ended ("Стоп"): logged only.
    ASSERT_EQ(engine.IdleFlag(), 1);
    page->OnParamReply(UBytes(Bytes("01 02 03")), 3, 5, 0);
    EXPECT_TRUE(LogHas("(тип 5, индекс 0) получена не полностью: 3 байт из 14."));
    EXPECT_TRUE(engine.ShortRecords().isEmpty());
    // A file's import ends as a read does, with no exchange under way.
    engine.TXQueueIsEmptyEvent();
    EXPECT_FALSE(engine.ReadIncomplete);
}

TEST_F(ShortRecord, AnInputMeasureRecordOfTheOlderPagesIsAsLongAsTheDeviceGivesIt)
{
    TCommForm* page = Page(7);
    ASSERT_NE(page, nullptr);
    ReadAnswered(3, 0, DirectReply(2, 3, 0, QByteArray(40, '\x11')));
    EXPECT_FALSE(engine.ReadIncomplete);
    EXPECT_EQ(RecordBytes(page, 3, 0, 40), QByteArray(40, '\x11'));
}

// The serial number (type 17, index 0, four bytes) of a whole read that came
// short: it is one of the read's short records like any other, the number
// stays unknown, and the console says its own message besides.  Answered
// whole, the number is kept and the read is complete.
TEST_F(ShortRecord, ASerialNumberThatCameShortEndsTheReadIncompleteAndNamesIt)
{
    const struct
    {
        const char* family;
        int typeCode;
        QStringList messages;
    } cases[] = {
        {"compact radio", 65, {}},    {"compact Zuk", 60, {}},  {"Ethernet module", 51, {}},
        {"console", 55, {"config_nmb_device!"}}, {"large series", 70, {}}, {"older", 7, {}},
        {"relay", 46, {}},
    };
    const QString which = "«Серийный номер объектового» (тип 17, индекс 0)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        ASSERT_NE(Page(c.typeCode), nullptr);
        engine.DeviceInfo.SetSerial(0);
        ui.Messages.clear();
        log.clear();

        // Two of its four bytes, low byte first: 0D 0C of 0x0A0B0C0D.
        ReadAnswered(17, 0, DirectReply(2, 17, 0, Bytes("0D 0C")));
        EXPECT_EQ(engine.IdleFlag(), 1);
        EXPECT_TRUE(engine.ReadIncomplete);
        EXPECT_EQ(engine.ShortRecords(), QStringList{which});
        EXPECT_TRUE(LogHas("Запись " + which + " получена не полностью: 2 байт из 4.")) << log.join('\n').toStdString();
        EXPECT_EQ(engine.DeviceInfo.Serial(), 0u);
        EXPECT_EQ(ui.Messages, c.messages);

        // No data at all is short too.
        ReadAnswered(17, 0, DirectReply(2, 17, 0));
        EXPECT_TRUE(engine.ReadIncomplete);
        EXPECT_TRUE(LogHas(which + " получена не полностью: 0 байт из 4."));

        ui.Messages.clear();
        ReadAnswered(17, 0, DirectReply(2, 17, 0, Bytes("0D 0C 0B 0A")));
        EXPECT_FALSE(engine.ReadIncomplete);
        EXPECT_TRUE(engine.ShortRecords().isEmpty());
        EXPECT_EQ(engine.DeviceInfo.Serial(), 0x0A0B0C0Du);
        EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
    }
}

// The serial number a single write checks first: a short one stops the
// write as before and is no short record of a read.
TEST_F(ShortRecord, AShortSerialNumberBeforeASingleWriteStopsItAndIsNoShortRecord)
{
    ASSERT_NE(Page(65), nullptr);
    engine.SetIdleFlag(0);
    engine.QueueSerialCheck();
    engine.SendNext();
    Deliver(DirectReply(2, 17, 0, Bytes("0D 0C")));
    EXPECT_FALSE(engine.SerialCheckPending());
    EXPECT_TRUE(engine.ShortRecords().isEmpty());
    EXPECT_FALSE(engine.ReadIncomplete);
    EXPECT_EQ(ui.Messages, QStringList{"Прибор не сообщил свой серийный номер. Запись не выполнена."});
    EXPECT_EQ(engine.IdleFlag(), 1);
}
