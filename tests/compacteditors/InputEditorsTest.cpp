// The compact input editors through their widgets: the delay rules per zone
// function, the limits, the lists each member offers per input, a stored
// function the list lacks, and the calibration request.

#include "pages/StoredValue.h"
#include "compacteditors/CompactEditorsSupport.h"
#include "editors/CompactInputForm.h"
#include "pages/TreeNodes.h"
#include "protocol/CompactRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {
using Record = std::array<quint8, 10>;
using Maker = std::function<TCompactInputForm*(TCommForm*)>;

// Pairs a printable name with a factory, so a loop can build each concrete editor and drive it
// through the base class pointer. The name also serves as the lookup key in Find and as the trace
// text of a failing case.
struct Member
{
    const char* Name;
    // With a null page the caller has to delete the form itself, hence the unique_ptr in the tests
    // that pass nullptr.
    Maker Make;
};

// The small radio panel's form, TInputsFormXar, is not in this table, so loops over the table do
// not cover it.
const Member kMembers[] = {
    {"Xeb", [](TCommForm* p) { return new TInputsFormXeb(p); }},
    {"XebGSM", [](TCommForm* p) { return new TInputsFormXebGSM(p); }},
    {"Zuk", [](TCommForm* p) { return new TInputsFormZuk(p); }},
    {"Wyv", [](TCommForm* p) { return new TInputsFormWyv(p); }},
    {"Kyv", [](TCommForm* p) { return new TInputsFormKyv(p); }},
};

// An enabled input with the given function, valid values, and bytes 0-3 and
// bit 7 of byte 9 set.
Record MakeRecord(int function)
{
    // Bytes 4 to 8 are entry delay, exit delay, trigger time, restore time and threshold. Their
    // values all differ, so a value written to the wrong byte shows up in a comparison of whole
    // records.
    Record r{0xA1, 0xA2, 0xA3, 0xA4, 10, 20, 30, 40, 50, 0};
    // The function takes bits 0-5 and bit 6 means enabled. Function 13 gives 0x80 | 0x40 | 13 =
    // 0xCD. A function above 63 would run into the two flag bits.
    r[9] = quint8(0x80 | 0x40 | function);
    return r;
}

// Replaces the text through key events, as opposed to setText, so the edit's user-input handling
// runs as well. With an empty text the Backspace on the selection does all the work and leaves the
// box empty.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Picks the item of the list that carries code, as a user would.
void ChooseCode(QComboBox* combo, int code)
{
    // Looks the item up by its data, because a code need not equal its position in the list. A
    // failed assertion leaves this helper but not the calling test.
    const int index = combo->findData(code);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal has
    // to be raised by hand for the form to react.
    emit combo->activated(index);
}

// The messages are compared whole, line break included, so a change of wording in the editor has
// to be repeated here.
const char* const kEntryError =
    "Ошибка параметра 'Задержка на вход':\nЗначение параметра должно находиться в пределах 1-255 С!";
const char* const kExitError =
    "Ошибка параметра 'Задержка на выход':\nЗначение параметра должно находиться в пределах 1-255 С!";
const char* const kTriggerError =
    "Ошибка параметра 'Время сработки':\nЗначение параметра должно находиться в пределах 0-255!";
const char* const kRestoreError =
    "Ошибка параметра 'Время восстановления':\nЗначение параметра должно находиться в пределах 0-255!";
const char* const kThresholdError =
    "Ошибка параметра 'Порог сработки, % от номинала':\nЗначение параметра должно находиться в пределах 0-100%!";

// Flattens the list to "text=code" strings, so one comparison covers order, captions and codes. An
// item without data would read as code 0.
QStringList Items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << QString("%1=%2").arg(combo->itemText(i)).arg(combo->itemData(i).toInt());
    return out;
}
}  // namespace

// Each member meets each case with a fresh form and record, so no case depends on what an earlier
// one left behind.
TEST(CompactInputEditors, DelayRulesPerZoneFunction)
{
    struct Case
    {
        int Code;          // the function chosen (the quick zone is 5 in the positional list)
        const char* Entry;
        const char* Exit;
        // An empty string means that Apply has to succeed; the loop tests its first character to
        // choose between the two sets of checks.
        const char* Error;
        int StoredEntry;   // when applied
        int StoredExit;
    };
    const Case cases[] = {
        {0, "0", "5", kEntryError, 0, 0},
        {0, "", "5", kEntryError, 0, 0},  // empty becomes 0
        {1, "256", "5", kEntryError, 0, 0},
        {1, "5", "0", kExitError, 0, 0},
        {0, "255", "1", "", 255, 1},
        {1, "1", "255", "", 1, 255},
        // Other functions hide the delays and leave them unchecked; their
        // boxes are stored as they read, empty ones as 0.
        {2, "0", "", "", 0, 0},
        {2, "7", "255", "", 7, 255},
        // A hidden box above a byte keeps the stored byte (10 and 20).
        {-1, "999", "256", "", 10, 20},  // the quick zone, whatever its code
        {-1, "3", "300", "", 3, 20},
    };
    for (const Member& m : kMembers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1 code %2 '%3' '%4'").arg(m.Name).arg(c.Code).arg(c.Entry, c.Exit).toStdString());
            std::unique_ptr<TCompactInputForm> form(m.Make(nullptr));
            // Function 2 hides the delays, so cases 0 and 1 also prove that choosing a delayed
            // zone brings the panel back.
            Record record = MakeRecord(2);
            const Record before = record;
            // No input has the index -1, so this value tells "never called" from a call for input
            // 0.
            int applied = -1;
            form->OnApplied = [&](int index, int) { applied = index; };
            // The form works on the caller's bytes: Apply writes into this very array, which
            // therefore has to stay in place while the form is in use.
            form->BindInput(nullptr, record.data(), 0);
            if (c.Code >= 0) {
                ChooseCode(form->FuncComboBox, c.Code);
            } else {
                // The quick zone is code 5 in the Xeb list but 3 in the Zuk list, so it is found
                // by its caption.
                const int quick = form->FuncComboBox->findText("Быстрая зона");
                form->FuncComboBox->setCurrentIndex(quick);
                emit form->FuncComboBox->activated(quick);
            }
            // The form is never shown here, so isVisible would be false in any case. isHidden
            // still tells whether the panel itself was hidden.
            EXPECT_EQ(form->DelayPanel->isHidden(), c.Code != 0 && c.Code != 1);
            form->DelayInEdit->setText(c.Entry);
            form->DelayOutEdit->setText(c.Exit);
            EXPECT_EQ(ApplyText(*form), QString::fromUtf8(c.Error));
            // A refusal has to be complete: all ten bytes stay as they were, and OnApplied is not
            // called.
            if (*c.Error) {
                EXPECT_EQ(record, before);
                EXPECT_EQ(applied, -1);
                continue;
            }
            const CompactInputRecord r(record.data());
            EXPECT_EQ(r.EntryDelay(), c.StoredEntry);
            EXPECT_EQ(r.ExitDelay(), c.StoredExit);
            EXPECT_EQ(applied, 0);
            // Compared with the form's own idea of the choice, since the expected code of the
            // quick zone differs between members.
            EXPECT_EQ(r.Function(), form->ChosenCode());
            // Bytes 0-3 and bit 7 of byte 9 are the device's.
            EXPECT_EQ(std::vector<quint8>(record.begin(), record.begin() + 4),
                      std::vector<quint8>(before.begin(), before.begin() + 4));
            EXPECT_TRUE(record[9] & 0x80);
        }
    }
}

// Each case changes one box of a valid record, so a refusal can come from that box alone.
TEST(CompactInputEditors, LimitsOfTheTimesAndTheThreshold)
{
    struct Case
    {
        // A pointer to member lets one loop address any of the three boxes.
        QLineEdit* TCompactInputForm::*Field;
        const char* Text;
        const char* Error;
        int Offset;
        // Unused when Error is set, because a refused record is compared as a whole instead.
        int Stored;
    };
    const Case cases[] = {
        {&TCompactInputForm::SetDelayEdit, "255", "", 6, 255},
        {&TCompactInputForm::SetDelayEdit, "256", kTriggerError, 6, 0},
        {&TCompactInputForm::SetDelayEdit, "", "", 6, 0},  // shows "0" first
        {&TCompactInputForm::ResetDelayEdit, "256", kRestoreError, 7, 0},
        {&TCompactInputForm::TreshEdit, "100", "", 8, 100},
        {&TCompactInputForm::TreshEdit, "101", kThresholdError, 8, 0},
        // An empty threshold is no number: refused with its message.
        {&TCompactInputForm::TreshEdit, "", kThresholdError, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TInputsFormXeb form;
        Record record = MakeRecord(5);
        const Record before = record;
        form.BindInput(nullptr, record.data(), 1);
        Type(form.*c.Field, c.Text);
        // Typing alone marks the form as modified, before any Apply.
        EXPECT_TRUE(form.Modified);
        EXPECT_EQ(ApplyText(form), QString::fromUtf8(c.Error));
        if (*c.Error) {
            EXPECT_EQ(record, before);
            // After a refusal the form still counts as modified, as the typed value has not been
            // stored.
            EXPECT_TRUE(form.Modified);
        } else {
            EXPECT_EQ(record[size_t(c.Offset)], c.Stored);
            // The box is brought in line with the stored number, so an emptied trigger time reads
            // "0" after Apply.
            EXPECT_EQ((form.*c.Field)->text(), QString::number(c.Stored));
        }
    }
}

// The Zuk, Wyv and Kyv forms are bound twice, to inputs on either side of a change in the list, so
// a bind has to rebuild the list and not add to the old one.
TEST(CompactInputEditors, ListsPerMemberAndInput)
{
    const QStringList fullXeb = {"Зона с задержкой=0", "Внутренняя зона=1", "24х.часовая=2",
                                 "Пожарн. зона пасс.=3", "Пожарн. зона акт.=4", "Быстрая зона=5",
                                 "Постан. тумблером=6", "Постан. кнопкой=7", "Снятие кнопкой=8",
                                 "Кнопка \"Тревога\"=9", "Сброс пож. трев.=10", "Вход отметки=11",
                                 "Флаг пользоват.1=12"};
    // Function 0 is in the lists spelled out below, so no unlisted stored code can affect what
    // they show.
    Record record = MakeRecord(0);
    TInputsFormXeb xeb;
    xeb.BindInput(nullptr, record.data(), 4);
    EXPECT_EQ(Items(xeb.FuncComboBox), fullXeb);

    TInputsFormZuk zuk;
    zuk.BindInput(nullptr, record.data(), 0);
    EXPECT_EQ(Items(zuk.FuncComboBox),
              (QStringList{"Зона с задержкой=0", "Внутренняя зона=1", "24х.часовая=2", "Быстрая зона=3",
                           "Постан. тумблером=4", "Постан. кнопкой=5", "Снятие кнопкой=6", "Кнопка \"Тревога\"=7",
                           "Вход отметки=8", "Флаг пользоват.1=9"}));
    // From this input on the fire zones replace the mark input and the user flag. They carry codes
    // 10 and 11 at positions 3 and 4, so position and code part ways here.
    zuk.BindInput(nullptr, record.data(), 2);
    EXPECT_EQ(Items(zuk.FuncComboBox),
              (QStringList{"Зона с задержкой=0", "Внутренняя зона=1", "24х.часовая=2", "Пожарн. зона пасс.=10",
                           "Пожарн. зона акт.=11", "Быстрая зона=3", "Постан. тумблером=4", "Постан. кнопкой=5",
                           "Снятие кнопкой=6", "Кнопка \"Тревога\"=7"}));

    TInputsFormWyv wyv;
    wyv.BindInput(nullptr, record.data(), 1);
    EXPECT_EQ(wyv.FuncComboBox->findData(4), -1);
    wyv.BindInput(nullptr, record.data(), 2);
    EXPECT_EQ(Items(wyv.FuncComboBox), fullXeb);

    TInputsFormKyv kyv;
    kyv.BindInput(nullptr, record.data(), 0);
    // Sixteen items on the first input; the later input has fifteen, as the entry at position 11
    // drops out.
    EXPECT_EQ(kyv.FuncComboBox->count(), 16);
    EXPECT_EQ(kyv.FuncComboBox->itemText(11), "ИБП Tovrin");
    EXPECT_EQ(kyv.FuncComboBox->itemData(15).toInt(), 15);
    kyv.BindInput(nullptr, record.data(), 2);
    EXPECT_EQ(kyv.FuncComboBox->count(), 15);
    EXPECT_EQ(kyv.FuncComboBox->findText("ИБП Tovrin"), -1);
}

// Returns a reference into the static table. An unknown name throws, which googletest reports as a
// failure of the running test.
const Member& Find(const char* name)
{
    for (const Member& m : kMembers)
        if (QString(m.Name) == name)
            return m;
    throw std::logic_error(name);
}

TEST(CompactInputEditors, APositionalListKeepsAStoredFunctionItLacks)
{
    struct Case
    {
        const char* Member;
        int Index;
        int Code;
    };
    // Code 13 lies beyond the positional list, 63 is the largest code.
    const Case cases[] = {{"Xeb", 0, 13}, {"XebGSM", 3, 63}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Member);
        std::unique_ptr<TCompactInputForm> form(Find(c.Member).Make(nullptr));
        Record record = MakeRecord(c.Code);
        form->BindInput(nullptr, record.data(), c.Index);
        // Shown so that the isVisible check below depends on the panel's own state and not on an
        // unshown window.
        form->show();
        EXPECT_TRUE(KeepsStoredChoice(form->FuncComboBox));
        EXPECT_EQ(form->FuncComboBox->currentText(), QString("%1 (вне списка)").arg(c.Code));
        EXPECT_FALSE(form->DelayPanel->isVisible());
        // Edits an unrelated field, so Apply has something to write while the function must
        // survive. Of the ten bytes just the threshold changes, from 50 to 77.
        Type(form->TreshEdit, "77");
        EXPECT_EQ(ApplyText(*form), "");
        EXPECT_EQ(record, (Record{0xA1, 0xA2, 0xA3, 0xA4, 10, 20, 30, 40, 77, quint8(0xC0 | c.Code)}));
        EXPECT_TRUE(KeepsStoredChoice(form->FuncComboBox));
    }
}

// Here the codes are not simply positions, so a stored code can be missing from the middle of the
// range. Code 10 is listed for the Zuk panel's input 2 but not for its input 1.
TEST(CompactInputEditors, AListOfCodesShowsAStoredFunctionItLacksAsItIsAndKeepsIt)
{
    struct Case
    {
        const char* Member;
        int Index;
        int Code;
    };
    // The Zuk panel's first inputs lack the fire zones (10); its later inputs
    // lack the mark input (8); the Wyv panel's first inputs lack the active
    // fire zone (4); the Kyv panel's later inputs lack 11; no list has 63.
    const Case cases[] = {{"Zuk", 1, 10}, {"Zuk", 2, 8}, {"Wyv", 0, 4}, {"Kyv", 2, 11}, {"Kyv", 0, 63}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Member << " input " << c.Index << " code " << c.Code);
        std::unique_ptr<TCompactInputForm> form(Find(c.Member).Make(nullptr));
        int applied = -1;
        form->OnApplied = [&](int index, int) { applied = index; };
        Record record = MakeRecord(c.Code);
        form->BindInput(nullptr, record.data(), c.Index);
        form->show();
        EXPECT_TRUE(KeepsStoredChoice(form->FuncComboBox));
        EXPECT_EQ(form->FuncComboBox->currentText(), QString("%1 (вне списка)").arg(c.Code));
        EXPECT_TRUE(form->FuncComboBox->toolTip().contains("(0, ")) << form->FuncComboBox->toolTip().toStdString();
        // Showing an unlisted function must not count as an edit by the user.
        EXPECT_FALSE(form->Modified);
        EXPECT_FALSE(form->DelayPanel->isVisible());
        Type(form->TreshEdit, "77");
        EXPECT_EQ(ApplyText(*form), "");
        // The stored code with bits 6-7 kept.
        EXPECT_EQ(record, (Record{0xA1, 0xA2, 0xA3, 0xA4, 10, 20, 30, 40, 77, quint8(0xC0 | c.Code)}));
        EXPECT_EQ(applied, c.Index);
        EXPECT_TRUE(KeepsStoredChoice(form->FuncComboBox));
    }
}

TEST(CompactInputEditors, AStoredFunctionTheListLacksChecksNoDelaysUntilADelayedZoneIsPicked)
{
    TInputsFormWyv form;
    Record record = MakeRecord(4);
    record[4] = 0;  // no entry delay: right for the stored fire zone, not for a delayed zone
    const Record before = record;
    form.BindInput(nullptr, record.data(), 0);
    form.show();
    EXPECT_FALSE(form.DelayInEdit->isVisible());
    // The entry delay of 0 passes because the stored function is not a delayed zone, and applying
    // without an edit leaves the record byte for byte the same.
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(record, before);
    form.FuncComboBox->setCurrentIndex(0);
    // The slot is called directly because setCurrentIndex does not emit activated. Item 0 is the
    // delayed zone, so from here on the delays are shown and checked.
    form.FuncComboBoxClick();
    EXPECT_TRUE(form.DelayInEdit->isVisible());
    EXPECT_EQ(form.DelayInEdit->text(), "0");
    EXPECT_EQ(ApplyText(form), QString::fromUtf8(kEntryError));
    EXPECT_EQ(record, before);
    Type(form.DelayInEdit, "15");
    EXPECT_EQ(ApplyText(form), "");
    // Byte 4 takes the 15 and the function bits drop from 4 to 0, which turns byte 9 from 0xC4
    // into 0xC0 with both flags kept.
    EXPECT_EQ(record, (Record{0xA1, 0xA2, 0xA3, 0xA4, 15, 20, 30, 40, 50, 0xC0}));
}

TEST(CompactInputEditors, ActivityShowsTheFieldsAndMarksTheNode)
{
    QTreeWidget tree;
    auto* node = new QTreeWidgetItem(&tree, {"Вход 3"});
    SetStateIndex(node, 2);
    TInputsFormXebGSM form;
    Record record = MakeRecord(0);
    // Clears the enabled bit, taking byte 9 from 0xC0 to 0x80, so the form opens with its fields
    // hidden.
    record[9] &= ~0x40;
    int applied = -1;
    form.OnApplied = [&](int index, int) { applied = index; };
    form.BindInput(node, record.data(), 2);
    EXPECT_EQ(form.NameEdit->text(), "Вход 3");
    // The number shown counts from 1: index 2 reads "3".
    EXPECT_EQ(form.Edit2->text(), "3");
    EXPECT_TRUE(form.Panel1->isHidden());
    QTest::mouseClick(form.UseCheckBox, Qt::LeftButton);
    EXPECT_FALSE(form.Panel1->isHidden());
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_TRUE(CompactInputRecord(record.data()).Enabled());
    EXPECT_EQ(applied, 2);
    EXPECT_FALSE(form.Modified);
    // Revert shows the record again.
    Type(form.SetDelayEdit, "9");
    // The typed 9 never reached the record, so the box goes back to the stored 30.
    form.Revert();
    EXPECT_EQ(form.SetDelayEdit->text(), "30");
    EXPECT_FALSE(form.Modified);
}

// The last byte of the request is the bound input's index, or FF for the XebGSM and Kyv forms,
// whatever input they are bound to.
TEST(CompactInputEditors, CalibrationAsksForTheBoundInputOrEveryLoop)
{
    struct Case
    {
        const char* Member;
        int Index;
        const char* Request;
        const char* Button;
    };
    const Case cases[] = {
        {"Xeb", 2, "D0 04 11 00 02", "Калибровать"},
        {"XebGSM", 2, "D0 04 11 00 FF", "Калибровать"},
        {"Zuk", 1, "D0 04 11 00 01", "Калибровать"},
        {"Wyv", 0, "D0 04 11 00 00", "Калибровать"},
        {"Kyv", 1, "D0 04 11 00 FF", "Калибровать входы"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Member);
        for (const Member& m : kMembers) {
            if (QString(m.Name) != c.Member)
                continue;
            TEditorBench bench;
            // With a code already known, the click can queue its requests without a prompt.
            bench.Engine().AccessCode = 1234;
            TCompactInputForm* form = m.Make(bench.page);
            Record record = MakeRecord(0);
            form->BindInput(nullptr, record.data(), c.Index);
            ASSERT_NE(form->CalibrateBtn, nullptr);
            form->show();
            EXPECT_EQ(form->CalibrateBtn->text(), QString::fromUtf8(c.Button));
            // The Kyv form's button has its own object name, so a lookup by name has to allow for
            // both.
            EXPECT_EQ(form->CalibrateBtn->objectName(), QString(c.Member) == "Kyv" ? "Button1" : "CalibrateBtn");
            QTest::mouseClick(form->CalibrateBtn, Qt::LeftButton);
            const QStringList queue = bench.Queue();
            // Asserted and not just expected, because the next lines index into the list.
            ASSERT_EQ(queue.size(), 2);
            EXPECT_TRUE(queue[0].startsWith("D0 08 04 00 00"));  // the login
            EXPECT_EQ(queue[1], c.Request);
            // No handler may stay behind on the engine, where it would run at the end of some
            // later exchange.
            EXPECT_FALSE(bench.Engine().OnQueueEmpty);
            EXPECT_FALSE(bench.written.isEmpty());  // the head went out
        }
    }
    // The small radio panel's form has no such button.
    TInputsFormXar xar;
    // The pointer stays null on this form, so code working through the base class has to test it
    // before use.
    EXPECT_EQ(xar.CalibrateBtn, nullptr);
}

// The scripted nullopt stands for a prompt the user cancels. Nothing may then be queued or sent,
// not even the login.
TEST(CompactInputEditors, NoCalibrationAfterACancelledLogin)
{
    TEditorBench bench;
    bench.hosted.ui.AccessCodes = {std::nullopt};
    auto* form = new TInputsFormXeb(bench.page);
    Record record = MakeRecord(0);
    form->BindInput(nullptr, record.data(), 0);
    form->show();
    QTest::mouseClick(form->CalibrateBtn, Qt::LeftButton);
    EXPECT_EQ(bench.hosted.ui.AccessPrompts, 1);
    EXPECT_TRUE(bench.Queue().isEmpty());
    EXPECT_TRUE(bench.written.isEmpty());
    // With a code given the request goes.
    bench.hosted.ui.AccessCodes = {QString("555")};
    QTest::mouseClick(form->CalibrateBtn, Qt::LeftButton);
    // Two requests again, the login and the calibration, so the earlier cancel leaves nothing
    // behind that blocks a second try.
    EXPECT_EQ(bench.Queue().size(), 2);
    EXPECT_FALSE(bench.written.isEmpty());
}
