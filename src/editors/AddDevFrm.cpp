/*
 * Edits the power options packed into one flag byte of a panel's block, and optionally a pair of
 * 16-bit times. A bind call keeps the caller's pointers, loads the boxes through Show and clears
 * Modified; Apply writes the boxes back through the same pointers, so the block and the pair must
 * outlive the binding. Whether pair_ is null decides if Apply checks and stores the times, and
 * which bind call Revert repeats.
 */
#include "editors/AddDevFrm.h"

#include "pages/FieldError.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int kFlags = 7;
constexpr int kPairMax = 10000;

// Changes one bit and keeps the other seven: bit 3 off in 0x28 gives 0x20.
void SetBit(quint8* byte, int bit, bool on)
{
    *byte = quint8(on ? *byte | (1u << bit) : *byte & ~(1u << bit));
}
}  // namespace

TAddDevFrm::TAddDevFrm(TCommForm* owner) : TEditForm(owner)
{
    setWindowTitle("Дополнительные свойства");
    Tag = KindAdditional;
    HelpContext = 26;

    AccCheckBox = new QCheckBox("Внутренний аккумулятор", this);
    SupplCheckBox = new QCheckBox("Внутренний источник", this);
    ResetSupplCheckBox = new QCheckBox("Сброс внутр ист (разр\\запр)", this);
    Sup485 = new QCheckBox("Питание через интерфейс RS485", this);
    Sup485->hide();
    PeriodUD = new QSpinBox(this);
    PeriodUD->setRange(0, kPairMax);
    ResetTimeUD = new QSpinBox(this);
    ResetTimeUD->setRange(0, kPairMax);
    PeriodLabel = new QLabel("Период измерений", this);
    ResetTimeLabel = new QLabel("Время предустановки питания(сек)", this);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(AccCheckBox), static_cast<QWidget*>(SupplCheckBox),
                       static_cast<QWidget*>(ResetSupplCheckBox), static_cast<QWidget*>(Sup485)})
        layout->addWidget(w);
    auto* pair = new QFormLayout;
    pair->addRow(PeriodLabel, PeriodUD);
    pair->addRow(ResetTimeLabel, ResetTimeUD);
    layout->addLayout(pair);
    layout->addStretch();
    for (QWidget* w : {static_cast<QWidget*>(PeriodLabel), static_cast<QWidget*>(PeriodUD),
                       static_cast<QWidget*>(ResetTimeLabel), static_cast<QWidget*>(ResetTimeUD)})
        w->hide();
    WatchChanges(this);
    // The measuring pair is edited in spin boxes.
    for (QSpinBox* box : {PeriodUD, ResetTimeUD})
        connect(box, &QSpinBox::valueChanged, this, [this] { Modified = true; });
}

// Binding the pair does not reveal its rows, which the constructor hides; this call does.
void TAddDevFrm::ShowMeasuringControls()
{
    for (QWidget* w : {static_cast<QWidget*>(PeriodLabel), static_cast<QWidget*>(PeriodUD),
                       static_cast<QWidget*>(ResetTimeLabel), static_cast<QWidget*>(ResetTimeUD)})
        w->show();
}

void TAddDevFrm::Show(quint8* block, int optionMask, int deviceType)
{
    block_ = block;
    optionMask_ = optionMask;
    deviceType_ = deviceType;
    if (!block)
        return;
    AccCheckBox->setVisible(optionMask & 0x01);
    SupplCheckBox->setVisible(optionMask & 0x02);
    ResetSupplCheckBox->setVisible(optionMask & 0x04);
    AccCheckBox->setText(deviceType == 14 || deviceType == 21 ? "Режим энергосбережения" : "Внутренний аккумулятор");
    const quint8 flags = block[kFlags];
    // isHidden tells a box's own state even before the form is on screen, when isVisible would be
    // false for every child. Apply repeats this test, so bits 4, 5 and 7 are not overwritten from
    // boxes that were not loaded here.
    if (!ResetSupplCheckBox->isHidden() || !Sup485->isHidden()) {
        ResetSupplCheckBox->setChecked(flags & 0x20);
        SupplCheckBox->setChecked(flags & 0x10);
        Sup485->setChecked(flags & 0x80);
    }
    AccCheckBox->setChecked(flags & 0x08);
}

void TAddDevFrm::BindOptions(quint8* block, int optionMask, int deviceType)
{
    pair_ = nullptr;
    Show(block, optionMask, deviceType);
    // Loading the boxes can raise the same change signals as a user's edit, so the flag is cleared
    // last.
    Modified = false;
}

void TAddDevFrm::BindOptionsWithMeasuring(quint8* block, quint8* pair, int deviceType, int optionMask)
{
    // A null pointer leaves the previous binding in force. The last two arguments stand in the
    // opposite order to BindOptions, and both are int, so the compiler accepts a swapped call.
    if (!block || !pair)
        return;
    pair_ = pair;
    Show(block, optionMask, deviceType);
    // A stored value outside 0-10000 (a negative one included) is shown as
    // it is, marked.
    ShowStoredValue(PeriodUD, qint16(GetLe16(pair)));
    // The cast makes the value signed: bytes FF FF read as -1, not 65535.
    ShowStoredValue(ResetTimeUD, qint16(GetLe16(pair + 2)));
    // Taken from the boxes, not from the bytes, because Apply compares them with box values.
    boundPeriod_ = PeriodUD->value();
    boundPreset_ = ResetTimeUD->value();
    Modified = false;
}

void TAddDevFrm::Apply()
{
    if (!block_)
        return;
    // The pair is checked before anything is stored: the period must be
    // greater than the preset time.  Only a pair left as it was bound at the
    // 0/0 of a new configuration, or with a stored value outside its range,
    // passes as it is, or no other option could be applied there.
    const bool keepPeriod = KeepsStoredValue(PeriodUD), keepPreset = KeepsStoredValue(ResetTimeUD);
    const int period = keepPeriod ? PeriodUD->value() : FieldValue(PeriodUD);
    const int preset = keepPreset ? ResetTimeUD->value() : FieldValue(ResetTimeUD);
    // For example, 10/5 passes the check below. A bound 0/0 left alone passes although 0 <= 0, but
    // a bound 5/5 left alone is refused, being neither 0/0 nor a kept out-of-range value.
    const bool untouched = period == boundPeriod_ && preset == boundPreset_ &&
                           ((period == 0 && preset == 0) || keepPeriod || keepPreset);
    if (pair_ && period <= preset && !untouched)
        RefuseFieldText(PeriodUD, "Период измерений должен быть больше времени предустановки питания!");
    quint8* flags = block_ + kFlags;
    // Stored even when the box is hidden: Show loads it at every bind with a block, so an
    // untouched box writes back the bit it read.
    SetBit(flags, 3, AccCheckBox->isChecked());
    if (!ResetSupplCheckBox->isHidden() || !Sup485->isHidden()) {
        SetBit(flags, 4, SupplCheckBox->isChecked());
        SetBit(flags, 5, ResetSupplCheckBox->isChecked());
        SetBit(flags, 7, Sup485->isChecked());
    }
    // A value kept as stored goes back as it is.
    if (pair_ && !keepPeriod)
        PutLe16(pair_, quint16(period));
    if (pair_ && !keepPreset)
        PutLe16(pair_ + 2, quint16(preset));
    Modified = false;
    // Called last, so the callback finds the new bytes in place and Modified cleared.
    if (OnApplied)
        OnApplied(0, 0);
}

void TAddDevFrm::Revert()
{
    if (pair_)
        BindOptionsWithMeasuring(block_, pair_, deviceType_, optionMask_);
    else
        BindOptions(block_, optionMask_, deviceType_);
}
