/*
 * Checks a timer editor that maps a five-byte record to one of three schedules, an action and a
 * partition. Binding decodes the record and picks the schedule; typed values are checked when a
 * field loses focus and again on Apply. Apply writes the record, then calls OnApplied and, after a
 * partition choice, OnPartitionChanged. Tests that follow the focus show the page first, and those
 * that move the real keyboard focus also need an active window.
 */
#include "EditorPage.h"

#include "editors/TimerForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QFocusEvent>

namespace {
struct TimerForm : EditorPage
{
    TTimerForm* form = new TTimerForm(page.get());
    QTreeWidgetItem* node = Node(KindTimer, 1);
    // The bytes are action, day, hour, minute and flags. In the flags, bit 0 means active and the
    // partition index starts at bit 2, while bits 1 and 7 are kept as they were. Day 33 stands for
    // every day and hour 25 for every hour.
    quint8* rec = Rec(Timers, 1);
    void Bind(int count = 4)
    {
        form->BindTimer(node, rec, count, Rec(PartitionNames), Rec(ArmingTypeNames));
    }
    void LoseFocus(QLineEdit* edit)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
};
}  // namespace

TEST_F(TimerForm, ReadingRuleChoosesTheSchedule)
{
    struct Case
    {
        int day, hour, minute;
        int schedule;
        const char *dayText, *hourText, *minuteText;
        int storedDay, storedHour;
    };
    // After the schedule come the shown texts, then the day and hour stored by Apply. Special
    // values do not reach the fields: days 33 and 40 show as 1, hour 25 as 0. Apply turns day 40
    // into 33 and minute 70 into 0, and the hourly schedule replaces day 5 with 33.
    const Case cases[] = {
        {33, 25, 7, TTimerForm::Hourly, "1", "0", "7", 33, 25},
        {5, 25, 7, TTimerForm::Hourly, "5", "0", "7", 33, 25},  // the hour rule wins
        {40, 10, 70, TTimerForm::Daily, "1", "10", "0", 33, 10},
        {12, 8, 30, TTimerForm::Monthly, "12", "8", "30", 12, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        SetBytes(Timers, 1, {0, c.day, c.hour, c.minute, 0x01});
        Bind();
        EXPECT_EQ(form->TypeComboBox->currentIndex(), c.schedule);
        EXPECT_EQ(form->DateEdit->text(), c.dayText);
        EXPECT_EQ(form->HoursEdit->text(), c.hourText);
        EXPECT_EQ(form->MinEdit->text(), c.minuteText);
        EXPECT_EQ(form->DateEdit->isHidden(), c.schedule != TTimerForm::Monthly);
        EXPECT_EQ(form->Label2->isHidden(), c.schedule != TTimerForm::Monthly);
        EXPECT_EQ(form->HoursEdit->isHidden(), c.schedule == TTimerForm::Hourly);
        EXPECT_FALSE(form->MinEdit->isHidden());
        form->Apply();
        EXPECT_EQ(rec[1], c.storedDay);
        EXPECT_EQ(rec[2], c.storedHour);
        EXPECT_EQ(rec[3], c.minute > 59 ? 0 : c.minute);
    }
}

TEST_F(TimerForm, ActionsNameTheArmingTypesOfThePartition)
{
    SetBytes(Timers, 1, {4, 1, 1, 1, 0x01 | (1 << 2)});
    Bind();
    EXPECT_EQ(Items(form->ActionComboBox),
              QStringList({"Постановка по типу 1 'П2т1'", "Постановка по типу 2 'П2т2'", "Постановка по типу 3 'П2т3'",
                           "Постановка по типу 4 'П2т4'", "Снятие с охраны", "Формирование события"}));
    EXPECT_EQ(form->ActionComboBox->currentIndex(), 4);
    EXPECT_EQ(form->PartNamesCombo->currentIndex(), 1);
    // Actions 0-3 arm by the partition's own four types, 4 disarms and 5 makes an event. Another
    // partition renames the first four, but the chosen index has to stay.
    Choose(form->PartNamesCombo, 2);
    EXPECT_EQ(form->ActionComboBox->itemText(0), "Постановка по типу 1 'П3т1'");
    EXPECT_EQ(form->ActionComboBox->currentIndex(), 4);
}

TEST_F(TimerForm, ApplyStoresEveryFieldAndReportsThePartition)
{
    SetBytes(Timers, 1, {0, 10, 10, 10, 0x80 | 0x02});  // inactive, bits 1 and 7 kept
    Bind();
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);
    std::vector<std::pair<int, int>> applied;
    std::vector<int> changed;
    form->OnApplied = [&](int i, int v) { applied.push_back({i, v}); };
    form->OnPartitionChanged = [&](int p) {
        EXPECT_EQ(applied.size(), changed.size() + 1);  // after OnApplied
        changed.push_back(p);
    };
    form->ActivityCBox1->click();
    EXPECT_FALSE(form->Panel1->isHidden());
    Choose(form->ActionComboBox, 5);
    Type(form->DateEdit, "31");
    Type(form->HoursEdit, "23");
    Type(form->MinEdit, "59");
    Choose(form->PartNamesCombo, 1);
    EXPECT_TRUE(form->Modified);
    form->Apply();
    // Action 5, day 31 is 1f, hour 23 is 17 and minute 59 is 3b. The flags keep 0x80 | 0x02 and
    // gain 0x01 for active and 1 << 2 for the partition, which makes 0x87.
    EXPECT_EQ(Bytes(rec, 5), QByteArray::fromHex("051f173b87"));
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(changed, std::vector<int>({2}));
    EXPECT_EQ(OverlayIndex(node), -1);
    EXPECT_FALSE(form->Modified);

    form->Apply();  // the change mark stays until the next bind
    EXPECT_EQ(changed.size(), 2u);
    Bind();
    form->Apply();
    EXPECT_EQ(changed.size(), 2u);
}

TEST_F(TimerForm, ApplyChecksTheShownFieldsFirst)
{
    SetBytes(Timers, 1, {1, 12, 8, 30, 0x01});
    struct Case
    {
        // A pointer to member lets the table name a field without a form; form->*c.edit picks it
        // out when the case runs.
        QLineEdit* TTimerForm::*edit;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {&TTimerForm::DateEdit, "32", "Ошибка параметра 'Дата':\nВведено неправильное значение даты: 32"},
        {&TTimerForm::DateEdit, "0", "Ошибка параметра 'Дата':\nВведено неправильное значение даты: 0"},
        {&TTimerForm::DateEdit, "", "Ошибка параметра 'Дата':\nДата не указана!"},
        {&TTimerForm::HoursEdit, "24", "Ошибка параметра 'Часы':\nВведено неправильное значение даты: 24"},
        {&TTimerForm::HoursEdit, "", "Ошибка параметра 'Часы':\nЗначение часов не указано!"},
        {&TTimerForm::MinEdit, "60", "Ошибка параметра 'Минуты':\nВведено неправильное значение минут: 60"},
        {&TTimerForm::MinEdit, "", "Ошибка параметра 'Минуты':\nЗначение минут не указано!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Binding again brings back the record's valid values, so each case has one wrong field
        // and an error left by the previous case cannot answer for it.
        Bind();
        Choose(form->ActionComboBox, 4);  // a change that must not be stored either
        Type(form->*c.edit, c.text);
        ExpectRefused(form, c.error);
    }
}

// A record as the device sent it (or as a new configuration holds it, all
// zero) applies untouched: only what the user typed is checked, and a refused
// field takes the focus.
TEST_F(TimerForm, ValuesTheRecordHoldsPassAndARefusedFieldTakesTheFocus)
{
    SetBytes(Timers, 1, {0, 0, 0, 0, 0x00});
    Bind();
    page->ShowEditor(form);
    host.Panel()->show();
    EXPECT_EQ(form->DateEdit->text(), "0");
    LoseFocus(form->DateEdit);
    EXPECT_TRUE(ui.Messages.isEmpty());
    form->ActivityCBox1->click();
    // Day 0 is refused when typed, but here it came from the record and was not touched, so Apply
    // lets it through and changes only the active bit.
    form->Apply();
    EXPECT_EQ(Bytes(rec, 5), QByteArray::fromHex("0000000001"));

    Type(form->HoursEdit, "24");
    ExpectRefused(form, "Ошибка параметра 'Часы':\nВведено неправильное значение даты: 24");
    // The form's focusWidget() is the child last given the focus within it, which does not depend
    // on the window being active.
    EXPECT_EQ(form->focusWidget(), form->HoursEdit);
    Type(form->HoursEdit, "23");
    form->Apply();
    EXPECT_EQ(Bytes(rec, 5), QByteArray::fromHex("0000170001"));
}

TEST_F(TimerForm, FieldsHiddenByTheScheduleOrInactivityDoNotBlock)
{
    SetBytes(Timers, 1, {1, 12, 8, 30, 0x01});
    Bind();
    Type(form->DateEdit, "45");
    Choose(form->TypeComboBox, TTimerForm::Daily);
    // The daily schedule hides the typed 45, so it is not checked, and 33 (0x21) is stored as the
    // day.
    form->Apply();
    EXPECT_EQ(Bytes(rec, 5), QByteArray::fromHex("0121081e01"));

    // An inactive timer stores what the editor shows as an active one does,
    // and a wrong value is refused the same way.
    Bind();
    Type(form->MinEdit, "45");
    Choose(form->ActionComboBox, 5);
    form->ActivityCBox1->click();
    form->Apply();
    // Minute 45 is 0x2d and action 5 is stored too, while the last byte loses its active bit. The
    // refused 77 below must leave exactly these bytes.
    EXPECT_EQ(Bytes(rec, 5), QByteArray::fromHex("0521082d00"));
    Bind();
    Type(form->MinEdit, "77");
    EXPECT_THROW(form->Apply(), TEditError);
    EXPECT_EQ(Bytes(rec, 5), QByteArray::fromHex("0521082d00"));
}

TEST_F(TimerForm, LeavingAFieldChecksIt)
{
    SetBytes(Timers, 1, {1, 12, 8, 30, 0x01});
    Bind();
    page->ShowEditor(form);
    host.Panel()->show();
    host.Panel()->activateWindow();
    // The setFocus() calls further down move the application's focus only in an active window, so
    // the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.Panel()));
    Type(form->DateEdit, "32");
    LoseFocus(form->DateEdit);
    EXPECT_EQ(ui.Messages, QStringList({"Введено неправильное значение даты: 32"}));
    EXPECT_EQ(form->focusWidget(), form->DateEdit);
    EXPECT_EQ(form->DateEdit->selectedText(), "32");

    Type(form->HoursEdit, "30");
    LoseFocus(form->HoursEdit);
    EXPECT_EQ(ui.Messages.last(), "Введено неправильное значение даты: 30");
    Type(form->MinEdit, "");
    LoseFocus(form->MinEdit);
    EXPECT_EQ(ui.Messages.last(), "Значение минут не указано!");
    Type(form->MinEdit, "5");
    LoseFocus(form->MinEdit);
    EXPECT_EQ(ui.Messages.size(), 3);

    // A real move of the focus with the mouse.
    form->DateEdit->setFocus(Qt::MouseFocusReason);
    Type(form->DateEdit, "0");
    form->MinEdit->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ui.Messages.last(), "Введено неправильное значение даты: 0");
    EXPECT_EQ(QApplication::focusWidget(), form->DateEdit);
    EXPECT_EQ(form->DateEdit->selectedText(), "0");

    // A window closed with a wrong value in the field asks nothing while it goes.
    const qsizetype asked = ui.Messages.size();
    // Hiding comes before the focus loss, as when a window closes. The field still holds the
    // invalid 0, so a check made regardless of visibility would add a message.
    host.Panel()->hide();
    LoseFocus(form->DateEdit);
    EXPECT_EQ(ui.Messages.size(), asked);
}

TEST_F(TimerForm, DigitsOnlyAndTwoCharacters)
{
    SetBytes(Timers, 1, {1, 12, 8, 30, 0x01});
    Bind();
    form->MinEdit->clear();
    // The x is dropped and the 7 finds both places taken, which leaves 45.
    QTest::keyClicks(form->MinEdit, "4x57");
    EXPECT_EQ(form->MinEdit->text(), "45");
}

TEST_F(TimerForm, NoRecordNoPartitionsAndRevert)
{
    try {
        form->BindTimer(node, nullptr, 4, Rec(PartitionNames), Rec(ArmingTypeNames));
        ADD_FAILURE();
    } catch (const TEditError& e) {
        EXPECT_EQ(e.Text, "Конфигурация таймера некорректна.");
    }

    // Without partitions the choice is off and the stored partition kept.
    SetBytes(Timers, 1, {0, 3, 4, 5, 0x01 | (3 << 2)});
    // With no partition to choose, Apply keeps the stored index 3 and reports it as 4, since this
    // editor's callbacks count partitions from 1.
    Bind(0);
    EXPECT_FALSE(form->PartNamesCombo->isEnabled());
    int reported = -1;
    form->OnApplied = [&](int, int p) { reported = p; };
    form->Apply();
    EXPECT_EQ(rec[4], 0x01 | (3 << 2));
    EXPECT_EQ(reported, 4);

    Bind();
    Type(form->DateEdit, "9");
    Choose(form->TypeComboBox, TTimerForm::Hourly);
    form->Revert();
    EXPECT_EQ(form->DateEdit->text(), "3");
    EXPECT_EQ(form->TypeComboBox->currentIndex(), TTimerForm::Monthly);
    EXPECT_FALSE(form->Modified);
}
