/*
 * Edits system settings and user access codes straight in raw byte records. Binding keeps a
 * pointer to the caller's record and fills the widgets; Apply checks the entered values before it
 * touches the record, then writes the bytes, clears Modified and calls OnApplied; Revert binds the
 * same record again. The records must therefore stay alive while bound. The two settings forms
 * share their common fields, flag bits and address check through TRelayTimeForm, where binding_
 * keeps the spin boxes from marking the form as modified while it is being filled.
 */
#include "models/relay/RelayEditors.h"

#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {
QString AddressMessage(const QString& caption)
{
    return "Указано некорректное значение параметра: '" + caption +
           "'.\nЗначение адреса должно находиться в диапазоне: 1...4095.\n";
}

// A decimal number made of digits only; nothing for any other text.
std::optional<qint64> StrictNumber(const QString& text)
{
    const QString t = text.trimmed();
    // Ten characters are enough for the largest 32-bit number, 4294967295, and even 9999999999
    // fits a qint64. The bound on the value is left to each caller. Signs are not accepted, so
    // "-5" and "+5" give nothing.
    if (t.isEmpty() || t.size() > 10)
        return std::nullopt;
    for (QChar c : t)
        if (c < '0' || c > '9')
            return std::nullopt;
    return t.toLongLong();
}

QSpinBox* UpDown(QWidget* parent, const char* name, int minimum, int maximum, const QString& hint)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setValue(minimum);
    box->setToolTip(hint);
    return box;
}
}  // namespace

// ---- TRelayTimeForm ------------------------------------------------------------------

TRelayTimeForm::TRelayTimeForm(TCommForm* owner, bool relayRouter) : TEditForm(owner)
{
    Tag = 8;
    setWindowTitle("Системные настройки");
    SenderEdit = new QLineEdit(this);
    SenderEdit->setObjectName("SenderEdit");
    SenderEdit->setMaxLength(4);
    RecEdit = new QLineEdit(this);
    RecEdit->setObjectName("RecEdit");
    RecEdit->setMaxLength(4);
    NumRepeatUpDown = UpDown(this, "NumRepeatUpDown", 1, 255,
                             relayRouter ? "Количество повторных отправок при наступлении событий на объекте." : "");
    RepeatPeriodUpDown = UpDown(this, "RepeatPeriodUpDown", 15, 255,
                                relayRouter ? "Пауза между отправками повторных пакетов при передаче событий" : "");
    TelemUpDown = UpDown(this, "TelemUpDown", 1, 255,
                         relayRouter ? "Период выхода в эфир при отсутствии событий" : "");
    Disable_transmit_eeror_trans = new QCheckBox("Не сообщать об ошибке передатчика", this);
    Enable_short_pack = new QCheckBox("Разрешить передачу 'коротких пакетов'", this);
    RemoteCheckBox = new QCheckBox("Разрешать удаленное управление", this);
    // Both buttons are created here but placed by the derived constructors, so that TTimeFormQop
    // can put its reminder row above them.
    IDButton = new QPushButton(relayRouter ? "Изменить идентификатор системы  и код доступа"
                                           : "Задать идентификатор системы  и код доступа",
                               this);
    PasswordBut = new QPushButton("Изменить код доступа удаленного управления", this);
    if (relayRouter) {
        SenderEdit->setToolTip("Сетевой адрес прибора.  ");
        RecEdit->setToolTip("Сетевой адрес получателя посылок, отправленных от имени прибора.");
        Disable_transmit_eeror_trans->setToolTip(
            "Если флажок включен, прибор не сообщает на пульт наблюдения о проблемах передатчика");
        Enable_short_pack->setToolTip(
            "Если флажок включен,  при отсутствии событий прибор передает сокращенный пакет телеметрии");
        RemoteCheckBox->setToolTip(
            "Если флажок включен, прибором можно дистанционно управлять и конфигурировать его");
        IDButton->setToolTip("Изменить идентификатор системы  и код доступа к прибору");
        PasswordBut->setToolTip("Изменить код доступа дистанционного управления и конфигурирования");
    }
    // Addresses are decimal numbers: only digits are typed.
    MakeDigitsOnly(SenderEdit);
    MakeDigitsOnly(RecEdit);

    form_ = new QFormLayout;
    form_->addRow("Адрес прибора:", SenderEdit);
    form_->addRow("Адрес получателя:", RecEdit);
    // The derived constructors cast layout() back to QVBoxLayout, so this type must not change
    // without them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    auto* counts = new QFormLayout;
    counts->addRow("Число повторов событий:", NumRepeatUpDown);
    counts->addRow("Период повторов, секунд:", RepeatPeriodUpDown);
    counts->addRow("Период телеметрии, минут:", TelemUpDown);
    layout->addLayout(counts);
    layout->addWidget(Disable_transmit_eeror_trans);
    layout->addWidget(Enable_short_pack);
    layout->addWidget(RemoteCheckBox);
    // Values set while binding also emit valueChanged; binding_ tells them from the user's edits.
    for (QSpinBox* box : {NumRepeatUpDown, RepeatPeriodUpDown, TelemUpDown})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (!binding_)
                Modified = true;
        });
}

// Returns an address of 1-4095 or throws TEditError, so a caller needs no test of the result but
// must call it before its first write to the record. 4095 is accepted; 4096 and an empty field
// throw.
int TRelayTimeForm::ReadAddress(const QLineEdit* edit, const QString& caption)
{
    const std::optional<qint64> v = StrictNumber(edit->text());
    if (!v || *v < 1 || *v > 4095)
        throw TEditError(AddressMessage(caption));
    return int(*v);
}

// Must run with binding_ set, or filling the spin boxes would mark the form as modified. The two
// forms keep these numbers at different offsets and hand them over in this order.
void TRelayTimeForm::ShowCommon(int sender, int receiver, int repeats, int period, int telemetry, quint8 flags)
{
    SenderEdit->setText(QString::number(sender));
    RecEdit->setText(QString::number(receiver));
    // A stored number the field's range would not take is shown as it is.
    ShowStoredValue(NumRepeatUpDown, repeats);
    ShowStoredValue(RepeatPeriodUpDown, period);
    ShowStoredValue(TelemUpDown, telemetry);
    Disable_transmit_eeror_trans->setChecked(flags & 2);
    Enable_short_pack->setChecked(flags & 1);
    RemoteCheckBox->setChecked(flags & 4);
}

// Replaces bits 0-2 and carries bits 3-7 over from the stored byte, so settings outside the common
// fields survive. A stored 0x2A with only the remote control checked becomes 0x28 after masking
// and 0x2C at the end.
quint8 TRelayTimeForm::StoreFlags(quint8 flags) const
{
    flags &= quint8(~0x07);
    if (Enable_short_pack->isChecked())
        flags |= 1;
    if (Disable_transmit_eeror_trans->isChecked())
        flags |= 2;
    if (RemoteCheckBox->isChecked())
        flags |= 4;
    return flags;
}

// ---- TTimeFormQop ----------------------------------------------------------------------

TTimeFormQop::TTimeFormQop(TCommForm* owner) : TRelayTimeForm(owner, true)
{
    FreqEdit = new QLineEdit(this);
    FreqEdit->setObjectName("FreqEdit");
    FreqEdit->setMaxLength(9);
    FreqEdit->setToolTip("Частота, на которой прибор ведет прием поступающей информации");
    MakeDigitsOnly(FreqEdit);
    form_->addRow("Частота приема, Гц:", FreqEdit);
    RemindCheckBox1 = new QCheckBox("Напоминать о состоянии каждые ", this);
    RemindCheckBox1->setToolTip("Если флажок включен, ретранслятор периодически отправляет на пульт напоминания о "
                                "текущем состоянии связи со своими объектами");
    RemindEdit = new QLineEdit("0", this);
    RemindEdit->setObjectName("RemindEdit");
    RemindEdit->setMaxLength(3);
    RemindEdit->setToolTip("Период отправки напоминаний о состоянии объектов");
    MakeDigitsOnly(RemindEdit);
    auto* remind = new QHBoxLayout;
    remind->addWidget(RemindCheckBox1);
    remind->addWidget(RemindEdit);
    remind->addWidget(new QLabel("минут", this));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addLayout(remind);
    layout->addWidget(IDButton);
    layout->addWidget(PasswordBut);
    layout->addStretch();
    connect(RemindCheckBox1, &QCheckBox::toggled, this, &TTimeFormQop::RemindCheckBox1Click);
    WatchChanges(this);
}

// The record needs at least 13 bytes: frequency in bytes 0-3, sender in 4-5, receiver in 6-7,
// telemetry period at 8, repeat period at 9, repeat count at 10, reminder minutes at 11 and flags
// at 12. The maximum comes before the minimum in the parameters. With a null record the widgets
// keep their contents and Apply does nothing.
void TTimeFormQop::BindSettings(quint8* settings, qint64 maximum, qint64 minimum)
{
    settings_ = settings;
    maximum_ = maximum;
    minimum_ = minimum;
    if (!settings_)
        return;
    binding_ = true;
    const quint8* s = settings_;
    ShowCommon(GetLe16(s + 4), GetLe16(s + 6), s[10], s[9], s[8], s[12]);
    FreqEdit->setText(QString::number(GetLe32(s)));
    RemindCheckBox1->setChecked(s[12] & 8);
    RemindEdit->setText(QString::number(s[11]));
    // toggled stays silent when setChecked does not change the state, so the reminder field is
    // enabled or disabled explicitly here.
    RemindCheckBox1Click();
    binding_ = false;
    Modified = false;
}

void TTimeFormQop::RemindCheckBox1Click()
{
    RemindEdit->setEnabled(RemindCheckBox1->isChecked());
}

// A throw on any value leaves the record and Modified as they were, because writing starts after
// the last check. The limits also make the casts exact: nine digits of frequency fit 32 bits and a
// reminder of at most 255 fits a byte.
void TTimeFormQop::Apply()
{
    if (!settings_)
        return;
    const int sender = ReadAddress(SenderEdit, "Адрес прибора");
    const int receiver = ReadAddress(RecEdit, "Адрес получателя");
    const std::optional<qint64> frequency = StrictNumber(FreqEdit->text());
    if (!frequency || *frequency < minimum_ || *frequency > maximum_)
        throw TEditError("Указано некорректное значение параметра: 'Частота приема'.\nЗначение частоты должно "
                         "находиться в диапазоне: " +
                         QString::number(minimum_) + "..." + QString::number(maximum_) + " Гц.\n");
    // An empty reminder period is 0.
    const std::optional<qint64> remind =
        RemindEdit->text().trimmed().isEmpty() ? std::optional<qint64>(0) : StrictNumber(RemindEdit->text());
    if (!remind || *remind > 255)
        throw TEditError("Указано некорректное значение параметра: 'Время напоминания'.\nЗначение частоты должно "
                         "находиться в диапазоне: 0-255.");
    quint8* s = settings_;
    PutLe16(s + 4, quint16(sender));
    PutLe16(s + 6, quint16(receiver));
    PutLe32(s, quint32(*frequency));
    StoreFieldByte(&s[8], TelemUpDown);
    StoreFieldByte(&s[10], NumRepeatUpDown);
    StoreFieldByte(&s[9], RepeatPeriodUpDown);
    // StoreFlags passes bit 3 through unchanged, so it is cleared here before the reminder box
    // decides it. A stored 0x18 with every box clear gives 0x18 from StoreFlags, then 0x10.
    quint8 flags = StoreFlags(s[12]) & quint8(~0x08);
    if (RemindCheckBox1->isChecked())
        flags |= 8;
    s[12] = flags;
    // The period is stored whether or not the reminder is on, so switching it off does not lose
    // the number.
    s[11] = quint8(*remind);
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}

void TTimeFormQop::Revert()
{
    BindSettings(settings_, maximum_, minimum_);
}

// ---- TTimeFormTX ---------------------------------------------------------------------------

TTimeFormTX::TTimeFormTX(TCommForm* owner) : TRelayTimeForm(owner, false)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(IDButton);
    layout->addWidget(PasswordBut);
    layout->addStretch();
    WatchChanges(this);
}

// Works on two records that must both be present. The event record holds the repeat period at 0
// and the repeat count at 1; the transmitter record holds the receiver at 0, the sender at 2, the
// telemetry period at 4 and the flags at 5. The receiver precedes the sender here, the reverse of
// TTimeFormQop.
void TTimeFormTX::BindSettings(quint8* eventSend, quint8* transmitter)
{
    eventSend_ = eventSend;
    transmitter_ = transmitter;
    if (!eventSend_ || !transmitter_)
        return;
    binding_ = true;
    const quint8* t = transmitter_;
    ShowCommon(GetLe16(t + 2), GetLe16(t), eventSend_[1], eventSend_[0], t[4], t[5]);
    binding_ = false;
    Modified = false;
}

void TTimeFormTX::Apply()
{
    if (!eventSend_ || !transmitter_)
        return;
    // Every field is checked before anything is stored.
    const int sender = ReadAddress(SenderEdit, "Адрес прибора");
    const int receiver = ReadAddress(RecEdit, "Адрес получателя");
    quint8* t = transmitter_;
    PutLe16(t + 2, quint16(sender));
    PutLe16(t, quint16(receiver));
    StoreFieldByte(&t[4], TelemUpDown);
    StoreFieldByte(&eventSend_[1], NumRepeatUpDown);
    StoreFieldByte(&eventSend_[0], RepeatPeriodUpDown);
    t[5] = StoreFlags(t[5]);
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}

void TTimeFormTX::Revert()
{
    BindSettings(eventSend_, transmitter_);
}

// ---- TAccCodeQop -----------------------------------------------------------------------------

TAccCodeQop::TAccCodeQop(TCommForm* owner) : TEditForm(owner)
{
    Tag = 3;
    Label3 = new QLabel("Код доступа", this);
    KodeEdit = new QLineEdit(this);
    KodeEdit->setObjectName("KodeEdit");
    KodeEdit->setMaxLength(6);
    KodeEdit->setEchoMode(QLineEdit::Password);
    KodeEdit->setToolTip("Пароль, разрешающий доступ к настройкам прибора");
    MakeDigitsOnly(KodeEdit);
    KodeEdit->installEventFilter(this);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText("Показать");
    SpeedButton3->setToolTip("Показать пароль");
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText("Удалить");
    SpeedButton4->setToolTip("Удалить (запретить) пароль");
    auto* row = new QHBoxLayout;
    row->addWidget(KodeEdit);
    row->addWidget(SpeedButton3);
    row->addWidget(SpeedButton4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label3);
    layout->addLayout(row);
    layout->addStretch();
    connect(SpeedButton3, &QToolButton::pressed, this, [this] { KodeEdit->setEchoMode(QLineEdit::Normal); });
    connect(SpeedButton3, &QToolButton::released, this, [this] { KodeEdit->setEchoMode(QLineEdit::Password); });
    connect(SpeedButton4, &QToolButton::clicked, this, &TAccCodeQop::SpeedButton4Click);
    WatchChanges(this);
}

// Judges the text in the field, not the record: empty text, text that is not a number, and zero in
// any spelling, such as "000", all mean no code.
bool TAccCodeQop::HasCode() const
{
    const std::optional<qint64> code = StrictNumber(KodeEdit->text());
    return code && *code != 0;
}

// Leaving the field already changes the caption and the tree node, before Apply has stored
// anything; Revert brings both back by refilling the field from the record.
void TAccCodeQop::ShowCodeState()
{
    const bool active = HasCode();
    Label3->setText(active ? "Код доступа (активен)" : "Код доступа (отключен)");
    if (node_)
        SetNodeActive(node_, active);
}

// The code takes four bytes from offset 2. Zero means no code and is shown as an empty field, the
// same form in which Apply accepts a removal. Without a node only the caption shows the state.
void TAccCodeQop::BindUser(QTreeWidgetItem* node, quint8* record)
{
    node_ = node;
    record_ = record;
    if (record_) {
        const quint32 code = GetLe32(record_ + 2);
        KodeEdit->setText(code ? QString::number(code) : QString());
    }
    ShowCodeState();
    Modified = false;
}

void TAccCodeQop::Apply()
{
    if (!record_)
        return;
    // An empty field removes the code; any other text must be a number, so
    // that a mistyped code never silently removes the user's access.
    std::optional<qint64> code =
        KodeEdit->text().trimmed().isEmpty() ? std::optional<qint64>(0) : StrictNumber(KodeEdit->text());
    if (!code || *code > 0xFFFFFFFFLL)
        ParamError("Код доступа", "Код доступа должен быть числом.");
    ShowCodeState();
    PutLe32(record_ + 2, quint32(*code));
    // Byte 0 is replaced as a whole, 8 with a code and 0 without, so it has to be written together
    // with the code; byte 1 is left as it is.
    record_[0] = *code != 0 ? 8 : 0;
    Modified = false;
    if (OnApplied)
        OnApplied(node_ ? StateIndex(node_) : 0, 0);
}

void TAccCodeQop::Revert()
{
    BindUser(node_, record_);
    Modified = false;
}

// Only empties the field; the record keeps its code until Apply, and Revert can still bring it
// back.
void TAccCodeQop::SpeedButton4Click()
{
    KodeEdit->clear();
    Modified = true;
}

// A typed "0" means no code, so it turns into the empty field that BindUser shows for a zero.
void TAccCodeQop::KodeEditExit()
{
    if (KodeEdit->text() == "0")
        KodeEdit->clear();
    ShowCodeState();
}

bool TAccCodeQop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == KodeEdit && event->type() == QEvent::FocusOut)
        KodeEditExit();
    return TEditForm::eventFilter(watched, event);
}
