/*
 * Keeps the stored table of port names and device paths, and orders and resolves those names.
 * Refresh adds names for system paths the table lacks and leaves existing entries as they are;
 * Ports and Resolve only read it. The methods that use the settings group leave it before
 * returning, so the caller's QSettings must stand at its root.
 */
#include "link/SerialPortList.h"

#include <QSerialPortInfo>
#include <QSettings>
#include <QSet>

#include <algorithm>

namespace {
// "COM12" -> ("COM", 12); a name without a trailing number has -1.
QPair<QString, qint64> SplitName(const QString& name)
{
    qsizetype digits = name.size();
    while (digits > 0 && name.at(digits - 1).isDigit())
        --digits;
    const QString tail = name.mid(digits);
    bool ok = false;
    // Eighteen digits fit in 64 bits, so a longer tail is cut rather than overflowing. An empty
    // tail leaves ok false and gives -1.
    const qint64 number = tail.isEmpty() ? -1 : tail.left(18).toLongLong(&ok);
    return {name.left(digits).toUpper(), ok ? number : -1};
}

bool NameLess(const QString& a, const QString& b)
{
    const auto sa = SplitName(a), sb = SplitName(b);
    if (sa.first != sb.first)
        return sa.first < sb.first;
    if (sa.second != sb.second)
        return sa.second < sb.second;
    // Reached by names such as "COM1" and "com01", which split into equal pairs; the raw text
    // keeps the order definite.
    return a < b;
}
}  // namespace

std::function<QStringList()> TSerialPortList::SystemPorts = [] {
    QStringList paths;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        paths << info.systemLocation();
    return paths;
};

void TSerialPortList::Refresh(QSettings& settings)
{
    Refresh(settings, SystemPorts ? SystemPorts() : QStringList());
}

void TSerialPortList::Refresh(QSettings& settings, const QStringList& systemPorts)
{
    settings.beginGroup(Group);
    const QStringList keys = settings.childKeys();
    QSet<QString> usedNames, knownPaths;
    for (const QString& key : keys) {
        // Compared in upper case, so a stored "com3" also takes COM3.
        usedNames.insert(key.toUpper());
        knownPaths.insert(settings.value(key).toString());
    }
    // With COM1 and COM3 stored, two new paths get COM2 and COM4. Both sets grow in the loop, so a
    // path listed twice is named once.
    int next = 1;
    for (const QString& path : systemPorts) {
        if (path.isEmpty() || knownPaths.contains(path))
            continue;
        while (usedNames.contains(QStringLiteral("COM%1").arg(next)))
            ++next;
        const QString name = QStringLiteral("COM%1").arg(next);
        settings.setValue(name, path);
        usedNames.insert(name);
        knownPaths.insert(path);
    }
    settings.endGroup();
}

QList<QPair<QString, QString>> TSerialPortList::Ports(QSettings& settings)
{
    settings.beginGroup(Group);
    QStringList keys = settings.childKeys();
    std::sort(keys.begin(), keys.end(), NameLess);
    QList<QPair<QString, QString>> result;
    for (const QString& key : keys)
        result.append({key, settings.value(key).toString()});
    settings.endGroup();
    return result;
}

QString TSerialPortList::Resolve(QSettings& settings, const QString& name)
{
    if (name.isEmpty())
        return {};
    settings.beginGroup(Group);
    const QString path = settings.value(name).toString();
    settings.endGroup();
    // An entry with an empty path counts as unknown; "ttyUSB0" without an entry becomes
    // "/dev/ttyUSB0".
    if (!path.isEmpty())
        return path;
    if (name.startsWith(u'/'))
        return name;
    return QStringLiteral("/dev/") + name;
}

void TSerialPortList::Add(QSettings& settings, const QString& name, const QString& devicePath)
{
    if (name.isEmpty())
        return;
    settings.beginGroup(Group);
    settings.setValue(name, devicePath);
    settings.endGroup();
}
