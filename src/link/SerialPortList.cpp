#include "link/SerialPortList.h"

#include <QSettings>

void TSerialPortList::Refresh(QSettings&) {}

QList<QPair<QString, QString>> TSerialPortList::Ports(QSettings& settings)
{
    QList<QPair<QString, QString>> ports;
    settings.beginGroup("SerialComm");
    for (const QString& key : settings.childKeys())
        ports.append({key, settings.value(key).toString()});
    settings.endGroup();
    return ports;
}

QString TSerialPortList::Resolve(QSettings& settings, const QString& name)
{
    const QString path = settings.value("SerialComm/" + name).toString();
    if (!path.isEmpty())
        return path;
    return name.startsWith('/') ? name : QString();
}

void TSerialPortList::Add(QSettings& settings, const QString& name, const QString& devicePath)
{
    settings.setValue("SerialComm/" + name, devicePath);
}
