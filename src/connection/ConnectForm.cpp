/*
 * Keeps three things in step: the current profile's name, the engine's RemoteInfo and the link the
 * engine talks over. A profile name goes through SetPlaceFile, which loads the devices first,
 * because the link is then chosen from the LinkKind and Port found in RemoteInfo. Picking a device
 * takes the other path, StoreSelectedDevice, which rereads the profile and leaves the link alone.
 * Profiles are read through short-lived TRemEdForm objects, so nothing of them is kept here but
 * the name.
 */
#include "connection/ConnectForm.h"

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "connection/DialogHooks.h"
#include "connection/ProfilesForm.h"
#include "connection/RemEdForm.h"

#include <QComboBox>
#include <QSettings>

TConnectForm::TConnectForm(QWidget* owner, TSessionEngine& engine, QComboBox* devicesList,
                           QComboBox* connectionList, const QString& placesDir,
                           std::function<void(bool)> showDeviceChooser)
    : QObject(owner),
      DevicesList(devicesList),
      ConnectionList(connectionList),
      owner_(owner),
      engine_(engine),
      placesDir_(placesDir),
      showDeviceChooser_(std::move(showDeviceChooser))
{
    PlaceFile = OpenSettings()->value("Config/PlaceFile").toString();
    // A missing or unreadable profile leaves the selected object as it is;
    // nothing is reported while the window is being built.
    quiet_ = true;
    // Anything thrown here is swallowed, so construction goes on and quiet_ is cleared again; left
    // set, it would silence later load errors too.
    try {
        TProfilesForm profiles(owner_, *this);
        // The profile the chooser shows is current from the start, its link
        // selected and opened as when it is chosen.
        if (!ConnectionList->currentText().isEmpty())
            SetPlaceFile(ConnectionList->currentText());
        else
            LoadDevices();
    } catch (...) {
    }
    quiet_ = false;
}

TConnectForm::~TConnectForm() = default;

TRemoteInfo& TConnectForm::RemoteInfo() { return engine_.RemoteInfo; }

void TConnectForm::LoadDevices()
{
    TRemEdForm form(owner_, RemoteInfo(), false, placesDir_, PlaceFile);
    form.ReportErrors = !quiet_;
    form.LoadProfile();
    form.FillCombo(DevicesList);
    form.StoreSelection(RemoteInfo());
}

void TConnectForm::SetPlaceFile(const QString& name)
{
    PlaceFile = name;
    if (!name.isEmpty()) {
        LoadDevices();
        const TRemoteInfo& info = RemoteInfo();
        // Example: a USB profile gives true and shows the device chooser, a COM port profile gives
        // false and hides it.
        const bool remote = info.LinkKind == LinkUsb || info.LinkKind == LinkIp || info.LinkKind == LinkUdp;
        if (info.LinkKind == LinkUsb)
            SelectUsb(info.Port);
        else if (info.LinkKind == LinkIp)
            SelectIp(info.Port);
        else if (info.LinkKind == LinkUdp)
            SelectUdp(info.Port);
        else {
            SelectComPort(info.Port);
            // Port 3 selects "COM3" with AutoPort off; port 0 or below selects "AUTO" with
            // AutoPort on.
            engine_.AutoPort = info.Port <= 0;
        }
        if (showDeviceChooser_)
            showDeviceChooser_(remote);
    }
    // An empty name is stored as well, though devices and link then stay as they were.
    SavePlaceFile();
}

void TConnectForm::SavePlaceFile() { OpenSettings()->setValue("Config/PlaceFile", PlaceFile); }

void TConnectForm::ReloadDevices() { LoadDevices(); }

void TConnectForm::StoreSelectedDevice()
{
    try {
        // A separate header keeps the engine's RemoteInfo out of the load and the save. A
        // TProfileError from either skips the last two assignments, so the engine keeps its
        // previous object.
        TRemoteInfo header;
        TRemEdForm form(owner_, header, false, placesDir_, PlaceFile);
        const auto read = form.LoadProfile();
        // With no row chosen the number is 0.
        const qint32 chosen = DevicesList->currentIndex() >= 0 ? DevicesList->currentData().toInt() : 0;
        form.SelectNumber(chosen);
        // The profile remembers the chosen device; only a profile read whole
        // is written back.
        if (read == NetworkProfile::TReadResult::Loaded) {
            header.ObjectNumber = chosen;
            form.SaveToFile(form.FileName(), header);
        }
        form.StoreSelection(RemoteInfo());
        RemoteInfo().ObjectNumber = chosen;
    } catch (const TProfileError& e) {
        ShowErrorBox(owner_, e.Text);
    }
}

void TConnectForm::SelectProfileButtonClick()
{
    QString name;
    int row = -1;
    {
        TProfilesForm profiles(owner_, *this);
        if (!profiles.FillError.isEmpty())
            ShowErrorBox(owner_, profiles.FillError);
        ExecModal(profiles);
        row = profiles.SelectedRow();
        if (row >= 0)
            name = profiles.Names().at(row);
        else if (!profiles.Names().isEmpty())
            name = profiles.Names().first();
    }
    SetPlaceFile(name);
    if (row >= 0)
        ConnectionList->setCurrentIndex(row);
    // SetPlaceFile loads no devices for an empty name, so this call is what refreshes the chooser
    // then.
    ReloadDevices();
}

void TConnectForm::SelectComPort(int port)
{
    engine_.SelectPort(port > 0 ? "COM" + QString::number(port) : QStringLiteral("AUTO"));
}

void TConnectForm::SelectUsb(int) { engine_.SelectPort("USB"); }

void TConnectForm::SelectIp(int) { engine_.SelectPort("IP"); }

void TConnectForm::SelectUdp(int port)
{
    // The link reads the module's port when it opens.
    UdpPort = port;
    engine_.SelectPort("UDP");
}
