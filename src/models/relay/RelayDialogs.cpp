/*
 * Builds the property dialogs for local objects and routes and tests what was typed before they
 * close. Each constructor adds its rows to the one form layout of the base class. Pressing OK
 * reaches the derived class's Validate, which tests the fields through InRange and ends at the
 * first Refuse. The dialogs store nothing: entered values stay in the public widgets as text and
 * combo indices. The combo handlers run on a user's choice alone, so code that sets an index must
 * call the matching handler itself.
 */
#include "models/relay/RelayDialogs.h"

#include "connection/DialogHooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

// The order of the items is part of the logic, since the dialogs compare currentIndex with fixed
// numbers. Adding items to an empty combo box also selects the first one.
QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}
}  // namespace

// ---- TRelayPropDialog ------------------------------------------------------------------

TRelayPropDialog::TRelayPropDialog(QWidget* parent, const QString& caption) : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    Form = new QFormLayout;
    Form->setLabelAlignment(Qt::AlignRight);
    layout->addLayout(Form);
    auto [ok, cancel] = MakeOkCancel(this);
    Button1 = ok;
    CancelButton = cancel;
    connect(Button1, &QPushButton::clicked, this, &TRelayPropDialog::Button1Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
}

void TRelayPropDialog::Button1Click()
{
    if (Validate())
        accept();
}

// Trims the text, then wants an optional sign and at least one digit; a lone "-" fails because its
// length equals i. For " -30 " the trimmed text is "-30", i starts at 1 and the result is -30. The
// limit of 11 characters keeps even 99999999999 far inside a qint64, so the conversion cannot
// overflow. *value is written only on success.
bool TRelayPropDialog::ParseInteger(const QString& text, qint64* value)
{
    const QString t = text.trimmed();
    int i = (t.startsWith('-') || t.startsWith('+')) ? 1 : 0;
    if (t.size() <= i || t.size() > 11)
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return false;
    *value = t.toLongLong();
    return true;
}

bool TRelayPropDialog::InRange(const QLineEdit* edit, qint64 minimum, qint64 maximum)
{
    qint64 value = 0;
    return ParseInteger(edit->text(), &value) && value >= minimum && value <= maximum;
}

bool TRelayPropDialog::Refuse(const QString& message, QWidget* field)
{
    ShowErrorBox(this, message);
    // isHidden asks about the field itself, while isVisible would also be false for a dialog that
    // is not shown yet. A disabled field, such as the address of a local object, gets the message
    // without the focus.
    if (field && field->isEnabled() && !field->isHidden())
        field->setFocus();
    return false;
}

QLabel* TRelayPropDialog::AddRow(const QString& caption, QWidget* field)
{
    auto* label = new QLabel(caption, this);
    Form->addRow(label, field);
    return label;
}

void TRelayPropDialog::ShowRow(QLabel* label, QWidget* field, bool shown)
{
    label->setVisible(shown);
    field->setVisible(shown);
}

// ---- local object dialogs ---------------------------------------------------------------

TLocalPropForm::TLocalPropForm(QWidget* parent) : TLocalPropForm(parent, false) {}

TLocalPropForm::TLocalPropForm(QWidget* parent, bool relayRouter)
    : TRelayPropDialog(parent, "Свойства локального объекта")
{
    AdrEdit = Edit(this, "AdrEdit");
    AdrEdit->setMaxLength(4);
    AdrEdit->setEnabled(false);
    AddRow("Адрес объекта", AdrEdit);
    TelemetrCheckBox = new QCheckBox("Передавать телеметрию", this);
    TrassCheckBox = new QCheckBox("Выполнять трассировку", this);
    Form->addRow(TelemetrCheckBox);
    Form->addRow(TrassCheckBox);
    if (relayRouter) {
        AdrEdit->setToolTip("Сетевой адрес локального объекта");
        TelemetrCheckBox->setToolTip("Если флажок включен, Qop будет ретранслировать на пульт наблюдения "
                                     "телеметрические посылки локального объекта");
        TrassCheckBox->setToolTip("Если флажок включен, к ретранслируемым посылкам будет добавлена "
                                  "трассировочная информация, позволяющая отследить прохождение посылки от "
                                  "объекта до пульта");
    }
}

bool TLocalPropForm::CheckAddress()
{
    // Network addresses hold 12 bits: anything else would be stored as
    // another object's address.
    if (!InRange(AdrEdit, 1, 4095))
        return Refuse("Значение адреса объекта должно находиться в диапазоне: 1-4095!", AdrEdit);
    return true;
}

bool TLocalPropForm::Validate()
{
    return CheckAddress();
}

TLocalPropFormQop::TLocalPropFormQop(QWidget* parent) : TLocalPropForm(parent, true)
{
    InterfaceCombo = Combo(this, "InterfaceCombo", {"Радиоканал", "RS485"});
    InterfaceCombo->setCurrentIndex(0);
    InterfaceCombo->setToolTip("Выбор канала связи, по которому прибор будет соединяться с локальным объектом");
    // Row 1 is directly below the address and above the two check boxes the base constructor has
    // already added; the time-out and threshold rows go to the end.
    Form->insertRow(1, new QLabel("Тип интерфейса", this), InterfaceCombo);
    TimeoutEdit = Edit(this, "TimeoutEdit", "0");
    TimeoutEdit->setToolTip("Время, по истечении которого Qop принимает решение о наступлении таймаута "
                            "локального объекта при отсутствии его активности");
    TimeoutLabel = AddRow("Таймаут, мин.", TimeoutEdit);
    TresholdEdit = Edit(this, "TresholdEdit", "0");
    TresholdEdit->setToolTip("Если уровень сигнала локального объекта становится меньше указанного значения "
                             "порога, Qop формирует тревожное сообщение");
    TresholdLabel = AddRow("Порог мин. уровня", TresholdEdit);
    connect(InterfaceCombo, &QComboBox::activated, this, &TLocalPropFormQop::InterfaceComboClick);
}

bool TLocalPropFormQop::Radio() const
{
    return InterfaceCombo->currentIndex() == 0;
}

void TLocalPropFormQop::InterfaceComboClick()
{
    ShowRow(TimeoutLabel, TimeoutEdit, Radio());
    ShowRow(TresholdLabel, TresholdEdit, Radio());
}

// An RS485 object passes after the address check, because InterfaceComboClick hides its time-out
// and threshold rows and a refusal would point at a field nobody can see. For radio, the threshold
// limits plus the offset of 40 give 10 and 127, the latter being the largest 7-bit value.
bool TLocalPropFormQop::Validate()
{
    if (!CheckAddress())
        return false;
    if (!Radio())
        return true;
    if (!InRange(TimeoutEdit, 0, 255))
        return Refuse("Значение времени таймаута должно находиться в диапазоне: 0-255 минут!", TimeoutEdit);
    if (!InRange(TresholdEdit, kThresholdMin, kThresholdMax))
        return Refuse(QString("Значение порога должно находиться в диапазоне: %1 - %2 дБ!")
                          .arg(kThresholdMin)
                          .arg(kThresholdMax),
                      TresholdEdit);
    return true;
}

// ---- route dialogs --------------------------------------------------------------------------

TRouteFormBase::TRouteFormBase(QWidget* parent, const QString& caption) : TRelayPropDialog(parent, caption)
{
    AdrEdit = Edit(this, "AdrEdit");
    AdrEdit->setMaxLength(4);
    AddRow("Адрес", AdrEdit);
    RetrEdit = Edit(this, "RetrEdit");
    RetrEdit->setMaxLength(4);
    AddRow("Ретранслятор", RetrEdit);
    FrequencyEdit = Edit(this, "FrequencyEdit");
    FrequencyEdit->setMaxLength(9);
    FrequencyLabel = AddRow("Частота, Гц", FrequencyEdit);
    PowerEdit = Edit(this, "PowerEdit");
    PowerEdit->setMaxLength(3);
    PowerLabel = AddRow("Мощность", PowerEdit);
    InterfaceCombo = Combo(this, "InterfaceCombo", {"Радиоканал", "RS485"});
    InterfaceLabel = AddRow("Тип интерфейса", InterfaceCombo);
    ProtoCombo = Combo(this, "ProtoCombo", {"Без подтверждения", "С подтверждением"});
    ProtoLabel = AddRow("Протокол", ProtoCombo);
    connect(InterfaceCombo, &QComboBox::activated, this, &TRouteFormBase::InterfaceComboClick);
    connect(ProtoCombo, &QComboBox::activated, this, &TRouteFormBase::InterfaceComboClick);
}

void TRouteFormBase::SetRange(qint64 minimum, qint64 maximum)
{
    Minimum = minimum;
    Maximum = maximum;
}

bool TRouteFormBase::Radio() const
{
    return InterfaceCombo->currentIndex() == 0;
}

bool TRouteFormBase::Acknowledged() const
{
    return ProtoCombo->currentIndex() == 1;
}

// Hiding the combos leaves their indices as they are, so Radio() and Acknowledged() go on
// answering from them, and CheckFields still decides by the hidden interface.
void TRouteFormBase::ShowChoices(bool shown)
{
    ShowRow(InterfaceLabel, InterfaceCombo, shown);
    ShowRow(ProtoLabel, ProtoCombo, shown);
}

void TRouteFormBase::InterfaceComboClick()
{
    const bool radio = Radio();
    ShowRow(FrequencyLabel, FrequencyEdit, radio);
    ShowRow(PowerLabel, PowerEdit, radio);
    // A power of "-" stands for a route without radio values. It would fail the range check, so
    // both fields are refilled: with the default range they become 1000 and 0. With any other
    // power text both fields are kept, so switching to RS485 and back loses nothing.
    if (radio && PowerEdit->text() == "-") {
        FrequencyEdit->setText(QString::number(Minimum));
        PowerEdit->setText("0");
    }
}

// Stops for RS485 after the two addresses, since frequency and power are hidden then. A Minimum of
// 0 switches the frequency test off, while the power must fit 0-255 in any radio route.
bool TRouteFormBase::CheckFields()
{
    if (!InRange(AdrEdit, 1, 4095))
        return Refuse("Значение сетевого адреса должно находиться в диапазоне: 1-4095!", AdrEdit);
    if (!InRange(RetrEdit, 1, 4095))
        return Refuse("Значение адреса ретранслятора должно находиться в диапазоне: 1-4095!", RetrEdit);
    if (!Radio())
        return true;
    // Both the field and the range are in Hz.
    if (Minimum != 0 && !InRange(FrequencyEdit, Minimum, Maximum))
        return Refuse("Укажите правильное значение частоты!\nОно должно находиться в диапазоне (" +
                          QString::number(Minimum) + "-" + QString::number(Maximum) + ")",
                      FrequencyEdit);
    if (!InRange(PowerEdit, 0, 255))
        return Refuse("Значение мощности должно находиться в диапазоне: 0-255!", PowerEdit);
    return true;
}

TRouteForm::TRouteForm(QWidget* parent) : TRouteFormBase(parent, "Свойства маршрута")
{
    AdrEdit->setEnabled(false);
}

bool TRouteForm::Validate()
{
    return CheckFields();
}

// rows is borrowed: the dialog only reads it, in Validate, and the widget must still exist then.
// Receiver and priority start disabled and no priority is selected, so Validate refuses until the
// code that opens the dialog sets an index or enables the choice.
TRouteFormQop::TRouteFormQop(QWidget* parent, const QTreeWidget* rows)
    : TRouteFormBase(parent, "Свойства маршрута 1"), rows_(rows)
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    Form->addRow(line);
    IDEdit = Edit(this, "IDEdit");
    IDEdit->setMaxLength(4);
    IDEdit->setEnabled(false);
    IDEdit->installEventFilter(this);
    AddRow("Получатель", IDEdit);
    PriorityCombo =
        Combo(this, "PriorityCombo", {"0 Основной", "1 Альтернативный 1", "2 Альтернативный 2", "3 Альтернативный 3"});
    PriorityCombo->setCurrentIndex(-1);
    PriorityCombo->setEnabled(false);
    AddRow("Приоритет маршрута", PriorityCombo);
    connect(PriorityCombo, &QComboBox::activated, this, &TRouteFormQop::PriorityComboClick);
}

// The event is only observed: it goes on to the base class, so the line edit still handles its own
// loss of focus.
bool TRouteFormQop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == IDEdit && event->type() == QEvent::FocusOut)
        IDEditExit();
    return TRouteFormBase::eventFilter(watched, event);
}

// Moving to priority 0 locks the address and at once overwrites it with the receiver; moving to
// 1-3 unlocks it and leaves the text as a starting value.
void TRouteFormQop::PriorityComboClick()
{
    AdrEdit->setEnabled(PriorityCombo->currentIndex() > 0);
    IDEditExit();
}

// With priority 0 and receiver 120 the address becomes 120. While no priority is chosen the
// address is left alone too.
void TRouteFormQop::IDEditExit()
{
    if (PriorityCombo->currentIndex() == 0)
        AdrEdit->setText(IDEdit->text());
}

bool TRouteFormQop::Validate()
{
    const int priority = PriorityCombo->currentIndex();
    if (priority < 0)
        return Refuse("Укажите приоритет маршрута!", PriorityCombo);
    if (priority > 0) {
        // The receiver is compared with column 0 as text. Without a list no main route can be
        // found, so an alternative one is refused. That refusal passes no field, so the focus
        // stays where it was.
        bool mainRoute = false;
        for (int i = 0; rows_ && i < rows_->topLevelItemCount(); ++i)
            mainRoute = mainRoute || rows_->topLevelItem(i)->text(0) == IDEdit->text();
        if (!mainRoute)
            return Refuse("Нельзя создать альтернативный маршрут, не создав предварительно основной!\n"
                          "Для создания основного маршрута измените приоритет на 0.",
                          nullptr);
    }
    // Checked before it is copied, so a wrong receiver is reported on its own field and not as a
    // wrong address.
    if (!InRange(IDEdit, 1, 4095))
        return Refuse("Значение адреса получателя должно находиться в диапазоне: 1-4095!", IDEdit);
    // A main route's address is its receiver, whatever the field kept.
    IDEditExit();
    return CheckFields();
}
