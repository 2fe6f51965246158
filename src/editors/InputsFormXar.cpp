/*
 * Edits one guard input held in a compact record. BindInput copies the record into work_ and fills
 * the controls from it; the name, partition, zone number and type are display only. Apply
 * refreshes work_ from the record, has CheckAndStore validate the controls and write them into it,
 * copies the result back and binds again. The record is therefore written only after the checks
 * have passed, and Revert is simply another bind.
 */
#include "editors/InputsFormXar.h"

#include "pages/TreeNodes.h"
#include "protocol/CompactRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <cstring>

namespace {
// The trigger and restore times are one byte each in the record.
constexpr qint64 kTimeMax = 255;

QLineEdit* NumberEdit(int maxLength, QWidget* parent)
{
    // The length limits typing, not the value: four digits allow 9999 in a one-byte time, so
    // Checked has to test the range before the value is stored.
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    TEditForm::MakeDigitsOnly(e);
    return e;
}

void ZeroWhenEmpty(QLineEdit* e)
{
    if (e->text().trimmed().isEmpty())
        e->setText("0");
}

// The number in the edit; a text that is no number fails with the field's message.
qint64 Checked(const QLineEdit* edit, qint64 low, qint64 high, const QString& caption, const QString& reason)
{
    qint64 v = 0;
    // The number is compared only after it has been read. Callers cast the result to quint8, where
    // 256 would become 0, so ParamError must not return.
    if (!TEditForm::ReadNumber(edit, &v) || v < low || v > high)
        TEditForm::ParamError(caption, reason);
    return v;
}
}  // namespace

QStringList TInputsFormXar::FunctionNames()
{
    // The position in this list is the function code in the record, 0 to 12. The first two entries
    // are the ones with entry and exit delays, which the tests for "less than 2" rely on, so the
    // order is fixed.
    return {"Зона с задержкой",  "Внутренняя зона",   "24х.часовая",     "Пожарн. зона пасс.", "Пожарн. зона акт.",
            "Быстрая зона",      "Постан. тумблером", "Постан. кнопкой", "Снятие кнопкой",     "Кнопка \"Тревога\"",
            "Сброс пож. трев.",  "Вход отметки",      "Флаг пользоват.1"};
}

TInputsFormXar::TInputsFormXar(TCommForm* owner) : TEditForm(owner)
{
    setObjectName("InputsFormXar");
    Tag = KindInput;
    UseCheckBox = new QCheckBox("Активный", this);
    Panel1 = new QWidget(this);
    NameEdit = new QLineEdit(Panel1);
    NameEdit->setMaxLength(16);
    NameEdit->setReadOnly(true);
    PartNamesCombo = new QComboBox(Panel1);
    PartNamesCombo->addItem("Раздел 1");
    PartNamesCombo->setEnabled(false);
    Edit2 = new QLineEdit(Panel1);
    Edit2->setReadOnly(true);
    TypeComboBox = new QComboBox(Panel1);
    TypeComboBox->addItems({"Охранный", "Измерительный", "Счетный"});
    TypeComboBox->setEnabled(false);
    FuncComboBox = new QComboBox(Panel1);
    FuncComboBox->addItems(FunctionNames());
    SetDelayEdit = NumberEdit(4, Panel1);
    ResetDelayEdit = NumberEdit(4, Panel1);
    // The delays have a panel of their own so that both rows disappear together with their
    // captions.
    DelayPanel = new QWidget(Panel1);
    DelayInEdit = NumberEdit(3, DelayPanel);
    DelayOutEdit = NumberEdit(3, DelayPanel);
    TreshEdit = NumberEdit(3, Panel1);

    auto* delays = new QFormLayout(DelayPanel);
    delays->setContentsMargins(0, 0, 0, 0);
    delays->addRow("Задержка на вход, C", DelayInEdit);
    delays->addRow("Задержка на выход, C", DelayOutEdit);
    auto* form = new QFormLayout(Panel1);
    form->addRow("Наименование", NameEdit);
    form->addRow("Раздел", PartNamesCombo);
    form->addRow("Номер зоны", Edit2);
    form->addRow("Тип", TypeComboBox);
    form->addRow("Выполняемая функция", FuncComboBox);
    form->addRow("Время сработки * 50 мсек.", SetDelayEdit);
    form->addRow("Время восстанов. * 50 мсек.", ResetDelayEdit);
    form->addRow(DelayPanel);
    form->addRow("Порог сработки, % от номинала", TreshEdit);
    auto* top = new QVBoxLayout(this);
    top->addWidget(UseCheckBox);
    top->addWidget(Panel1);
    top->addStretch(1);

    WatchChanges(this);
    // Both signals come only from the user's action, so BindInput can set these controls without
    // running the handlers.
    connect(FuncComboBox, &QComboBox::activated, this, &TInputsFormXar::FuncComboBoxClick);
    connect(UseCheckBox, &QCheckBox::clicked, this, &TInputsFormXar::UseCheckBoxClick);
}

void TInputsFormXar::BindInput(QTreeWidgetItem* node, quint8* record, int index)
{
    record_ = record;
    index_ = index;
    node_ = node;
    // Without a record the controls keep what they showed, and Apply does nothing.
    if (!record)
        return;
    NameEdit->setText("Вход " + QString::number(index + 1));
    std::memcpy(work_.data(), record, work_.size());
    // The record object works directly on the bytes of work_; the setters in CheckAndStore reach
    // the copy in the same way.
    const CompactInputRecord r(work_.data());
    DelayPanel->setVisible(r.Function() < 2);
    DelayInEdit->setText(QString::number(r.EntryDelay()));
    DelayOutEdit->setText(QString::number(r.ExitDelay()));
    SetDelayEdit->setText(QString::number(r.TriggerTime()));
    ResetDelayEdit->setText(QString::number(r.RestoreTime()));
    TreshEdit->setText(QString::number(r.Threshold()));
    {
        const QSignalBlocker block(FuncComboBox);
        // A code past the end of the list, such as 13, selects nothing, and CheckAndStore then
        // leaves the stored function alone.
        FuncComboBox->setCurrentIndex(r.Function() < FuncComboBox->count() ? r.Function() : -1);
    }
    UseCheckBox->setChecked(r.Enabled());
    Panel1->setVisible(r.Enabled());
    Edit2->setText(QString::number(index + 1));
    if (node)
        SetNodeActive(node, r.Enabled());
    // Must stay last: filling the edits above can be noticed as a change by the watching set up in
    // the constructor.
    Modified = false;
}

void TInputsFormXar::CheckAndStore()
{
    // The threshold is not in this list: left empty, it goes to Checked as it is. An emptied delay
    // becomes 0, which is below the minimum of 1 where delays are checked.
    for (QLineEdit* e : {DelayInEdit, DelayOutEdit, SetDelayEdit, ResetDelayEdit})
        ZeroWhenEmpty(e);
    if (NameEdit->text().isEmpty())
        NameEdit->setText("  Зона " + QString::number(index_ + 1));
    const int function = FuncComboBox->currentIndex();
    const CompactInputRecord r(work_.data());
    // From function 2 on the delays are hidden, so the stored values are kept and the edits
    // ignored.
    qint64 entry = r.EntryDelay();
    qint64 exit = r.ExitDelay();
    if (function < 2) {
        entry = Checked(DelayInEdit, 1, 255, "Задержка на вход",
                        "Значение параметра должно находиться в пределах 1-255 С!");
        exit = Checked(DelayOutEdit, 1, 255, "Задержка на выход",
                       "Значение параметра должно находиться в пределах 1-255 С!");
    }
    const qint64 trigger = Checked(SetDelayEdit, 0, kTimeMax, "Время сработки",
                                   "Значение параметра должно находиться в пределах 0-255!");
    const qint64 restore = Checked(ResetDelayEdit, 0, kTimeMax, "Время восстановления",
                                   "Значение параметра должно находиться в пределах 0-255!");
    const qint64 threshold = Checked(TreshEdit, 0, 100, "Порог сработки, % от номинала",
                                     "Значение параметра должно находиться в пределах 0-100%!");
    // The setters start only when every check has passed, so a refused value leaves work_ equal to
    // the record.
    r.SetEnabled(UseCheckBox->isChecked());
    // Without a chosen function the stored one stays.
    if (function >= 0)
        r.SetFunction(quint8(function));
    r.SetEntryDelay(quint8(entry));
    r.SetExitDelay(quint8(exit));
    r.SetTriggerTime(quint8(trigger));
    r.SetRestoreTime(quint8(restore));
    r.SetThreshold(quint8(threshold));
}

void TInputsFormXar::Apply()
{
    if (!record_)
        return;
    // The work copy is the record as bound: a failed check leaves both as they were.
    std::memcpy(work_.data(), record_, work_.size());
    CheckAndStore();
    Panel1->setVisible(CompactInputRecord(work_.data()).Enabled());
    std::memcpy(record_, work_.data(), work_.size());
    // Binding again shows the numbers as stored (007 becomes 7), updates the node's active state
    // and clears Modified, all before the listener is told.
    BindInput(node_, record_, index_);
    // The listener gets the node's state index, or the bound index when there is no node.
    if (OnApplied)
        OnApplied(node_ ? StateIndex(node_) : index_, 0);
}

void TInputsFormXar::Revert()
{
    BindInput(node_, record_, index_);
}

void TInputsFormXar::FuncComboBoxClick()
{
    DelayPanel->setVisible(FuncComboBox->currentIndex() < 2);
    Modified = true;
}

void TInputsFormXar::UseCheckBoxClick()
{
    Modified = true;
    // Hiding the panel clears nothing: its values return when the box is ticked again, and Apply
    // checks them even for an inactive input.
    Panel1->setVisible(UseCheckBox->isChecked());
}
