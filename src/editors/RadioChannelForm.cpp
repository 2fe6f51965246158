/*
 * Edits one channel of a radio block for several device variants, which differ in form name,
 * record size, captions and the presence of the sender and frequency fields. BindChannel copies
 * the block into work_ and fills the controls; Apply validates all fields, takes a fresh copy of
 * the block, changes the channel's fields in it and copies it back. Addresses and telemetry
 * periods go through shared range checks, so a refused value must stop Apply before the block is
 * touched.
 */
#include "editors/RadioChannelForm.h"

#include "pages/FieldError.h"
#include "pages/TreeNodes.h"
#include "protocol/CompactRecords.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdint>
#include <cstring>

namespace {
using Variant = TRadioChannelForm::TVariant;

const Variant kXar = {"ChEdFrmXar", RadioChannelBlock::Size, true, true, "Период телеметрии, день",
                      "Период телеметрии, ночь"};
const Variant kXeb = {"ChEdFrmXeb", RadioChannelBlock::Size, true, true, "Период телеметрии, день",
                      "Период телеметрии, ночь"};
const Variant kXebGsm = {"ChEdFrmXebGSM", RadioChannelBlock::Size, true, true, "Период телеметрии, день",
                         "Период телеметрии, ночь"};
// This record is one byte longer than the block and has no sender field; the extra byte is copied
// along unchanged.
const Variant kQad = {"ChEdFrmQad", RadioChannelBlock::Size + 1, false, true, "Период телеметрии, день",
                      "Период телеметрии, ночь"};
const Variant kKyv = {"ChEdFrmKyv", RadioChannelBlock::Size, true, false, "Период телеметрии (деж.реж.)",
                      "Период телеметрии (охрана)"};

QLineEdit* NumberEdit(int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    TEditForm::MakeDigitsOnly(e);
    return e;
}

// The edit's number; 0 when it holds none.
qint64 NumberOf(const QLineEdit* edit)
{
    qint64 v = 0;
    return TEditForm::ReadNumber(edit, &v) ? v : 0;
}

// An empty field counts as 0 and is refused. Four digits allow up to 9999, so the upper bound
// needs its own check; the cast relies on RefuseField not returning.
quint16 Address(QLineEdit* edit, const QString& caption)
{
    const qint64 v = NumberOf(edit);
    if (v < 1 || v > 4095)
        RefuseField(edit, caption, caption + " должен находится в диапазоне 1-4095!");
    return quint16(v);
}

// The range is that of the single byte the period is stored in; unlike an address, 0 is accepted.
quint8 Period(QLineEdit* edit, const QString& caption)
{
    const qint64 v = NumberOf(edit);
    if (v < 0 || v > 255)
        RefuseField(edit, caption, "Значение периода должно находится в диапазоне 0-255 мин!");
    return quint8(v);
}
}  // namespace

TChEdFrmXar::TChEdFrmXar(TCommForm* owner) : TRadioChannelForm(owner, kXar) {}
TChEdFrmXeb::TChEdFrmXeb(TCommForm* owner) : TRadioChannelForm(owner, kXeb) {}
TChEdFrmXebGSM::TChEdFrmXebGSM(TCommForm* owner) : TRadioChannelForm(owner, kXebGsm) {}
TChEdFrmQad::TChEdFrmQad(TCommForm* owner) : TRadioChannelForm(owner, kQad) {}
TChEdFrmKyv::TChEdFrmKyv(TCommForm* owner) : TRadioChannelForm(owner, kKyv) {}

TRadioChannelForm::TRadioChannelForm(TCommForm* owner, const TVariant& variant)
    : TEditForm(owner), variant_(variant)
{
    setObjectName(variant_.FormName);
    Tag = KindChannel;
    TelemChBox = new QCheckBox("Активен", this);
    Panel1 = new QWidget(this);
    // One caption column and one field column, as every editor.
    auto* form = TEditForm::NewFormLayout(Panel1);
    form->setContentsMargins(0, 0, 0, 0);
    // Fields a variant lacks are never created, so later code tests SenderEdit and FrequencyEdit
    // for null before using them.
    if (variant_.Sender) {
        SenderEdit = NumberEdit(4, Panel1);
        form->addRow("Адрес отправителя", SenderEdit);
    }
    ReceiverEdit = NumberEdit(4, Panel1);
    form->addRow("Адрес получателя", ReceiverEdit);
    RetransEdit = NumberEdit(4, Panel1);
    form->addRow("Адрес ретранслятора", RetransEdit);
    if (variant_.Frequency) {
        FrequencyEdit = NumberEdit(9, Panel1);
        form->addRow("Частота канала, Гц", FrequencyEdit);
    }
    Label1 = new QLabel(variant_.DayCaption, Panel1);
    PeriodDayEdit = NumberEdit(4, Panel1);
    Label3 = new QLabel(variant_.NightCaption, Panel1);
    PeriodNightEdit = NumberEdit(9, Panel1);
    form->addRow(Label1, PeriodDayEdit);
    form->addRow(Label3, PeriodNightEdit);
    auto* top = new QVBoxLayout(this);
    top->addWidget(TelemChBox);
    top->addWidget(Panel1);
    top->addStretch(1);
    Panel1->hide();

    WatchChanges(this);
    // toggled also fires when BindChannel sets the box, so the panel follows the stored state;
    // clicked comes only from the user and marks the form modified.
    connect(TelemChBox, &QCheckBox::toggled, this, [this] { Panel1->setVisible(TelemChBox->isChecked()); });
    connect(TelemChBox, &QCheckBox::clicked, this, &TRadioChannelForm::TelemChBoxClick);
}

void TRadioChannelForm::BindChannel(quint8* block, int channel, qint64 rangeMinKHz, qint64 rangeWidthKHz)
{
    block_ = block;
    channel_ = channel;
    rangeMin_ = rangeMinKHz;
    rangeWidth_ = rangeWidthKHz;
    // The null block is already stored at this point, so a later Apply does nothing.
    if (!block)
        return;
    // work_ must hold the longest variant, RadioChannelBlock::Size + 1 bytes.
    std::memcpy(work_.data(), block, size_t(variant_.RecordSize));
    const RadioChannelBlock b(work_.data());
    if (SenderEdit)
        SenderEdit->setText(QString::number(b.OwnAddress()));
    // With a channel outside the block only the sender address, which belongs to the whole block,
    // is shown.
    if (channel >= 0 && channel < RadioChannelBlock::Channels) {
        // Channel 0 carries the telemetry: its on/off box is shown but locked, and only this
        // channel displays the two periods.
        const bool telemetry = channel == 0;
        TelemChBox->setChecked(b.ChannelOn(channel));
        TelemChBox->setEnabled(!telemetry);
        ReceiverEdit->setText(QString::number(b.Receiver(channel)));
        RetransEdit->setText(QString::number(b.Repeater(channel)));
        if (FrequencyEdit)
            FrequencyEdit->setText(QString::number(b.Frequency(channel)));
        PeriodDayEdit->setText(QString::number(b.DayPeriod()));
        PeriodNightEdit->setText(QString::number(b.NightPeriod()));
        for (QWidget* w : std::initializer_list<QWidget*>{Label1, PeriodDayEdit, Label3, PeriodNightEdit})
            w->setVisible(telemetry);
    }
    // Cleared last, because filling the controls above can mark the form as modified.
    Modified = false;
}

void TRadioChannelForm::Apply()
{
    if (!block_ || channel_ < 0 || channel_ >= RadioChannelBlock::Channels)
        return;
    // Blank fields become "0" before the checks. A blank period is thus stored as 0, while a blank
    // address is shown as 0 and then refused.
    for (QLineEdit* e : {SenderEdit, ReceiverEdit, RetransEdit, FrequencyEdit, PeriodDayEdit, PeriodNightEdit})
        if (e && e->text().trimmed().isEmpty())
            e->setText("0");
    // All checks run before the block is written, so a refused value leaves the record as it was.
    const quint16 sender = SenderEdit ? Address(SenderEdit, "Адрес отправителя") : 0;
    const quint16 receiver = Address(ReceiverEdit, "Адрес получателя");
    const quint16 repeater = Address(RetransEdit, "Адрес ретранслятора");

    // At most nine digits: the frequency fits a signed 32-bit number.  The
    // bounds are computed in 64 bits, so no device range can wrap them.
    qint64 frequency = 0;
    if (FrequencyEdit) {
        // Rounds down to a multiple of kGrid and shows the result, so the user sees the value that
        // is checked and stored. The range check comes after rounding: an entry just above the
        // lower bound can fall below it and be refused.
        frequency = NumberOf(FrequencyEdit) / kGrid * kGrid;
        FrequencyEdit->setText(QString::number(frequency));
        // The device range is in kHz and the field in Hz: a minimum of 433050 with a width of 1740
        // allows 433050000 to 434790000, both ends included.
        const qint64 low = rangeMin_ * 1000;
        const qint64 high = low + rangeWidth_ * 1000;
        if (frequency < low || frequency > high || frequency > INT32_MAX)
            RefuseField(FrequencyEdit, "Частота канала, Гц", "Частота канала должна находится в диапазоне: " +
                                                 QString::number(low) + "%" + QString::number(high) + "!");
    }
    quint8 day = 0;
    quint8 night = 0;
    // The periods are read only for channel 0; for other channels their fields are hidden and may
    // hold values the user cannot see.
    if (channel_ == 0) {
        day = Period(PeriodDayEdit, "Период телеметрии, день");
        night = Period(PeriodNightEdit, "Период телеметрии, ночь");
    }

    // Every byte but the edited channel's fields goes back as the record
    // holds it now.
    const size_t size = size_t(variant_.RecordSize);
    // The copy made at binding may be stale by now, for example after another channel of the same
    // block was applied, and writing it back would undo that change.
    std::memcpy(work_.data(), block_, size);
    const RadioChannelBlock b(work_.data());
    b.SetFrequency(channel_, qint32(frequency));
    b.SetReceiver(channel_, receiver);
    b.SetRepeater(channel_, repeater);
    // Channel 0 stores its periods but never its on flag, matching the locked box; the other
    // channels store the flag and leave the shared periods alone.
    if (channel_ == 0) {
        b.SetDayPeriod(day);
        b.SetNightPeriod(night);
    } else {
        b.SetChannelOn(channel_, TelemChBox->isChecked());
    }
    if (SenderEdit)
        b.SetOwnAddress(sender);
    std::memcpy(block_, work_.data(), size);
    // Cleared before the callback, so the page finds an unmodified editor; nothing here uses the
    // form after OnApplied.
    Modified = false;
    if (OnApplied)
        OnApplied(channel_, 0);
}

void TRadioChannelForm::Revert()
{
    // Reads the block again, which discards unapplied edits and picks up changes made to it since
    // binding.
    BindChannel(block_, channel_, rangeMin_, rangeWidth_);
}

void TRadioChannelForm::TelemChBoxClick()
{
    Panel1->setVisible(TelemChBox->isChecked());
    Modified = true;
}
