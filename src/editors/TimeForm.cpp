/*
 * Shows the computer's clock beside the device's time difference and edits the 4-byte event
 * settings directly in the page's buffer. BindSystem loads the fields and decides from the option
 * bits which of them are visible, Apply writes them back, and Revert binds the same buffer again.
 * The clock label is driven by a one-second timer that runs only while the form is shown. The
 * difference field is published through the static TPageHost::TimeDeltaEdit, so code outside the
 * form can reach it.
 */
#include "editors/TimeForm.h"

#include "pages/PageHost.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
QSpinBox* UpDown(QWidget* parent, int low, int high)
{
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    return box;
}

// Changes one bit and keeps the other seven: setting bit 2 in 0x81 gives 0x85.
void SetBit(quint8* byte, int bit, bool on)
{
    *byte = quint8(on ? *byte | (1u << bit) : *byte & ~(1u << bit));
}
}  // namespace

TTimeForm::TTimeForm(TCommForm* owner) : TEditForm(owner)
{
    setWindowTitle("Системные настройки");
    Tag = KindSystem;
    HelpContext = 11;

    auto* timeGroup = new QGroupBox("Время", this);
    CurTime = new QLabel(timeGroup);
    DeltaEdit = new QLineEdit(timeGroup);
    DeltaEdit->setReadOnly(true);
    SetTimeButton = new QPushButton("Синхронизировать", timeGroup);
    ReadTimeButton = new QPushButton("Обновить", timeGroup);
    auto* time = new QFormLayout(timeGroup);
    time->addRow("Компьютер:", CurTime);
    time->addRow("Разница:", DeltaEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SetTimeButton);
    buttons->addWidget(ReadTimeButton);
    time->addRow(buttons);
    IDButton = new QPushButton("Задать идентификатор системы", this);

    AddGroup = new QGroupBox("Дополнительные параметры", this);
    RepeatPeriodUpDown = UpDown(AddGroup, 15, 255);
    NumRepeatUpDown = UpDown(AddGroup, 1, 255);
    ResetIsEventCheckBox = new QCheckBox("Воспринимать восстановление зоны как событие", AddGroup);
    SendCfgCheckBox = new QCheckBox("Передавать конфигурацию на ПЦН", AddGroup);
    SendCfgPeriod = UpDown(AddGroup, 1, 255);
    SendCfgPeriodLabel = new QLabel("Период передачи, минут:", AddGroup);
    ResetAlert = new QCheckBox("Восстанавливать кнопку тревоги", AddGroup);
    auto* extra = new QFormLayout(AddGroup);
    extra->addRow("Период повторов, С:", RepeatPeriodUpDown);
    extra->addRow("Число повторов событий:", NumRepeatUpDown);
    extra->addRow(ResetIsEventCheckBox);
    extra->addRow(SendCfgCheckBox);
    extra->addRow(SendCfgPeriodLabel, SendCfgPeriod);
    extra->addRow(ResetAlert);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(timeGroup);
    layout->addWidget(IDButton);
    layout->addWidget(AddGroup);
    layout->addStretch();

    // Only the settings group is watched; the clock and the difference field are not part of what
    // Apply saves.
    WatchChanges(AddGroup);
    for (QSpinBox* box : {RepeatPeriodUpDown, NumRepeatUpDown, SendCfgPeriod})
        connect(box, &QSpinBox::valueChanged, this, [this] { Modified = true; });
    // The pointer is shared by all instances, so the form built last holds it.
    TPageHost::TimeDeltaEdit = DeltaEdit;
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TTimeForm::Timer1Timer);
    Timer1Timer();
    Modified = false;
}

TTimeForm::~TTimeForm()
{
    Timer1.stop();
    // A newer form may have put its own field here, so the pointer is cleared only if it still
    // refers to this one; left alone, it would dangle.
    if (TPageHost::TimeDeltaEdit == DeltaEdit)
        TPageHost::TimeDeltaEdit = nullptr;
}

void TTimeForm::showEvent(QShowEvent* event)
{
    TEditForm::showEvent(event);
    Timer1.start();
    // The first timeout comes a second after the start, so the label is refreshed at once to avoid
    // showing an old time.
    Timer1Timer();
}

void TTimeForm::hideEvent(QHideEvent* event)
{
    Timer1.stop();
    TEditForm::hideEvent(event);
}

void TTimeForm::Timer1Timer()
{
    CurTime->setText(QDateTime::currentDateTime().toString("dd.MM HH:mm:ss"));
}

void TTimeForm::BindSystem(quint8* settings, int option)
{
    // Stored even when null, which unbinds the form and turns Apply and Revert into no-ops.
    settings_ = settings;
    option_ = option;
    if (!settings)
        return;
    // A stored value outside an up-down's range is shown as it is, marked.
    ShowStoredValue(NumRepeatUpDown, settings[1]);
    ShowStoredValue(RepeatPeriodUpDown, settings[0]);
    ShowStoredValue(SendCfgPeriod, settings[3]);
    ResetIsEventCheckBox->setChecked(settings[2] & 0x01);
    ResetAlert->setChecked(settings[2] & 0x02);
    SendCfgCheckBox->setChecked(settings[2] & 0x04);
    // Hiding the group hides everything in it, so the send controls need both bits: 0x18 shows
    // them, 0x08 shows the group without them, and 0x10 alone shows nothing.
    AddGroup->setVisible(option & 0x08);
    const bool send = option & 0x10;
    SendCfgCheckBox->setVisible(send);
    SendCfgPeriodLabel->setVisible(send);
    SendCfgPeriod->setVisible(send);
    ResetAlert->setVisible(send);
    // Loading the up-downs fires valueChanged, which sets Modified, so it is reset at the end.
    Modified = false;
}

void TTimeForm::Apply()
{
    if (!settings_)
        return;
    // An up-down still showing a stored value outside its range keeps it.
    StoreFieldByte(&settings_[1], NumRepeatUpDown);
    StoreFieldByte(&settings_[0], RepeatPeriodUpDown);
    // Hidden check boxes are written as well. BindSystem loaded them from the same byte, so a
    // setting the user cannot see keeps its value, as do bits 3 to 7.
    SetBit(settings_ + 2, 0, ResetIsEventCheckBox->isChecked());
    SetBit(settings_ + 2, 1, ResetAlert->isChecked());
    SetBit(settings_ + 2, 2, SendCfgCheckBox->isChecked());
    StoreFieldByte(&settings_[3], SendCfgPeriod);
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}

void TTimeForm::Revert()
{
    BindSystem(settings_, option_);
}
