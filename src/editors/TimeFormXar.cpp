/*
 * Edits the event repeat settings and four option flags that live in a different record, the radio
 * channel block. BindSystem takes a pointer to each record and fills the fields, and Apply writes
 * both back through the same pointers. The two records are handled as a pair: if either pointer is
 * null, binding, applying and reverting all do nothing to the fields or the data. The pointers are
 * kept, so both buffers must outlive the binding.
 */
#include "editors/TimeFormXar.h"

#include "pages/TreeNodes.h"
#include "protocol/CompactRecords.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The option check boxes and their bits in the channel block's flag byte.
constexpr int kSupplyResetBit = 2, kInternalZonesBit = 3, kShortPacketsBit = 4, kNoTransmitterErrorBit = 5;
}

TTimeFormXar::TTimeFormXar(TCommForm* owner) : TEditForm(owner)
{
    setObjectName("TimeFormXar");
    Tag = KindSystem;
    IDButton = new QPushButton("Задать идентификатор системы", this);
    PasswordBut = new QPushButton("Изменить код доступа", this);
    GroupBox2 = new QGroupBox("Дополнительные параметры", this);
    NumRepeatUpDown = new QSpinBox(GroupBox2);
    // The range also bounds what Apply can store, so each value fits in one byte.
    NumRepeatUpDown->setRange(1, 255);
    NumRepeatUpDown->setValue(1);
    RepeatPeriodUpDown = new QSpinBox(GroupBox2);
    RepeatPeriodUpDown->setRange(15, 255);
    RepeatPeriodUpDown->setValue(15);
    ResetIsEventCheckBox = new QCheckBox("Воспринимать восстановление зоны как событие", GroupBox2);
    ResetAlert = new QCheckBox("Восстанавливать кнопку тревоги", GroupBox2);
    Reset_int_supply = new QCheckBox("Разрешить сброс внутреннего источника", GroupBox2);
    Enable_analys_inter_zone = new QCheckBox("Проверять внутренние зоны", GroupBox2);
    Enable_short_pack = new QCheckBox("Разрешить передачу 'коротких пакетов'", GroupBox2);
    Disable_transmit_eeror_trans = new QCheckBox("Не сообщать об ошибке передатчика", GroupBox2);

    auto* form = new QFormLayout(GroupBox2);
    form->addRow("Число повторов событий:", NumRepeatUpDown);
    form->addRow("Период повторов, С:", RepeatPeriodUpDown);
    for (QCheckBox* c : {ResetIsEventCheckBox, ResetAlert, Reset_int_supply, Enable_analys_inter_zone,
                         Enable_short_pack, Disable_transmit_eeror_trans})
        form->addRow(c);
    auto* top = new QVBoxLayout(this);
    top->addWidget(IDButton);
    top->addWidget(PasswordBut);
    top->addWidget(GroupBox2);
    top->addStretch(1);

    // The up-downs get their own connections below, so that a changed number marks the form as
    // modified too.
    WatchChanges(GroupBox2);
    for (QSpinBox* s : {NumRepeatUpDown, RepeatPeriodUpDown})
        connect(s, &QSpinBox::valueChanged, this, [this] { Modified = true; });
}

void TTimeFormXar::BindSystem(quint8* eventSettings, quint8* channelBlock)
{
    events_ = eventSettings;
    channels_ = channelBlock;
    // The pointers are already replaced here, so a bind with a null one also detaches the form
    // from its former records, while the fields keep their old contents.
    if (!events_ || !channels_)
        return;
    // These objects are thin views over the page's bytes and hold no data of their own, which is
    // why Apply can call setters on const ones.
    const CompactEventSettings e(events_);
    const RadioChannelBlock c(channels_);
    // A value outside a field's range shows as the nearest bound.
    NumRepeatUpDown->setValue(e.Repeats());
    // The bound that is shown is also what Apply saves: a stored period of 5 appears as 15 and is
    // written back as 15, even if the user never touched the field.
    RepeatPeriodUpDown->setValue(e.RepeatPeriod());
    ResetIsEventCheckBox->setChecked(e.RestoreIsEvent());
    ResetAlert->setChecked(e.RestoreAlarmButton());
    Reset_int_supply->setChecked(c.Flag(kSupplyResetBit));
    Enable_analys_inter_zone->setChecked(c.Flag(kInternalZonesBit));
    Enable_short_pack->setChecked(c.Flag(kShortPacketsBit));
    Disable_transmit_eeror_trans->setChecked(c.Flag(kNoTransmitterErrorBit));
    // The setValue calls above can raise valueChanged and so set Modified; a freshly loaded form
    // has to count as unchanged.
    Modified = false;
}

void TTimeFormXar::Apply()
{
    if (!events_ || !channels_)
        return;
    const CompactEventSettings e(events_);
    const RadioChannelBlock c(channels_);
    e.SetRepeats(quint8(NumRepeatUpDown->value()));
    e.SetRepeatPeriod(quint8(RepeatPeriodUpDown->value()));
    e.SetRestoreIsEvent(ResetIsEventCheckBox->isChecked());
    e.SetRestoreAlarmButton(ResetAlert->isChecked());
    // From here on the writes go to the channel block, with the same bit constants that BindSystem
    // reads, so each box returns to the flag it came from.
    c.SetFlag(kSupplyResetBit, Reset_int_supply->isChecked());
    c.SetFlag(kInternalZonesBit, Enable_analys_inter_zone->isChecked());
    c.SetFlag(kShortPacketsBit, Enable_short_pack->isChecked());
    c.SetFlag(kNoTransmitterErrorBit, Disable_transmit_eeror_trans->isChecked());
    // Reset before OnApplied runs, so the callback finds the form already saved.
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}

void TTimeFormXar::Revert()
{
    // The records change only in Apply, so loading them again discards the user's edits.
    BindSystem(events_, channels_);
}
