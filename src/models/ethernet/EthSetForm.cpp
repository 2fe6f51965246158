/*
 * Shows a 32-byte settings block in a form and stores the user's changes back into it. BindBlock
 * takes a private copy of the block and fills the fields from it; Apply checks the fields, writes
 * them into the copy and then puts the whole copy back. A failed check throws before the copy or
 * the block is touched. Bytes without a field pass through Apply as they were bound. While
 * binding_ is set, filling the fields does not count as an edit. Bind a block before Apply: until
 * then the copy is all zeros and there is nowhere to store it.
 */
#include "models/ethernet/EthSetForm.h"

#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

namespace {
// Offsets in the settings block.
enum : int {
    // Bytes 0, 1 and 31 have no name here and travel unchanged through the copy. The part up to
    // kFlags and the part from kOwnIp on belong to two separate device records, so a changed
    // offset must agree with the positions in TTovrinEthernet::Layout.
    kDeviceAddress = 2,
    kReceiverAddress = 4,
    kGap = 6,
    kSpeed = 8,
    kFlags = 9,
    kOwnIp = 10,
    kReceiverIp = 14,
    kMask = 18,
    kGateway = 22,
    kReceiverPort = 26,
    kDevicePort = 28,
    kAddressType = 30,
};
// Written when the address becomes static and the stored type was 0. Reading does not compare with
// it: there a non-zero type is enough.
constexpr quint8 kStatic = 0xA5;

QString IpText(const quint8* p)
{
    return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

// Empty text or text that is not a whole number counts as 0, which is below the lower limit of 1
// that Apply sets for the port and both addresses. The 64-bit result lets 70000 reach the range
// check as 70000 instead of being cut to 16 bits.
qint64 Number(const QLineEdit* edit)
{
    bool ok = false;
    const qint64 v = edit->text().trimmed().toLongLong(&ok);
    return ok ? v : 0;
}
}  // namespace

TEthSetForm::TEthSetForm(TCommForm* owner) : TEditForm(owner)
{
    setObjectName("EthSetForm");
    setWindowTitle("Системные настройки");
    Tag = KindSystem;

    // The edits made here share the key filter and the Modified mark. textChanged also fires for
    // setText, hence the test of binding_.
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!binding_)
                Modified = true;
        });
        return e;
    };

    auto* network = new QGroupBox("Настройки сети ");
    auto* networkForm = new QFormLayout(network);
    StatDinComboBox = new QComboBox;
    StatDinComboBox->setObjectName("StatDinComboBox");
    // Index 1 means dynamic in StatDinComboBoxClick, BindBlock and Apply, so the order of these
    // two items must stay.
    StatDinComboBox->addItems({"Статический", "Динамический"});
    StatAdrEdit = edit("StatAdrEdit");
    MaskSubnetEdit = edit("MaskSubnetEdit");
    GatewayEdit = edit("GatewayEdit");
    // These labels are kept as members because they have to be hidden together with their fields.
    statAdrLabel_ = new QLabel("Статический IP адрес");
    maskLabel_ = new QLabel("Маска подсети");
    gatewayLabel_ = new QLabel("Шлюз по умолчанию");
    networkForm->addRow("Тип IP адреса", StatDinComboBox);
    networkForm->addRow(statAdrLabel_, StatAdrEdit);
    networkForm->addRow(maskLabel_, MaskSubnetEdit);
    networkForm->addRow(gatewayLabel_, GatewayEdit);

    auto* console = new QGroupBox("Подключение к пульту ");
    auto* consoleForm = new QFormLayout(console);
    RecIPEdit = edit("RecIPEdit");
    PortEdit = edit("PortEdit");
    consoleForm->addRow("IP адрес", RecIPEdit);
    consoleForm->addRow("Порт", PortEdit);

    auto* rs485 = new QGroupBox("Настройки 485");
    auto* rsForm = new QFormLayout(rs485);
    GapEdit = edit("GapEdit");
    SkorComboBox = new QComboBox;
    SkorComboBox->setObjectName("SkorComboBox");
    // The position in this list is what the speed byte holds, 0 for 4800 up to 5 for 115200;
    // reordering the items would change the meaning of stored settings.
    SkorComboBox->addItems({"4800", "9600", "19200", "38400", "57600", "115200"});
    EnableCtrlCheckBox = new QCheckBox("Разрешить удаленное управление по 485");
    EnableCtrlCheckBox->setObjectName("EnableCtrlCheckBox");
    UseTovrinCheckBox = new QCheckBox("Использовать протокол Tovrin");
    UseTovrinCheckBox->setObjectName("UseTovrinCheckBox");
    TovrinAdrEdit = edit("TovrinAdrEdit");
    TovrinRetrEdit = edit("TovrinRetrEdit");
    tovrinAdrLabel_ = new QLabel("Адрес прибора");
    tovrinRetrLabel_ = new QLabel("Адрес приемника");
    rsForm->addRow("T накопл. данн., мс*10", GapEdit);
    rsForm->addRow("Скорость передачи", SkorComboBox);
    rsForm->addRow(EnableCtrlCheckBox);
    rsForm->addRow(UseTovrinCheckBox);
    rsForm->addRow(tovrinAdrLabel_, TovrinAdrEdit);
    rsForm->addRow(tovrinRetrLabel_, TovrinRetrEdit);

    auto* buttons = new QGroupBox;
    auto* buttonRow = new QVBoxLayout(buttons);
    IdentPasswordBut = new QPushButton("Изменить пароль и идентификатор ");
    IdentPasswordBut->setObjectName("IdentPasswordBut");
    RemPasswordBut = new QPushButton("Изменить код удаленного доступа");
    RemPasswordBut->setObjectName("RemPasswordBut");
    buttonRow->addWidget(IdentPasswordBut);
    buttonRow->addWidget(RemPasswordBut);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(network);
    layout->addWidget(console);
    layout->addWidget(rs485);
    layout->addWidget(buttons);
    layout->addStretch();

    // activated and clicked come from user actions, not from setCurrentIndex or setChecked, so
    // BindBlock has to call the two click methods itself. The speed box borrows the address type's
    // slot for its Modified mark; the visibility is just set again to the same state.
    connect(StatDinComboBox, &QComboBox::activated, this, &TEthSetForm::StatDinComboBoxClick);
    connect(SkorComboBox, &QComboBox::activated, this, &TEthSetForm::StatDinComboBoxClick);
    connect(UseTovrinCheckBox, &QCheckBox::clicked, this, &TEthSetForm::UseTovrinCheckBoxClick);
    connect(EnableCtrlCheckBox, &QCheckBox::clicked, this, [this] { Modified = true; });
}

// ---- shown fields ------------------------------------------------------------------

void TEthSetForm::StatDinComboBoxClick()
{
    // No selection (index -1) counts as static, the same test as in Apply.
    const bool shown = StatDinComboBox->currentIndex() != 1;
    for (QWidget* w : std::initializer_list<QWidget*>{StatAdrEdit, MaskSubnetEdit, GatewayEdit, statAdrLabel_,
                                                      maskLabel_, gatewayLabel_})
        w->setVisible(shown);
    if (!binding_)
        Modified = true;
}

void TEthSetForm::UseTovrinCheckBoxClick()
{
    // The remote control box disappears with the Tovrin fields, but it keeps its tick and Apply
    // still stores it.
    const bool shown = UseTovrinCheckBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{TovrinAdrEdit, TovrinRetrEdit, tovrinAdrLabel_,
                                                      tovrinRetrLabel_, EnableCtrlCheckBox})
        w->setVisible(shown);
    if (!binding_)
        Modified = true;
}

// Typed characters: digits, backspace and the characters from the full stop
// up to code 127 pass; the rest beep.
bool TEthSetForm::eventFilter(QObject* watched, QEvent* event)
{
    // Pasted text does not arrive here as typed characters, so this filter is a help while typing
    // and the checks in Apply still decide.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shortcuts and the keys that move the focus or close a window type
        // nothing.
        const bool typing = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                            key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
                            key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
                            key->key() != Qt::Key_Escape;
        // Arrow keys and the like carry no text and go on to the edit.
        if (typing && text.size() == 1) {
            const char16_t c = text.at(0).unicode();
            const bool digit = c >= '0' && c <= '9';
            // The full stop is code 46, so a space (32), a comma (44) and a minus (45) are
            // refused, while letters pass.
            if (!digit && c != 8 && (c < '.' || c > 127)) {
                QApplication::beep();
                // Returning true ends the key press here, so the edit never receives the
                // character.
                return true;
            }
        }
    }
    return TEditForm::eventFilter(watched, event);
}

// ---- binding ---------------------------------------------------------------------------

void TEthSetForm::BindBlock(quint8* block)
{
    block_ = block;
    // Without a block the fields and the copy keep their contents.
    if (!block_)
        return;
    binding_ = true;
    std::memcpy(copy_.data(), block_, BlockSize);
    const quint8* b = copy_.data();
    EnableCtrlCheckBox->setChecked(b[kFlags] & 0x02);
    // A stored type of 1 selects "static" just as 0xA5 does; only 0 selects "dynamic".
    StatDinComboBox->setCurrentIndex(b[kAddressType] != 0 ? 0 : 1);
    StatDinComboBoxClick();
    UseTovrinCheckBox->setChecked(b[kFlags] & 0x01);
    UseTovrinCheckBoxClick();
    StatAdrEdit->setText(IpText(b + kOwnIp));
    RecIPEdit->setText(IpText(b + kReceiverIp));
    MaskSubnetEdit->setText(IpText(b + kMask));
    GatewayEdit->setText(IpText(b + kGateway));
    PortEdit->setText(QString::number(GetLe16(b + kReceiverPort)));
    GapEdit->setText(QString::number(GetLe16(b + kGap)));
    TovrinAdrEdit->setText(QString::number(GetLe16(b + kDeviceAddress)));
    TovrinRetrEdit->setText(QString::number(GetLe16(b + kReceiverAddress)));
    ShowStoredIndex(SkorComboBox, b[kSpeed]);
    binding_ = false;
    // The fields now match the block, so earlier edits no longer count.
    Modified = false;
}

// Binding the same block again reloads the copy and the fields from it, which drops edits not yet
// applied.
void TEthSetForm::Revert()
{
    BindBlock(block_);
}

// ---- checks and Apply -------------------------------------------------------------

std::optional<std::array<quint8, 4>> TEthSetForm::IpOctets(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Digits are collected as text and converted at the end, so that a missing octet can be told
    // from a zero: "1..2.3" leaves the second string empty and fails in toInt.
    std::array<QString, 4> octets;
    int index = 0;
    for (const QChar c : text) {
        // isDigit also accepts digits of other scripts; the limit of 128 leaves 0-9.
        if (c == '.') {
            // A fourth dot would start a fifth octet, past the end of the array.
            if (++index > 3)
                return std::nullopt;
        } else if (c.isDigit() && c.unicode() < 128) {
            // Refuses a fourth digit, so "0001" fails although its value would fit.
            if (octets[size_t(index)].size() == 3)
                return std::nullopt;
            octets[size_t(index)] += c;
        } else {
            // A character that the address cannot carry.
            return std::nullopt;
        }
    }
    // Four octets need exactly three dots: "192.168.1" ends with index 2 and is refused.
    if (index != 3)
        return std::nullopt;
    std::array<quint8, 4> bytes{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = octets[size_t(i)].toInt(&ok);
        // Three digits can reach 999, so 256-999 are stopped here. Leading zeros are read as
        // decimal: "010" gives 10.
        if (!ok || v > 255)
            return std::nullopt;
        bytes[size_t(i)] = quint8(v);
    }
    return bytes;
}

bool TEthSetForm::CheckIpText(const QString& text)
{
    return IpOctets(text).has_value();
}

// Does not return: the exception leaves Apply, and the code after the checks relies on that. The
// mask, the gateway and the Tovrin addresses are checked even while hidden, so the focus moves
// only to a field that is shown.
void TEthSetForm::Fail(QLineEdit* field, const QString& text)
{
    if (field && field->isVisibleTo(this))
        field->setFocus();
    throw TEditError(text);
}

void TEthSetForm::Apply()
{
    const bool isStatic = StatDinComboBox->currentIndex() != 1;
    if (!CheckIpText(RecIPEdit->text()))
        Fail(RecIPEdit, "Ошибка параметра 'IP адрес получателя'!\nПроверьте правильность ввода IP адреса.");
    // The mask and the gateway are stored in dynamic mode too, so they are checked in both modes.
    // Values left as BindBlock filled them pass.
    if (!CheckIpText(MaskSubnetEdit->text()))
        Fail(MaskSubnetEdit, "Ошибка параметра 'Маска подсети'!\nПроверьте правильность ввода маски.");
    if (!CheckIpText(GatewayEdit->text()))
        Fail(GatewayEdit, "Ошибка параметра 'Шлюз по умолчанию'!\nПроверьте правильность ввода IP адреса.");
    // In dynamic mode this text is neither checked nor stored.
    if (isStatic && !CheckIpText(StatAdrEdit->text()))
        Fail(StatAdrEdit, "Ошибка параметра 'Статический IP адрес'!\nПроверьте правильность ввода IP адреса.");
    const qint64 port = Number(PortEdit);
    if (port < 1 || port > 65535)
        Fail(PortEdit, "Ошибка параметра 'Порт получателя'!\nПроверьте правильность ввода номера порта.");
    const qint64 deviceAddress = Number(TovrinAdrEdit);
    if (deviceAddress < 1 || deviceAddress > 4095)
        Fail(TovrinAdrEdit,
             "Ошибка параметра 'Адрес прибора'!\nАдрес прибора должен находится в диапазоне 1-4095.");
    const qint64 receiverAddress = Number(TovrinRetrEdit);
    if (receiverAddress < 1 || receiverAddress > 4095)
        Fail(TovrinRetrEdit,
             "Ошибка параметра 'Адрес приемника'!\nАдрес приемника должен находится в диапазоне 1-4095.");

    quint8* b = copy_.data();
    // Only bit 0x02 changes here and bit 0x01 further down; the other bits stay. Flags of 0x05
    // with remote control ticked become 0x07, and with Tovrin unticked they end as 0x06.
    b[kFlags] = quint8((b[kFlags] & ~0x02) | (EnableCtrlCheckBox->isChecked() ? 0x02 : 0));
    // Any non-zero type is static: a stored one other than the usual mark
    // stays as the device holds it while the address stays static.
    b[kAddressType] = isStatic ? (b[kAddressType] != 0 ? b[kAddressType] : kStatic) : 0;
    // The hidden static address is kept as it was in dynamic mode.
    if (isStatic) {
        // The same text passed CheckIpText above in static mode, so the optional holds a value.
        const auto own = *IpOctets(StatAdrEdit->text());
        std::memcpy(b + kOwnIp, own.data(), 4);
    }
    // Takes the octets without testing the optional: pass only text that CheckIpText has accepted.
    const auto put = [b](int at, const QString& text) {
        const auto octets = *IpOctets(text);
        std::memcpy(b + at, octets.data(), 4);
    };
    put(kReceiverIp, RecIPEdit->text());
    put(kMask, MaskSubnetEdit->text());
    put(kGateway, GatewayEdit->text());
    PutLe16(b + kReceiverPort, quint16(port));
    // One field feeds both ports, so they are equal after Apply, whatever the device port was
    // before; BindBlock shows the receiver's.
    PutLe16(b + kDevicePort, quint16(port));
    PutLe16(b + kDeviceAddress, quint16(deviceAddress));
    PutLe16(b + kReceiverAddress, quint16(receiverAddress));
    b[kFlags] = quint8((b[kFlags] & ~0x01) | (UseTovrinCheckBox->isChecked() ? 0x01 : 0));
    PutLe16(b + kGap, quint16(Number(GapEdit)));
    // A stored speed beyond the list, shown as it is and left alone, stays.
    StoreChosenIndex(&b[kSpeed], SkorComboBox);

    // Must come before OnApplied, whose handler may send the settings from this block to the
    // device.
    if (block_)
        std::memcpy(block_, copy_.data(), BlockSize);
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}
