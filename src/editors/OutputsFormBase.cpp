/*
 * Edits one output through a copy: BindOutput reads its records into WorkCopy, one set of controls
 * shows a single function of it at a time, and Apply writes the copy back. ShownFunction names the
 * function whose values the controls hold; NumComboClick stores them before it shows another. The
 * pointers given to BindOutput must stay valid while bound, since Apply and Revert use them again.
 * updating_ keeps check states set by code from counting as the user's edits. A refused value
 * raises a TEditError, which the handlers turn into a beep and a message and Apply passes on.
 */
#include "editors/OutputsFormBase.h"

#include "app/engine/SessionEngine.h"
#include "pages/ColumnsLayout.h"
#include "pages/CommForm.h"
#include "pages/FieldError.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include "pages/SmallDialogs.h"
#include "pages/StoredValue.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const char* const kTemplateFilter = "Файлы шаблонов (*.ini)";

QString FunctionItem(int k)
{
    // Functions count from 0 in the code and from 1 on the screen.
    return "Функция выхода " + QString::number(k + 1);
}

// A stored value is shown whole even when it is longer than the edit's
// design length, so that it is never cut short on the way back.
void ShowValue(QLineEdit* edit, int designLength, int value)
{
    const QString text = QString::number(value);
    // The limit is set before the text, as QLineEdit cuts text to its current limit: a stored
    // period of 12345 raises the limit from 4 to 5, and the next short value brings it back to 4.
    edit->setMaxLength(std::max(designLength, int(text.size())));
    edit->setText(text);
}

// An empty field counts as 0; anything else must be a number within 0..max.
quint16 CheckedValue(QLineEdit* edit, int max, const QString& caption)
{
    if (edit->text().trimmed().isEmpty())
        edit->setText("0");
    qint64 v = 0;
    // RefuseField leaves by a TEditError, so the cast below sees only accepted values; the largest
    // limit used, 60000, fits into 16 bits.
    if (!TEditForm::ReadNumber(edit, &v) || v > max)
        RefuseField(edit, caption, "Значение параметра должно находиться в пределах 0-" + QString::number(max) + "!");
    return quint16(v);
}
}  // namespace

// store_ reads variant_, not the parameter, which has been moved from by then. Members are
// initialised in the order of their declaration, so variant_ must be declared before store_.
TOutputsFormBase::TOutputsFormBase(TCommForm* owner, const QString& presetsDir, TOutputsVariant variant)
    : TEditForm(owner), PresetsDir(presetsDir), variant_(std::move(variant)), store_{variant_.Packed}
{
    Tag = KindOutput;
    HelpContext = 19;
    setWindowTitle("Выходы");

    Panel1 = new QWidget(this);
    GroupBox1 = new QGroupBox("Конфигурация выхода", Panel1);
    Label2 = new QLabel("Раздел:", GroupBox1);
    PartNamesCombo = new QComboBox(GroupBox1);
    PartNamesCombo->addItem("Раздел 1");
    Label5 = new QLabel("Функции:", GroupBox1);
    FSelListBox = new QListWidget(GroupBox1);
    // The captions swap together with the actions in the two click handlers, so each button does
    // what it says in both variants.
    OpenTemplateBut = new QPushButton(variant_.TemplateButtonsSwapped ? "Сохранить шаблон" : "Загрузить шаблон", GroupBox1);
    SaveTemplateBut = new QPushButton(variant_.TemplateButtonsSwapped ? "Загрузить шаблон" : "Сохранить шаблон", GroupBox1);
    CheckBox1 = new QCheckBox(GroupBox1);
    CheckBox1->hide();
    Panel2 = new QWidget(GroupBox1);
    TestBut = new QPushButton("Тест", Panel2);
    Panel2->hide();

    ParamsGBox = new QGroupBox("Параметры функции:", Panel1);
    PopupMenu1 = new QMenu(this);
    AddPreset = PopupMenu1->addAction("Добавить предустановку...");
    ParamsGBox->setContextMenuPolicy(Qt::CustomContextMenu);
    Label6 = new QLabel("Запуск функции", ParamsGBox);
    TypeComboBox = new QComboBox(ParamsGBox);
    // The items go in unsorted, because the index in this box is the type code that is stored.
    TypeComboBox->addItems(variant_.TypeItems);
    Label1 = new QLabel("Тип выхода функции", ParamsGBox);
    PolarityComboBox = new QComboBox(ParamsGBox);
    PolarityComboBox->addItems({"Прямой", "Инверсный"});
    Label3 = new QLabel("Время работы * 0.1с", ParamsGBox);
    Worktime = new QLineEdit(ParamsGBox);
    Worktime->setMaxLength(5);
    Label4 = new QLabel("Период * 0.1c", ParamsGBox);
    Period = new QLineEdit(ParamsGBox);
    Period->setMaxLength(4);
    Label7 = new QLabel("Время включения * 0.1с", ParamsGBox);
    PulseWidth = new QLineEdit(ParamsGBox);
    PulseWidth->setMaxLength(4);
    PresetsBut = new QPushButton("Предустановка", ParamsGBox);
    PresetsMenu = new QMenu(this);

    NumCombo = new QComboBox(Panel1);
    UsedCheckBox = new QCheckBox("Выход активен", this);
    UsedCheckBox->setChecked(true);
    UsedCheckBox->setEnabled(false);
    UsedCheckBox->hide();
    // The list and NumCombo get the same lines in the same order; a row number of one is used as
    // an index in the other.
    for (int k = 0; k < kMaxFunctions; ++k) {
        auto* item = new QListWidgetItem(FunctionItem(k), FSelListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        NumCombo->addItem(FunctionItem(k));
    }

    // ---- layout ------------------------------------------------------------------
    auto* g1 = new QGridLayout(GroupBox1);
    g1->addWidget(Label2, 0, 0);
    g1->addWidget(PartNamesCombo, 1, 0, 1, 2);
    g1->addWidget(Label5, 2, 0);
    g1->addWidget(FSelListBox, 3, 0, 1, 2);
    g1->addWidget(OpenTemplateBut, 4, 0);
    g1->addWidget(SaveTemplateBut, 4, 1);
    auto* gp = NewFormLayout(ParamsGBox);
    gp->addRow(Label6);
    gp->addRow(TypeComboBox);
    gp->addRow(Label1);
    gp->addRow(PolarityComboBox);
    gp->addRow(Label3, Worktime);
    gp->addRow(Label4, Period);
    gp->addRow(Label7, PulseWidth);
    gp->addRow(static_cast<QWidget*>(nullptr), PresetsBut);
    // The output's functions and the chosen function's parameters: side by
    // side in a wide pane, one under the other in a narrow one.
    auto* p1 = new TColumnsLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(GroupBox1);
    auto* params = new QVBoxLayout;
    params->addWidget(NumCombo);
    params->addWidget(ParamsGBox);
    params->addStretch(1);
    p1->AddLayout(params);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Panel1);
    top->addStretch(1);

    // ---- handlers ----------------------------------------------------------------------
    for (QLineEdit* e : {Worktime, Period, PulseWidth}) {
        MakeDigitsOnly(e);
        // textEdited fires for typing only, so the setText calls in ShowValue do not mark the form
        // as modified.
        connect(e, &QLineEdit::textEdited, this, [this] { Modified = true; });
    }
    // activated comes only from a choice by the user. Code that calls setCurrentIndex must
    // therefore call NumComboClick itself when the shown function has to change.
    connect(NumCombo, &QComboBox::activated, this, &TOutputsFormBase::NumComboClick);
    connect(FSelListBox, &QListWidget::itemClicked, this, &TOutputsFormBase::FSelListBoxClick);
    // itemChanged also fires when code sets a check state, which is why its handler looks at
    // updating_.
    connect(FSelListBox, &QListWidget::itemChanged, this, &TOutputsFormBase::FSelListBoxClickCheck);
    connect(TypeComboBox, &QComboBox::activated, this, &TOutputsFormBase::TypeComboBoxClick);
    connect(PolarityComboBox, &QComboBox::activated, this, &TOutputsFormBase::TypeComboBoxClick);
    connect(PartNamesCombo, &QComboBox::activated, this, &TOutputsFormBase::PartNamesComboChange);
    connect(UsedCheckBox, &QCheckBox::clicked, this, &TOutputsFormBase::UsedCheckBoxClick);
    connect(OpenTemplateBut, &QPushButton::clicked, this, &TOutputsFormBase::OpenTemplateButClick);
    connect(SaveTemplateBut, &QPushButton::clicked, this, &TOutputsFormBase::SaveTemplateButClick);
    connect(PresetsBut, &QPushButton::clicked, this, &TOutputsFormBase::PresetsButClick);
    connect(AddPreset, &QAction::triggered, this, &TOutputsFormBase::AddPresetClick);
    connect(ParamsGBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ParamsGBox->mapToGlobal(at)); });

    // Both dialogs are replaceable callbacks that get the start folder and return a file name; an
    // empty name means cancelled, and the template flows then do nothing.
    OpenDialog = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QString(), folder, kTemplateFilter);
    };
    SaveDialog = [this](const QString& folder) {
        QFileDialog dialog(this, QString(), folder, kTemplateFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Adds the extension when the user types none: "a" is returned as "a.ini".
        dialog.setDefaultSuffix("ini");
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                        : QString();
    };

    TypeComboBox->setCurrentIndex(0);
    PolarityComboBox->setCurrentIndex(0);
    NumCombo->setCurrentIndex(0);
    // The folder is created, with its parents, before the menu is filled from the presets file in
    // it.
    QDir().mkpath(PresetsDir);
    FillPresetsMenu();
}

TOutputsFormBase::~TOutputsFormBase() = default;

// ---- function type lists ---------------------------------------------------------------

QStringList TOutputsFormBase::CommonTypes(const QString& type11)
{
    // 22 entries, codes 0-21, with the caller's text at code 11. Lists that continue this one
    // start at 22, so an entry added here would shift every code after it.
    return {"Тревога",          "Отслеж. охраны",    "Пост. на охрану",  "Снятие с охраны",  "Ошибка постан.",
            "Ошибка теста",     "Отсл.задер. вход",  "Отсл.задер. вых.", "Закр.вход. дверь", "Пожар. тревога 1",
            "Пожар. тревога 2", type11,              "Отсл. кн. Пожар",  "Отсл. кн. Трев.",  "Сброс пожар.трев",
            "Вскрытие прибора", "Отсл. открыт. зон", "История сработок", "Управление кн. 7", "Управление кн. 8",
            "Управление кн. 9", "Управление кн. 0"};
}

QStringList TOutputsFormBase::Numbered(const QString& prefix, int first, int last)
{
    // Both ends are included and a first above last gives an empty list. The number follows the
    // prefix directly, so a space between them has to be part of the prefix.
    QStringList out;
    for (int n = first; n <= last; ++n)
        out << prefix + QString::number(n);
    return out;
}

QStringList TOutputsFormBase::AccessTypes()
{
    return {"Доступ в помещ.1", "Доступ в помещ.2", "Считан эл. ключ"};
}

QStringList TOutputsFormBase::GeneralTypes()
{
    return {"Блокировка доступа", "Общая тревога", "Общая пож. тревога 1", "Общая пож. тревога 2"};
}

// ---- records ---------------------------------------------------------------------------

QString TOutputsFormBase::GroupCaption(int index) const
{
    switch (variant_.Caption) {
    case TOutputsVariant::NumberedOutputs:
        return "Конфигурация выхода №" + QString::number(index + 1) + " ";
    case TOutputsVariant::OutputsOnly:
        return "Конфигурация выхода 'Выход " + QString::number(index + 1) + "' ";
    case TOutputsVariant::RelaysThenOutputs:
        break;
    }
    // Indexes 0 and 1 are relays 1 and 2; the outputs then count from 1 again, so index 2 is
    // output 1 and index 5 is output 4.
    if (index == 0 || index == 1)
        return "Конфигурация выхода 'Реле " + QString::number(index + 1) + "' ";
    return "Конфигурация выхода 'Выход " + QString::number(index - 1) + "' ";
}

// ---- binding -------------------------------------------------------------------------------

void TOutputsFormBase::BindOutput(quint8* records, quint8* partitionByte, const quint8* partitionNames,
                                  int partitionCount, int outputIndex, int functionCount, int deviceType)
{
    // Kept before the null check, so that Revert repeats the last call whatever it was.
    last_ = {records, partitionByte, partitionNames, partitionCount, outputIndex, functionCount, deviceType};
    DeviceType = deviceType;
    // With null records the controls stay as they were, and Apply returns at once because
    // BoundRecords is null.
    BoundRecords = records;
    if (!records)
        return;
    // Stays set until the end of the bind, as the check states change several times on the way.
    updating_ = true;
    if (variant_.RebuildPresetsOnBind)
        FillPresetsMenu();
    GroupBox1->setTitle(GroupCaption(outputIndex));
    PartitionChoiceTag = 0;

    // A partition byte names at most 16 partitions (4 bits with full records).
    PartitionNames = partitionNames;
    // Without names there are no partitions whatever the count says; with names, 20 is cut to 16
    // and a negative count becomes 0.
    PartitionCount = partitionNames ? std::clamp(partitionCount, 0, 16) : 0;
    if (PartitionCount > 0) {
        FillPartitionCombo(PartNamesCombo, PartitionNames, PartitionCount);
    } else {
        const QSignalBlocker block(PartNamesCombo);
        PartNamesCombo->clear();
        PartNamesCombo->addItem("Раздел 1");
        PartNamesCombo->setEnabled(false);
    }

    // The count comes from the device: never more functions than the slots.
    FunctionCount = variant_.Packed ? kMaxFunctions : std::clamp(functionCount, 0, kMaxFunctions);
    BoundPartitionByte = partitionByte;
    OutputIndex = outputIndex;
    WorkCopy.assign(size_t(FunctionCount), {});
    for (int k = 0; k < FunctionCount; ++k)
        WorkCopy[size_t(k)] = store_.Read(BoundRecords, k);

    UsedCheckBox->setChecked(true);
    Panel1->setVisible(true);

    // A partition beyond the list is shown as it is and kept until the user
    // picks one; a page without partitions has the one partition.
    const int partition = store_.Partition(BoundPartitionByte);
    // With four choices listed, a stored partition 2 selects index 2, while a stored 9 is passed
    // with index -1.
    ShowStoredChoice(PartNamesCombo, partition,
                     PartitionCount == 0                          ? 0
                     : partition < ListedChoices(PartNamesCombo) ? partition
                                                                 : -1);

    // The lines are rebuilt only when their number changes. New ones have no check state yet; the
    // loop below gives it to them.
    if (FSelListBox->count() != FunctionCount) {
        FSelListBox->clear();
        NumCombo->clear();
        for (int k = 0; k < FunctionCount; ++k) {
            auto* item = new QListWidgetItem(FunctionItem(k), FSelListBox);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            NumCombo->addItem(FunctionItem(k));
        }
    }
    // Run for every function to set all the check boxes. The parameter controls are shared, so
    // they end up showing the last function.
    for (int k = 0; k < FunctionCount; ++k)
        ShowFunction(k);

    // The controls now hold the last function's values. With an old index left here, NumComboClick
    // would store them into that function; -1 makes it only show function 0, or nothing when there
    // are no functions.
    ShownFunction = -1;
    NumCombo->setCurrentIndex(FunctionCount > 0 ? 0 : -1);
    NumComboClick();

    PartitionChoiceTag = 0;
    updating_ = false;
    Modified = false;
}

void TOutputsFormBase::Revert()
{
    // Edits live in WorkCopy until Apply, so binding again to the same records drops them all and
    // restores what was last applied.
    const BindArgs a = last_;
    BindOutput(a.records, a.partitionByte, a.partitionNames, a.partitionCount, a.outputIndex, a.functionCount,
               a.deviceType);
}

// ---- one function ------------------------------------------------------------------------

void TOutputsFormBase::ShowFunction(int k)
{
    if (k < 0 || k >= int(WorkCopy.size()))
        return;
    // The earlier value is put back at the end instead of false, so that a call from BindOutput
    // does not switch off its guard early.
    const bool wasUpdating = updating_;
    updating_ = true;
    // With a list of 50 types, code 49 selects the last entry and code 50 gives index -1.
    const TOutputFunction& f = WorkCopy[size_t(k)];
    // A code beyond the list leaves the type without a selection.
    TypeComboBox->setCurrentIndex(f.Type < TypeComboBox->count() ? f.Type : -1);
    ShowValue(Worktime, 5, f.WorkTime);
    ShowValue(PulseWidth, 4, f.TimeOn);
    ShowValue(Period, 4, f.Period);
    if (QListWidgetItem* item = FSelListBox->item(k))
        item->setCheckState(f.Enabled ? Qt::Checked : Qt::Unchecked);
    PolarityComboBox->setCurrentIndex(f.Inverse ? 1 : 0);
    updating_ = wasUpdating;
}

void TOutputsFormBase::StoreFunction(int k)
{
    if (k < 0 || k >= int(WorkCopy.size()))
        return;
    // All three fields are checked before the copy is changed, so one bad value leaves the whole
    // function as it was. The units are 0.1 s: 60000 is 6000 s and 3000 is 300 s. Enabled is not
    // stored here, as the list's check boxes write it straight into WorkCopy.
    const quint16 workTime = CheckedValue(Worktime, 60000, "Время работы");
    const quint16 timeOn = CheckedValue(PulseWidth, 3000, "Длительность импульса");
    const quint16 period = CheckedValue(Period, 3000, "Период");
    TOutputFunction& f = WorkCopy[size_t(k)];
    // With no type chosen (a stored code beyond the list) the stored code stays.
    if (TypeComboBox->currentIndex() >= 0)
        f.Type = quint8(TypeComboBox->currentIndex() & store_.TypeMask());
    f.WorkTime = workTime;
    f.TimeOn = timeOn;
    f.Period = period;
    if (PolarityComboBox->currentIndex() >= 0)
        f.Inverse = PolarityComboBox->currentIndex() == 1;
}

// Stores the function shown; a bad value gives the beep and its message.
bool TOutputsFormBase::StoreShownFunction()
{
    // For callers that need a yes or no, such as SavePreset, which stops on false before it reads
    // WorkCopy.
    try {
        StoreFunction(NumCombo->currentIndex());
        return true;
    } catch (const TEditError& e) {
        Beep();
        Say(e.Text);
        return false;
    }
}

// ---- apply -------------------------------------------------------------------------------------

void TOutputsFormBase::Apply()
{
    if (!BoundRecords)
        return;
    // Only the shown function can have values not yet in WorkCopy, since the others were stored
    // when the user left them.
    StoreFunction(NumCombo->currentIndex());  // throws before anything is stored

    // The output's partition byte is what the editor shows: the partition
    // chosen and, with full records, the active flag of the (always checked)
    // hidden box.
    Panel1->setVisible(UsedCheckBox->isChecked());
    // While the combo still stands for the stored partition, that one is read back, so a value
    // beyond the list survives Apply. Otherwise the index is the partition, with no selection
    // counting as 0.
    const int partition =
        KeepsStoredChoice(PartNamesCombo) ? store_.Partition(BoundPartitionByte) : std::max(PartNamesCombo->currentIndex(), 0);
    // SetPartition leaves bit 0 of a full byte alone and SetActive then sets it: 0x00 with
    // partition 2 becomes 0x04, then 0x05.
    store_.SetPartition(BoundPartitionByte, partition);
    store_.SetActive(BoundPartitionByte, UsedCheckBox->isChecked());
    for (int k = 0; k < FunctionCount; ++k)
        store_.Write(BoundRecords, k, WorkCopy[size_t(k)]);

    Modified = false;
    // The flag is copied and cleared before the callbacks run, so a callback that binds the form
    // again finds it in order and the second callback is still decided by this Apply. Both get the
    // partition counted from 1.
    const int partitionChanged = PartitionChoiceTag;
    PartitionChoiceTag = 0;
    if (OnApplied)
        OnApplied(OutputIndex, partition + 1);
    if (partitionChanged != 0 && OnPartitionChanged)
        OnPartitionChanged(partition + 1);
}

// ---- handlers ----------------------------------------------------------------------------------

void TOutputsFormBase::NumComboClick()
{
    // NumCombo has already moved to the new choice while the controls still show the old function,
    // so the values are stored under ShownFunction.
    if (ShownFunction >= 0) {
        try {
            StoreFunction(ShownFunction);
        } catch (const TEditError& e) {
            Beep();
            Say(e.Text);
            // Goes back to the function with the bad value, whose text stays in the field to be
            // corrected. setCurrentIndex does not fire activated, so this handler is not entered
            // again.
            NumCombo->setCurrentIndex(ShownFunction);
            return;
        }
    }
    ShownFunction = NumCombo->currentIndex();
    ShowFunction(ShownFunction);
}

void TOutputsFormBase::FSelListBoxClick(QListWidgetItem* item)
{
    // Takes the same path as a choice in NumCombo, so the values of the function being left are
    // checked and stored here too.
    NumCombo->setCurrentIndex(FSelListBox->row(item));
    NumComboClick();
}

void TOutputsFormBase::FSelListBoxClickCheck(QListWidgetItem* item)
{
    if (updating_)
        return;
    const int k = FSelListBox->row(item);
    // Goes into the copy at once and by row, so a function can be switched on or off without being
    // the one shown.
    if (k >= 0 && k < int(WorkCopy.size()))
        WorkCopy[size_t(k)].Enabled = item->checkState() == Qt::Checked;
    Modified = true;
}

void TOutputsFormBase::TypeComboBoxClick()
{
    // Serves both the type and the polarity box; StoreFunction reads their choices when the
    // function is left or applied.
    Modified = true;
}

void TOutputsFormBase::PartNamesComboChange()
{
    // Makes the next Apply call OnPartitionChanged. The partition itself is read from the combo
    // only then.
    PartitionChoiceTag = 1;
    Modified = true;
}

void TOutputsFormBase::UsedCheckBoxClick()
{
    Panel1->setVisible(UsedCheckBox->isChecked());
    Modified = true;
}

void TOutputsFormBase::OpenTemplateButClick()
{
    // The same flag chose the captions in the constructor: when swapped, this button reads
    // "Сохранить шаблон" and saves.
    if (variant_.TemplateButtonsSwapped)
        SaveTemplateFlow();
    else
        LoadTemplateFlow();
}

void TOutputsFormBase::SaveTemplateButClick()
{
    if (variant_.TemplateButtonsSwapped)
        LoadTemplateFlow();
    else
        SaveTemplateFlow();
}

// ---- prompts ---------------------------------------------------------------------------------

void TOutputsFormBase::Say(const QString& text)
{
    // With no Main() the form shows the message itself in a Qt box, so it can also run on its own;
    // Beep has the same fallback.
    if (Main())
        Main()->Ui->ShowMessage(text);
    else
        QMessageBox::information(this, ApplicationTitle, text);
}

void TOutputsFormBase::Beep()
{
    if (Main())
        Main()->Ui->Beep();
    else
        QApplication::beep();
}
