/*
 * Edits one arming type in place: binding reads the page's raw bytes into the fields, and Apply
 * writes the fields back through the same pointers. The constructor builds sixteen hidden rows
 * once, and each bind shows those whose input belongs to the bound partition. A row's index is the
 * input's index, which ties together the row, its input record, its name slot and its flag byte.
 * The pointers are kept after a bind, so the page's buffers must outlive the binding, and Revert
 * is simply a bind with the stored arguments. Apply and Revert do nothing until a bind has
 * succeeded.
 */
#include "editors/SetEditForm.h"

#include "pages/FieldError.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kRowHeight = 21;
// The header and the rows are separate layouts, so these shared widths are what keeps their
// columns aligned. The delay caption spans two cells, 2 * 45 = 90 pixels.
constexpr int kNumberWidth = 30, kNameWidth = 130, kFunctionWidth = 130, kCellWidth = 45;

// The layout makes the box a child of the frame, which is how eventFilter finds it again from the
// frame alone.
QFrame* Cell(QCheckBox* box)
{
    auto* cell = new QFrame;
    cell->setFrameShape(QFrame::Panel);
    cell->setFixedWidth(kCellWidth);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box, 0, Qt::AlignCenter);
    return cell;
}

QLabel* HeaderCell(const QString& text, int width)
{
    auto* label = new QLabel(text);
    label->setFrameShape(QFrame::Panel);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(width);
    return label;
}
}  // namespace

// The form keeps a reference to its variant, not a copy, so a variant must have static storage
// like Older and Large.
TSetEditFrm::TSetEditFrm(TCommForm* owner) : TSetEditFrm(owner, Older) {}
TSetEditFrmVyr::TSetEditFrmVyr(TCommForm* owner) : TSetEditFrm(owner, Large) {}
TSetEditFrmVyr_gsm::TSetEditFrmVyr_gsm(TCommForm* owner) : TSetEditFrm(owner, Large) {}

TSetEditFrm::TSetEditFrm(TCommForm* owner, const TSetEditVariant& variant)
    : TEditForm(owner),
      Label3(new QLabel("Наименование постановки")),
      NameEdit(new QLineEdit),
      CheckInternalZonesBox(new QCheckBox("Проверять внутренние зоны")),
      SetFromKeyBox(new QCheckBox("Постановка с пульта")),
      Label1(new QLabel("Зоны")),
      Panel7(new QWidget),
      ScrollBox1(new QScrollArea),
      variant_(variant)
{
    setWindowTitle("Описание постановок");
    Tag = KindArmingType;
    HelpContext = 71;
    NameEdit->setMaxLength(NameSlot::Width);
    // The position in this list is the zone function code, so entries may be appended but not
    // reordered. Where names depend on the device, this list only stands until the first bind.
    GuardTypesNames = variant_.FunctionNamesByDevice ? GuardFunctListQim()
                                                     : LargeSeriesFunctionList() << ActiveFireZoneName << QString();

    // Column captions.
    auto* header = new QGridLayout(Panel7);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addWidget(HeaderCell("№", kNumberWidth), 0, 0, 2, 1);
    header->addWidget(HeaderCell("Зона", kNameWidth), 0, 1, 2, 1);
    header->addWidget(HeaderCell("Тип", kFunctionWidth), 0, 2, 2, 1);
    header->addWidget(HeaderCell("Искл.", kCellWidth), 0, 3, 2, 1);
    header->addWidget(HeaderCell("Задержка", 2 * kCellWidth), 0, 4, 1, 2);
    header->addWidget(HeaderCell("Вх.", kCellWidth), 1, 4);
    header->addWidget(HeaderCell("Вых.", kCellWidth), 1, 5);
    header->setColumnStretch(6, 1);

    auto* rowsHost = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rowsHost);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (int i = 0; i < MaxInputs; ++i) {
        TZoneRow& row = Rows[size_t(i)];
        row.Panel = new QFrame;
        row.Panel->setFixedHeight(kRowHeight);
        row.Panel->setProperty("tag", i);
        row.Number = new QLabel(QString::number(i + 1));
        row.Name = new QLabel;
        row.Function = new QLabel;
        row.Number->setFixedWidth(kNumberWidth);
        row.Name->setFixedWidth(kNameWidth);
        row.Function->setFixedWidth(kFunctionWidth);
        row.Excluded = new QCheckBox;
        row.Entry = new QCheckBox;
        row.Exit = new QCheckBox;
        row.ExcludedCell = Cell(row.Excluded);
        row.EntryCell = Cell(row.Entry);
        row.ExitCell = Cell(row.Exit);
        auto* layout = new QHBoxLayout(row.Panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (QWidget* w : std::initializer_list<QWidget*>{row.Number, row.Name, row.Function, row.ExcludedCell,
                                                          row.EntryCell, row.ExitCell})
            layout->addWidget(w);
        layout->addStretch();
        // The filter sits on the frames and not on the boxes, so it handles clicks that land
        // beside a box.
        for (QFrame* cell : {row.ExcludedCell, row.EntryCell, row.ExitCell})
            cell->installEventFilter(this);
        // Rows stay hidden until FillZoneRow accepts their input.
        row.Panel->setVisible(false);
        rowsLayout->addWidget(row.Panel);
    }
    rowsLayout->addStretch();
    ScrollBox1->setWidget(rowsHost);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->verticalScrollBar()->setSingleStep(kRowHeight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    layout->addWidget(NameEdit);
    layout->addWidget(CheckInternalZonesBox);
    layout->addWidget(SetFromKeyBox);
    layout->addWidget(Label1);
    layout->addWidget(Panel7);
    layout->addWidget(ScrollBox1, 1);
    Label1->setVisible(variant_.ZonesLabelShown);

    WatchChanges(this);
}

// A click anywhere on a cell toggles its check box.
bool TSetEditFrm::eventFilter(QObject* watched, QEvent* event)
{
    // A release on the box itself is handled by the box and does not reach its frame, so one click
    // does not toggle twice.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* cell = qobject_cast<QFrame*>(watched);
        QCheckBox* box = cell ? cell->findChild<QCheckBox*>() : nullptr;
        // FillZoneRow hides the delay boxes of inputs whose function has no delay; a click on such
        // an empty cell must not change a box the user cannot see.
        if (box && !box->isHidden() && box->isEnabled() && cell->isEnabled()) {
            box->toggle();
            // toggle() emits no clicked signal, so the change is recorded here directly.
            Modified = true;
            return true;
        }
    }
    return TEditForm::eventFilter(watched, event);
}

void TSetEditFrm::BindSetType(QTreeWidgetItem* node, quint8* zoneFlags, quint8* setTypeFlags, int inputCount,
                              const TZoneFunctionCodes& zoneFunctions, quint8* nameSlot, const quint8* inputRecords,
                              const quint8* inputNames, int partition, int deviceType)
{
    // Checked before any member changes, so a refused bind leaves the previous binding intact.
    if (!zoneFlags || !setTypeFlags || !nameSlot)
        throw TEditError("Некорректный указатель на конфигурацию");
    BoundNode = node;
    ZoneFlags = zoneFlags;
    BoundFlags = setTypeFlags;
    // Without records or names there is nothing to list, so the count becomes 0. Otherwise it is
    // held within Rows: 20 becomes 16 and -1 becomes 0.
    InputCount = inputRecords && inputNames ? std::clamp(inputCount, 0, MaxInputs) : 0;
    ZoneFunctions = zoneFunctions;
    BoundName = nameSlot;
    InputRecords = inputRecords;
    InputNames = inputNames;
    Partition = partition;
    DeviceType = deviceType;
    // The page's own names come first, then the device type's list; if neither applies, the list
    // already in place stays.
    if (!PageFunctionNames.isEmpty())
        GuardTypesNames = PageFunctionNames;
    else if (variant_.FunctionNamesByDevice)
        GuardTypesNames = GuardFunctionListFor(deviceType);

    // Bit 1 is arming from the keypad and bit 0 the check of internal zones: 0x02 ticks only the
    // first box. Apply replaces these two bits and keeps the upper six.
    SetFromKeyBox->setChecked((*BoundFlags >> 1) & 1);
    CheckInternalZonesBox->setChecked(*BoundFlags & 1);
    NameEdit->setText(TrimRight(NameSlot(BoundName).Raw()));

    ScrollBox1->verticalScrollBar()->setValue(0);
    // The list is hidden while rows change, then shown once complete.
    ScrollBox1->setVisible(false);
    // All rows are reset, not just the first InputCount, because an earlier bind may have shown
    // more of them.
    for (TZoneRow& row : Rows) {
        row.Shown = false;
        row.Panel->setVisible(false);
    }
    for (int i = 0; i < InputCount; ++i)
        FillZoneRow(i);
    ScrollBox1->setVisible(true);
    // Must come last, since filling the fields can itself mark the form as modified.
    Modified = false;
}

void TSetEditFrm::FillZoneRow(int input)
{
    // Records lie back to back: input 3 starts at byte 48 with 16-byte records and at byte 42 with
    // 14-byte ones.
    const quint8* rec = InputRecords + input * variant_.RecordSize;
    // The high nibble is ignored, so 0x21 belongs to partition 1. A skipped input keeps Shown
    // false, and Apply then leaves its flags alone.
    if ((rec[variant_.PartitionByte] & 0x0F) != Partition)
        return;
    // Byte 14 exists only in the 16-byte record, so the variant test must stay first; a 14-byte
    // record ends at byte 13. A value of 0x04 passes, while 0x05 and 0x00 are skipped.
    if (variant_.GuardInputsOnly && ((rec[14] & 0x04) == 0 || (rec[14] & 0x03) != 0))
        return;
    TZoneRow& row = Rows[size_t(input)];
    row.Shown = true;
    row.Panel->setVisible(true);  // shown rows stand one under the other
    // NameSlot takes a writable pointer, hence the cast; the name is only read here.
    row.Name->setText(NameSlot(const_cast<quint8*>(InputNames) + input * NameSlot::Size).Text());
    // The code comes straight from the record and may exceed the list, in which case the type
    // column stays blank.
    const int function = rec[variant_.FunctionOffset];
    row.Function->setText(function < GuardTypesNames.size() ? GuardTypesNames.at(function) : QString());
    const quint8 flags = ZoneFlags[input];
    row.Excluded->setChecked(flags & 1);
    // Without a delay function both delay boxes are hidden and cleared, so Apply also clears their
    // bits: flags 0x07 on such an input are saved as 0x01.
    const bool delays = IsDelayFunction(ZoneFunctions, quint32(function));
    row.Entry->setVisible(delays);
    row.Exit->setVisible(delays);
    row.EntryCell->setEnabled(delays);
    row.ExitCell->setEnabled(delays);
    row.Entry->setChecked(delays && (flags & 2));
    row.Exit->setChecked(delays && (flags & 4));
}

void TSetEditFrm::Apply()
{
    if (!BoundName)
        return;
    // The name is tested before the first write, ahead of the option flags, the name slot and the
    // tree node.
    if (NameEdit->text().isEmpty())
        RefuseField(NameEdit, "Наименование", "Наименование постановки не может быть пустой строкой!");
    *BoundFlags = quint8((*BoundFlags & ~0x03) | (SetFromKeyBox->isChecked() ? 2 : 0) |
                         (CheckInternalZonesBox->isChecked() ? 1 : 0));
    NameSlot(BoundName).SetText(NameEdit->text());
    // The tree shows the arming type's name too, so its node is updated along with the slot.
    SetNodeText(BoundNode, StateIndex(BoundNode), NameEdit->text());
    for (int i = 0; i < InputCount; ++i) {
        const TZoneRow& row = Rows[size_t(i)];
        if (!row.Shown)
            continue;
        // Bit 0 is exclusion, bit 1 the entry delay and bit 2 the exit delay; the upper five bits
        // survive. With 0xF8 stored and the first and last boxes ticked, the result is 0xFD.
        ZoneFlags[i] = quint8((ZoneFlags[i] & ~0x07) | (row.Excluded->isChecked() ? 1 : 0) |
                              (row.Entry->isChecked() ? 2 : 0) | (row.Exit->isChecked() ? 4 : 0));
    }
    // Cleared before the callback, so OnApplied already sees the form as saved.
    Modified = false;
    if (OnApplied)
        OnApplied(StateIndex(BoundNode), Partition);
}

void TSetEditFrm::Revert()
{
    // Nothing is cached for undo: the bound bytes stay untouched until Apply, so reading them
    // again restores the last saved state.
    if (BoundName)
        BindSetType(BoundNode, ZoneFlags, BoundFlags, InputCount, ZoneFunctions, BoundName, InputRecords, InputNames,
                    Partition, DeviceType);
}
