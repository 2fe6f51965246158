/*
 * Lets the user pick a network profile and a device, and carries the choice into the session
 * engine. The two choosers and their edit buttons hand the work to the connection setup or to a
 * modal list editor, and these commands end in ShowSelectedObject. That last step reads the
 * engine's RemoteInfo and link kind, then refreshes the figures, the mode selector and the
 * response timeout, so it has to run after the change it reflects. A number typed into the device
 * chooser takes a shorter way, straight into RemoteInfo when the focus leaves.
 */
#include "app/window/NetworkBar.h"

#include "app/engine/SessionEngine.h"
#include "connection/ConnectForm.h"
#include "connection/DialogHooks.h"
#include "connection/RemEdForm.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TNetworkBar::TNetworkBar(TSessionEngine& engine, const QString& placesDir, QWidget* parent)
    : QWidget(parent), engine_(engine), placesDir_(placesDir)
{
    ActionSelectProfile = new QAction("Редактировать список &сетей", this);
    ActionChangeDev = new QAction("Редактировать список &приборов", this);
    connect(ActionSelectProfile, &QAction::triggered, this, &TNetworkBar::ActionSelectProfileExecute);
    connect(ActionChangeDev, &QAction::triggered, this, &TNetworkBar::ActionChangeDevExecute);

    Panel6 = new QFrame(this);
    ConnectionList = new QComboBox(Panel6);
    ConnectionList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The activated signal comes only from a user's choice, so filling the list from code does not
    // start the command.
    connect(ConnectionList, &QComboBox::activated, this, &TNetworkBar::ConnectionListClick);
    SpeedButton1 = new QToolButton(Panel6);
    SpeedButton1->setText("...");
    // The action's text marks its menu shortcut with an ampersand, which is removed for the hint:
    // "&сетей" becomes "сетей".
    SpeedButton1->setToolTip(ActionSelectProfile->text().remove('&'));
    connect(SpeedButton1, &QToolButton::clicked, this, &TNetworkBar::ActionSelectProfileExecute);
    Label2 = new QLabel("Прибор:", Panel6);
    DevicesList = new QComboBox(Panel6);
    DevicesList->setEditable(true);
    DevicesList->setInsertPolicy(QComboBox::NoInsert);
    DevicesList->setMinimumContentsLength(16);
    // As wide as its longest name, whenever the list is filled again, so
    // that a name shows from its first letter.
    DevicesList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The filter sits on both the combo box and its inner line edit, since either may receive the
    // loss of focus. Two runs in a row do no harm: they store the same number.
    DevicesList->installEventFilter(this);
    DevicesList->lineEdit()->installEventFilter(this);
    connect(DevicesList, &QComboBox::activated, this, &TNetworkBar::DevicesListClick);
    SpeedButton2 = new QToolButton(Panel6);
    SpeedButton2->setText("...");
    SpeedButton2->setToolTip(ActionChangeDev->text().remove('&'));
    connect(SpeedButton2, &QToolButton::clicked, this, &TNetworkBar::ActionChangeDevExecute);

    auto* bar = new QHBoxLayout(Panel6);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(new QLabel("Сеть:", Panel6));
    bar->addWidget(ConnectionList);
    bar->addWidget(SpeedButton1);
    bar->addWidget(Label2);
    bar->addWidget(DevicesList);
    bar->addWidget(SpeedButton2);
    // The free room stays at the end: hiding the device chooser moves
    // nothing before it.
    bar->addStretch(1);

    // The selected object's figures; the codes are not shown.
    Panel8 = new QFrame(this);
    Label4 = new QLabel("0", Panel8);
    Label6 = new QLabel("0", Panel8);
    Label8 = new QLabel(Panel8);
    Label10 = new QLabel(Panel8);
    auto* figures = new QHBoxLayout(Panel8);
    for (QLabel* label : {Label4, Label6, Label8, Label10})
        figures->addWidget(label);
    Panel8->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel6, 1);
    layout->addWidget(Panel8);

    // Both choosers must exist by now. They have the same type, so the compiler would not notice
    // them swapped: devices first, connections second. The callback shows or hides the device
    // label, list and button together.
    connect_ = new TConnectForm(this, engine_, DevicesList, ConnectionList, placesDir_, [this](bool shown) {
        Label2->setVisible(shown);
        DevicesList->setVisible(shown);
        SpeedButton2->setVisible(shown);
    });
    connect_->ActionChangeDev = [this] { ActionChangeDevExecute(); };
}

TNetworkBar::~TNetworkBar() = default;

void TNetworkBar::ConnectionListClick()
{
    connect_->SetPlaceFile(ConnectionList->currentText());
    ShowSelectedObject();
    // The receiver channel is opened only on an IP link, and only when the hook is set.
    if (engine_.IsIPLink() && engine_.OpenReceiverChannel)
        engine_.OpenReceiverChannel();
}

void TNetworkBar::DevicesListClick()
{
    connect_->StoreSelectedDevice();
    ShowSelectedObject();
}

// Only text that is wholly a number counts: " 12 " gives 12, while a name, "12a", empty text, 0 or
// a value too large for an int leaves the object number unchanged.
void TNetworkBar::DevicesListExit()
{
    bool ok = false;
    const qint32 number = DevicesList->currentText().trimmed().toInt(&ok);
    if (ok && number != 0)
        engine_.RemoteInfo.ObjectNumber = number;
}

bool TNetworkBar::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == DevicesList || watched == DevicesList->lineEdit()) && event->type() == QEvent::FocusOut)
        DevicesListExit();
    // The event is passed on, so the widgets still handle their own loss of focus.
    return QWidget::eventFilter(watched, event);
}

void TNetworkBar::ActionSelectProfileExecute()
{
    connect_->SelectProfileButtonClick();
    ShowSelectedObject();
}

void TNetworkBar::ActionChangeDevExecute()
{
    // The list works on a copy: Cancel leaves the selected object as it was.
    TRemoteInfo work = engine_.RemoteInfo;
    {
        TRemEdForm form(this, work, true, placesDir_, connect_->PlaceFile);
        form.RefreshEchoList = [this] { engine_.ActionRefreshEchoListExecute(); };
        // The broadcast search goes through the USB adaptor only.
        form.CanSearch = [this] { return engine_.UsbLink != nullptr; };
        form.StartUdpSearch = StartUdpSearch;
        engine_.OnEcho = [&form](int number, const QString& text) { form.EchoReceived(number, text); };
        form.LoadProfile();
        const bool accepted = ExecModal(form) == QDialog::Accepted;
        // The handler refers to the local form, so it is cleared on OK and Cancel alike before the
        // form is destroyed.
        engine_.OnEcho = nullptr;
        if (accepted) {
            // The dialog's OK has written the profile.
            engine_.RemoteInfo = work;
            form.StoreSelection(engine_.RemoteInfo);
            form.FillCombo(DevicesList);
        }
    }
    ShowSelectedObject();
}

void TNetworkBar::ShowSelectedObject()
{
    Label4->setText(QString::number(engine_.RemoteInfo.ObjectNumber));
    Label6->setText(QString::number(engine_.RemoteInfo.RetranslatorAddress));
    if (SetModeSelectorSimple)
        SetModeSelectorSimple(engine_.PortName == "UDP");
    // Set anew on each call, replacing any earlier value: 10000 on an IP link, 5000 otherwise.
    engine_.ResponseTimeout = engine_.IsIPLink() ? 10000 : 5000;
}

void TNetworkBar::ReloadDevices() { connect_->ReloadDevices(); }
