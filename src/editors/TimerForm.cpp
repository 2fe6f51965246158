/*
 * Edits one timer record in place. BindTimer decodes the record into the widgets, Apply checks the
 * fields and encodes them back, and Revert is a second bind of the same record. The schedule is
 * not stored by itself: it is told from day and hour values outside the calendar range. The typed_
 * set is shared by the check on leaving a field and the check in Apply, so that both pass a stored
 * value the user has not touched. BindTimer has to come first, since Apply does nothing without a
 * record.
 */
#include "editors/TimerForm.h"

#include "app/engine/SessionEngine.h"
#include "editors/PartitionChoice.h"
#include "editors/ZoneFunctions.h"
#include "pages/FieldError.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include "pages/SmallDialogs.h"
#include "pages/StoredValue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kMaxPartitions = 16;
// These follow the four arming types in the action list, so their stored codes are 4 and 5.
// BindTimer's upper limit of 5 depends on this count.
const char* const kActionTexts[] = {"Снятие с охраны", "Формирование события"};
}  // namespace

TTimerForm::TTimerForm(TCommForm* owner)
    : TEditForm(owner),
      ActivityCBox1(new QCheckBox("Таймер активен")),
      Panel1(new QWidget),
      ActionComboBox(new QComboBox),
      TypeComboBox(new QComboBox),
      DateEdit(new QLineEdit),
      HoursEdit(new QLineEdit),
      MinEdit(new QLineEdit),
      Label2(new QLabel("в ")),
      PartNamesCombo(new QComboBox)
{
    setWindowTitle("Свойства таймера");
    Tag = KindTimer;
    HelpContext = 33;
    // The order must match the Schedule enum, because the list index is used as the schedule.
    TypeComboBox->addItems({"Ежемесячно", "Ежедневно", "Ежечасно"});
    // Two digits still allow 60 to 99, so the ranges are checked separately in FieldProblem.
    // textEdited is emitted for the user's typing but not for setText, which keeps the values
    // filled in by BindTimer out of typed_.
    for (QLineEdit* e : {DateEdit, HoursEdit, MinEdit}) {
        e->setMaxLength(2);
        MakeDigitsOnly(e);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this, e] { typed_.insert(e); });
    }
    dateLabel_ = new QLabel(" числа");
    hoursLabel_ = new QLabel(" часов");
    // The time row's words carry their own spaces: the row is kept tight so
    // that it fits beside the captions in a narrow pane.
    auto* when = new QHBoxLayout;
    when->setSpacing(2);
    when->addWidget(DateEdit);
    when->addWidget(dateLabel_);
    when->addWidget(Label2);
    when->addWidget(HoursEdit);
    when->addWidget(hoursLabel_);
    when->addWidget(MinEdit);
    when->addWidget(new QLabel(" минут"));
    when->addStretch();

    auto* panel = NewFormLayout(Panel1);
    panel->addRow("Будет выполнено действие: ", ActionComboBox);
    panel->addRow("Таймер должен срабатывать:", TypeComboBox);
    panel->addRow("", when);
    panel->addRow("Раздел, связанный с таймером", PartNamesCombo);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ActivityCBox1);
    layout->addWidget(Panel1);
    layout->addStretch();

    WatchChanges(this);
    connect(ActivityCBox1, &QCheckBox::toggled, Panel1, &QWidget::setVisible);
    connect(TypeComboBox, &QComboBox::activated, this, &TTimerForm::TypeComboBoxClick);
    // The arming type names belong to a partition, so picking another one relabels the action
    // list.
    connect(PartNamesCombo, &QComboBox::activated, this, [this] {
        PartitionChoiceTag = 1;
        ActionComboBoxDropDown();
    });
}

void TTimerForm::BindTimer(QTreeWidgetItem* node, quint8* record, int partitionCount, const quint8* partitionNames,
                           const quint8* armingTypeNames)
{
    // Thrown before any member changes, so a failed bind leaves the earlier binding whole.
    if (!record)
        throw TEditError("Конфигурация таймера некорректна.");
    node_ = node;
    record_ = record;
    count_ = std::clamp(partitionCount, 0, kMaxPartitions);
    names_ = partitionNames;
    armingNames_ = armingTypeNames;

    BindPartitionChoice(this, PartNamesCombo, names_, count_);
    typed_.clear();

    const TimerRecord rec(record_);
    // A day above 31 means every day and an hour above 23 means every hour; hourly wins when both
    // hold. Day 15 with hour 8 is monthly, day 40 with hour 8 is daily. The field without a real
    // value gets a placeholder, 1 or 0, ready for a change of schedule.
    const bool daily = rec.Day() > 31;
    const bool hourly = rec.Hour() > 23;
    DateEdit->setText(QString::number(daily ? 1 : rec.Day()));
    HoursEdit->setText(QString::number(hourly ? 0 : rec.Hour()));
    MinEdit->setText(QString::number(rec.Minute() > 59 ? 0 : rec.Minute()));
    TypeComboBox->setCurrentIndex(hourly ? Hourly : daily ? Daily : Monthly);
    // Setting the index from code does not emit activated, so the fields are shown or hidden here
    // by hand.
    ShowSchedule(TypeComboBox->currentIndex());

    // An action code above 5 has no list entry and selects nothing. Apply then leaves the action
    // in the record alone.
    FillActions(rec.Partition(), rec.Action() <= 5 ? rec.Action() : -1);

    ActivityCBox1->setChecked(rec.Active());
    // toggled is not emitted when the box already has this state, so the panel is set directly as
    // well.
    Panel1->setVisible(rec.Active());
    // A partition beyond the list is shown as it is and kept until the user
    // picks one.
    const int listed = ListedChoices(PartNamesCombo);
    if (count_ > 0)
        ShowStoredChoice(PartNamesCombo, rec.Partition(), rec.Partition() < listed ? rec.Partition() : -1);
    else
        PartNamesCombo->setCurrentIndex(rec.Partition() < listed ? rec.Partition() : listed > 0 ? 0 : -1);
    if (node_)
        SetNodeActive(node_, rec.Active());
    // Cleared last, so that filling the widgets does not count as a change by the user.
    Modified = false;
}

void TTimerForm::FillActions(int partition, int action)
{
    // Rebuilds the whole list, since the captions of the first four entries contain the
    // partition's own names.
    ActionComboBox->clear();
    const int limit = std::max(count_, 1);  // a panel without a choice has partition 0
    for (int n = 1; n <= 4; ++n)
        ActionComboBox->addItem("Постановка по типу " + QString::number(n) + " '" +
                                ArmingTypeName(armingNames_, partition, n - 1, limit) + "'");
    for (const char* text : kActionTexts)
        ActionComboBox->addItem(text);
    // Set even for -1: a combo box selects its first item by itself when items are added to an
    // empty list.
    ActionComboBox->setCurrentIndex(action);
}

void TTimerForm::ActionComboBoxDropDown()
{
    // The record's partition is used while the box keeps a stored choice or has no selection; with
    // no record either, partition 0 is.
    const int partition = PartNamesCombo->currentIndex() >= 0 && !KeepsStoredChoice(PartNamesCombo)
                              ? PartNamesCombo->currentIndex()
                          : record_ ? TimerRecord(record_).Partition()
                                    : 0;
    // The current index is read before FillActions clears the list, so the chosen action survives
    // the new captions.
    FillActions(partition, ActionComboBox->currentIndex());
}

void TTimerForm::ShowSchedule(int schedule)
{
    // Only a monthly timer has a day, and an hourly one has neither day nor hour. The minute stays
    // visible in all three schedules.
    DateEdit->setVisible(schedule == Monthly);
    dateLabel_->setVisible(schedule == Monthly);
    Label2->setVisible(schedule == Monthly);
    HoursEdit->setVisible(schedule != Hourly);
    hoursLabel_->setVisible(schedule != Hourly);
}

void TTimerForm::TypeComboBoxClick()
{
    ShowSchedule(TypeComboBox->currentIndex());
    Modified = true;
}

QString TTimerForm::FieldProblem(const QLineEdit* edit) const
{
    struct Check
    {
        const QLineEdit* edit;
        int low, high;
        const char* empty;
        const char* wrong;
    };
    // Both limits are inclusive. Typing 24 as the hour gives the hour row's wrong text followed by
    // "24", while 23 passes.
    const Check checks[] = {
        {DateEdit, 1, 31, "Дата не указана!", "Введено неправильное значение даты: "},
        // The hours field reports its wrong value in the date's words.
        {HoursEdit, 0, 23, "Значение часов не указано!", "Введено неправильное значение даты: "},
        {MinEdit, 0, 59, "Значение минут не указано!", "Введено неправильное значение минут: "},
    };
    for (const Check& c : checks) {
        if (c.edit != edit)
            continue;
        const QString text = edit->text();
        if (text.isEmpty())
            return c.empty;
        bool ok = false;
        const int v = text.toInt(&ok);
        return ok && v >= c.low && v <= c.high ? QString() : c.wrong + text;
    }
    // An edit that is not in the table has no rule and counts as accepted.
    return {};
}

void TTimerForm::ShowMessage(const QString& text)
{
    // Without a session engine the form shows its own message box.
    if (TSessionEngine* main = Main())
        main->Ui->ShowMessage(text);
    else
        QMessageBox::warning(this, ApplicationTitle, text);
}

bool TTimerForm::CheckField(QLineEdit* edit)
{
    const QString error = FieldProblem(edit);
    if (error.isEmpty())
        return true;
    // The message box and setFocus can move the focus themselves; the flag keeps eventFilter from
    // starting a second check meanwhile.
    checking_ = true;
    ShowMessage(error);
    edit->setFocus();
    edit->selectAll();
    checking_ = false;
    return false;
}

bool TTimerForm::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested first because the cast to QFocusEvent is valid only for focus
    // events.
    if (event->type() == QEvent::FocusOut && !checking_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // A refused value keeps the focus: the edit does not see its focus
        // leave, so its text stays selected.  Only what the user typed is
        // checked: a value the record holds passes untouched.  A window that
        // is closing (no longer shown) asks nothing while it is torn down.
        if (edit && typed_.contains(edit) && !edit->isHidden() && edit->window()->isVisible() &&
            reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !CheckField(edit))
            return true;
    }
    return TEditForm::eventFilter(watched, event);
}

void TTimerForm::Apply()
{
    if (!record_)
        return;
    // The setters write through to the bytes at record_, so there is no separate step that stores
    // the result.
    const TimerRecord rec(record_);
    const bool active = ActivityCBox1->isChecked();
    int partition = rec.Partition();
    bool partitionStored = false;
    {
        // The shown fields are read as they stand: a value the record holds
        // passes as it is (a day 0 among them), what the user typed is
        // checked as when the field loses the focus, and a field left empty
        // is refused.  The fields hidden by the schedule take their fixed
        // codes.
        const int schedule = std::max(0, TypeComboBox->currentIndex());
        struct Field
        {
            QLineEdit* edit;
            const char* caption;
            bool shown;
        };
        const Field fields[] = {{DateEdit, "Дата", schedule == Monthly},
                                {HoursEdit, "Часы", schedule != Hourly},
                                {MinEdit, "Минуты", true}};
        // All the fields are looked at before the first setter runs. A stored day 0 that was not
        // touched passes, but a typed 0 is outside 1 to 31 and is refused.
        for (const Field& f : fields) {
            bool number = false;
            f.edit->text().toInt(&number);
            if (f.shown && (!number || typed_.contains(f.edit)) && !FieldProblem(f.edit).isEmpty())
                RefuseField(f.edit, f.caption, FieldProblem(f.edit));
        }
        // BindTimer recognises the schedule again from these codes, so each must stay outside the
        // range of real days or hours.
        const quint8 day = schedule == Monthly ? quint8(DateEdit->text().toInt()) : TimerRecord::Daily;
        const quint8 hour = schedule == Hourly ? TimerRecord::Hourly : quint8(HoursEdit->text().toInt());
        const quint8 minute = quint8(MinEdit->text().toInt());
        if (ActionComboBox->currentIndex() >= 0)
            rec.SetAction(quint8(ActionComboBox->currentIndex()));
        rec.SetDay(day);
        rec.SetHour(hour);
        rec.SetMinute(minute);
        // A stored partition that is merely kept is not written back, and partitionStored tells
        // FinishApply which of the two happened.
        if (const int chosen = ChosenPartition(PartNamesCombo); chosen >= 0 && !KeepsStoredChoice(PartNamesCombo)) {
            partition = chosen;
            rec.SetPartition(quint8(partition));
            partitionStored = true;
        }
    }
    rec.SetActive(active);
    FinishApply(this, node_, active, partition + 1, partitionStored, partition);
}

void TTimerForm::Revert()
{
    // Binding again also empties typed_ and resets Modified, so the restored values count as
    // untouched.
    BindTimer(node_, record_, count_, names_, armingNames_);
}
