// The measuring panel's live state form: its polls, the replies the page
// routes to it by length, the texts, colours and pictures of states and
// measured values, and the display cleared after missed replies.

#include "OlderSupport.h"
#include "models/older/StatWuzForm.h"
#include "models/older/VarskWuz.h"
#include "pages/TreeNodes.h"
#include "support/SystemNumbers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <bit>
#include <cmath>
#include <limits>

namespace {
// Replies are handed straight to the page and polls are made by calling Timer1Timer(), so most
// tests here need neither a device nor real time.
struct WuzStateFixture : OlderFixture
{
    TVarskWuz* page = nullptr;

    WuzStateFixture() { page = dynamic_cast<TVarskWuz*>(Open(14)); }

    TStatWuzForm* OpenState()
    {
        host.TreeView1()->setCurrentItem(Top("Состояние прибора"));
        return dynamic_cast<TStatWuzForm*>(host.ShownEditor());
    }

    // 4 and 137 (0x89) are the last two bytes of the state query d0040d0489. The same pair is
    // passed for measured values too, so the length is what tells the two kinds of reply apart.
    void StateReply(const QByteArray& data)
    {
        page->OnStateReply(UBytes(data), int(data.size()), 4, 137);
    }

    // Builds a 24-byte state record. The two leading 16-bit numbers are hundredths, 1234 showing
    // as 12.34 and 301 as 3.01. Codes start at byte 8, one byte per input, so at most 16 fit;
    // inputs not listed keep code 0.
    static QByteArray State(std::initializer_list<int> codes)
    {
        QByteArray s(24, '\0');
        PutLe16(UBytes(s), 1234);
        PutLe16(UBytes(s) + 2, 301);
        int i = 8;
        for (int c : codes)
            s[i++] = char(c);
        return s;
    }

    // Builds 80 bytes, 16 entries of 5: a kind byte, then a little-endian float. Entry 2, for
    // example, has its kind at byte 10 and its value at bytes 11 to 14. More than 16 entries would
    // run past the array.
    static QByteArray Measures(const std::vector<std::pair<int, float>>& entries)
    {
        QByteArray m(80, '\0');
        for (size_t i = 0; i < entries.size(); ++i) {
            m[int(5 * i)] = char(entries[i].first);
            // bit_cast keeps the float's bit pattern; a plain conversion would turn 1.5 into the
            // integer 1.
            PutLe32(UBytes(m) + 5 * i + 1, std::bit_cast<quint32>(entries[i].second));
        }
        return m;
    }

    static QColor Background(const QLineEdit* e) { return e->palette().color(QPalette::Base); }
    static QColor TextColour(const QLineEdit* e) { return e->palette().color(QPalette::Text); }
};
}  // namespace

TEST_F(WuzStateFixture, ThePollsReadTheIdentityOnceThenAlternateTheQueries)
{
    TStatWuzForm* form = OpenState();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), "StatWuzForm");
    EXPECT_TRUE(form->Timer1.isActive());
    EXPECT_EQ(form->Timer1.interval(), 1000);
    EXPECT_EQ(Queue(), (QStringList{"L", "r17.0", "i1", "i2", "i3", "c13"}));
    EXPECT_EQ(engine.ConfigQueue.At(5), QByteArray::fromHex("d0040d0489"));
    // At most one query outstanding.
    form->Timer1Timer();
    // The first c13 is still unanswered, so this extra tick must not add a second one.
    EXPECT_EQ(Queue().count("c13"), 1);
    // The state record answers; the next poll asks for the measured values.
    Reset();
    StateReply(State({0}));
    form->Timer1Timer();
    EXPECT_EQ(Queue(), (QStringList{"L", "c13"}));
    // The lock "L" is at position 0, so the query is at 1. Its last byte changes from 89 to 8a
    // after a state reply, and back to 89 after the 80-byte reply below.
    EXPECT_EQ(engine.ConfigQueue.At(1), QByteArray::fromHex("d0040d048a"));
    Reset();
    const QByteArray measures = Measures({});
    StateReply(measures);
    form->Timer1Timer();
    EXPECT_EQ(engine.ConfigQueue.At(1), QByteArray::fromHex("d0040d0489"));

    // Leaving the node stops the polls.
    Reset();
    host.TreeView1()->setCurrentItem(Top("Текстовые описания"));
    // Longer than the 1000 ms interval, so a timer left running would have queued something by
    // now.
    QTest::qWait(1300);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
}

TEST_F(WuzStateFixture, RepliesReachTheFormByTheirLength)
{
    TStatWuzForm* form = OpenState();
    // Sets byte 0 and byte 8 so that the text reveals which layout was used. Read as measured
    // values, byte 0 is the kind of input 1 and byte 8 falls inside the entry of input 2; read as
    // states, byte 8 is the code of input 1. A "?" left in place means the reply was dropped.
    const auto reply = [&](int length, int code) {
        form->Inp[0]->setText("?");
        QByteArray data(length, '\0');
        data[0] = char(code);  // measured kind of input 1, or supply voltage
        data[8] = char(3);     // state code of input 1
        StateReply(data);
        return form->Inp[0]->text();
    };
    // Exactly 80 bytes are taken as measured values. The neighbours 79 and 81 are read as states,
    // as is 24, while 23 is too short for a state record.
    EXPECT_EQ(reply(80, 7), " Эл. ключ");
    EXPECT_EQ(reply(24, 0), " Сработал");
    EXPECT_EQ(reply(79, 0), " Сработал");
    EXPECT_EQ(reply(81, 0), " Сработал");
    EXPECT_EQ(reply(23, 0), "?");
    // Not shown: dropped.
    host.TreeView1()->setCurrentItem(Top("Текстовые описания"));
    const QByteArray data = State({3});
    // No expectation follows: the length is valid but the form is gone, and the call just has to
    // return.
    page->OnStateReply(UBytes(data), 24, 4, 137);
}

TEST_F(WuzStateFixture, StatesShowTheirTextsColoursAndPictures)
{
    TStatWuzForm* form = OpenState();
    // Code 9 is left out, so index and code part at the end: Inp[9] receives 10 and Inp[10]
    // receives 11.
    StateReply(State({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11}));
    EXPECT_EQ(form->InV->text(), "12.34");
    EXPECT_EQ(form->ClockV->text(), "3.01");
    const QColor window = Background(form->Inp[0]);
    struct Row
    {
        const char* text;
        QColor background, foreground;
    };
    const QColor silver(192, 192, 192), yellow(255, 255, 0);
    // A row's position is both the state code and the input index. Input 1 holds code 0, and its
    // colours serve as the reference for rows that keep the default ones.
    const Row rows[] = {
        {" Активный", window, TextColour(form->Inp[0])},
        {" Пассивный", silver, TextColour(form->Inp[0])},
        {" Восстановлен", QColor(0, 128, 0), yellow},
        {" Сработал", QColor(255, 0, 0), yellow},
        {" Замкнут", silver, TextColour(form->Inp[0])},
        {" Обрыв", Qt::black, Qt::white},
        {" Исключен", silver, TextColour(form->Inp[0])},
        {" Неисправен", Qt::black, Qt::white},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(form->Inp[size_t(i)]->text(), rows[i].text);
        EXPECT_EQ(Background(form->Inp[size_t(i)]), rows[i].background) << i;
        EXPECT_EQ(TextColour(form->Inp[size_t(i)]), rows[i].foreground) << i;
    }
    // 8 and 9 keep the text the measured value left and show the thermometer.
    EXPECT_EQ(form->Inp[8]->text(), "");
    EXPECT_FALSE(form->Thermometer[8]->isHidden());
    EXPECT_TRUE(form->Padlock[8]->isHidden());
    // State code 10 gives the same text as measured kind 7.
    EXPECT_EQ(form->Inp[9]->text(), " Эл. ключ");
    EXPECT_EQ(form->Inp[10]->text(), "");  // an unknown code changes nothing
}

TEST_F(WuzStateFixture, MeasuredValuesShowByTheirKind)
{
    TStatWuzForm* form = OpenState();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Planted so that a text left alone can be told from one that was cleared.
    form->Inp[5]->setText("kept");
    StateReply(Measures({{4, 1.5f}, {2, 1.5f}, {2, nan}, {5, nan}, {0, 0}, {6, 0}, {9, 0}, {-3, 0}, {5, 2.25f},
                         {7, 0}, {1, -0.5f}}));
    // Kind 4 shows a whole number and drops the fraction of 1.5, while kinds 1, 2 and 5 show four
    // decimals.
    EXPECT_EQ(form->Inp[0]->text(), " 1");
    EXPECT_EQ(form->Inp[1]->text(), " 1.5000");
    // The same NaN shows differently by kind: kind 2 leaves just the leading space, kind 5 writes
    // "NAN".
    EXPECT_EQ(form->Inp[2]->text(), " ");
    EXPECT_EQ(form->Inp[3]->text(), "NAN");
    EXPECT_EQ(form->Inp[4]->text(), " Пассивный");
    EXPECT_EQ(Background(form->Inp[4]), QColor(192, 192, 192));
    EXPECT_TRUE(form->Padlock[4]->isHidden());
    EXPECT_EQ(form->Inp[5]->text(), "kept");  // kind 6: the padlock only
    EXPECT_FALSE(form->Padlock[5]->isHidden());
    EXPECT_TRUE(form->Thermometer[5]->isHidden());
    // Kinds 9 and -3 both read as passive; the padlock is what separates them, shown for 9 and
    // hidden for -3.
    EXPECT_EQ(form->Inp[6]->text(), " Пассивный");
    EXPECT_FALSE(form->Padlock[6]->isHidden());
    EXPECT_EQ(form->Inp[7]->text(), " Пассивный");
    EXPECT_TRUE(form->Padlock[7]->isHidden());
    EXPECT_EQ(form->Inp[8]->text(), " 2.2500");
    EXPECT_EQ(form->Inp[9]->text(), " Эл. ключ");
    EXPECT_EQ(form->Inp[10]->text(), " -0.5000");
}

// Voltages and measured values are written as the system writes numbers.
TEST_F(WuzStateFixture, NumbersTakeTheSystemsDecimalSeparator)
{
    const TSystemNumbersAs russian(QLocale(QLocale::Russian, QLocale::Russia));
    TStatWuzForm* form = OpenState();
    // The same 1234 that reads 12.34 in the tests above takes a comma here; kind 4 has no fraction
    // and so no separator.
    StateReply(State({0}));
    EXPECT_EQ(form->InV->text(), "12,34");
    EXPECT_EQ(form->ClockV->text(), "3,01");
    StateReply(Measures({{2, 1.5f}, {5, -2.25f}, {4, 1.5f}}));
    EXPECT_EQ(form->Inp[0]->text(), " 1,5000");
    EXPECT_EQ(form->Inp[1]->text(), " -2,2500");
    EXPECT_EQ(form->Inp[2]->text(), " 1");
}

TEST_F(WuzStateFixture, FiveSilentPollsClearTheDisplayAndClearNoOtherExchange)
{
    TStatWuzForm* form = OpenState();
    StateReply(State({3}));
    // Shown by hand, since state 3 shows no thermometer, to give the clearing something to hide.
    form->Thermometer[2]->setVisible(true);
    // Another exchange is under way: the polls leave it alone.
    Reset();
    // This read is never answered, so the queue stays busy through the five ticks. They still
    // count as silent polls, though they add no query.
    engine.QueueReadParam(16, 0);
    bool ended = false;
    // A marker: clearing the display must neither call this handler nor remove it.
    engine.OnQueueEmpty = [&ended] { ended = true; };
    for (int tick = 0; tick < 4; ++tick) {
        form->Timer1Timer();
        EXPECT_EQ(form->Inp[0]->text(), " Сработал") << tick;
    }
    form->Timer1Timer();
    EXPECT_EQ(form->Inp[0]->text(), "-");
    EXPECT_EQ(form->InV->text(), "-");
    EXPECT_TRUE(form->Thermometer[2]->isHidden());
    EXPECT_EQ(Queue(), QStringList{"r16.0"});
    EXPECT_TRUE(engine.OnQueueEmpty != nullptr);
    EXPECT_FALSE(ended);

    // A reply in between keeps the display.
    StateReply(State({2}));
    // Four silent polls, a reply, then one more: five in total but not in a row, so the display
    // stays. A reply starts the count again.
    for (int tick = 0; tick < 4; ++tick)
        form->Timer1Timer();
    StateReply(State({2}));
    form->Timer1Timer();
    EXPECT_EQ(form->Inp[0]->text(), " Восстановлен");
}
