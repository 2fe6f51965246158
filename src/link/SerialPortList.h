#pragma once
// The list of serial ports by name ("COM1", "COM3" ...), the counterpart of
// the system's serial-port registry list.  It is kept in the settings group
// "SerialComm": key = port name, value = device path.  Every port that the
// system reports and the group does not name yet gets the next free "COMn"
// name (the smallest number not in use), stored, so the numbers stay stable
// across runs; a user or a test can add any device path (a pseudo-terminal,
// an unusual adaptor).  Entries of ports that have gone stay listed.
//
// The settings object is passed at its root; the group is entered and left
// here.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QSettings;

class TSerialPortList
{
public:
    static inline const QString Group = QStringLiteral("SerialComm");

    // Reads the group and names the ports the system reports.
    static void Refresh(QSettings& settings);
    // The device paths of the serial ports the system reports; tests replace
    // it so that no real port is ever listed or opened.
    static std::function<QStringList()> SystemPorts;
    // The same with the system's list given (device paths).
    static void Refresh(QSettings& settings, const QStringList& systemPorts);
    // All (name, device path) pairs, ordered by name with the numbers
    // compared as numbers (COM2 before COM10).
    static QList<QPair<QString, QString>> Ports(QSettings& settings);
    // The device path of a port name.  When the group does not know the
    // name: the name itself when it looks like a path (begins with '/'),
    // otherwise the system's device of that name ("/dev/" + name); empty for
    // an empty name.
    static QString Resolve(QSettings& settings, const QString& name);
    // Adds or replaces one entry.
    static void Add(QSettings& settings, const QString& name, const QString& devicePath);
};
