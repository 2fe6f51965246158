/*
 * Edits a gateway record on a stack of three sheets: radio, RS-485 and telephone. The variant
 * passed by the concrete editor decides which fields are visible and how the sheet is picked,
 * while the device type decides the power control, the frequency step and the address layout.
 * BindGateway sets these up and has ShowGatewayKind load the sheets from the record. Apply checks
 * the current sheet, stores it and loads it again. The touched flags let Apply tell a user's
 * change from a value that was merely shown.
 */
#include "editors/GatewayEdFrm.h"

#include "pages/FieldError.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {
constexpr quint32 kFrequencyFlag = 0x80000000u;  // bit 31 of the stored frequency

const char* const kSender = "Адрес отправителя";
const char* const kReceiver = "Адрес получателя";
const char* const kRelay = "Адрес ретранслятора";

QLineEdit* AddressEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    // Four digits are enough for the 4095 that Apply accepts; ShowNumber widens the edit when a
    // stored value is longer.
    e->setMaxLength(4);
    TEditForm::MakeDigitsOnly(e);
    return e;
}

// A stored value is shown whole even when it is longer than the edit's
// design length.
void ShowNumber(QLineEdit* edit, int designLength, qint64 value)
{
    const QString text = QString::number(value);
    // The limit must be set before the text, because QLineEdit cuts text to its current maximum. A
    // stored 65535 widens an address edit from 4 to 5 characters, and a later 12 brings it back to
    // 4.
    edit->setMaxLength(std::max(designLength, int(text.size())));
    edit->setText(text);
}

// For these types the edit works in Hz, so BindGateway scales the limits and FrequencyGrid returns
// the Hz step.
bool IsHertzType(int type)
{
    return type >= 27 && type <= 29;
}
}  // namespace

// Gives 21 entries, 115 down to 55, where row i reads 115 - 3 * i. The record holds the row and
// not the number shown: a power byte of 5 appears as 100. Changing the order or the step would
// therefore change the meaning of stored bytes.
QStringList TGatewayEditBase::PowerLevels()
{
    QStringList out;
    for (int v = 115; v >= 55; v -= 3)
        out << QString::number(v);
    return out;
}

TGatewayEditBase::TGatewayEditBase(TCommForm* owner, TGatewayVariant variant)
    : TEditForm(owner), variant_(std::move(variant))
{
    // The argument has been moved into variant_, so the body must read the member.
    Tag = KindGateway;
    HelpContext = 17;
    setWindowTitle("Параметры шлюза");

    TypeLabel = new QLabel("Тип шлюза:", this);
    TypeCombo = new QComboBox(this);
    TypeCombo->addItems(variant_.KindItems);
    PageControl1 = new QStackedWidget(this);

    // Every sheet starts with the three addresses; the sender is shown only
    // where the editor has one.
    std::array<QFormLayout*, 3> forms{};
    // All three sheets are built for every variant, even one with two kinds, so the later code can
    // use the controls without null checks. The sheet index is also the row in TypeCombo and the
    // kind that Apply stores, so the three orders must stay the same.
    for (int s = 0; s < 3; ++s) {
        auto* sheet = new QWidget;
        PageControl1->addWidget(sheet);
        senders_[size_t(s)] = AddressEdit(sheet);
        receivers_[size_t(s)] = AddressEdit(sheet);
        relays_[size_t(s)] = AddressEdit(sheet);
        senderLabels_[size_t(s)] = new QLabel(kSender, sheet);
        senders_[size_t(s)]->setVisible(variant_.HasSender);
        senderLabels_[size_t(s)]->setVisible(variant_.HasSender);
        forms[size_t(s)] = TEditForm::NewFormLayout(sheet);
        forms[size_t(s)]->addRow(senderLabels_[size_t(s)], senders_[size_t(s)]);
        forms[size_t(s)]->addRow(kReceiver, receivers_[size_t(s)]);
        forms[size_t(s)]->addRow(kRelay, relays_[size_t(s)]);
    }
    TabSheet1 = PageControl1->widget(RadioSheet);
    TabSheet2 = PageControl1->widget(Rs485Sheet);
    TabSheet3 = PageControl1->widget(PhoneSheet);
    Edit1 = senders_[RadioSheet];
    Edit2 = receivers_[RadioSheet];
    Edit3 = relays_[RadioSheet];
    Edit4 = senders_[Rs485Sheet];
    Edit5 = receivers_[Rs485Sheet];
    Edit6 = relays_[Rs485Sheet];
    Edit8 = senders_[PhoneSheet];
    Edit9 = receivers_[PhoneSheet];
    Edit10 = relays_[PhoneSheet];

    // Radio / GSM sheet: frequency and power.
    Edit11 = new QLineEdit(TabSheet1);
    Edit11->setMaxLength(9);
    MakeDigitsOnly(Edit11);
    Label2 = new QLabel("Частота канала, Гц", TabSheet1);
    RPanel = new QWidget(TabSheet1);
    QRPCheckBox = new QCheckBox("Малая мощность", RPanel);
    (new QHBoxLayout(RPanel))->addWidget(QRPCheckBox);
    PowPanel = new QWidget(TabSheet1);
    PowerEdit = new QSpinBox(PowPanel);
    PowerEdit->setRange(0, 255);
    SwPanel = new QWidget(TabSheet1);
    PowerComboBox = new QComboBox(SwPanel);
    PowerComboBox->addItems(PowerLevels());
    for (auto [panel, control] : {std::pair<QWidget*, QWidget*>{PowPanel, PowerEdit}, {SwPanel, PowerComboBox}}) {
        auto* row = NewFormLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        row->addRow(new QLabel("Выходная мощность", panel), control);
    }
    forms[RadioSheet]->addRow(Label2, Edit11);
    forms[RadioSheet]->addRow(RPanel);
    forms[RadioSheet]->addRow(PowPanel);
    forms[RadioSheet]->addRow(SwPanel);

    // RS-485 sheet: subnet mask.
    SubNetMaskEdit2 = new QLineEdit(TabSheet2);
    SubNetMaskEdit2->setMaxLength(6);
    MakeDigitsOnly(SubNetMaskEdit2);
    MaskLabel = new QLabel("Маска подсети", TabSheet2);
    forms[Rs485Sheet]->addRow(MaskLabel, SubNetMaskEdit2);

    // Telephone sheet: the telephone list.
    NumNotebookCombo = new QComboBox(TabSheet3);
    NumNotebookCombo->addItems({"Список 1", "Список 2"});
    forms[PhoneSheet]->addRow("Список телефонов ", NumNotebookCombo);

    Edit11->setVisible(variant_.HasFrequency);
    Label2->setVisible(variant_.HasFrequency);
    MaskLabel->setVisible(variant_.ShowsSubnetMask);
    SubNetMaskEdit2->setVisible(variant_.ShowsSubnetMask);
    // The power panels start hidden because the right one depends on the device type, which is
    // known only once BindGateway runs.
    RPanel->setVisible(false);
    PowPanel->setVisible(false);
    SwPanel->setVisible(false);

    auto* kindRow = NewFormLayout();
    TypeCombo->setSizePolicy(QSizePolicy::Expanding, TypeCombo->sizePolicy().verticalPolicy());
    kindRow->addRow(TypeLabel, TypeCombo);
    auto* top = new QVBoxLayout(this);
    top->addLayout(kindRow);
    top->addWidget(PageControl1);
    top->addStretch(1);

    // The signals textEdited, clicked and activated report user actions only, so filling these
    // controls from the record does not set Modified.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit11, Edit4, Edit5, Edit6, SubNetMaskEdit2, Edit8, Edit9, Edit10})
        connect(e, &QLineEdit::textEdited, this, &TGatewayEditBase::AddrFromEdit2Change);
    connect(Edit11, &QLineEdit::textEdited, this, [this] { frequencyTouched_ = true; });
    connect(QRPCheckBox, &QCheckBox::clicked, this, &TGatewayEditBase::AddrFromEdit2Change);
    connect(NumNotebookCombo, &QComboBox::activated, this, &TGatewayEditBase::AddrFromEdit2Change);
    connect(TypeCombo, &QComboBox::activated, this, &TGatewayEditBase::TypeComboClick);
    // Unlike the other signals used here, valueChanged also fires on setValue, so updating_ has to
    // hold it back while a record is being loaded.
    connect(PowerEdit, &QSpinBox::valueChanged, this, [this] {
        if (!updating_)
            PowerEditChange();
    });
    connect(PowerComboBox, &QComboBox::activated, this, &TGatewayEditBase::PowerComboBoxClick);
}

// ---- device type rules -----------------------------------------------------------

TGatewayEditBase::Power TGatewayEditBase::PowerKind() const
{
    // Type 11 edits the raw byte, type 26 a row of PowerLevels, and the rest reduce the power to 0
    // or 1. BindGateway, ShowGatewayKind and Apply all go by this choice, so a new kind needs a
    // case in each of them.
    if (DeviceType == 11)
        return PowerValue;
    if (DeviceType == 26)
        return PowerLevel;
    return PowerFlag;
}

bool TGatewayEditBase::HertzShown() const
{
    return variant_.FixedHz || IsHertzType(DeviceType);
}

// The step is in the unit the edit shows, so it must agree with HertzShown. Apply rounds a typed
// frequency down to it: for type 10 in an editor without FixedHz, 433920 becomes 1735 * 250 =
// 433750.
qint64 TGatewayEditBase::FrequencyGrid() const
{
    if (HertzShown())
        return 12500;
    if (DeviceType == 10 || DeviceType == 11 || DeviceType == 26)
        return 250;
    return 25;
}

// Types 22 and 48 keep their RS-485 addresses as whole words 0, 1 and 2, in the order sender,
// relay, receiver. Loading and storing must both ask this, or an address would be written in a
// different layout from the one it was read in.
bool TGatewayEditBase::FullWords(int sheet) const
{
    return sheet == Rs485Sheet && (DeviceType == 22 || DeviceType == 48);
}

QString TGatewayEditBase::FrequencyCaption() const
{
    return HertzShown() ? "Частота канала, Гц" : "Частота канала, КГц";
}

// ---- binding -------------------------------------------------------------------------

void TGatewayEditBase::BindGateway(quint8* record, int deviceType, int gatewayIndex, quint32 bandWidth,
                                   quint32 minFrequency, int kind)
{
    // The arguments are kept exactly as passed, before any scaling, because Revert feeds them back
    // in here. Keeping the scaled limits instead would multiply them by 1000 again on every
    // revert. With a null record the controls stay as they were.
    BoundRecord = record;
    DeviceType = deviceType;
    GatewayIndex = gatewayIndex;
    BoundBandWidth = bandWidth;
    BoundMinFrequency = minFrequency;
    BoundKind = kind;
    if (!record)
        return;
    updating_ = true;
    kindTouched_ = false;
    radioShown_ = false;

    MinFrequency = minFrequency;
    BandWidth = bandWidth;
    // Editors with FixedHz take the limits as passed. For the others a minimum of 433000 kHz
    // becomes 433000000 for types 27 to 29, to match the edit.
    if (!variant_.FixedHz && IsHertzType(deviceType)) {
        // The device information holds kHz; the edit shows Hz.
        MinFrequency *= 1000;
        BandWidth *= 1000;
    }

    // Types below 12 and the three listed ones cannot change their kind; Apply checks the enabled
    // state again before it stores one.
    TypeCombo->setEnabled(variant_.SelectorByDeviceType && deviceType >= 12 && deviceType != 22 &&
                          deviceType != 26 && deviceType != 48);
    // A negative SheetAboveIndex opens the sheet of the record's kind; otherwise the gateway's
    // position decides. With a value of 2, indexes 0 to 2 open sheet 0 and index 3 opens sheet 1.
    // The clamp keeps an unexpected kind inside the list: 7 with three items opens sheet 2.
    int shown = variant_.SheetAboveIndex < 0 ? kind : (gatewayIndex > variant_.SheetAboveIndex ? 1 : 0);
    shown = std::clamp(shown, 0, int(TypeCombo->count()) - 1);
    TypeCombo->setCurrentIndex(shown);
    PageControl1->setCurrentIndex(shown);

    if (variant_.ShowsPower) {
        PowPanel->setVisible(PowerKind() == PowerValue);
        SwPanel->setVisible(PowerKind() == PowerLevel && kind == RadioSheet);
        RPanel->setVisible(PowerKind() == PowerFlag);
        // The rows may change on a sheet not shown: the stack asks again for its room.
        PageControl1->updateGeometry();
    }

    // When the position or the clamp puts another sheet in front, the sheet of the record's own
    // kind is loaded as well. If that is the radio sheet, radioShown_ becomes true, and an Apply
    // from the RS-485 sheet also rewrites the frequency without bit 31.
    ShowGatewayKind(shown);
    if (kind != shown)
        ShowGatewayKind(kind);
    updating_ = false;
    Modified = false;
}

// Loads one sheet from the record and replaces whatever was typed there. It does not switch the
// visible sheet; the callers do that. A kind outside the three sheets is ignored.
void TGatewayEditBase::ShowGatewayKind(int kind)
{
    if (!BoundRecord || kind < 0 || kind > PhoneSheet)
        return;
    // BindGateway calls this with updating_ already set, so the old value is put back at the end
    // instead of false, which would end the caller's guard too early.
    const bool wasUpdating = updating_;
    updating_ = true;
    const GatewayRecord g(BoundRecord);
    const size_t s = size_t(kind);
    if (FullWords(kind)) {
        ShowNumber(senders_[s], 4, g.Word(0));
        ShowNumber(relays_[s], 4, g.Word(1));
        ShowNumber(receivers_[s], 4, g.Word(2));
    } else {
        ShowNumber(senders_[s], 4, g.Sender());
        ShowNumber(relays_[s], 4, g.Relay());
        ShowNumber(receivers_[s], 4, g.Receiver());
    }
    switch (kind) {
    case RadioSheet:
        // The radio kind never keeps bit 31 of the frequency: what Apply
        // stores is what the edit shows.
        radioShown_ = true;
        Label2->setText(FrequencyCaption());
        ShowNumber(Edit11, 9, g.Frequency() & ~kFrequencyFlag);
        frequencyTouched_ = false;
        if (variant_.ShowsPower) {
            switch (PowerKind()) {
            case PowerValue:
                PowerEdit->setValue(g.Power());
                break;
            case PowerLevel:
                // With 21 levels a byte of 20 selects the last row, and 21 or more selects
                // nothing.
                PowerComboBox->setCurrentIndex(g.Power() < PowerComboBox->count() ? g.Power() : -1);
                break;
            case PowerFlag:
                QRPCheckBox->setChecked(g.Power() != 0);
                break;
            }
        }
        break;
    case Rs485Sheet:
        ShowNumber(SubNetMaskEdit2, 6, g.SubnetMask());
        break;
    case PhoneSheet:
        NumNotebookCombo->setCurrentIndex(g.PhoneList() < NumNotebookCombo->count() ? g.PhoneList() : -1);
        // Apply compares against this row, so a list number beyond the combo, shown as no
        // selection, survives an apply unless the user picks a list.
        shownList_ = NumNotebookCombo->currentIndex();
        break;
    }
    updating_ = wasUpdating;
}

void TGatewayEditBase::Revert()
{
    BindGateway(BoundRecord, DeviceType, GatewayIndex, BoundBandWidth, BoundMinFrequency, BoundKind);
}

// ---- apply ----------------------------------------------------------------------------------

void TGatewayEditBase::Apply()
{
    if (!BoundRecord)
        return;
    // All checks come before the first Set call and rely on RefuseField and RefuseFieldText not
    // returning, so a refusal leaves the record as it was. Only the current sheet's fields are
    // checked.
    const int sheet = PageControl1->currentIndex();
    const size_t s = size_t(sheet);
    const bool withFrequency = sheet == RadioSheet && variant_.HasFrequency;
    const bool withMask = sheet == Rs485Sheet && variant_.ShowsSubnetMask;

    struct Address
    {
        QLineEdit* edit;
        const char* caption;
        int word;  // 0 sender, 1 relay, 2 receiver
        qint64 value = 0;
    };
    // The order here is the order on the sheet, so the first faulty field from the top is
    // reported. The word number carries the place in the record, where the relay comes before the
    // receiver.
    std::vector<Address> addresses;
    if (variant_.HasSender)
        addresses.push_back({senders_[s], kSender, 0});
    addresses.push_back({receivers_[s], kReceiver, 2});
    addresses.push_back({relays_[s], kRelay, 1});

    // Required fields.
    for (const Address& a : addresses)
        if (a.edit->text().trimmed().isEmpty())
            RefuseField(a.edit, a.caption, QString(a.caption) + " должен быть указан!");
    // This refusal names Hz whatever the label says.
    if (withFrequency && Edit11->text().trimmed().isEmpty())
        RefuseField(Edit11, "Частота канала, Гц", "Частота канала должна быть указана!");

    // Ranges.
    for (Address& a : addresses)
        if (!ReadNumber(a.edit, &a.value) || a.value > 4095)
            RefuseField(a.edit, a.caption, QString(a.caption) + " должен находится в диапазоне 0-4095!");
    qint64 mask = 0;
    if (withMask && (!ReadNumber(SubNetMaskEdit2, &mask) || mask > 4095))
        RefuseField(SubNetMaskEdit2, "Маска субсети", "Значение должно находится в диапазоне 0-4095!");

    // Frequency: a typed value is put on the channel grid first.
    const GatewayRecord g(BoundRecord);
    // Only a typed frequency is rounded. A stored value that lies off the grid is kept by an apply
    // that did not touch it, though it still has to pass the range check.
    const bool frequencyTyped = withFrequency && frequencyTouched_;
    qint64 frequency = g.Frequency() & ~kFrequencyFlag;
    if (withFrequency) {
        if (!ReadNumber(Edit11, &frequency))
            RefuseFieldText(Edit11, "Введенная частота находится вне диапазона!");
        if (frequencyTyped) {
            frequency = frequency / FrequencyGrid() * FrequencyGrid();
            Edit11->setText(QString::number(frequency));
        }
        // The check follows the rounding, so the value tested is the one that gets stored. Both
        // ends are allowed, and a minimum of 0 turns the check off.
        if (MinFrequency != 0 && (frequency < MinFrequency || frequency > MinFrequency + BandWidth))
            RefuseFieldText(Edit11, "Введенная частота находится вне диапазона!");
    }

    // ---- store ----------------------------------------------------------------------------
    for (const Address& a : addresses) {
        if (FullWords(sheet))
            g.SetWord(a.word, quint16(a.value));
        else if (a.word == 0)
            g.SetSender(quint16(a.value));
        else if (a.word == 1)
            g.SetRelay(quint16(a.value));
        else
            g.SetReceiver(quint16(a.value));
    }
    // If the radio sheet has not been loaded since the last bind, the frequency word is left
    // alone, bit 31 included. Once it has been loaded, the word is written back without that bit
    // even when nobody typed.
    if (frequencyTyped || radioShown_)
        g.SetFrequency(quint32(frequency));
    // The radio pages without power controls store the byte back through
    // the hidden low-power flag: any non-zero power becomes 1.
    if (sheet == RadioSheet && !variant_.ShowsPower && variant_.HasFrequency)
        g.SetPower(g.Power() != 0 ? 1 : 0);
    if (sheet == RadioSheet && variant_.ShowsPower) {
        switch (PowerKind()) {
        case PowerValue:
            g.SetPower(quint8(PowerEdit->value()));
            break;
        case PowerLevel:
            // A level beyond the list, not chosen again, stays.
            if (PowerComboBox->currentIndex() >= 0)
                g.SetPower(quint8(PowerComboBox->currentIndex()));
            break;
        case PowerFlag:
            // The byte is the low-power box: 0 or 1.
            g.SetPower(QRPCheckBox->isChecked() ? 1 : 0);
            break;
        }
    }
    if (withMask)
        g.SetSubnetMask(quint16(mask));
    if (sheet == PhoneSheet && NumNotebookCombo->currentIndex() != shownList_ && NumNotebookCombo->currentIndex() >= 0)
        g.SetPhoneList(quint8(NumNotebookCombo->currentIndex()));
    // The sheet is stored as the kind only after the user picked it. Otherwise a sheet chosen by
    // position or by the clamp in BindGateway would overwrite the kind in the record.
    if (TypeCombo->isEnabled() && kindTouched_)
        g.SetKind(quint8(sheet));

    // The sheet now shows what the record holds.
    ShowGatewayKind(sheet);
    kindTouched_ = false;
    Modified = false;
    // The callback runs last, when the record is complete and the flags are reset.
    if (OnApplied)
        OnApplied(GatewayIndex, 0);
}

// ---- handlers -------------------------------------------------------------------------------

void TGatewayEditBase::AddrFromEdit2Change()
{
    Modified = true;
}

// The new sheet is loaded from the record, so edits made there earlier and not applied are lost
// when the user comes back to it. The record keeps its old kind until Apply.
void TGatewayEditBase::TypeComboClick()
{
    const int sheet = TypeCombo->currentIndex();
    PageControl1->setCurrentIndex(sheet);
    ShowGatewayKind(sheet);
    kindTouched_ = true;
    Modified = true;
}

void TGatewayEditBase::PowerEditChange()
{
    Modified = true;
}

void TGatewayEditBase::PowerComboBoxClick()
{
    Modified = true;
}

// ---- the three editors ----------------------------------------------------------------------

TGatewayEditFrm::TGatewayEditFrm(TCommForm* owner)
    : TGatewayEditBase(owner, {.KindItems = {"Радиоканал", "485", "Телефон"},
                               .HasSender = true,
                               .HasFrequency = true,
                               .FixedHz = false,
                               .ShowsPower = true,
                               .ShowsSubnetMask = true,
                               .SelectorByDeviceType = true,
                               .SheetAboveIndex = -1})
{
}

// Gateways 0 to 2 open on the radio sheet and later ones on RS-485. The selector stays disabled,
// so Apply does not write the kind.
TGatewayEditFrmVyr::TGatewayEditFrmVyr(TCommForm* owner)
    : TGatewayEditBase(owner, {.KindItems = {"Радиоканал", "485"},
                               .HasSender = false,
                               .HasFrequency = true,
                               .FixedHz = true,
                               .ShowsPower = false,
                               .ShowsSubnetMask = false,
                               .SelectorByDeviceType = false,
                               .SheetAboveIndex = 2})
{
}

// Gateway 0 opens on the GSM sheet and the rest on RS-485. Having no frequency field, this editor
// skips the frequency checks and leaves the power byte alone.
TGatewayEditFrmVyr_gsm::TGatewayEditFrmVyr_gsm(TCommForm* owner)
    : TGatewayEditBase(owner, {.KindItems = {"GSM", "485"},
                               .HasSender = false,
                               .HasFrequency = false,
                               .FixedHz = true,
                               .ShowsPower = false,
                               .ShowsSubnetMask = false,
                               .SelectorByDeviceType = false,
                               .SheetAboveIndex = 0})
{
}
