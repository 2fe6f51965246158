/*
 * Edits the system settings of seven panel models, kept in two byte records plus an optional group
 * number and group count. A table for each model says which controls to build and which record,
 * byte and bit each check box edits; code that touches an optional control first tests its
 * pointer. Binding keeps pointers to the records and fills the controls, and the group list is
 * rebuilt whenever the number of groups changes. Applying checks the addresses first, then writes
 * straight into the bound records, without a work copy. Stored values that a control cannot offer
 * are shown marked and survive until the user changes them.
 */
#include "editors/CompactTimeForm.h"

#include "app/engine/SessionEngine.h"
#include "pages/FieldError.h"
#include "pages/SmallDialogs.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
using Form = TCompactTimeForm;
using R = Form::TRec;

// The device type code for which the fire siren box is shown; BoxApplies compares it with the
// connected device's.
constexpr int kFireSirenType = 73;
constexpr quint8 kUdp = 37, kTcp = 26;  // transport codes in bits 2-7 of ChannelSettings byte 5
const char* const kGroupReset = "Внимание, номер группы установлен в значение 0";
const char* const kTrafficHint =
    "Если данная опция включена, прибор сокращает число передаваемых пакетов, отключая функцию поддержки "
    "соединения. Не включайте экономию трафика в условиях плохой связи. Если прибор часто теряет связь, "
    "отключите данную опцию.";

// ---- the check boxes, by the bit they edit -------------------------------------------

Form::TBox RestoreIsEvent(R rec = R::Events, int byte = 2, int bit = 0)
{
    // The default arguments are the place in the first record used by most tables here; Zuk passes
    // byte 4 instead.
    return {&Form::ResetIsEventCheckBox, "ResetIsEventCheckBox", "Воспринимать восстановление зоны как событие",
            rec, byte, bit};
}
Form::TBox RestoreAlarm(R rec = R::Events, int byte = 2, int bit = 1)
{
    return {&Form::ResetAlert, "ResetAlert", "Восстанавливать кнопку тревоги", rec, byte, bit};
}
Form::TBox Lobby()
{
    // Byte 2 holds event flags in bits 0, 1 and 3 to 6. No table edits bit 2 or 7, and Apply
    // leaves them as stored.
    return {&Form::EnableLobby, "EnableLobby", "Режим тамбура для входов с задержкой", R::Events, 2, 3};
}
std::vector<Form::TBox> ArmingRefusals()
{
    // These three go together into the tables of XebGsm, WyvGsm and Qad, through EventFlagsA.
    return {
        {&Form::Disable_armed_AC_Loss, "Disable_armed_AC_Loss", "Запрет постановки при отсутствии 220 В", R::Events,
         2, 4, "Невозможно выполнить постановку на охрану при отсутствии внешнего питающего напряжения "},
        {&Form::Disable_armed_communicat_lack, "Disable_armed_communicat_lack",
         "Запрет постановки при отсутствии связи с ЦСМ", R::Events, 2, 5,
         "Невозможно выполнить постановку на охрану при отсутствии связи с пультом централизированного "
         "наблюдения"},
        {&Form::Disable_armed_tamper_alarm, "Disable_armed_tamper_alarm", "Запрет постановки при сработавшем тампере",
         R::Events, 2, 6, "Невозможно выполнить постановку на охрану, если корпус прибора открыт"},
    };
}
Form::TBox SupplyReset()
{
    // In byte 28, bits 2 and 3 have one meaning in the six tables that use it. Bits 4 and 5 do
    // not: XebGsm puts the fire siren check and traffic saving there, where other tables have
    // short packets and the transmitter error. A box must therefore not be copied between tables
    // without checking its bit.
    return {&Form::Reset_int_supply, "Reset_int_supply", "Разрешить сброс внутреннего источника", R::Channels, 28, 2};
}
Form::TBox InternalZones()
{
    return {&Form::Enable_analys_inter_zone, "Enable_analys_inter_zone", "Проверять внутренние зоны", R::Channels,
            28, 3};
}
Form::TBox ShortPackets(R rec = R::Channels, int byte = 28, int bit = 4)
{
    // Zuk moves this flag to bit 0 of byte 4 in the first record.
    return {&Form::Enable_short_pack, "Enable_short_pack", "Разрешить передачу 'коротких пакетов'", rec, byte, bit};
}
Form::TBox NoTransmitterError()
{
    return {&Form::Disable_transmit_eeror_trans, "Disable_transmit_eeror_trans", "Не сообщать об ошибке передатчика",
            R::Channels, 28, 5};
}
Form::TBox Remote()
{
    // Kyv has no box for this bit and forces it to 1 on every Apply.
    return {&Form::RemoteCheckBox, "RemoteCheckBox", "Разрешать удаленное управление", R::Channels, 28, 6,
            "Если флажок включен, прибором можно дистанционно управлять и конфигурировать его"};
}
Form::TBox FireSounder()
{
    return {&Form::CheckFireError, "CheckFireError", "Проверять исправность пожарного оповещателя", R::Channels, 29,
            0};
}

// Lets a table mix single boxes in braces with ready-made groups. The order is kept, and it is the
// order in which the constructor lays the boxes out.
std::vector<Form::TBox> Join(std::initializer_list<std::vector<Form::TBox>> parts)
{
    std::vector<Form::TBox> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<Form::TBox> EventFlagsA()
{
    return Join({{RestoreIsEvent(), RestoreAlarm(), Lobby()}, ArmingRefusals()});
}

// ---- the members -------------------------------------------------------------------------

Form::TVariant Xar()
{
    Form::TVariant v;
    v.FormName = "TimeFormXar";
    v.Boxes = {RestoreIsEvent(), RestoreAlarm(), SupplyReset(), InternalZones(), ShortPackets(),
               NoTransmitterError()};
    // The record and bytes of the repeat count and period stay at the TVariant defaults here; Zuk
    // is the table that overrides them.
    v.Repeats = true;
    v.PasswordCaption = "Изменить код доступа";
    return v;
}

Form::TVariant Xeb()
{
    Form::TVariant v;
    v.FormName = "TimeFormXeb";
    // The boxes of Xar with the lobby mode added.
    v.Boxes = {RestoreIsEvent(), RestoreAlarm(), Lobby(), SupplyReset(), InternalZones(), ShortPackets(),
               NoTransmitterError()};
    v.Repeats = true;
    v.Groups = true;
    v.PasswordCaption = "Изменить код доступа";
    return v;
}

Form::TVariant Kyv()
{
    Form::TVariant v;
    v.FormName = "TimeFormKyv";
    v.Boxes = {RestoreIsEvent(), RestoreAlarm(), SupplyReset(), InternalZones()};
    // These two bits have no box on this model. Each Apply writes them whatever was stored: bit 4,
    // short packets elsewhere, to 0, and bit 6, remote control, to 1.
    v.Forced = {{R::Channels, 28, 4, false}, {R::Channels, 28, 6, true}};
    v.Repeats = true;
    v.IdCaption = "Задать идентификатор системы  и код доступа";
    v.PasswordCaption = "Изменить код доступа удаленного управления";
    return v;
}

Form::TVariant XebGsm()
{
    Form::TVariant v;
    v.FormName = "TimeFormXebGSM";
    // Because of the type at the end, this box is hidden on other devices, and Apply then writes
    // its bit as 0.
    Form::TBox fireSiren = {&Form::CheckFireOut, "CheckFireOut", "Контролировать выход 'Пожарная сирена'",
                            R::Channels, 28, 4,
                            "Если данная галка включена, контролируется исправность выхода пожарной сирены ",
                            kFireSirenType};
    Form::TBox traffic = {&Form::Econome, "Econome", "Экономить трафик", R::Channels, 28, 5, kTrafficHint};
    v.Boxes = Join({{SupplyReset(), InternalZones(), Remote(), traffic, fireSiren}, EventFlagsA()});
    // No table has a box for bits 0 and 1; both GSM tables clear them on Apply.
    v.Forced = {{R::Channels, 28, 0, false}, {R::Channels, 28, 1, false}};
    v.Receiver = v.Telemetry = v.Sender = true;
    v.Groups = v.GroupsPopup = true;
    v.IdCaption = "Изменить идентификатор системы";
    v.PasswordCaption = "Изменить код доступа удаленного управления";
    v.GsmHints = v.IdHint = true;
    return v;
}

Form::TVariant WyvGsm()
{
    // Starts from a copy of the XebGsm table, so a change there to the addresses, telemetry,
    // groups, captions or hints reaches this model too. Boxes and Forced are replaced whole below,
    // not extended.
    Form::TVariant v = XebGsm();
    v.FormName = "TimeFormWyvGSM";
    // The same option as in XebGsm under another member and in another place: bit 1 of byte 29
    // instead of bit 5 of byte 28.
    Form::TBox traffic = {&Form::Disable_keep_connection, "Disable_keep_connection", "Экономить трафик", R::Channels,
                          29, 1, kTrafficHint};
    v.Boxes = Join({{SupplyReset(), InternalZones(), Remote(), traffic, FireSounder()}, EventFlagsA()});
    // Bits 4 and 5, which carry boxes in XebGsm, have none here and are written as 0.
    v.Forced = {{R::Channels, 28, 0, false}, {R::Channels, 28, 1, false}, {R::Channels, 28, 4, false},
                {R::Channels, 28, 5, false}};
    return v;
}

Form::TVariant Qad()
{
    Form::TVariant v;
    v.FormName = "TimeFormQad";
    v.Boxes = Join({{SupplyReset(), InternalZones(), ShortPackets(), NoTransmitterError(), FireSounder()},
                    EventFlagsA()});
    v.Repeats = true;
    // Shows the device's own address, bytes 24 and 25 of the second record, without a receiver
    // address.
    v.Sender = true;
    v.Groups = true;
    v.IdCaption = "Изменить идентификатор системы";
    v.IdHint = true;
    return v;
}

Form::TVariant Zuk()
{
    Form::TVariant v;
    v.FormName = "TimeFormZuk";
    // All flags of this model lie in byte 4 of the first record, bits 0 to 5. With the settings
    // below, that record starts with the address in bytes 0 and 1, the period in byte 2 and the
    // repeat count in byte 3.
    v.Boxes = {ShortPackets(R::System, 4, 0),
               RestoreIsEvent(R::System, 4, 1),
               RestoreAlarm(R::System, 4, 2),
               {&Form::RemoteEnable, "RemoteEnable", "Разрешить удаленное управление", R::System, 4, 3},
               {&Form::TouchMemory, "TouchMemory", "Использовать эл. ключ", R::System, 4, 4},
               {&Form::CheckInternalZones, "CheckInternalZones", "Проверять внутрение зоны", R::System, 4, 5}};
    v.Repeats = true;
    v.RepeatsRec = R::System;
    v.RepeatsByte = 3;
    v.PeriodByte = 2;
    v.AddressSpin = true;
    // GroupChangeModifies makes a new number of groups mark the form as changed from within the
    // click handler.
    v.Groups = v.GroupsPopup = v.GroupChangeModifies = true;
    v.Protocol = true;
    v.GroupCountCaption = "Всего групп:";
    v.PeriodCaption = "Период, С:";
    v.PasswordCaption = "Изменить код доступа";
    v.RemPasswordCaption = "Изменить код удаленного доступа";
    return v;
}

// Each member's table, built once.
template <Form::TVariant (*Make)()>
const Form::TVariant& Kept()
{
    // Each template argument gets its own static object, built on first use. It lives until the
    // program ends, which the forms need because they keep a reference to it.
    static const Form::TVariant v = Make();
    return v;
}

QSpinBox* Spin(int low, int high, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    // The range limits what the user can enter. A stored number outside it needs ShowStoredValue,
    // since setValue would clamp it.
    s->setRange(low, high);
    s->setValue(low);
    return s;
}

QLineEdit* AddressEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    // Four digits allow up to 9999, so Apply still has to check the 1-4095 range.
    e->setMaxLength(4);
    TEditForm::MakeDigitsOnly(e);
    return e;
}

// The edit's number; 0 when it holds none.
qint64 NumberOf(const QLineEdit* edit)
{
    // Zero lies below the lowest valid address, so an empty edit is refused by the same range
    // check as a wrong number.
    qint64 v = 0;
    return TEditForm::ReadNumber(edit, &v) ? v : 0;
}
}  // namespace

TTimeFormXar::TTimeFormXar(TCommForm* owner) : TCompactTimeForm(owner, Kept<&Xar>()) {}
TTimeFormXeb::TTimeFormXeb(TCommForm* owner) : TCompactTimeForm(owner, Kept<&Xeb>()) {}
TTimeFormKyv::TTimeFormKyv(TCommForm* owner) : TCompactTimeForm(owner, Kept<&Kyv>()) {}
TTimeFormXebGSM::TTimeFormXebGSM(TCommForm* owner) : TCompactTimeForm(owner, Kept<&XebGsm>()) {}
TTimeFormWyvGSM::TTimeFormWyvGSM(TCommForm* owner) : TCompactTimeForm(owner, Kept<&WyvGsm>()) {}
TTimeFormQad::TTimeFormQad(TCommForm* owner) : TCompactTimeForm(owner, Kept<&Qad>()) {}
TTimeFormZuk::TTimeFormZuk(TCommForm* owner) : TCompactTimeForm(owner, Kept<&Zuk>()) {}

// The order of the blocks is the order on the screen. Each optional control is built only if the
// variant asks for it.
TCompactTimeForm::TCompactTimeForm(TCommForm* owner, const TVariant& variant) : TEditForm(owner), variant_(variant)
{
    setObjectName(variant_.FormName);
    setWindowTitle("Системные настройки");
    Tag = KindSystem;
    HelpContext = 11;
    const TVariant& v = variant_;

    auto* top = new QVBoxLayout(this);
    IDButton = new QPushButton(v.IdCaption, this);
    top->addWidget(IDButton);
    if (v.IdHint)
        IDButton->setToolTip("Изменить идентификатор системы");
    if (v.PasswordCaption) {
        PasswordBut = new QPushButton(v.PasswordCaption, this);
        if (v.GsmHints)
            PasswordBut->setToolTip("Изменить код доступа дистанционного управления и конфигурирования");
        top->addWidget(PasswordBut);
    }
    if (v.RemPasswordCaption) {
        RemPasswordBut = new QPushButton(v.RemPasswordCaption, this);
        top->addWidget(RemPasswordBut);
    }

    auto* form = new QFormLayout;
    top->addLayout(form);
    if (v.AddressSpin) {
        AdrUpDown = Spin(1, 4095, this);
        // This is the spin box's own inner edit, not a second control; the spin box owns it.
        AdrEdit = AdrUpDown->findChild<QLineEdit*>();
        form->addRow("Адрес прибора:", AdrUpDown);
    }
    if (v.Sender) {
        SenderEdit = AddressEdit(this);
        form->addRow("Адрес прибора:", SenderEdit);
    }
    if (v.Receiver) {
        RecEdit = AddressEdit(this);
        form->addRow("Адрес получателя:", RecEdit);
    }
    if (v.Telemetry) {
        TelemUpDown = Spin(1, 255, this);
        TelemUpDown->setToolTip("Период выхода в эфир при отсутствии событий");
        form->addRow("Период телеметрии, минут:", TelemUpDown);
    }
    if (v.Repeats) {
        NumRepeatUpDown = Spin(1, 255, this);
        // The shortest period the user can enter is 15.
        RepeatPeriodUpDown = Spin(15, 255, this);
        form->addRow("Число повторов событий:", NumRepeatUpDown);
        form->addRow(v.PeriodCaption, RepeatPeriodUpDown);
    }
    if (v.Groups) {
        Label1 = new QLabel("Группа:", this);
        AddAdrEdit = new QComboBox(this);
        Label7 = new QLabel(v.GroupCountCaption, this);
        NumGroupsComboBox = new QComboBox(this);
        // The record holds the position and not the text: "0", "2" and "4" are stored as 0, 1 and
        // 2. Reordering or inserting items would change the meaning of stored data.
        NumGroupsComboBox->addItems({"0", "2", "4"});
        if (!v.Protocol)
            NumGroupsComboBox->setToolTip(
                "Не меняйте число сетевых групп без необходимости! Обычно, этот параметр не требует изменения.");
        // The captions are members so that ShowGroupControls can hide them together with their
        // combo boxes.
        form->addRow(Label1, AddAdrEdit);
        form->addRow(Label7, NumGroupsComboBox);
        connect(NumGroupsComboBox, &QComboBox::activated, this, &TCompactTimeForm::NumGroupsComboBoxClick);
    }
    if (v.Protocol) {
        ProtoCombo = new QComboBox(this);
        ProtoCombo->addItems({"TCP", "UDP"});
        form->addRow("Протокол связи", ProtoCombo);
    }
    for (const TBox& b : v.Boxes) {
        auto* box = new QCheckBox(b.Caption, this);
        box->setObjectName(b.Name);
        if (b.Hint)
            box->setToolTip(b.Hint);
        // The table's member pointer fills the named field, and BindSystem and Apply reach the box
        // through the same pointer. A table must not name one member twice, or the earlier box
        // would lose its link.
        this->*(b.Member) = box;
        top->addWidget(box);
    }
    top->addStretch(1);
    if (v.GroupsPopup) {
        N1 = new QAction("Показать сетевые группы", this);
        N2 = new QAction("Спрятать сетевые группы", this);
        addActions({N1, N2});
        // With this policy the right-click menu is made from the widget's actions, so no menu
        // object is needed.
        setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(N1, &QAction::triggered, this, &TCompactTimeForm::N1Click);
        connect(N2, &QAction::triggered, this, &TCompactTimeForm::N2Click);
    }
    if (AdrEdit)
        connect(AdrEdit, &QLineEdit::editingFinished, this, &TCompactTimeForm::AdrEditExit);

    WatchChanges(this);
    // Spin boxes that the variant lacks are null and are skipped.
    for (QSpinBox* s : {NumRepeatUpDown, RepeatPeriodUpDown, TelemUpDown, AdrUpDown})
        if (s)
            connect(s, &QSpinBox::valueChanged, this, [this] { Modified = true; });
    Modified = false;
}

quint8* TCompactTimeForm::Rec(TRec rec) const
{
    // Four names stand for two pointers: the model decides which layout the first and the second
    // record have. Before BindSystem both results may be null, so callers check first_ and second_
    // beforehand.
    switch (rec) {
    case TRec::Events:
    case TRec::System:
        return first_;
    case TRec::Channels:
    case TRec::ChannelSettings:
        return second_;
    }
    return nullptr;
}

int TCompactTimeForm::DeviceType() const
{
    const TSessionEngine* main = Main();
    // Without an engine the type is 0, which hides each box limited to one device type.
    return main ? main->DeviceInfo.TypeCode() : 0;
}

bool TCompactTimeForm::BoxApplies(const TBox& box) const
{
    // An OnlyType of 0 means that the box suits every device.
    return box.OnlyType == 0 || box.OnlyType == DeviceType();
}

void TCompactTimeForm::Message(const QString& text)
{
    if (TSessionEngine* main = Main())
        main->Ui->ShowMessage(text);
    else
        QMessageBox::information(this, kApplicationTitle, text);
}

// The pointers are kept and Apply writes through them, so the records must outlive the binding.
// The group pointers may be null. If either main record is null, the controls stay as they are and
// Apply does nothing. The second record needs at least 30 bytes for tables that use byte 29.
void TCompactTimeForm::BindSystem(quint8* first, quint8* second, quint8* group, quint8* groups, bool showGroups)
{
    first_ = first;
    second_ = second;
    group_ = group;
    groups_ = groups;
    if (!first_ || !second_)
        return;
    const TVariant& v = variant_;
    // The receiver is read from the first channel alone, although Apply writes it to all three.
    if (RecEdit)
        RecEdit->setText(QString::number(GetLe16(second_ + 4)));
    if (SenderEdit)
        SenderEdit->setText(QString::number(GetLe16(second_ + 24)));
    // A stored value outside a spin box's range is shown as it is, marked.
    if (TelemUpDown)
        ShowStoredValue(TelemUpDown, second_[26]);
    if (AdrUpDown)
        ShowStoredValue(AdrUpDown, GetLe16(first_));
    if (NumRepeatUpDown) {
        const quint8* r = Rec(v.RepeatsRec);
        ShowStoredValue(NumRepeatUpDown, r[v.RepeatsByte]);
        ShowStoredValue(RepeatPeriodUpDown, r[v.PeriodByte]);
    }
    for (const TBox& b : v.Boxes) {
        QCheckBox* box = this->*(b.Member);
        // A byte of 0x28 shifted right by 3 gives 5, whose lowest bit is 1: the box is checked.
        box->setChecked((Rec(b.Rec)[b.Byte] >> b.Bit) & 1);
        // A box that does not apply still receives the stored bit, but Apply ignores its state.
        box->setVisible(BoxApplies(b));
    }
    // A stored transport code other than TCP's or UDP's is shown as it is and
    // kept until the user picks a protocol.
    if (ProtoCombo) {
        // Only the upper six bits are the code: bytes 104 to 107 all give 26, TCP.
        const int code = second_[5] >> 2;
        ShowStoredChoice(ProtoCombo, code, code == kTcp ? 0 : code == kUdp ? 1 : -1,
                         QString("TCP — %1, UDP — %2").arg(kTcp).arg(kUdp));
    }
    if (AddAdrEdit) {
        {
            const QSignalBlocker block(AddAdrEdit);
            AddAdrEdit->clear();
            // All four groups are offered for a moment so that the stored one can be selected. The
            // handler called below reads this selection and then cuts the list to the number of
            // groups.
            AddAdrEdit->addItems({"0", "1", "2", "3"});
            AddAdrEdit->setCurrentIndex(group_ && *group_ < 4 ? *group_ : 0);
        }
        {
            const QSignalBlocker block(NumGroupsComboBox);
            // The stored count is a position in the list, so 2 selects "4". From 3 on nothing is
            // selected, and Apply leaves both group values alone.
            const int count = groups_ ? GetLe16(groups_) : 0;
            NumGroupsComboBox->setCurrentIndex(count < NumGroupsComboBox->count() ? count : -1);
        }
        // Called directly because activated is not emitted for changes made by code. If the stored
        // group is outside the list, say group 2 with position 0 chosen, the user sees the reset
        // message while binding; the record changes only on Apply.
        NumGroupsComboBoxClick();
        // A group number no list offers is shown as it is and kept until
        // the user picks a group or a number of groups.
        if (group_ && *group_ >= 4)
            ShowStoredChoice(AddAdrEdit, *group_, -1);
        // This can show the group controls but does not hide them: with false they stay as they
        // were.
        if (showGroups)
            ShowGroupControls(true);
    }
    // Must follow the group handler, which can set Modified.
    Modified = false;
}

void TCompactTimeForm::NumGroupsComboBoxClick()
{
    if (!AddAdrEdit)
        return;
    // The items are numbered from 0, so the position is the group number. For a group shown only
    // as stored, the number comes from the record instead.
    const int old = KeepsStoredChoice(AddAdrEdit) && group_ ? *group_ : AddAdrEdit->currentIndex();
    const int chosen = NumGroupsComboBox->currentIndex();
    {
        // Emptying and refilling the list moves the current index, which must not be signalled as
        // a choice.
        const QSignalBlocker block(AddAdrEdit);
        AddAdrEdit->clear();
        // A number of groups the list does not offer leaves no group to choose.
        if (chosen >= 0) {
            // Positions 0, 1 and 2 give 1, 2 and 4 groups; even with "0" chosen, group 0 stays
            // available.
            const int n = chosen == 0 ? 1 : 2 * chosen;
            for (int i = 0; i < n; ++i)
                AddAdrEdit->addItem(QString::number(i));
            // (A group kept as stored gives way to the one selected here.)
            if (old >= n) {
                // Going from four groups to two with group 3 selected ends here, since 3 is not
                // below 2. Group 1 would be kept.
                Message(kGroupReset);
                ShowStoredChoice(AddAdrEdit, 0, 0);
            } else {
                ShowStoredChoice(AddAdrEdit, old, old);
            }
        }
    }
    if (variant_.GroupChangeModifies)
        Modified = true;
}

void TCompactTimeForm::ShowGroupControls(bool show)
{
    // The list type is spelled out because the pointers have different widget types. They are null
    // on models without groups.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, AddAdrEdit, Label7, NumGroupsComboBox})
        if (w)
            w->setVisible(show);
}

void TCompactTimeForm::N1Click()
{
    ShowGroupControls(true);
}

void TCompactTimeForm::N2Click()
{
    // Hiding changes no value; Apply still stores the group and the number of groups.
    ShowGroupControls(false);
}

void TCompactTimeForm::AdrEditExit()
{
    if (!AdrUpDown || !AdrEdit)
        return;
    bool ok = false;
    const int v = AdrEdit->text().trimmed().toInt(&ok);
    // setValue clamps to the spin box's range, so 5000 would become 4095. A text that is no number
    // leaves the value unchanged.
    if (ok)
        AdrUpDown->setValue(v);
}

void TCompactTimeForm::Apply()
{
    if (!first_ || !second_)
        return;
    const TVariant& v = variant_;
    // The address checks come before anything is stored.
    qint64 receiver = 0;
    // Both numbers are kept in locals so that the second address can still be refused before the
    // first one is written.
    qint64 sender = 0;
    if (RecEdit) {
        receiver = NumberOf(RecEdit);
        if (receiver < 1 || receiver > 4095)
            RefuseFieldText(RecEdit, "Проверьте параметр 'Адрес получателя'! Его значение должно лежать в диапазоне 1-4095.");
    }
    if (SenderEdit) {
        sender = NumberOf(SenderEdit);
        if (sender < 1 || sender > 4095)
            RefuseFieldText(SenderEdit, "Проверьте параметр 'Адрес прибора'! Его значение должно лежать в диапазоне 1-4095.");
    }

    if (RecEdit) {
        // The channels are blocks of 8 bytes at offsets 0, 8 and 16. The first four bytes of each
        // are cleared and the receiver goes to offsets 4, 12 and 20; the last two bytes of each
        // block stay as stored. The third block ends where the sender address begins, at 24.
        for (int channel = 0; channel < 3; ++channel) {
            PutLe32(second_ + 8 * channel, 0);
            PutLe16(second_ + 8 * channel + 4, quint16(receiver));
        }
    }
    if (SenderEdit)
        PutLe16(second_ + 24, quint16(sender));
    // A spin box still showing a stored value outside its range keeps it
    // (the telemetry period: the day's and the night's as they are).
    if (TelemUpDown && !KeepsStoredValue(TelemUpDown))
        second_[26] = second_[27] = quint8(TakeFieldValue(TelemUpDown));
    if (AdrUpDown && !KeepsStoredValue(AdrUpDown))
        PutLe16(first_, quint16(TakeFieldValue(AdrUpDown)));
    if (NumRepeatUpDown) {
        // The same record and bytes that BindSystem read, so the table entry must describe both
        // directions.
        quint8* r = Rec(v.RepeatsRec);
        StoreFieldByte(&r[v.RepeatsByte], NumRepeatUpDown);
        StoreFieldByte(&r[v.PeriodByte], RepeatPeriodUpDown);
    }
    // Changes a single bit and keeps its neighbours, among them bits that no table mentions.
    // Clearing bit 4 of 0xFF gives 0xEF.
    const auto setBit = [this](TRec rec, int byte, int bit, bool on) {
        quint8& b = Rec(rec)[byte];
        b = quint8(on ? b | (1u << bit) : b & ~(1u << bit));
    };
    // A box that does not apply to the connected device stores 0, even if the bit was set when the
    // record was bound.
    for (const TBox& b : v.Boxes)
        setBit(b.Rec, b.Byte, b.Bit, BoxApplies(b) && (this->*(b.Member))->isChecked());
    // Runs after the boxes, so a forced value wins if a table names the same bit in both lists.
    for (const TForced& f : v.Forced)
        setBit(f.Rec, f.Byte, f.Bit, f.Value);
    // Without a number of groups chosen (a stored number the list does not
    // offer) both group records stay as they are.
    if (NumGroupsComboBox && NumGroupsComboBox->currentIndex() >= 0) {
        // Stores the position, the form in which BindSystem reads it: "4" is written as 2.
        if (groups_)
            PutLe16(groups_, quint16(NumGroupsComboBox->currentIndex()));
        if (group_ && AddAdrEdit->currentIndex() >= 0 && !KeepsStoredChoice(AddAdrEdit))
            *group_ = quint8(AddAdrEdit->currentIndex());
    }
    // The two low bits are not part of the code and are carried over. UDP with low bits 01 gives
    // 37 * 4 + 1 = 149.
    if (ProtoCombo && !KeepsStoredChoice(ProtoCombo))
        second_[5] = quint8((second_[5] & 0x03) | ((ProtoCombo->currentIndex() == 1 ? kUdp : kTcp) << 2));
    // Cleared before the callback, so OnApplied already finds the form unmodified.
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}

void TCompactTimeForm::Revert()
{
    // Keeps group controls that the user has hidden from reappearing on a revert. isHidden is
    // asked rather than isVisible, because isVisible is also false while a parent widget is not on
    // the screen.
    const bool shown = !variant_.GroupsPopup || (AddAdrEdit && !AddAdrEdit->isHidden());
    BindSystem(first_, second_, group_, groups_, shown);
}
