/*
 * Checks the detailed status panels by feeding them hand-built state records and reading the
 * widgets back, then checks when a panel polls its engine. Record() builds the bytes and
 * ShowState() turns them into texts, bars and pictures; these display tests pass a null engine
 * because the data comes straight from the test. The polling tests share the PanelPolls fixture,
 * whose clock replaces the engine's time. There the form's own timer is stopped right after
 * creation, and Ticks() moves the clock and calls the timer handler by hand. The results are read
 * from the engine's ConfigQueue and the form's TickCounter and LastSession.
 */
#include "models/compact/StatistDetail.h"

#include "app/engine/Settings.h"
#include "protocol/Bytes.h"
#include "protocol/Request.h"
#include "support/HostedEngine.h"
#include "support/SystemNumbers.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
// A 22-byte (5 inputs) or 18-byte (3 inputs) record: supply, signal, stage,
// SIM, input codes, unit and value pairs, flags, and (18 bytes) the
// guard-mode byte.
std::vector<quint8> Record(int inputs, int voltage, int level, int stage, quint8 flags, quint8 modeByte = 0)
{
    // Seven bytes are common to both layouts, each input takes three more, and the 3-input record
    // has two extra at the end: 7 + 15 = 22 and 7 + 9 + 2 = 18. All start at zero, so a test sets
    // just the bytes it is about.
    std::vector<quint8> r(size_t(7 + 3 * inputs + (inputs == 3 ? 2 : 0)), 0);
    PutLe16(&r[0], quint16(voltage));
    // A negative level is stored in two's complement: -5 becomes 0xFFFB, so the panel has to read
    // the sign back.
    PutLe16(&r[2], quint16(qint16(level)));
    r[4] = quint8(stage);
    r[5] = 1;
    r[size_t(6 + 3 * inputs)] = flags;
    if (inputs == 3)
        r[16] = modeByte;
    return r;
}

bool Lit(QFrame* bar)
{
    return bar->property("lit").toBool();
}

int LitBars(const TStatistDetailForm& f)
{
    int n = 0;
    for (QFrame* bar : f.Seg)
        n += Lit(bar);
    return n;
}
}  // namespace

TEST(StatistDetail, SupplyVerdictsBarsAndPercentages)
{
    TStatistXebDForm form(nullptr, std::vector<bool>(5, false));
    EXPECT_EQ(form.objectName(), "StatistXebDForm");
    EXPECT_EQ(form.RecordLength(), 22);
    struct Supply
    {
        int Voltage;
        const char* Verdict;
        const char* Shown;
    };
    // Supply is in hundredths of a volt. The values sit on either side of the two limits,
    // 1049/1050 and 1150/1151, so a limit shifted by one fails here.
    for (const Supply& c : {Supply{1049, "Плохой", "10.49"}, Supply{1050, "Хороший", "10.50"},
                            Supply{1150, "Хороший", "11.50"}, Supply{1151, "Отличный", "11.51"}}) {
        const auto r = Record(5, c.Voltage, 31, 4, 0);
        form.ShowState(r.data());
        EXPECT_EQ(form.LevelLabel->text(), QString::fromUtf8(c.Verdict)) << c.Voltage;
        EXPECT_EQ(form.OutVL->text(), c.Shown);
    }
    struct Level
    {
        int Level, Stage, Bars;
        const char* Text;
    };
    // The expected numbers fit level * 100 / 32, rounded, and one bar per four levels: 15 gives
    // 46.875, shown as 47%, and 3 bars. Level 99 is held at 100% and 7 bars, -5 at 0% and none.
    // Stage 0 replaces the text, but the 5 bars of level 20 stay lit.
    for (const Level& c : {Level{31, 4, 7, "Отличный, 97%"}, Level{8, 4, 2, "Плохой, 25%"},
                           Level{99, 4, 7, "Отличный, 100%"}, Level{-5, 2, 0, "Плохой, 0%"},
                           Level{15, 3, 3, "Хороший, 47%"}, Level{20, 0, 5, "Неизвестен"}}) {
        const auto r = Record(5, 1200, c.Level, c.Stage, 0);
        form.ShowState(r.data());
        EXPECT_EQ(LitBars(form), c.Bars) << c.Level;
        EXPECT_EQ(form.GSMLevelLabel->text(), QString::fromUtf8(c.Text)) << c.Level;
    }
}

TEST(StatistDetail, DecimalsWithTheSystemsSeparator)
{
    // Lives until the end of the test, so the form's creation and ShowState() both run under the
    // Russian locale, whose decimal separator is a comma.
    const TSystemNumbersAs russian(QLocale(QLocale::Russian, QLocale::Russia));
    TStatistXebDForm form(nullptr, std::vector<bool>(5, false));
    auto r = Record(5, 1049, 31, 4, 0);
    r[11] = 0;  // input 1: 4.7 kOhm
    r[12] = 47;
    r[13] = 1;  // input 2: 12.5 V
    r[14] = 125;
    form.ShowState(r.data());
    EXPECT_EQ(form.OutVL->text(), "10,49");
    EXPECT_EQ(form.InpOm[0]->text(), "4,7 кОм");
    EXPECT_EQ(form.InpOm[1]->text(), "12,5 В");
}

TEST(StatistDetail, StagesModesFlagsAndInputs)
{
    // Inputs 1 and 5 are fire inputs. Inputs 1 and 2 both get code 3 below, so the difference
    // between their pictures comes from this list alone.
    std::vector<bool> fire = {true, false, false, false, true};
    TStatistXebDForm form(nullptr, fire);
    auto r = Record(5, 1200, 20, 4, 0x01 | 0x02 | 0x10 | 0x40 | 0x80);
    r[6] = 3;       // input 1: fire, tripped
    r[7] = 3;       // input 2: tripped
    r[8] = 4;       // shorted
    r[9] = 0xF0;    // negative: no text
    r[10] = 7;      // fire, broken
    r[11] = 0;      // input 1 in kOhm
    r[12] = 47;
    r[13] = 1;      // input 2 in volts
    r[14] = 125;
    form.ShowState(r.data());
    EXPECT_EQ(form.GSMState->text(), "Подключено");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.ImageNet), "ImageServerConnect");
    // Byte 5 counts SIM cards from zero: Record() stores 1 and the panel shows 2.
    EXPECT_EQ(form.NumSimEdit->text(), "2");
    EXPECT_EQ(form.ModeLabel->text(), "Охрана");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.SecImage), "Secure");
    EXPECT_EQ(form.DelayLabel->text(), "Задержка на вх.");
    // isHidden() tells whether the widget itself was hidden, not whether it is on the screen, so
    // these checks work although the form is never shown.
    EXPECT_FALSE(form.DelayLabel->isHidden());
    EXPECT_FALSE(form.FireLabel->isHidden());
    EXPECT_TRUE(form.SecLabel->isHidden());
    EXPECT_TRUE(form.AlertLabel->isHidden());
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.PowImage), "AccImage");
    EXPECT_FALSE(form.DischLabel->isHidden());

    EXPECT_EQ(form.Inp[0]->text(), "Сработал");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.ImageInp[0]), "ImageOpenFire");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.ImageInp[1]), "ImageOpen");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.ImageInp[2]), "ImageKZ");
    EXPECT_EQ(form.Inp[3]->text(), "");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.ImageInp[3]), "ImageClosed");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.ImageInp[4]), "ImageBrokenFire");
    EXPECT_EQ(form.InpOm[0]->text(), "4.7 кОм");
    EXPECT_EQ(form.InpOm[1]->text(), "12.5 В");

    // Stage 2, exit delay, external supply, alarm button.
    r = Record(5, 1200, 20, 2, 0x04 | 0x08);
    form.ShowState(r.data());
    EXPECT_EQ(form.GSMState->text(), "Вход в GPRS...");
    EXPECT_EQ(form.ModeLabel->text(), "Дежурный");
    EXPECT_EQ(form.DelayLabel->text(), "Задержка на вых.");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.PowImage), "ExtPowImage");
    EXPECT_TRUE(form.DischLabel->isHidden());
    EXPECT_FALSE(form.AlertLabel->isHidden());
    // Stage 9: no text, the network's "not" picture.
    r = Record(5, 1200, 20, 9, 0);
    form.ShowState(r.data());
    EXPECT_EQ(form.GSMState->text(), "");
    EXPECT_EQ(TStatistDetailForm::PictureOf(form.ImageNet), "ImageNot");
    EXPECT_TRUE(form.DelayLabel->isHidden());
}

TEST(StatistDetail, GuardModeByteAndTheFirmwareNotice)
{
    // The small GSM panel: byte 16 = 6 (bits 1-7 read 3) carries no guard mode.
    TStatistWyvDForm wyv(nullptr, std::vector<bool>(3, false));
    EXPECT_EQ(wyv.RecordLength(), 18);
    auto r = Record(3, 1200, 20, 4, 0, 6);
    wyv.ShowState(r.data());
    EXPECT_EQ(wyv.ModeLabel->text(), "");
    EXPECT_TRUE(wyv.SecImage->isHidden());
    EXPECT_TRUE(wyv.PowImage->isHidden());
    EXPECT_TRUE(wyv.ModeGroup->isHidden());
    EXPECT_TRUE(wyv.DischLabel->isHidden());
    r = Record(3, 1200, 20, 4, 0x01, 0);
    wyv.ShowState(r.data());
    EXPECT_EQ(wyv.ModeLabel->text(), "Охрана");
    EXPECT_FALSE(wyv.ModeGroup->isHidden());

    // The compact GSM panel with its notice: SIM and mode stay hidden for good.
    TStatistXebDForm xeb(nullptr, std::vector<bool>(5, false));
    xeb.Label1->setVisible(true);
    r = Record(5, 0, 0, 0, 0);
    xeb.ShowState(r.data());
    EXPECT_TRUE(xeb.Image1->isHidden());
    EXPECT_TRUE(xeb.NumSimEdit->isHidden());
    EXPECT_TRUE(xeb.SecImage->isHidden());
    EXPECT_TRUE(xeb.ModeLabel->isHidden());
    EXPECT_EQ(xeb.InpOm[4]->text(), "0.0 кОм");
    // On a panel without the notice this record would show the guard mode, as in the stage test
    // above; here it must not bring the hidden widgets back.
    r = Record(5, 1200, 20, 4, 1);
    xeb.ShowState(r.data());
    EXPECT_TRUE(xeb.Image1->isHidden());
    EXPECT_TRUE(xeb.ModeLabel->isHidden());

    // The radio device: no GSM part at all.
    TStatistXemForm xem(nullptr, std::vector<bool>(3, true));
    EXPECT_EQ(xem.Image1, nullptr);
    EXPECT_EQ(xem.GSMState, nullptr);
    r = Record(3, 1100, 0, 0, 0, 0);
    r[6] = 1;
    xem.ShowState(r.data());
    EXPECT_EQ(TStatistDetailForm::PictureOf(xem.ImageInp[0]), "ImagePassFire");
    EXPECT_EQ(xem.ModeLabel->text(), "Дежурный");
}

TEST(StatistDetail, LinkMarkerSteps)
{
    TStatistWyvDForm form(nullptr, std::vector<bool>(3, false));
    // Starting at 6 makes the first call do the end of a round, so the marker is hidden once
    // before it moves. A round takes seven calls: five moves of 5, from 305 to 325, then two calls
    // at 300.
    EXPECT_EQ(form.AnimationStep, 6);
    std::vector<int> positions;
    std::vector<bool> shown;
    for (int i = 0; i < 9; ++i) {
        form.StepLinkAnimation();
        positions.push_back(form.ShiftPosition());
        shown.push_back(!form.ImageShift->isHidden());
    }
    // 6: back to the start and hidden; 7: shown, count restarts.
    EXPECT_EQ(positions, (std::vector<int>{300, 300, 305, 310, 315, 320, 325, 300, 300}));
    EXPECT_FALSE(shown[0]);
    EXPECT_TRUE(shown[1]);
}

namespace {
struct PanelPolls : ::testing::Test
{
    QTemporaryDir dir;
    THostedEngine h;
    TSessionEngine& engine = h.engine;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0));

    PanelPolls()
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        engine.Now = [this] { return clock; };
        engine.AccessCode = 123456;
    }
    ~PanelPolls() override { UseSettingsFile(QString()); }

    static bool IsStateQuery(const QByteArray& r, quint8 block)
    {
        // The size test has to come first, or a shorter request in the queue would be indexed past
        // its end. The block number in byte 4 is 128 for the Xeb panel and 134 for the Wyv one.
        return r.size() >= 5 && quint8(r[2]) == CmdReadState && quint8(r[3]) == 4 && quint8(r[4]) == block;
    }
    int StateQueries(quint8 block) const
    {
        int n = 0;
        for (const QByteArray& r : engine.ConfigQueue)
            n += IsStateQuery(r, block);
        return n;
    }
    // One tick a second; returns what each tick queued: 'S' a state query,
    // 'C' a start-session command, '.' nothing.
    QString Ticks(TStatistDetailForm& form, int count)
    {
        QString out;
        for (int i = 0; i < count; ++i) {
            // The clock moves before the tick, so each tick has its own second and LastSession
            // equals clock just for a session started in this very tick.
            clock = clock.addSecs(1);
            form.Timer1Timer();
            // A poll sets the tick counter back to 0; a session start is the
            // poll's only request then.
            if (form.TickCounter != 0)
                out += '.';
            else if (form.LastSession == clock)
                out += 'C';
            else
                out += 'S';
        }
        return out;
    }
};
}  // namespace

TEST_F(PanelPolls, SpacingGivesThePollRhythm)
{
    for (int spacing : {1, 5, 0}) {
        SCOPED_TRACE(spacing);
        // The engine is shared by the three rounds, so a query left by the previous form would
        // spoil the count of 1 below.
        engine.ConfigQueue.Clear();
        TStatistXebDForm form(&engine, std::vector<bool>(5, false));
        form.Timer1.stop();
        // The first tick of the panel's creation polled already.
        EXPECT_EQ(StateQueries(128), 1);
        form.Spacing = spacing;
        // A poll comes every spacing + 2 ticks: every 3rd for 1, every 7th for 5 and every 2nd for
        // 0. The string's length also sets how many ticks are run.
        const QString expected = spacing == 1   ? "..S..S..S"
                                 : spacing == 5 ? "......S......S"
                                                : ".S.S.S";
        EXPECT_EQ(Ticks(form, int(expected.size())), expected);
        // Unanswered queries of earlier polls do not pile up.
        EXPECT_EQ(StateQueries(128), 1);
    }
}

TEST_F(PanelPolls, APollLeavesOtherRequestsAndTheirContinuation)
{
    TStatistWyvDForm form(&engine, std::vector<bool>(3, false));
    form.Timer1.stop();
    form.Spacing = 0;
    // Another exchange queued its reads meanwhile.
    engine.QueueReadParam(9, 0);
    engine.QueueReadParam(32, 0);
    bool continued = false;
    engine.OnQueueEmpty = [&] { continued = true; };
    // With spacing 0 the second tick polls. That poll replaces the panel's own older query, hence
    // the single state query below, but must keep the two reads and the callback.
    Ticks(form, 2);
    int reads = 0;
    for (const QByteArray& r : engine.ConfigQueue)
        reads += quint8(r[2]) == CmdReadParam;
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(StateQueries(134), 1);
    ASSERT_TRUE(engine.OnQueueEmpty);
    engine.OnQueueEmpty();
    EXPECT_TRUE(continued);
}

TEST_F(PanelPolls, ReceiverLinkScheduleWithASilentObject)
{
    engine.PortName = "IP";
    engine.AccessCode = 0;
    OpenSettings()->setValue("Config/DefaultAccessCode", 4711);
    // Created after the settings and the zero code are in place, because creation already polls
    // and has to find the default code by then.
    TStatistWyvDForm form(&engine, std::vector<bool>(3, false));
    form.Timer1.stop();
    form.Spacing = 5;
    // No code was known: the network's default from the settings.
    EXPECT_EQ(engine.AccessCode, 4711u);
    // Polls at 7, 14, 21, 28 s: query, session start, query, session start.
    const QString ticks = Ticks(form, 28);
    EXPECT_EQ(ticks, "......S......C......S......C");
    // After 30 s of silence the panel is blank.
    EXPECT_EQ(form.OutVL->text(), "");
    EXPECT_TRUE(form.ImageInp[0]->isHidden());

    // A known session code is kept.
    engine.AccessCode = 999;
    Ticks(form, 7);
    EXPECT_EQ(engine.AccessCode, 999u);

    // A reply restores the panel and holds off the next session start.
    const auto r = Record(3, 1200, 31, 4, 0, 0);
    form.ShowState(r.data());
    EXPECT_FALSE(form.ImageInp[0]->isHidden());
    // This run ends at second 42. After the session start at 28, the alternation would give a
    // query at 35 and another start at 42; the reply shown just before makes it a query instead.
    EXPECT_EQ(Ticks(form, 7), "......S");
}
