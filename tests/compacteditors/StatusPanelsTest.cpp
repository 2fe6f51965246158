// The small status panels: what they ask for while shown (one poll at a time,
// no access-code prompt from the timer), and how they show the records of
// their layouts.

#include "compacteditors/CompactEditorsSupport.h"
#include "editors/SmallStatusForms.h"
#include "models/ethernet/TovrinEthernet.h"
#include "support/SystemNumbers.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {
QString Text(const QWidget& form, const char* name)
{
    const auto* edit = form.findChild<QLineEdit*>(name);
    return edit ? edit->text() : QString("<none>");
}

// Takes ints so that values above 127 can be listed without a narrowing error; the cast to char
// keeps the low eight bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The pointer is valid while the array lives unchanged. A temporary argument lasts to the end of
// the full expression, which is enough for a direct call.
const quint8* Data(const QByteArray& b)
{
    return reinterpret_cast<const quint8*>(b.constData());
}
}  // namespace

// The query's last byte depends on both panel and device type: for type 65 the Xeb panel asks for
// 88 and the Qad panel for 80.
TEST(SmallStatusPanels, OpeningPollsWithIdentityThenOnePollAtATime)
{
    struct Case
    {
        std::function<TLargeStatusForm*(TSessionEngine*)> Make;
        quint16 Type;
        const char* Query;
    };
    const Case cases[] = {
        {[](TSessionEngine* m) { return new TStatistXebForm(m); }, 65, "D0 04 0D 04 88"},
        {[](TSessionEngine* m) { return new TStatistZukForm(m); }, 60, "D0 04 0D 04 85"},
        {[](TSessionEngine* m) { return new TStatistQadForm(m); }, 61, "D0 04 0D 04 86"},
        {[](TSessionEngine* m) { return new TStatistQadForm(m); }, 63, "D0 04 0D 04 87"},
        {[](TSessionEngine* m) { return new TStatistQadForm(m); }, 65, "D0 04 0D 04 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Query);
        TEditorBench bench;
        bench.SetDeviceType(c.Type);
        // The login carries the code with its low byte first, so 0x01020304 appears in the queue
        // as 04 03 02 01.
        bench.Engine().AccessCode = 0x01020304;
        // Set to a value other than 0, so the check below proves that opening the panel resets it.
        bench.Engine().WriteModeTag = 1;
        // Construction alone starts the timer and queues the first poll; the panel need not be
        // shown.
        std::unique_ptr<TLargeStatusForm> panel(c.Make(&bench.Engine()));
        EXPECT_TRUE(panel->Timer1.isActive());
        EXPECT_EQ(panel->Timer1.interval(), 2000);
        EXPECT_EQ(bench.Queue(), (QStringList{"D0 08 04 00 00 04 03 02 01", "D0 04 02 11 00", "D0 04 07 01 00",
                                              "D0 04 07 02 00", "D0 04 07 03 00", c.Query}));
        EXPECT_EQ(bench.Engine().WriteModeTag, 0);
        EXPECT_FALSE(bench.written.isEmpty());
        // While that poll waits, the timer adds nothing.
        panel->Timer1Timer();
        // Still the six requests of the opening: the login, four one-time requests and the state
        // query.
        EXPECT_EQ(bench.Queue().size(), 6);
        // Once it is answered, a tick asks for the state only.
        bench.Engine().ConfigQueue.Clear();
        // Clearing the queue and stopping the response timer together stand for a finished
        // exchange; the next tick may then poll again.
        bench.Engine().StopResponseTimer();
        panel->Timer1Timer();
        EXPECT_EQ(bench.Queue(), (QStringList{"D0 08 04 00 00 04 03 02 01", c.Query}));
        // Closing stops the polling.
        panel->close();
        EXPECT_FALSE(panel->Timer1.isActive());
    }
}

TEST(SmallStatusPanels, TheTimerNeverAsksForTheAccessCode)
{
    TEditorBench bench;
    bench.hosted.ui.AccessCodes = {std::nullopt};
    TStatistXebForm panel(&bench.Engine());
    // Opening asks once; cancelled, nothing is queued.
    EXPECT_EQ(bench.hosted.ui.AccessPrompts, 1);
    EXPECT_TRUE(bench.Queue().isEmpty());
    // Calls the tick directly, so the test does not wait for the two-second interval.
    for (int i = 0; i < 3; ++i)
        panel.Timer1Timer();
    EXPECT_EQ(bench.hosted.ui.AccessPrompts, 1);
    EXPECT_TRUE(bench.Queue().isEmpty());
    // A code known again (another exchange logged in): the next tick polls.
    bench.Engine().AccessCode = 7;
    panel.Timer1Timer();
    // Six requests and not two: the cancelled opening never sent the one-time requests, so the
    // first poll that gets through still includes them.
    EXPECT_EQ(bench.Queue().size(), 6);
}

TEST(SmallStatusPanels, RadioRecords)
{
    // The panel is built without an engine, as the records are handed to it directly.
    TStatistXebForm xeb(nullptr);
    EXPECT_EQ(xeb.objectName(), "StatistXebForm");
    // Supply 10.00 V, SWR 1.50, power 75 %, codes 0, 3, 9, 0x80, 7, then
    // (unit, value) per input.
    const QByteArray record = Bytes({0xE8, 0x03, 150, 0, 75, 0xEE, 0, 3, 9, 0x80, 7,
                                     0, 47, 1, 120, 0, 0, 1, 5, 0, 255, 0xEE});
    ASSERT_EQ(record.size(), 22);
    // Numbers come low byte first: 0xE8, 0x03 is 1000, shown as 10.00. The five state codes start
    // at byte 6 and the (unit, value) pairs at byte 11.
    EXPECT_TRUE(xeb.TakeStateReply(Data(record), 22));
    EXPECT_EQ(Text(xeb, "OutV"), "10.00");
    EXPECT_EQ(Text(xeb, "KSVEdit"), "1.50");
    EXPECT_EQ(Text(xeb, "OutPower"), "75");
    // Unit 0 selects kOhm and unit 1 volts, with values in tenths: the pair (0, 47) reads 4.7 kOhm
    // and (1, 120) reads 12.0 V.
    EXPECT_EQ(Text(xeb, "Inp1"), "Активный (4.7 кОм)");
    EXPECT_EQ(Text(xeb, "Inp2"), "Сработал (12.0 В)");
    // A code without a caption, such as 9 or 0x80, leaves the caption empty but still shows the
    // measured value.
    EXPECT_EQ(Text(xeb, "Inp3"), " (0.0 кОм)");
    EXPECT_EQ(Text(xeb, "Inp4"), " (0.5 В)");
    EXPECT_EQ(Text(xeb, "Inp5"), "Неисправен (25.5 кОм)");
    // Another length is dropped; the boxes keep their texts.
    EXPECT_FALSE(xeb.TakeStateReply(Data(record), 21));
    EXPECT_FALSE(xeb.TakeStateReply(Data(record + QByteArray(1, '\0')), 23));
    EXPECT_EQ(Text(xeb, "OutV"), "10.00");

    TStatistQadForm qad(nullptr);
    const QByteArray small = Bytes({0x10, 0x27, 99, 0, 75, 0, 1, 2, 6, 1, 33, 0, 1, 0, 2, 0});
    EXPECT_FALSE(qad.TakeStateReply(Data(record), 22));
    // This layout is 16 bytes with three inputs: codes at bytes 6 to 8, pairs from byte 9. The
    // first pair, (1, 33), reads 3.3 V.
    EXPECT_TRUE(qad.TakeStateReply(Data(small), 16));
    EXPECT_EQ(Text(qad, "OutV"), "100.00");
    EXPECT_EQ(Text(qad, "KSV"), "0.99");
    EXPECT_EQ(Text(qad, "TransmLev"), "75.00");
    EXPECT_EQ(Text(qad, "Inp1"), "Пассивный (3.3 В)");
    EXPECT_EQ(Text(qad, "Inp2"), "Восстановлен (0.1 кОм)");
    EXPECT_EQ(Text(qad, "Inp3"), "Исключен (0.2 кОм)");
    EXPECT_EQ(Text(qad, "Inp4"), "<none>");
}

TEST(SmallStatusPanels, DecimalsWithTheSystemsSeparator)
{
    // Declared ahead of the panels so that it is in force while they format their numbers.
    const TSystemNumbersAs russian(QLocale(QLocale::Russian, QLocale::Russia));
    TStatistXebForm xeb(nullptr);
    const QByteArray record = Bytes({0xE8, 0x03, 150, 0, 75, 0xEE, 0, 3, 9, 0x80, 7,
                                     0, 47, 1, 120, 0, 0, 1, 5, 0, 255, 0xEE});
    EXPECT_TRUE(xeb.TakeStateReply(Data(record), 22));
    EXPECT_EQ(Text(xeb, "OutV"), "10,00");
    EXPECT_EQ(Text(xeb, "KSVEdit"), "1,50");
    EXPECT_EQ(Text(xeb, "Inp1"), "Активный (4,7 кОм)");
    EXPECT_EQ(Text(xeb, "Inp2"), "Сработал (12,0 В)");
    TStatistQadForm qad(nullptr);
    const QByteArray small = Bytes({0x10, 0x27, 99, 0, 75, 0, 1, 2, 6, 1, 33, 0, 1, 0, 2, 0});
    EXPECT_TRUE(qad.TakeStateReply(Data(small), 16));
    EXPECT_EQ(Text(qad, "OutV"), "100,00");
    EXPECT_EQ(Text(qad, "TransmLev"), "75,00");
    TStatistZukForm zuk(nullptr);
    const QByteArray gsm = Bytes({0x10, 0x27, 0xB5, 0xFF, 4, 5, 0x80, 1, 1});
    EXPECT_TRUE(zuk.TakeStateReply(Data(gsm), 9));
    EXPECT_EQ(Text(zuk, "OutV"), "100,00");  // no group separator
    // The signal is a signed 16-bit number: 0xB5, 0xFF gives 0xFFB5, which is 65461 - 65536 = -75.
    EXPECT_EQ(Text(zuk, "GSMSig"), "-75");
}

TEST(SmallStatusPanels, GsmRecords)
{
    TStatistZukForm zuk(nullptr);
    EXPECT_EQ(zuk.Inputs.size(), 2u);
    // Nine bytes: the first seven are shown.
    const QByteArray record = Bytes({0xE8, 0x03, 0xB5, 0xFF, 4, 5, 0x80, 1, 1});
    // Six bytes are too few, while seven and nine are both taken, unlike the exact lengths the
    // radio panels demand.
    EXPECT_FALSE(zuk.TakeStateReply(Data(record), 6));
    EXPECT_TRUE(zuk.TakeStateReply(Data(record), 9));
    EXPECT_EQ(Text(zuk, "OutV"), "10.00");
    EXPECT_EQ(Text(zuk, "GSMSig"), "-75");
    EXPECT_EQ(Text(zuk, "GSMState"), "Подключен к серверу");
    EXPECT_EQ(Text(zuk, "Inp1"), "Обрыв");
    EXPECT_EQ(Text(zuk, "Inp2"), "");
    // An unknown stage leaves the last one standing.
    const QByteArray next = Bytes({0, 0, 0, 0, 7, 0, 0});
    EXPECT_TRUE(zuk.TakeStateReply(Data(next), 7));
    EXPECT_EQ(Text(zuk, "GSMState"), "Подключен к серверу");
    // The inputs are updated even though the stage was not: code 0 replaces the earlier 5.
    EXPECT_EQ(Text(zuk, "Inp1"), "Активный");

    // The Ethernet module's panel: records of exactly 10 bytes.
    TStatistZymForm zym(nullptr);
    const QByteArray ten = Bytes({0xE8, 0x03, 0xB5, 0xFF, 0, 0, 1, 2, 3, 9});
    EXPECT_FALSE(zym.TakeStateReply(Data(ten + QByteArray(1, '\0')), 11));
    EXPECT_FALSE(zym.TakeStateReply(Data(ten), 9));
    // The two refused lengths left the box empty, so the texts below come from the ten-byte record
    // alone.
    EXPECT_EQ(Text(zym, "OutV"), "");
    EXPECT_TRUE(zym.TakeStateReply(Data(ten), 10));
    EXPECT_EQ(Text(zym, "GSMState"), "Инициализация...");
    // The input codes start at byte 5, so input 4 reads byte 8, which holds 3; input 5 reads the
    // 9, which has no caption.
    EXPECT_EQ(Text(zym, "Inp4"), "Сработал");
    EXPECT_EQ(Text(zym, "Inp5"), "");
}
