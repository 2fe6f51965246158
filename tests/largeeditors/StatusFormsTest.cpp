/*
 * Feeds state records to four status forms and checks the texts they show, then follows how the
 * forms poll the device through the session engine. The display tests build a record from the
 * form's own Variant offsets, so one builder serves forms with different fields. The polling tests
 * watch engine.ConfigQueue and call Timer1Timer by hand as one tick, often with Timer1 stopped.
 * Opening a form already runs a first tick, so a test that wants a poll sets AccessCode before it
 * constructs the form. A tick adds nothing while the queue still holds commands.
 */
#include "LargeImages.h"

#include "models/large/editors/StatusForms.h"
#include "protocol/Bytes.h"

#include <QLineEdit>

using namespace large_test;

namespace {
struct Model
{
    const char* Name;
    std::function<TLargeStatusForm*(TSessionEngine*)> Create;
};

// Tests refer to these rows by index, so the order matters: rows 0 and 1 are the 16-input forms,
// rows 2 and 3 the 8-input ones.
const Model kModels[] = {
    {"StatistQelForm", [](TSessionEngine* m) { return new TStatistQelForm(m); }},
    {"StatistQelForm_gsm", [](TSessionEngine* m) { return new TStatistQelForm_gsm(m); }},
    {"StatJuxRForm", [](TSessionEngine* m) { return new TStatJuxRForm(m); }},
    {"StatistJuxForm_gsm", [](TSessionEngine* m) { return new TStatistJuxForm_gsm(m); }},
};

// A record of the form's full length: supply 12.50 V, clock battery 3.05 V,
// accumulator 13.80 V, SWR 1.25, power 80 %, signal -71, stage 4, second SIM
// card; input 1 code 3 with 12.5 V, input 2 code 9 with 0.0 kOhm, input 3
// code 1 with 4.7 kOhm, the others code 0.
std::vector<quint8> Record(const TLargeStatusForm::TVariant& v)
{
    std::vector<quint8> r(size_t(v.FullLength), 0);
    PutLe16(&r[size_t(v.Supply)], 1250);
    PutLe16(&r[size_t(v.Clock)], 305);
    PutLe16(&r[size_t(v.Accumulator)], 1380);
    // A negative offset means that the form has no such value; used as an index it would land far
    // outside the record, so these fields are tested first. Supply, clock, accumulator and states
    // are taken as present in each variant.
    if (v.Swr >= 0)
        PutLe16(&r[size_t(v.Swr)], 125);
    if (v.Power >= 0)
        r[size_t(v.Power)] = 80;
    if (v.Signal >= 0) {
        // Two's complement: -71 is stored as 0xFFB9 and must come back signed.
        PutLe16(&r[size_t(v.Signal)], quint16(-71));
        r[size_t(v.Stage)] = 4;
        r[size_t(v.Sim)] = 1;
    }
    r[size_t(v.States)] = 3;
    r[size_t(v.States) + 1] = 9;
    r[size_t(v.States) + 2] = 1;
    if (v.Measures >= 0) {
        // Two bytes per input, the unit (1 volts, 0 kOhm) and the value in tenths: 1 and 125 are
        // 12.5 V for input 1, and bytes 4-5 of the block, 0 and 47, are 4.7 kOhm for input 3.
        r[size_t(v.Measures)] = 1;
        r[size_t(v.Measures) + 1] = 125;
        r[size_t(v.Measures) + 5] = 47;
    }
    return r;
}

struct StatusTest : Fixture
{
};
}  // namespace

TEST_F(StatusTest, EachFormShowsItsStateRecord)
{
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.Name);
        std::unique_ptr<TLargeStatusForm> form(m.Create(nullptr));
        const auto& v = form->Variant();
        EXPECT_EQ(form->objectName(), m.Name);
        EXPECT_TRUE(form->IsStatusPage());
        EXPECT_EQ(form->windowTitle(), std::string(m.Name) == "StatJuxRForm" ? "StatJuxRForm" : "StatForm");
        ASSERT_EQ(int(form->Inputs.size()), v.Inputs);
        EXPECT_EQ(form->Inputs[0]->objectName(), "Inp1");

        const std::vector<quint8> r = Record(v);
        EXPECT_TRUE(form->TakeStateReply(r.data(), int(r.size())));
        EXPECT_EQ(form->OutV->text(), "12.50");
        EXPECT_EQ(form->ClockV->text(), "3.05");
        EXPECT_EQ(form->AccV->text(), "13.80");
        const bool gsm = v.Signal >= 0;
        if (gsm) {
            EXPECT_EQ(form->GSMSig->text(), "-71");
            EXPECT_EQ(form->GSMState->text(), "Подключен к серверу");
            EXPECT_EQ(form->NumSimEdit->text(), "2");
            // Fields that a variant lacks stay null pointers, so code shared by the forms has to
            // test them before use.
            EXPECT_EQ(form->KSV, nullptr);
            EXPECT_EQ(form->Inputs[0]->text(), "Сработал (12.5 В)");
            EXPECT_EQ(form->Inputs[1]->text(), " (0.0 кОм)");  // an unknown code keeps the value
            EXPECT_EQ(form->Inputs[2]->text(), "Пассивный (4.7 кОм)");
            EXPECT_EQ(form->Inputs[3]->text(), "Активный (0.0 кОм)");
        } else {
            EXPECT_EQ(form->KSV->text(), "1.25");
            EXPECT_EQ(form->OutP->text(), "80");
            EXPECT_EQ(form->GSMSig, nullptr);
            EXPECT_EQ(form->Inputs[0]->text(), "Сработал");
            EXPECT_EQ(form->Inputs[1]->text(), "");
            EXPECT_EQ(form->Inputs[2]->text(), "Пассивный");
        }
        EXPECT_EQ(form->Inputs.back()->text(), gsm ? "Активный (0.0 кОм)" : "Активный");
    }
}

TEST_F(StatusTest, StateTexts)
{
    const char* const states[] = {"Активный", "Пассивный", "Восстановлен", "Сработал",
                                  "Замкнут",  "Обрыв",     "Исключен",     "Неисправен"};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(TLargeStatusForm::StateText(code), states[code]);
    EXPECT_EQ(TLargeStatusForm::StateText(-1), "");
    EXPECT_EQ(TLargeStatusForm::StateText(8), "");
    const char* const stages[] = {"Инициализация...", "Регистрация в GSM сети...", "Вход в GPRS...",
                                  "Соединение с сервером...", "Подключен к серверу"};
    for (int code = 0; code < 5; ++code)
        EXPECT_EQ(TLargeStatusForm::StageText(code), stages[code]);
}

TEST_F(StatusTest, RepliesOfOtherLengths)
{
    // Model is the row in kModels; Shown is both the expected return value and whether the supply
    // field gets filled.
    struct Case
    {
        int Model;
        int Length;
        bool Shown;
    };
    const Case cases[] = {
        {0, 26, true}, {0, 27, false}, {0, 25, false},  // 16-input radio: exactly 26
        {1, 58, true}, {1, 40, true},  {1, 26, true},   // 16-input GSM: 58 full, 26 and more short
        {1, 25, false},                                  //
        {2, 34, true}, {2, 26, false}, {3, 34, true},   // 8-input: exactly 34
        {3, 58, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Model) + ":" + std::to_string(c.Length));
        std::unique_ptr<TLargeStatusForm> form(kModels[c.Model].Create(nullptr));
        std::vector<quint8> r = Record(form->Variant());
        // Cuts the full record or pads it with zeros, so the content stays plausible and the
        // length alone decides.
        r.resize(size_t(c.Length), 0);
        EXPECT_EQ(form->TakeStateReply(r.data(), c.Length), c.Shown);
        EXPECT_EQ(form->OutV->text(), c.Shown ? "12.50" : "");
    }
    EXPECT_FALSE(std::unique_ptr<TLargeStatusForm>(kModels[0].Create(nullptr))->TakeStateReply(nullptr, 26));
}

TEST_F(StatusTest, ShortDisplayOfThe16InputGsmForm)
{
    TStatistQelForm_gsm form(nullptr);
    std::vector<quint8> r = Record(form.Variant());
    form.ShowState(r.data(), int(r.size()));
    EXPECT_EQ(form.NumSimEdit->text(), "2");

    // Low byte first: 0x03E8 is 1000 hundredths of a volt.
    r[0] = 0xE8;  // 10.00 V
    r[1] = 0x03;
    r[8] = 5;     // an unknown stage leaves the text
    r[57] = 0;
    // At 40 bytes the reply takes the short path: supply and input states are refreshed, while the
    // measured values and the SIM number are not taken from it.
    r.resize(40);
    EXPECT_TRUE(form.TakeStateReply(r.data(), 40));
    EXPECT_EQ(form.OutV->text(), "10.00");
    EXPECT_EQ(form.GSMState->text(), "Подключен к серверу");
    EXPECT_EQ(form.Inputs[0]->text(), "Сработал");  // no measured values
    EXPECT_EQ(form.NumSimEdit->text(), "2");        // the SIM number stays
    EXPECT_EQ(form.ReplyCountdown, 5);

    // A null record of length 0 is how the fields are blanked with dashes; the SIM number is left
    // out of that.
    form.ShowStateShort(nullptr, 0);
    for (QLineEdit* e : form.Inputs)
        EXPECT_EQ(e->text(), "-");
    for (QLineEdit* e : {form.OutV, form.ClockV, form.AccV, form.GSMSig, form.GSMState})
        EXPECT_EQ(e->text(), "-");
    EXPECT_EQ(form.NumSimEdit->text(), "2");
}

TEST_F(StatusTest, ASilentDeviceIsCleared16InputGsmOnTheFifthTick)
{
    // Zero would stand for no code and make the form ask the user when it opens.
    engine.AccessCode = 1;
    engine.DeviceInfo.SetTypeCode(52);
    TStatistQelForm_gsm form(&engine);
    form.Timer1.stop();
    std::vector<quint8> r = Record(form.Variant());
    form.ShowState(r.data(), int(r.size()));
    for (int tick = 1; tick <= 4; ++tick) {
        // Emptied before each tick, since a queue with commands in it would hold back the poll.
        engine.ConfigQueue.Clear();
        form.Timer1Timer();
        EXPECT_EQ(form.OutV->text(), "12.50") << tick;
        EXPECT_EQ(engine.ConfigQueue.Count(), 2) << tick;  // login and query
    }
    engine.ConfigQueue.Clear();
    // The tick that finds the device silent for too long writes the dashes and leaves the
    // countdown at 5 again, in place of polling.
    form.Timer1Timer();
    EXPECT_EQ(form.OutV->text(), "-");
    EXPECT_EQ(form.NumSimEdit->text(), "2");
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());  // no query on that tick
    EXPECT_EQ(form.ReplyCountdown, 5);
}

TEST_F(StatusTest, PollingQueriesTheModelsStateBlock)
{
    // The last query byte follows the type code, not just the form: row 3 asks with 82 for type 69
    // but with 83 for types 62 and 56, and type 56 gives 83 in row 1 too.
    struct Case
    {
        int Model;
        quint16 TypeCode;
        const char* Query;
    };
    const Case cases[] = {
        {0, 50, "D0 04 0D 04 81 "}, {1, 52, "D0 04 0D 04 82 "}, {1, 56, "D0 04 0D 04 83 "},
        {2, 57, "D0 04 0D 04 84 "}, {3, 69, "D0 04 0D 04 82 "}, {3, 62, "D0 04 0D 04 83 "},
        {3, 56, "D0 04 0D 04 83 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Model) + ":" + std::to_string(c.TypeCode));
        // Drops what the previous round's form left queued, so the count of 6 belongs to the new
        // form.
        engine.ActionStopExecute();
        engine.AccessCode = 77;
        // Set to 1 so that the 0 expected later shows that opening the form resets it.
        engine.WriteModeTag = 1;
        engine.DeviceInfo.SetTypeCode(c.TypeCode);
        std::unique_ptr<TLargeStatusForm> form(kModels[c.Model].Create(&engine));
        EXPECT_TRUE(form->Timer1.isActive());
        EXPECT_EQ(form->Timer1.interval(), 2000);
        // The first tick at once: login, serial, name, versions, then the query.
        ASSERT_EQ(engine.ConfigQueue.Count(), 6);
        EXPECT_EQ(ByteAt(engine.ConfigQueue.At(0), 2), CmdLogin);
        EXPECT_EQ(HexLine(engine.ConfigQueue.At(1)), "D0 04 02 11 00 ");
        EXPECT_EQ(HexLine(engine.ConfigQueue.At(2)), "D0 04 07 01 00 ");
        EXPECT_EQ(HexLine(engine.ConfigQueue.At(4)), "D0 04 07 03 00 ");
        EXPECT_EQ(HexLine(engine.ConfigQueue.At(5)), c.Query);
        EXPECT_EQ(engine.WriteModeTag, 0);
        EXPECT_TRUE(engine.ResponseTimerActive());  // the head went out
        // Later ticks: login and query only.
        engine.ActionStopExecute();
        form->Timer1Timer();
        ASSERT_EQ(engine.ConfigQueue.Count(), 2);
        EXPECT_EQ(HexLine(engine.ConfigQueue.At(1)), c.Query);
    }
}

TEST_F(StatusTest, AtMostOnePollIsOutstanding)
{
    engine.AccessCode = 5;
    TStatJuxRForm form(&engine);
    form.Timer1.stop();
    const int queued = engine.ConfigQueue.Count();
    // The device does not answer: ticks do not add logins and queries.
    for (int i = 0; i < 10; ++i)
        form.Timer1Timer();
    EXPECT_EQ(engine.ConfigQueue.Count(), queued);
    // Once the poll has been answered the next tick polls again.
    engine.ConfigQueue.Clear();
    // An empty queue is what the form takes for an answered poll; the two new commands are login
    // and query.
    form.Timer1Timer();
    EXPECT_EQ(engine.ConfigQueue.Count(), 2);
}

TEST_F(StatusTest, TheCodeIsAskedOnceWhenTheFormOpensNeverByThePoll)
{
    // Cancelled when the form opens: the poll never asks again.
    ui.AccessCodes = {std::nullopt};
    // AccessCodes scripts the first prompt as cancelled; the next prompt, for the second form,
    // falls back to this answer.
    ui.DefaultAccessCode = QString("1234");
    {
        TStatistJuxForm_gsm form(&engine);
        form.Timer1.stop();
        EXPECT_EQ(ui.AccessPrompts, 1);
        for (int i = 0; i < 5; ++i)
            form.Timer1Timer();
        EXPECT_EQ(ui.AccessPrompts, 1);
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
        // With a code known (the user logged in elsewhere) polling starts.
        engine.AccessCode = 1234;
        form.Timer1Timer();
        // The full opening sequence of 6 comes with the first tick that has a code, even though
        // five ticks without one went by before.
        EXPECT_EQ(engine.ConfigQueue.Count(), 6);
        EXPECT_EQ(ui.AccessPrompts, 1);
    }
    // Answered when the form opens: polling starts at once.
    engine.ClearConfigQueue();
    // Back to no code, so the second form has to prompt again; its answer ends up in the engine as
    // the number 1234.
    engine.AccessCode = 0;
    TStatistJuxForm_gsm form(&engine);
    form.Timer1.stop();
    EXPECT_EQ(ui.AccessPrompts, 2);
    EXPECT_EQ(engine.AccessCode, 1234u);
    EXPECT_EQ(engine.ConfigQueue.Count(), 6);
}

TEST_F(StatusTest, AnotherExchangeKeepsItsContinuation)
{
    engine.AccessCode = 5;
    // A read from elsewhere is already pending, with a callback to run after it. The form's first
    // tick must add no commands and leave OnQueueEmpty in place.
    engine.QueueReadParam(25, 0);
    bool ran = false;
    engine.OnQueueEmpty = [&ran] { ran = true; };
    TStatistQelForm form(&engine);
    form.Timer1.stop();
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    ASSERT_TRUE(engine.OnQueueEmpty);
    engine.OnQueueEmpty();
    EXPECT_TRUE(ran);
}

TEST_F(StatusTest, ClosingStopsThePolling)
{
    engine.AccessCode = 5;
    auto* form = new TStatistQelForm(&engine);
    host.ShowEditor(form);
    EXPECT_TRUE(form->Timer1.isActive());
    // Timer1 is read after close(), so closing may stop the timer but must not delete the form at
    // once.
    form->close();
    EXPECT_FALSE(form->Timer1.isActive());
    host.ShowEditor(nullptr);
}
