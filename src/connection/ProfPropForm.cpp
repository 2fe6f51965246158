/*
 * Edits the head settings of one network in a dialog that closes with OK only when its checks
 * pass. The kind chosen in NetSelect decides what the port box offers and which fields are
 * visible, while CheckBox1 and RetrEdit follow each other. Button1Click checks the name, then the
 * port, then the number ranges, and stops at the first failure, which Refuse reports. The dialog
 * saves no profile: the caller fills the public fields before running it and reads them after it
 * is accepted.
 */
#include "connection/ProfPropForm.h"

#include "app/engine/Settings.h"
#include "link/SerialPortList.h"
#include "pages/EditForm.h"
#include "connection/DialogHooks.h"
#include "connection/RemoteProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>
#include <tuple>
#include <algorithm>

using NetworkProfile::DecimalOrZero;

namespace {
// maxLength also bounds the value: nine digits give at most 999999999, which fits in 32 bits.
QLineEdit* NumberEdit(QWidget* parent, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    TEditForm::MakeDigitsOnly(edit);
    return edit;
}
}  // namespace

TProfPropForm::TProfPropForm(QWidget* owner, const QString& previousName, const QStringList& profileNames)
    : QDialog(owner), previousName_(previousName), profileNames_(profileNames)
{
    setWindowTitle("Свойства сети");

    NameEdit = new QLineEdit(this);
    NetSelect = new QComboBox(this);
    // The order is fixed by the link kind numbers: the index is used directly as the kind in
    // NetSelectClick and LinkKind.
    NetSelect->addItems({"RS232", "USB->RS485", "IP шлюз", "UDP"});
    NetSelect->setCurrentIndex(-1);
    // activated comes only from a user's choice, so code that calls setCurrentIndex must call
    // NetSelectClick itself.
    connect(NetSelect, &QComboBox::activated, this, &TProfPropForm::NetSelectClick);
    COMListBox = new QComboBox(this);
    COMListBox->setEditable(true);
    COMListBox->setInsertPolicy(QComboBox::NoInsert);
    AddrEdit = NumberEdit(this, 4);
    SYSIDEdit = NumberEdit(this, 9);
    KodeEdit = NumberEdit(this, 9);
    RKodeEdit = NumberEdit(this, 9);
    // Access codes are not left on the screen for onlookers: shown only while typed.
    KodeEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    RKodeEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    RetrEdit = NumberEdit(this, 9);
    RetrEdit->installEventFilter(this);
    CheckBox1 = new QCheckBox("Подключать через:", this);
    // clicked does not fire on setChecked, so RetrEditExit can tick or untick the box without
    // CheckBox1Click running.
    connect(CheckBox1, &QCheckBox::clicked, this, &TProfPropForm::CheckBox1Click);
    SYSIDLabel = new QLabel("Идентификатор:", this);
    RKodeLabel = new QLabel("* Код удаленн. доступа:", this);

    std::tie(Button1, Button2) = MakeOkCancel(this);
    connect(Button1, &QPushButton::clicked, this, &TProfPropForm::Button1Click);

    auto* grid = new QGridLayout;
    int row = 0;
    const auto add = [&](QWidget* label, QWidget* field) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    };
    add(new QLabel("Наименование", this), NameEdit);
    add(new QLabel("Способ подключения:", this), NetSelect);
    add(new QLabel("Порт подключения:", this), COMListBox);
    add(new QLabel("Адрес конфигуратора:", this), AddrEdit);
    add(SYSIDLabel, SYSIDEdit);
    add(new QLabel("* Код доступа:", this), KodeEdit);
    add(RKodeLabel, RKodeEdit);
    add(CheckBox1, RetrEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel("* - значения по умолчанию присваемые добавляемым приборам", this));
    layout->addLayout(buttons);

    // Brings the fresh dialog into a consistent state: the entry point is "0" and disabled, and
    // with no kind chosen the COM ports are listed and the remote fields hidden.
    CheckBox1Click();
    NetSelectClick();
}

int TProfPropForm::LinkKind() const { return std::max(0, NetSelect->currentIndex()); }

int TProfPropForm::ComPort() const { return DecimalOrZero(COMListBox->currentText().mid(3)); }

void TProfPropForm::NetSelectClick()
{
    // No choice is -1 here, which takes the default branch just as RS232 does.
    const int kind = NetSelect->currentIndex();
    COMListBox->clear();
    switch (kind) {
    case LinkUsb:
        COMListBox->addItem("USB0");
        break;
    case LinkIp: {
        auto settings = OpenSettings();
        // The fallback applies only when the key is absent; an existing value is used as it
        // stands, with ":8808" appended.
        const QVariant server = settings->value("Config/RemoteCfgServer");
        COMListBox->addItem((server.isValid() ? server.toString() : QStringLiteral("127.0.0.1")) + ":8808");
        break;
    }
    case LinkUdp:
        COMListBox->addItem(QString::number(NetworkProfile::kUdpPort));
        break;
    default:
        FillComPorts(0);
        break;
    }
    // This also puts a COM list back to its first entry, AUTO, so a stored port must be selected
    // with FillComPorts after this method has run.
    COMListBox->setCurrentIndex(0);

    // Hidden fields keep their text. UDP shows the identifier and the remote code but not the
    // entry point, which belongs to USB and IP alone.
    const bool remote = kind == LinkUsb || kind == LinkIp || kind == LinkUdp;
    const bool relayed = kind == LinkUsb || kind == LinkIp;
    SYSIDLabel->setVisible(remote);
    SYSIDEdit->setVisible(remote);
    RKodeLabel->setVisible(remote);
    RKodeEdit->setVisible(remote);
    CheckBox1->setVisible(relayed);
    RetrEdit->setVisible(relayed);
}

void TProfPropForm::FillComPorts(int port)
{
    auto settings = OpenSettings();
    TSerialPortList::Refresh(*settings);
    QStringList names;
    for (const auto& entry : TSerialPortList::Ports(*settings))
        names << entry.first;
    names.sort();
    COMListBox->clear();
    COMListBox->addItem("AUTO");
    COMListBox->addItems(names);
    // Port 0 looks for "COM0"; when no entry matches, the box falls back to index 0, which is
    // AUTO.
    const int at = COMListBox->findText("COM" + QString::number(port));
    COMListBox->setCurrentIndex(at >= 0 ? at : 0);
}

void TProfPropForm::CheckBox1Click()
{
    if (!CheckBox1->isChecked())
        RetrEdit->setText("0");
    RetrEdit->setEnabled(CheckBox1->isChecked());
}

// Leaving the field with 0 unticks CheckBox1 and disables the field; ticking the box opens it
// again.
void TProfPropForm::RetrEditExit()
{
    const qint32 value = DecimalOrZero(RetrEdit->text());
    RetrEdit->setText(QString::number(value));
    CheckBox1->setChecked(value != 0);
    RetrEdit->setEnabled(value != 0);
}

bool TProfPropForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RetrEdit && event->type() == QEvent::FocusOut)
        RetrEditExit();
    // The event is passed on so that RetrEdit still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

bool TProfPropForm::NameTaken(const QString& previousName, const QString& name) const
{
    // Profile names are file names: compared as the file system compares them.
    return name != previousName && profileNames_.contains(name, Qt::CaseSensitive);
}

void TProfPropForm::Refuse(QWidget* field, const QString& message)
{
    field->setFocus();
    ShowErrorBox(this, message);
}

void TProfPropForm::Button1Click()
{
    const QString name = NameEdit->text();
    const auto refuseName = [this](const QString& reason) {
        Refuse(NameEdit, "Ошибка параметра 'Наименование':\n" + reason);
    };
    if (name.trimmed().isEmpty())
        return refuseName("Наименование не может быть пустой строкой!");
    if (!NetworkProfile::IsValidName(name))
        return refuseName("Наименование не может содержать символы '/', '\\' и '..'!");
    // For an edited network its own name is let through; for a new one previousName_ is empty, so
    // each listed name is refused.
    if (NameTaken(previousName_, name))
        return refuseName("Профиль с именем '" + name + "' уже есть!");

    // No connection kind chosen counts as RS232.  A check applies only while
    // its field is shown.
    const int kind = LinkKind();
    // The port is kept as its number: a name that is no "COM" + number would
    // silently become the automatic search.
    static const QRegularExpression comPort("^COM[1-9][0-9]{0,5}$");
    const QString port = COMListBox->currentText().trimmed();
    // "COM3" and "COM999999" pass; "COM0", "COM03" and "com3" are refused.
    if (kind == LinkCom && port != "AUTO" && !comPort.match(port).hasMatch()) {
        Refuse(COMListBox, "Ошибка параметра 'Порт подключения':\nПорт '" + port +
                               "' выбрать нельзя: укажите порт вида COM3\nили AUTO для автоматического поиска порта.");
        return;
    }
    const bool remote = kind == LinkUsb || kind == LinkIp || kind == LinkUdp;
    const bool relayed = kind == LinkUsb || kind == LinkIp;
    const struct
    {
        bool applies;
        QLineEdit* edit;
        qint64 low, high;
        const char* caption;
        const char* reason;
    } ranges[] = {
        {true, AddrEdit, 0, 4095, "Адрес конфигуратора",
         "Адрес конфигуратора должен находится\nв диапазоне '0-4095'."},
        // The identifier travels in 16 bits.
        {remote, SYSIDEdit, 1, 65535, "Идентификатор",
         "Идентификатор системы должен находится\nв диапазоне '1-65535'."},
        {relayed, RetrEdit, 0, 4095, "Точка входа", "Адрес точки входа должен находится\nв диапазоне '0-4095'."},
        {true, KodeEdit, 1, 999999, "Код доступа", "Код доступа должен быть числом\nв диапазоне '1-999999'!"},
        {remote, RKodeEdit, 1, 999999999, "Код удаленн. доступа",
         "Код удаленного доступа должен быть числом\nв диапазоне '1-999999999'!"},
    };
    for (const auto& r : ranges) {
        // Text that is no number counts as 0, so an empty identifier or access code fails its
        // minimum of 1, while the two address fields accept it. A field that does not apply is
        // read but not judged: an identifier of 0 passes with RS232 and is refused with UDP.
        const qint64 v = DecimalOrZero(r.edit->text());
        if (r.applies && (v < r.low || v > r.high)) {
            Refuse(r.edit, "Ошибка параметра '" + QString::fromUtf8(r.caption) + "':\n" + QString::fromUtf8(r.reason));
            return;
        }
    }
    accept();
}
