#pragma once
// The main window's network bar: the profile chooser "Сеть:", the device
// chooser "Прибор:" and their edit buttons, with the hidden panel of the
// selected object's figures.  It owns the connection setup and runs the
// window's connection commands on the session engine.  The main window embeds
// it, adds its two actions to the menu "Связь", sets the hooks and calls
// ShowSelectedObject once its mode selector exists.

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QToolButton;
class TConnectForm;
class TEchoListForm;
class TSessionEngine;

class TNetworkBar : public QWidget
{
    Q_OBJECT
public:
    // placesDir: the folder of the network profiles (it must exist).
    TNetworkBar(TSessionEngine& engine, const QString& placesDir, QWidget* parent = nullptr);
    ~TNetworkBar() override;

    TConnectForm* ConnectForm() const { return connect_; }

    void ConnectionListClick();
    void DevicesListClick();
    // Leaving the device chooser: a typed non-zero number becomes the
    // selected object's number.
    void DevicesListExit();
    void ActionSelectProfileExecute();
    void ActionChangeDevExecute();
    // Shows the selected object and adapts the window to the link.
    void ShowSelectedObject();
    void ReloadDevices();

    // Asks the main window to make its mode selector a simple combo box
    // (true, on the UDP link) or a drop-down list.
    std::function<void(bool simple)> SetModeSelectorSimple;
    // Starts the UDP module search for a search window (the UDP link).
    std::function<void(TEchoListForm*)> StartUdpSearch;

    QFrame* Panel6;
    QComboBox* ConnectionList;
    QComboBox* DevicesList;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QLabel* Label2;
    QFrame* Panel8;
    QLabel* Label4;
    QLabel* Label6;
    QLabel* Label8;
    QLabel* Label10;
    QAction* ActionSelectProfile;
    QAction* ActionChangeDev;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSessionEngine& engine_;
    QString placesDir_;
    TConnectForm* connect_ = nullptr;
};
