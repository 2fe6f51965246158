/*
 * Presents a device's system settings as one form whose controls are chosen by a constant table
 * per model, and moves their values to and from raw bytes owned by the caller. The constructor
 * builds the widgets from the table, a BindSystem overload hands the byte pointers to BindRecords,
 * which fills the controls, Apply writes the controls back through the same pointers, and Revert
 * simply binds them again. Apply and Revert do nothing until a record is bound. Loading is kept
 * apart from user edits by binding_ and by clearing Modified at the end. A one-second timer drives
 * the clock, and a shared pointer to the difference field is given up when the page closes.
 */
#include "models/large/editors/SystemEditors.h"

#include "app/engine/SessionEngine.h"
#include "models/large/editors/LargeRecords.h"
#include "pages/PageHost.h"
#include "pages/SmallDialogs.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using Form = TLargeSystemForm;

// Ties an option to its object name, its caption and the public member that receives the check
// box, so that one loop in the constructor can create the boxes of any model.
struct OptionInfo
{
    const char* Name;
    const char* Caption;
    QCheckBox* Form::*Member;
};
// Indexed by TOption, so the rows must stand in the order of that enumeration: OptLobby is 7 and
// finds EnableLobby in the eighth row.
const OptionInfo kOptions[Form::OptionCount] = {
    {"Reset_int_supply", "Разрешить сброс внутреннего источника", &Form::Reset_int_supply},
    {"Enable_short_pack", "Разрешить передачу 'коротких пакетов'", &Form::Enable_short_pack},
    {"Disable_transmit_eeror_trans", "Не сообщать об ошибке передатчика", &Form::Disable_transmit_eeror_trans},
    {"ResetIsEventCheckBox", "Воспринимать восстановление зоны как событие", &Form::ResetIsEventCheckBox},
    {"ResetAlert", "Восстанавливать кнопку тревоги", &Form::ResetAlert},
    {"RemoteEnable", "Разрешить удаленное управление", &Form::RemoteEnable},
    {"WinterSummerCheckBox", "Переход на летнее/зимнее время", &Form::WinterSummerCheckBox},
    {"EnableLobby", "Режим тамбура для входов с задержкой", &Form::EnableLobby},
    {"ReplaceTypeCheckBox", "\"Отметка на объекте\" (вместо \"Доступ в помещение 2\")", &Form::ReplaceTypeCheckBox},
    {"CheckFireError", "Проверять исправность пожарного оповещателя", &Form::CheckFireError},
};

// Marks a bit that no check box serves. Box() turns it into null, so the bit is neither shown nor
// changed by Apply.
constexpr auto N = Form::NoOption;
// The position in a row is the bit number: here bit 7 is served by OptLobby. With a size of 5 the
// second row is not consulted. The form keeps a reference to its table, so a table must outlive
// the forms built from it.
const Form::TVariant kVyr = {false,
                             5,
                             {Form::OptResetIntSupply, Form::OptShortPack, Form::OptNoTransmitError,
                              Form::OptResetIsEvent, Form::OptResetAlert, Form::OptRemoteEnable,
                              Form::OptWinterSummer, Form::OptLobby},
                             {N, N, N, N, N, N, N, N},
                             "Период повторов, С:",
                             "dd.MM.yy HH:mm:ss"};
// The same option may sit on another bit in another model: OptLobby is bit 2 here and bit 7 in
// kVyr, while bit 7 here belongs to OptReplaceType.
const Form::TVariant kVyrGsm = {true,
                                5,
                                {Form::OptResetIntSupply, Form::OptShortPack, Form::OptLobby,
                                 Form::OptResetIsEvent, Form::OptResetAlert, Form::OptRemoteEnable,
                                 Form::OptWinterSummer, Form::OptReplaceType},
                                {N, N, N, N, N, N, N, N},
                                "Период, С:",
                                "dd.MM HH:mm:ss"};
// Six-byte record: bit 7 of the first option byte is left alone, and bits 0-2 of the second carry
// the fire, replace-type and lobby options.
const Form::TVariant kJux = {false,
                             6,
                             {Form::OptResetIntSupply, Form::OptShortPack, Form::OptNoTransmitError,
                              Form::OptResetIsEvent, Form::OptResetAlert, Form::OptRemoteEnable,
                              Form::OptWinterSummer, N},
                             {Form::OptCheckFire, Form::OptReplaceType, Form::OptLobby, N, N, N, N, N},
                             "Период повторов, С:",
                             "dd.MM HH:mm:ss"};
// Bit 2 is unserved and OptNoTransmitError appears nowhere, so Disable_transmit_eeror_trans stays
// null on this page.
const Form::TVariant kJuxGsm = {true,
                                6,
                                {Form::OptResetIntSupply, Form::OptShortPack, N, Form::OptResetIsEvent,
                                 Form::OptResetAlert, Form::OptRemoteEnable, Form::OptWinterSummer, N},
                                {Form::OptCheckFire, Form::OptReplaceType, Form::OptLobby, N, N, N, N, N},
                                "Период, С:",
                                "dd.MM HH:mm:ss"};

// Looks at the second row only for records longer than 5 bytes, the same condition as in
// BindRecords and Apply, so no box is created for a byte that is never loaded or stored.
bool Serves(const Form::TVariant& v, Form::TOption option)
{
    for (int bit = 0; bit < 8; ++bit)
        if (v.Byte4[size_t(bit)] == option || (v.SystemSize > 5 && v.Byte5[size_t(bit)] == option))
            return true;
    return false;
}

// Returns a box without a parent; the layout it is put into supplies one later. The line edit
// handed out belongs to the box and must not be deleted separately.
QSpinBox* UpDown(int minimum, int maximum, QLineEdit** edit)
{
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The spin box's own validator lets only digits in.
    *edit = box->findChild<QLineEdit*>();
    return box;
}

// A stored value shown in a list: its item, or none when it is no item.
void SelectIndex(QComboBox* box, int index)
{
    // Index -1 leaves the list with nothing selected: a stored 5 in a list of three items selects
    // none of them, and Apply can tell this from a real choice.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}
}  // namespace

// Creates the controls without any record; they hold no device values until a BindSystem call.
TLargeSystemForm::TLargeSystemForm(TCommForm* owner, const TVariant& variant) : TEditForm(owner), variant_(variant)
{
    setWindowTitle("Системные настройки");
    Tag = KindSystem;
    HelpContext = 11;
    ShowMessage = [this](const QString& text) { ShowPlainMessage(this, text); };

    // Address and repeats.
    AdrUpDown = UpDown(1, 4095, &AdrEdit);
    RepeatPeriodUpDown = UpDown(15, 255, &Edit1);
    NumRepeatUpDown = UpDown(1, 255, &Edit2);
    RepeatPeriodLabel = new QLabel(variant_.RepeatPeriodCaption);
    auto* numbers = TEditForm::NewFormLayout();
    numbers->addRow("Адрес прибора:", AdrUpDown);
    numbers->addRow(RepeatPeriodLabel, RepeatPeriodUpDown);
    numbers->addRow("Число повторов событий:", NumRepeatUpDown);
    // valueChanged also fires when code sets a value, so binding_ has to tell loading from typing.
    for (QSpinBox* box : {AdrUpDown, RepeatPeriodUpDown, NumRepeatUpDown})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (!binding_)
                Modified = true;
        });

    // Option check boxes of this model.
    auto* options = new QVBoxLayout;
    for (int o = 0; o < OptionCount; ++o) {
        // A skipped option leaves both its slot in boxes_ and its named member null.
        if (!Serves(variant_, TOption(o)))
            continue;
        auto* box = new QCheckBox(kOptions[o].Caption);
        box->setObjectName(kOptions[o].Name);
        boxes_[size_t(o)] = box;
        this->*kOptions[o].Member = box;
        options->addWidget(box);
        // clicked comes from the user only, not from setChecked, so no test of binding_ is needed
        // here.
        connect(box, &QCheckBox::clicked, this, [this] { Modified = true; });
    }

    // Network groups.
    Label1 = new QLabel("Всего групп:");
    NumGroupsComboBox = new QComboBox;
    NumGroupsComboBox->setObjectName("NumGroupsComboBox");
    // What is stored is the position in this list, not the number shown: choosing "4" stores 2.
    NumGroupsComboBox->addItems({"0", "2", "4"});
    Label7 = new QLabel("Группа:");
    AddAdrEdit = new QComboBox;
    AddAdrEdit->setObjectName("AddAdrEdit");
    auto* groups = TEditForm::NewFormLayout();
    groups->addRow(Label1, NumGroupsComboBox);
    groups->addRow(Label7, AddAdrEdit);
    // Only GSM pages store the group values, so only there do both group lists mark the page as
    // modified.
    if (variant_.Gsm) {
        ProtoCombo = new QComboBox;
        ProtoCombo->setObjectName("ProtoCombo");
        ProtoCombo->addItems({"TCP", "UDP"});
        groups->addRow("Протокол связи", ProtoCombo);
        connect(AddAdrEdit, &QComboBox::activated, this, [this] { Modified = true; });
        connect(NumGroupsComboBox, &QComboBox::activated, this, [this] {
            Modified = true;
            AddAdrEditClick();
        });
        // The group rebuild is also what sets Modified for a change of protocol.
        connect(ProtoCombo, &QComboBox::activated, this, [this] { AddAdrEditClick(); });
        N1 = new QAction("Показать сетевые группы", this);
        N2 = new QAction("Спрятать сетевые группы", this);
        connect(N1, &QAction::triggered, this, &TLargeSystemForm::N1Click);
        connect(N2, &QAction::triggered, this, &TLargeSystemForm::N2Click);
        addAction(N1);
        addAction(N2);
        // With this policy the context menu is made of the form's own actions, which is why N1 and
        // N2 are added to the form as well as created.
        setContextMenuPolicy(Qt::ActionsContextMenu);
    } else {
        // activated is emitted for a user's choice only, so filling the lists in BindRecords does
        // not reach these handlers.
        connect(AddAdrEdit, &QComboBox::activated, this, [this] { AddAdrEditClick(); });
        connect(NumGroupsComboBox, &QComboBox::activated, this, [this] { NumGroupsComboBoxClick(); });
    }

    // The computer's clock and the device commands.
    CurTime = new QDateTimeEdit;
    CurTime->setObjectName("CurTime");
    CurTime->setDisplayFormat(variant_.TimeFormat);
    CurTime->setReadOnly(true);
    CurTime->setButtonSymbols(QAbstractSpinBox::NoButtons);
    ReadTimeButton = new QToolButton;
    ReadTimeButton->setObjectName("ReadTimeButton");
    ReadTimeButton->setToolTip("Обновить время");
    ReadTimeButton->setText("↻");
    ReadTimeButton2 = new QPushButton("Обновить");
    ReadTimeButton2->setObjectName("ReadTimeButton2");
    // An explicit hide keeps this button out of sight when the form itself is shown.
    ReadTimeButton2->hide();
    SetTimeButton = new QPushButton("Синхронизир.");
    SetTimeButton->setObjectName("SetTimeButton");
    DeltaEdit = new QLineEdit;
    DeltaEdit->setObjectName("DeltaEdit");
    DeltaEdit->setReadOnly(true);
    IDButton = new QPushButton("Задать идентификатор системы");
    IDButton->setObjectName("IDButton");
    PasswordBut = new QPushButton("Изменить код удаленного доступа");
    PasswordBut->setObjectName("PasswordBut");
    auto* clock = TEditForm::NewFormLayout();
    clock->addRow("Текущее время", CurTime);
    auto* delta = new QHBoxLayout;
    delta->addWidget(DeltaEdit);
    delta->addWidget(ReadTimeButton);
    delta->addWidget(ReadTimeButton2);
    delta->addWidget(SetTimeButton);
    clock->addRow("Разница", delta);
    auto* commands = new QHBoxLayout;
    commands->addWidget(IDButton);
    commands->addWidget(PasswordBut);
    connect(IDButton, &QPushButton::clicked, this, &TLargeSystemForm::IDButtonClick);

    // Adding the nested layouts to the form's layout gives their widgets the form as parent, so
    // they are destroyed with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(numbers);
    layout->addLayout(options);
    layout->addLayout(groups);
    layout->addLayout(clock);
    layout->addLayout(commands);
    layout->addStretch();

    // The clock read writes the difference into DeltaEdit while this page is open.
    TPageHost::TimeDeltaEdit = DeltaEdit;
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TLargeSystemForm::Timer1Timer);
    Timer1.start();
    // Shows the time at once instead of leaving the field at its default for the first second.
    Timer1Timer();
    Modified = false;
}

// A form can be destroyed without having been closed, so the shared pointer is given up here as
// well.
TLargeSystemForm::~TLargeSystemForm()
{
    StopClock();
}

// A closed page stops ticking and releases the shared pointer without waiting to be destroyed.
void TLargeSystemForm::closeEvent(QCloseEvent* event)
{
    StopClock();
    TEditForm::closeEvent(event);
}

// May run twice, on closing and again on destruction: the second run finds the timer stopped,
// nothing connected and the pointer no longer its own.
void TLargeSystemForm::StopClock()
{
    Timer1.stop();
    disconnect(&Timer1, nullptr, this, nullptr);
    // If page A was opened before page B, the pointer belongs to B by now, and closing A must not
    // take it away.
    if (TPageHost::TimeDeltaEdit == DeltaEdit)
        TPageHost::TimeDeltaEdit = nullptr;
}

// ---- bind, apply, revert -------------------------------------------------------------

void TLargeSystemForm::BindSystem(quint8* system, quint8 groupNumber, bool, quint16 groupCount)
{
    // The values arrive by copy, while BindRecords keeps pointers, so they are stored in members
    // that live as long as the form and that Revert can read again.
    ownGroupNumber_ = groupNumber;
    PutLe16(ownGroupCount_.data(), groupCount);
    BindRecords(system, nullptr, false, ownGroupCount_.data(), &ownGroupNumber_);
}

void TLargeSystemForm::BindSystem(quint8* system, quint8* channel, bool showGroups, quint8* groupCount,
                                  quint8* groupNumber)
{
    // The pointers are kept, not the bytes behind them: the caller's memory must stay valid until
    // the next bind or the end of the form.
    BindRecords(system, channel, showGroups, groupCount, groupNumber);
}

void TLargeSystemForm::BindRecords(quint8* system, quint8* channel, bool showGroups, quint8* groupCount,
                                   quint8* groupNumber)
{
    // Checked before any pointer is stored, so a refused bind leaves the earlier one in place.
    if (!system)
        ThrowMissingRecord();
    system_ = system;
    channel_ = channel;
    groupCount_ = groupCount;
    groupNumber_ = groupNumber;
    const LargeSystemRecord record(system);

    // From here to the reset below, spin box changes are not taken for edits.
    binding_ = true;
    // A stored number the field's range would not take is shown as it is.
    ShowStoredValue(NumRepeatUpDown, record.RepeatCount());
    ShowStoredValue(RepeatPeriodUpDown, record.RepeatPeriod());
    for (int bit = 0; bit < 8; ++bit) {
        if (QCheckBox* box = Box(variant_.Byte4[size_t(bit)]))
            box->setChecked(record.Option(LargeSystemRecord::OptionByte, bit));
        if (variant_.SystemSize > 5)
            if (QCheckBox* box = Box(variant_.Byte5[size_t(bit)]))
                box->setChecked(record.Option(LargeSystemRecord::ExtraOptionByte, bit));
    }
    ShowStoredValue(AdrUpDown, record.Address());

    // The group number is chosen among every number a group count can offer,
    // then the list is cut to the stored count (which may reset it to 0).
    AddAdrEdit->clear();
    // RebuildGroups carries over the selected position, so the stored number must be selectable
    // before the list is shortened.
    AddAdrEdit->addItems({"0", "1", "2", "3"});
    // The signed cast turns a byte of 255 into -1, which selects nothing; position 0 then stands
    // in until the stored number is shown further down.
    SelectIndex(AddAdrEdit, groupNumber_ ? int(qint8(*groupNumber_)) : 0);
    if (AddAdrEdit->currentIndex() < 0)
        AddAdrEdit->setCurrentIndex(0);
    // With a stored group 3 and a stored count of 1, the rebuild leaves "0" and "1", finds 3 out
    // of range, reports it and selects 0. A count above 2 selects nothing here, and the group list
    // then holds only "0".
    SelectIndex(NumGroupsComboBox, groupCount_ ? int(GetLe16(groupCount_)) : 0);
    AddAdrEditClick();
    // A group number no list offers is shown as it is and kept until the
    // user picks a group or a number of groups.
    if (groupNumber_ && (qint8(*groupNumber_) < 0 || *groupNumber_ >= 4))
        ShowStoredChoice(AddAdrEdit, *groupNumber_, -1);

    if (variant_.Gsm) {
        // A stored protocol code other than TCP's or UDP's is shown as it is
        // and kept until the user picks a protocol.
        const int code = channel_ ? ChannelSettingsRecord(channel_).ProtocolCode() : ChannelSettingsRecord::TcpCode;
        ShowStoredChoice(ProtoCombo, code,
                         code == ChannelSettingsRecord::TcpCode   ? 0
                         : code == ChannelSettingsRecord::UdpCode ? 1
                                                                  : -1,
                         QString("TCP — %1, UDP — %2").arg(ChannelSettingsRecord::TcpCode).arg(ChannelSettingsRecord::UdpCode));
        // Only showing is done here; a false flag does not hide controls that are already visible.
        if (showGroups)
            N1Click();
    }
    binding_ = false;
    // Must come last, because AddAdrEditClick above has set Modified.
    Modified = false;
}

// Writes straight into the bound bytes, field by field. Radio pages write the system record only;
// their group values stay as they were given.
void TLargeSystemForm::Apply()
{
    if (!system_)
        return;
    const LargeSystemRecord record(system_);
    // A stored number shown outside the field's range and left alone stays.
    if (!KeepsStoredValue(RepeatPeriodUpDown))
        record.SetRepeatPeriod(quint8(TakeFieldValue(RepeatPeriodUpDown)));
    if (!KeepsStoredValue(NumRepeatUpDown))
        record.SetRepeatCount(quint8(TakeFieldValue(NumRepeatUpDown)));
    if (!KeepsStoredValue(AdrUpDown))
        record.SetAddress(quint16(TakeFieldValue(AdrUpDown)));
    // Bits without a check box are passed over, so their stored values survive.
    for (int bit = 0; bit < 8; ++bit) {
        if (QCheckBox* box = Box(variant_.Byte4[size_t(bit)]))
            record.SetOption(LargeSystemRecord::OptionByte, bit, box->isChecked());
        if (variant_.SystemSize > 5)
            if (QCheckBox* box = Box(variant_.Byte5[size_t(bit)]))
                record.SetOption(LargeSystemRecord::ExtraOptionByte, bit, box->isChecked());
    }
    if (variant_.Gsm) {
        // Nothing chosen in a list: its stored value stays.
        if (groupNumber_ && AddAdrEdit->currentIndex() >= 0 && !KeepsStoredChoice(AddAdrEdit))
            *groupNumber_ = quint8(AddAdrEdit->currentIndex());
        // Stores the list position, the same number that BindRecords reads back as an index.
        if (groupCount_ && NumGroupsComboBox->currentIndex() >= 0)
            PutLe16(groupCount_, quint16(NumGroupsComboBox->currentIndex()));
        // Position 1 is UDP, anything else is written as TCP.
        if (channel_ && !KeepsStoredChoice(ProtoCombo))
            ChannelSettingsRecord(channel_).SetProtocolCode(ProtoCombo->currentIndex() == 1
                                                                ? ChannelSettingsRecord::UdpCode
                                                                : ChannelSettingsRecord::TcpCode);
    }
    // Cleared before the callback, so that its receiver finds the page already settled.
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}

void TLargeSystemForm::Revert()
{
    if (!system_)
        return;
    // The visibility of the group list stands in for the showGroups flag of the original bind,
    // which is not kept.
    if (variant_.Gsm)
        BindRecords(system_, channel_, !NumGroupsComboBox->isHidden(), groupCount_, groupNumber_);
    else
        BindRecords(system_, nullptr, false, groupCount_, groupNumber_);
}

// ---- handlers ----------------------------------------------------------------------

void TLargeSystemForm::RebuildGroups(const QString& resetMessage, bool markModified)
{
    // A group kept as stored gives way to the one selected here.
    const int remembered = KeepsStoredChoice(AddAdrEdit) && groupNumber_ ? *groupNumber_ : AddAdrEdit->currentIndex();
    // The selection was read above because clear() loses it; signals are held back while the list
    // is emptied and refilled.
    const QSignalBlocker block(AddAdrEdit);
    AddAdrEdit->clear();
    // Two entries per step of the count, at least one ("0").
    const int count = qMax(1, 2 * NumGroupsComboBox->currentIndex());
    // Position 0 gives one entry, position 1 gives "0" and "1", position 2 gives "0" to "3". With
    // nothing selected the product is -2 and the minimum of one entry applies.
    for (int i = 0; i < count; ++i)
        AddAdrEdit->addItem(QString::number(i));
    if (remembered >= AddAdrEdit->count()) {
        ShowMessage(resetMessage);
        ShowStoredChoice(AddAdrEdit, 0, 0);
    } else {
        // A list without a selection gives -1, which becomes group 0.
        ShowStoredChoice(AddAdrEdit, qMax(0, remembered), qMax(0, remembered));
    }
    if (markModified)
        Modified = true;
}

// Used for choices that count as edits, and by BindRecords, which clears the mark afterwards.
void TLargeSystemForm::AddAdrEditClick()
{
    RebuildGroups("Внимание, номер группы установлен в значение 0!", true);
}

// The radio pages' handler for the number of groups: same rebuild, but Modified stays as it was.
void TLargeSystemForm::NumGroupsComboBoxClick()
{
    RebuildGroups("Внимание, номер группы установлен в значение 0", false);
}

// Shows both group lists together with their labels; it serves the menu action and the showGroups
// flag alike.
void TLargeSystemForm::N1Click()
{
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(NumGroupsComboBox),
                       static_cast<QWidget*>(Label7), static_cast<QWidget*>(AddAdrEdit)})
        w->setVisible(true);
}

void TLargeSystemForm::N2Click() {}

// Takes the computer's local time, not the device's.
void TLargeSystemForm::Timer1Timer()
{
    CurTime->setDateTime(QDateTime::currentDateTime());
}

void TLargeSystemForm::IDButtonClick()
{
    // Without a session engine the button does nothing.
    if (TSessionEngine* main = Main())
        main->BeginWriteID();
}

// ---- the four models --------------------------------------------------------------

TTimeFormVyr::TTimeFormVyr(TCommForm* owner) : TLargeSystemForm(owner, kVyr)
{
    // The four constructors differ only in the table they pass and in the object name.
    setObjectName("TimeFormVyr");
}

TTimeFormVyr_gsm::TTimeFormVyr_gsm(TCommForm* owner) : TLargeSystemForm(owner, kVyrGsm)
{
    setObjectName("TimeFormVyr_gsm");
}

TTimeFormJux::TTimeFormJux(TCommForm* owner) : TLargeSystemForm(owner, kJux)
{
    setObjectName("TimeFormJux");
}

TTimeFormJux_gsm::TTimeFormJux_gsm(TCommForm* owner) : TLargeSystemForm(owner, kJuxGsm)
{
    setObjectName("TimeFormJux_gsm");
}
