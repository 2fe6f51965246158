#pragma once
// A receiver ("IP") profile file in the window's places folder with object 5
// (access code 777, remote access code 4242): written under a name unique to
// this run (the folder is shared), removed again at the end.

#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "connection/RemoteProfile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

// Chooses the profile of that name in the window's connection list; false
// when the list has none of that name.
inline bool ChooseProfile(TMainForm& form, const QString& name)
{
    const int index = form.NetworkBar->ConnectionList->findText(name);
    if (index < 0)
        return false;
    form.NetworkBar->ConnectionList->setCurrentIndex(index);
    form.NetworkBar->ConnectionListClick();
    return true;
}

struct TIpProfileFile
{
    QString Name;
    QString Path;

    explicit TIpProfileFile(int configurator, const QString& tag = "IP")
    {
        Name = tag + " " + QString::number(QCoreApplication::applicationPid()) + " " + QString::number(configurator);
        Path = Write(PlacesDir(), Name, configurator);
    }
    // The window's places folder (made when missing).
    static QString PlacesDir()
    {
        const QString places =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/VarskFyx/Places";
        QDir().mkpath(places);
        return places;
    }
    // Writes the profile file; its path.
    static QString Write(const QString& placesDir, const QString& name, int configurator)
    {
        TRemoteInfo head = NetworkProfile::BuiltInHeader();
        head.LinkKind = LinkIp;
        head.Port = NetworkProfile::kDefaultIpPort;
        head.ConfiguratorAddress = configurator;
        TRemoteDeviceRow row;
        row.NumberText = "5";
        row.Name = "Object 5";
        row.AccessCode = 777;
        row.RemoteAccessCode = 4242;
        const QString path = NetworkProfile::ProfilePath(placesDir, name);
        NetworkProfile::Write(path, NetworkProfile::Build(head, {row}, false));
        return path;
    }
    ~TIpProfileFile() { QFile::remove(Path); }

    // Chooses the profile in the window's connection list.
    bool Select(TMainForm& form) const { return ChooseProfile(form, Name) && form.Main.PortName == "IP"; }
};
