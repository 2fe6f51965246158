/*
 * Edits one input of a panel: its active flag, partition, zone, name, function, delays and times.
 * BindInput keeps pointers to the caller's data, copies the record into RecordCopy and fills the
 * controls from that copy. Apply collects the new values in a TInputWork, whose mask marks the
 * bits to be changed, and merges them into the bound record only after the checks have run. Where
 * each value lies in the record comes from Fields, so one code serves several record layouts.
 * BindInput must come before Apply or Revert, which do nothing without a record.
 */
#include "editors/InputEditBase.h"

#include "editors/PartitionChoice.h"
#include "pages/FieldError.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/InputRecords.h"
#include "protocol/Records.h"
#include "protocol/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {
constexpr int kMaxInputs = 16;
constexpr int kMaxPartitions = 16;

QLineEdit* NumberEdit(int maxLength)
{
    auto* e = new QLineEdit;
    e->setMaxLength(maxLength);
    TEditForm::MakeDigitsOnly(e);
    return e;
}

// The edit's number, or -1 when it holds none.
qint64 EditNumber(const QLineEdit* edit)
{
    // Since valid numbers here are not negative, -1 fails the lower bound of a range check, so
    // callers need no separate test for a missing number.
    qint64 v = 0;
    return TEditForm::ReadNumber(edit, &v) ? v : -1;
}
}  // namespace

TInputEditBase::TInputEditBase(TCommForm* owner, const TGuardFieldLayout& layout)
    : TEditForm(owner),
      UseCheckBox(new QCheckBox("Активный")),
      Panel1(new QWidget),
      NameEdit(new QLineEdit),
      TypeComboBox(new QComboBox),
      FuncComboBox(new QComboBox),
      PartNamesCombo(new QComboBox),
      ZoneUpDown(new QSpinBox),
      GuardPanel(new QWidget),
      DelayPanel(new QWidget),
      DelayInEdit(NumberEdit(3)),
      DelayOutEdit(NumberEdit(3)),
      SetDelayEdit(NumberEdit(4)),
      ResetDelayEdit(NumberEdit(4)),
      LimitNomEdit(NumberEdit(3)),
      Label8(new QLabel("Тип постановки кнопкой")),
      FSetTypeCBox(new QComboBox),
      Fields(layout),
      PanelLayout(new QVBoxLayout(Panel1))
{
    NameEdit->setMaxLength(NameSlot::Width);
    // The zone is stored in four bits as 0-15 and shown as 1-16.
    ZoneUpDown->setRange(1, 16);
    PartNamesCombo->addItem("Раздел 1");

    auto* top = TEditForm::NewFormLayout();
    top->addRow("Наименование", NameEdit);
    top->addRow("Тип", TypeComboBox);
    top->addRow("Выполняемая функция", FuncComboBox);
    top->addRow("Раздел", PartNamesCombo);
    top->addRow("Номер зоны", ZoneUpDown);
    PanelLayout->addLayout(top);

    auto* delays = TEditForm::NewFormLayout(DelayPanel);
    delays->setContentsMargins(0, 0, 0, 0);
    delays->addRow("Задержка на вход, C", DelayInEdit);
    delays->addRow("Задержка на выход, C", DelayOutEdit);
    auto* guard = new QVBoxLayout(GuardPanel);
    guard->setContentsMargins(0, 0, 0, 0);
    guard->addWidget(DelayPanel);
    auto* times = TEditForm::NewFormLayout();
    times->addRow("Время сработки * 50 мсек.", SetDelayEdit);
    times->addRow("Время восстанов. * 50 мсек.", ResetDelayEdit);
    auto* thresholdLabel = new QLabel(Fields.ThresholdShown ? "Порог, %" : "Порог(%)");
    times->addRow(thresholdLabel, LimitNomEdit);
    times->addRow(Label8, FSetTypeCBox);
    // The threshold edit exists even where it is hidden, because ShowGuard and WriteGuard use it
    // for every layout.
    thresholdLabel->setVisible(Fields.ThresholdShown);
    LimitNomEdit->setVisible(Fields.ThresholdShown);
    guard->addLayout(times);
    PanelLayout->addWidget(GuardPanel);

    auto* layoutTop = new QVBoxLayout(this);
    layoutTop->addWidget(UseCheckBox);
    layoutTop->addWidget(Panel1);
    layoutTop->addStretch();

    WatchChanges(this);
    // valueChanged also fires when code sets the value, which is why BindInput blocks this box's
    // signals. The clicked and activated signals below come only from the user.
    connect(ZoneUpDown, &QSpinBox::valueChanged, this, [this] { Modified = true; });
    connect(UseCheckBox, &QCheckBox::clicked, this, &TInputEditBase::UseCheckBoxClick);
    connect(FuncComboBox, &QComboBox::activated, this, [this] { FuncComboBoxClick(true); });
    connect(PartNamesCombo, &QComboBox::activated, this, &TInputEditBase::PartNamesComboClick);
}

// The pointers are kept, not copied, so the data behind them must outlive the binding. The node,
// measure record and button type table may be null; the steps that use them are then skipped.
void TInputEditBase::BindInput(const quint8* partitionNames, QTreeWidgetItem* node, quint8* record, quint8* measure,
                               quint8* nameSlot, int inputIndex, int inputCount,
                               const TZoneFunctionCodes& zoneFunctions, quint8* buttonSetTypes,
                               const quint8* setTypeNames, int partitionCount, bool measuringAllowed, int deviceType)
{
    // Thrown before any member changes, so a refused call leaves the earlier binding whole.
    if (!record || !nameSlot)
        throw TEditError("Некорректный указатель на конфигурацию");
    DeviceType = deviceType;
    PartitionCount = std::clamp(partitionCount, 0, kMaxPartitions);
    PartitionNames = partitionNames;
    BindPartitionChoice(this, PartNamesCombo, PartitionNames, PartitionCount);
    if (PartNamesCombo->count() == 0)
        PartNamesCombo->addItem("Раздел 1");  // the single partition of a panel without a choice
    BoundNode = node;
    BoundRecord = record;
    BoundMeasure = measure;
    BoundName = nameSlot;
    InputIndex = inputIndex;
    InputCount = std::clamp(inputCount, 0, kMaxInputs);
    ZoneFunctions = zoneFunctions;
    ButtonSetTypes = buttonSetTypes;
    SetTypeNames = setTypeNames;
    MeasuringAllowed = measuringAllowed;

    // Clearing first keeps bytes of a previously bound record out of the part beyond RecordSize.
    RecordCopy.fill(0);
    std::memcpy(RecordCopy.data(), record, size_t(Fields.RecordSize));

    const bool active = (CopyByte(Fields.ActiveByte) >> Fields.ActiveBit) & 1;
    UseCheckBox->setChecked(active);
    Panel1->setVisible(active);
    // The low four bits hold the partition index and the high four the zone less one: 0x25 is
    // index 5, zone 3. An index beyond the list selects nothing, and SelectedPartition then falls
    // back to the stored one.
    const int partition = CopyByte(Fields.PartitionByte) & 0x0F;
    PartNamesCombo->setCurrentIndex(partition < PartNamesCombo->count() ? partition : -1);
    // Needs the partition selected above, because the type names are looked up for that partition.
    FillButtonSetTypes();
    {
        const QSignalBlocker block(ZoneUpDown);
        // A stored zone number above the model's maximum is shown as it is,
        // marked.
        ShowStoredValue(ZoneUpDown, (CopyByte(Fields.PartitionByte) >> 4) + 1);
    }
    // ShowInput selects the function by its index, so FuncComboBox must have its items by the end
    // of this call.
    BindKind();
    ShowInput();
    NameEdit->setText(TrimRight(NameSlot(BoundName).Raw()));
    if (BoundNode)
        SetNodeActive(BoundNode, active);
    // Reset last, so that nothing done while filling the controls counts as a change by the user.
    PartitionChoiceTag = 0;
    Modified = false;
}

// Binds again with the kept arguments, which reads the record afresh and discards the edits and
// any function already put into RecordCopy.
void TInputEditBase::Revert()
{
    if (BoundRecord)
        BindInput(PartitionNames, BoundNode, BoundRecord, BoundMeasure, BoundName, InputIndex, InputCount,
                  ZoneFunctions, ButtonSetTypes, SetTypeNames, PartitionCount, MeasuringAllowed, DeviceType);
}

int TInputEditBase::SelectedPartition() const
{
    const int p = PartNamesCombo->currentIndex();
    return p >= 0 ? p : CopyByte(Fields.PartitionByte) & 0x0F;
}

void TInputEditBase::FillButtonSetTypes()
{
    // clear() drops the selection, so the position is saved and put back: changing the partition
    // renames the four types but keeps the chosen one.
    const int position = FSetTypeCBox->currentIndex();
    FSetTypeCBox->clear();
    for (int t = 0; t < 4; ++t)
        FSetTypeCBox->addItem(ArmingTypeName(SetTypeNames, SelectedPartition(), t, partitionLimit(), true));
    FSetTypeCBox->setCurrentIndex(position);
}

// Works from the function byte in RecordCopy, not from the combo box, so a new choice must be
// stored there before this is called.
void TInputEditBase::ShowFunctionFields()
{
    const quint8 function = CopyByte(Fields.Function);
    DelayPanel->setVisible(IsDelayFunction(ZoneFunctions, function));
    const bool button = IsButtonArmFunction(ZoneFunctions, function);
    Label8->setVisible(button);
    FSetTypeCBox->setVisible(button);
    if (button) {
        const int p = SelectedPartition();
        // The arming type belongs to the partition, not to the input record. Without a table, or
        // with a value outside 0-3, nothing is selected, and WriteGuard then leaves the table
        // entry alone.
        const int type = ButtonSetTypes && p < partitionLimit() ? ButtonSetTypes[p] : -1;
        FSetTypeCBox->setCurrentIndex(type >= 0 && type < 4 ? type : -1);
    }
}

void TInputEditBase::ShowGuard()
{
    // Reads a little-endian number from RecordCopy, highest byte first: bytes 2C 01 give 1, then 1
    // * 256 + 44 = 300.
    const auto value = [this](int offset, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | CopyByte(offset + i);
        return QString::number(v);
    };
    DelayInEdit->setText(value(Fields.EntryDelay, 1));
    DelayOutEdit->setText(value(Fields.ExitDelay, 1));
    SetDelayEdit->setText(value(Fields.TriggerTime, Fields.TimeBytes));
    ResetDelayEdit->setText(value(Fields.RestoreTime, Fields.TimeBytes));
    LimitNomEdit->setText(value(Fields.Threshold, 1));
    const int function = CopyByte(Fields.Function);
    // A stored function beyond the list shows as no selection, which WriteGuard takes as "keep the
    // byte".
    FuncComboBox->setCurrentIndex(function < FuncComboBox->count() ? function : -1);
    ShowFunctionFields();
}

void TInputEditBase::ShowInput()
{
    ShowGuard();
}

void TInputEditBase::FunctionChosen(bool byUser)
{
    if (!byUser || FuncComboBox->currentIndex() < 0)
        return;
    // Only the working copy changes here; the bound record waits for Apply.
    RecordCopy[size_t(Fields.Function)] = quint8(FuncComboBox->currentIndex());
    ShowFunctionFields();
    // After this reset a delay function cannot be applied until both delays are entered again,
    // since WriteGuard wants 1-255 for them.
    if (Fields.FunctionResetsDelays) {
        DelayInEdit->setText("0");
        DelayOutEdit->setText("0");
    }
}

void TInputEditBase::FuncComboBoxClick(bool byUser)
{
    FunctionChosen(byUser);
    if (byUser)
        Modified = true;
}

void TInputEditBase::UseCheckBoxClick()
{
    Panel1->setVisible(UseCheckBox->isChecked());
    Modified = true;
}

void TInputEditBase::PartNamesComboClick()
{
    // Marks that the user picked a partition since the last bind; BindInput clears it.
    PartitionChoiceTag = 1;
    FillButtonSetTypes();
    Modified = true;
}

void TInputEditBase::SetDefaultName(const QString& name)
{
    NameEdit->setText(name.left(NameSlot::Width));
}

// The default is put into the edit itself, so the user sees the name that gets stored. A name of
// blanks is not empty and stays.
QString TInputEditBase::NameOrDefault(const QString& defaultName)
{
    if (NameEdit->text().isEmpty())
        SetDefaultName(defaultName);
    return NameEdit->text();
}

void TInputEditBase::WriteKind(TInputWork& work)
{
    WriteGuard(work);
}

// Checks the fields and puts their values into work; the bound record is not touched. The order of
// the checks decides which bad field is reported first.
void TInputEditBase::WriteGuard(TInputWork& work)
{
    const QString name = NameOrDefault("  Зона " + InputNumber());
    // An empty field counts as 0, which passes for the times and the threshold but is refused for
    // the delays of a delay function.
    for (QLineEdit* e : {LimitNomEdit, DelayInEdit, DelayOutEdit, SetDelayEdit, ResetDelayEdit})
        if (e->text().isEmpty())
            e->setText("0");
    const bool chosen = FuncComboBox->currentIndex() >= 0;
    // With nothing selected, the stored function still decides which checks apply.
    const int function = chosen ? FuncComboBox->currentIndex() : CopyByte(Fields.Function);
    // Delays are checked only for the two delay functions; they are stored
    // from the edits for every function.  The threshold of a form that does
    // not show it keeps the record's byte.
    const bool delays = IsDelayFunction(ZoneFunctions, quint32(function));
    const qint64 entry = EditNumber(DelayInEdit), exit = EditNumber(DelayOutEdit);
    if (delays && (entry < 1 || entry > 255))
        RefuseField(DelayInEdit, "Задержка на вход", "Значение параметра должно находиться в пределах 1-255 С!");
    if (delays && (exit < 1 || exit > 255))
        RefuseField(DelayOutEdit, "Задержка на выход", "Значение параметра должно находиться в пределах 1-255 С!");
    const QString timeRange = "Значение параметра должно находиться в пределах 0-" + QString::number(Fields.TimeMax) + "!";
    const qint64 trigger = EditNumber(SetDelayEdit), restore = EditNumber(ResetDelayEdit);
    if (trigger < 0 || trigger > Fields.TimeMax)
        RefuseField(SetDelayEdit, "Время сработки", timeRange);
    if (restore < 0 || restore > Fields.TimeMax)
        RefuseField(ResetDelayEdit, "Время восстановления", timeRange);
    const qint64 threshold = EditNumber(LimitNomEdit);
    if (Fields.ThresholdShown && (threshold < 0 || threshold > 100))
        RefuseField(LimitNomEdit, "Порог%", "Значение параметра должно находиться в пределах 0-100%!");

    // Not putting the byte leaves its mask clear, so a function unknown to the list survives
    // Apply.
    if (chosen)
        work.Put8(Fields.Function, quint8(function));
    work.Put8(Fields.EntryDelay, quint8(entry));
    work.Put8(Fields.ExitDelay, quint8(exit));
    work.Put(Fields.TriggerTime, Fields.TimeBytes, quint32(trigger));
    work.Put(Fields.RestoreTime, Fields.TimeBytes, quint32(restore));
    if (Fields.ThresholdShown)
        work.Put8(Fields.Threshold, quint8(threshold));
    work.Name = name;
    if (IsButtonArmFunction(ZoneFunctions, quint32(function)) && FSetTypeCBox->currentIndex() >= 0)
        work.ButtonSetType = FSetTypeCBox->currentIndex();
}

// Returns quietly when nothing is bound. Otherwise it gathers and checks everything in work,
// stores it, and then shows the stored state again.
void TInputEditBase::Apply()
{
    if (!BoundRecord || !BoundName)
        return;
    TInputWork work;
    work.Bytes = RecordCopy;
    const bool active = UseCheckBox->isChecked();
    work.PutBits(Fields.ActiveByte, Fields.ActiveBit, 1, active ? 1 : 0);
    bool partitionStored = false;
    {
        // What Panel1 holds is checked and stored, active or not.
        if (PartNamesCombo->currentIndex() >= 0) {
            // Without a selection the stored partition bits stay, and partitionStored tells
            // FinishApply so.
            work.PutBits(Fields.PartitionByte, 0, 4, unsigned(PartNamesCombo->currentIndex()));
            partitionStored = true;
        }
        // A zone number kept as stored leaves its bits as they are.
        if (!KeepsStoredValue(ZoneUpDown))
            work.PutBits(Fields.PartitionByte, 4, 4, unsigned(FieldValue(ZoneUpDown) - 1));
        WriteKind(work);
    }

    // Everything is checked: store.
    for (int i = 0; i < Fields.RecordSize; ++i)
        BoundRecord[i] = quint8((BoundRecord[i] & ~work.Mask[i]) | (work.Bytes[i] & work.Mask[i]));
    if (work.Name)
        NameSlot(BoundName).SetText(*work.Name);
    if (BoundMeasure && work.LowText)
        StrCopyPadded(*work.LowText, BoundMeasure + InputMeasureRecord::LowTextOffset, InputMeasureRecord::TextWidth);
    if (BoundMeasure && work.HighText)
        StrCopyPadded(*work.HighText, BoundMeasure + InputMeasureRecord::HighTextOffset,
                      InputMeasureRecord::TextWidth);
    // Read back after the merge, so it is right whether the partition was chosen or kept.
    const int partition = BoundRecord[Fields.PartitionByte] & 0x0F;
    if (ButtonSetTypes && work.ButtonSetType >= 0 && partition < partitionLimit())
        ButtonSetTypes[partition] = quint8(work.ButtonSetType);
    // The copy must match the record before ShowInput below, which fills the controls from it, and
    // it is the base for the next Apply.
    std::memcpy(RecordCopy.data(), BoundRecord, size_t(Fields.RecordSize));

    SetNodeText(BoundNode, InputIndex, NameSlot(BoundName).Text());
    ShowInput();
    FinishApply(this, BoundNode, active, partition, partitionStored, partition);
}
