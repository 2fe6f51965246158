#pragma once
// The list of serial ports by name ("COM1", "COM3" ...), the counterpart of
// the system's serial-port registry list.  It is kept in the settings group
// "SerialComm": key = port name, value = device path.  Every port that the
// system reports and the group does not name yet gets the next free "COMn"
// name, stored, so the numbers stay stable across runs; a user or a test can
// add any device path (a pseudo-terminal, an unusual adaptor).

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QSettings;

class TSerialPortList
{
public:
    // Reads the group and names the ports the system reports.
    static void Refresh(QSettings& settings);
    // All (name, device path) pairs in the group's order.
    static QList<QPair<QString, QString>> Ports(QSettings& settings);
    // The device path of a port name; the name itself when the group does
    // not know it and it looks like a path (begins with '/').
    static QString Resolve(QSettings& settings, const QString& name);
    // Adds or replaces one entry.
    static void Add(QSettings& settings, const QString& name, const QString& devicePath);
};
