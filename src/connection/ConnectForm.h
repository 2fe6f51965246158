#pragma once
// The connection setup: which network profile is current (the place file,
// kept in the setting "Config/PlaceFile"), which device of it is selected
// (the session engine's RemoteInfo, which the framing code reads) and over
// which link the engine talks.  It fills the main window's profile and device
// choosers and is never shown.

#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QWidget;
class TRemEdForm;
class TSessionEngine;
struct TRemoteInfo;

class TConnectForm : public QObject
{
    Q_OBJECT
public:
    // owner: the window that owns the dialogs; placesDir: the folder of the
    // profiles; showDeviceChooser: shows or hides the main window's device
    // chooser (its label, list and button).  Loads the last profile, fills
    // both choosers and selects the profile's link.
    TConnectForm(QWidget* owner, TSessionEngine& engine, QComboBox* devicesList, QComboBox* connectionList,
                 const QString& placesDir, std::function<void(bool)> showDeviceChooser = {});
    ~TConnectForm() override;

    // Makes a profile current: loads its devices, selects its link and
    // stores its name.
    void SetPlaceFile(const QString& name);
    void SavePlaceFile();
    // Reloads the device chooser and the selected object from the profile.
    void ReloadDevices();
    // Takes the device chosen in the device chooser into the selected object
    // and remembers it in the profile.
    void StoreSelectedDevice();
    // Shows the profiles list and makes its chosen profile current.
    void SelectProfileButtonClick();

    void SelectComPort(int port);
    void SelectUsb(int port);
    void SelectIp(int port);
    void SelectUdp(int port);

    TRemoteInfo& RemoteInfo();
    QString PlacesDir() const { return placesDir_; }
    QWidget* Owner() const { return owner_; }
    TSessionEngine& Engine() const { return engine_; }

    QString PlaceFile;
    QComboBox* DevicesList;
    QComboBox* ConnectionList;
    // The UDP port of the Ethernet-RS485 module of a UDP profile.
    int UdpPort = 0;
    // The main window's "Редактировать список приборов" (run by the profiles
    // list's "Приборы").
    std::function<void()> ActionChangeDev;

private:
    // Loads the current profile through a hidden device list, fills the
    // device chooser and stores the selected row.
    void LoadDevices();

    QWidget* owner_;
    TSessionEngine& engine_;
    QString placesDir_;
    std::function<void(bool)> showDeviceChooser_;
    // While the form is built, unreadable profiles are not reported.
    bool quiet_ = false;
};
