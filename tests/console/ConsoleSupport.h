#pragma once
// The partition console's tests: a console on the session engine over a
// pseudo-terminal against the simulated console holding a distinctive
// configuration, and typing helpers for its editors.

#include "models/console/Wox.h"
#include "models/console/WoxEditors.h"
#include "models_relay/RelaySupport.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "sim/SimModels.h"
#include "support/PanelFixtures.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

// A partition record: four device words and the chained mask.
inline QByteArray PartitionBytes(quint16 d1, quint16 d2, quint16 d3, quint16 d4, quint16 mask)
{
    QByteArray b(10, '\0');
    const quint16 words[4] = {d1, d2, d3, d4};
    for (int k = 0; k < 4; ++k)
        PutLe16(reinterpret_cast<quint8*>(b.data()) + 2 * k, words[k]);
    PutLe16(reinterpret_cast<quint8*>(b.data()) + 8, mask);
    return b;
}

inline QByteArray UserBytes(quint32 code, quint16 mask)
{
    QByteArray b(6, '\0');
    PutLe32(reinterpret_cast<quint8*>(b.data()), code);
    PutLe16(reinterpret_cast<quint8*>(b.data()) + 4, mask);
    return b;
}

// The 16 bytes the console sends for a name.
inline QByteArray NameBytes(const QString& name)
{
    QByteArray b = ToCp1251(name);
    b.resize(16, '\0');
    return b;
}

// Replaces a line edit's text the way a user does: select all, type.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, edit, Qt::Key_unknown, c, Qt::NoModifier);
}

// The console's distinctive configuration: addresses 100 and 200, the
// object-device code 1234567, partitions 1 and 3 with devices (partition 3's
// device in an object partition 7 that the editor has no item for), named
// partitions, users 1 and 2 with codes.
inline void FillConsole(TDeviceSimulator& d)
{
    d.TypeCode = 55;
    d.SetModel(SimModelFor(55));
    d.SetSerial(0x0A0B0C0D);
    QByteArray system(8, '\0');
    PutLe16(reinterpret_cast<quint8*>(system.data()), 100);
    PutLe16(reinterpret_cast<quint8*>(system.data()) + 2, 200);
    PutLe32(reinterpret_cast<quint8*>(system.data()) + 4, 1234567);
    d.SetRecord(9, 0, system);
    for (int p = 0; p < 16; ++p)
        d.SetRecord(30, quint8(p), NameBytes(QString::fromUtf8("Зона") + QString::number(p + 1)));
    d.SetRecord(28, 0, PartitionBytes(0x1005, 6, 0, 0, 0x0004));
    d.SetRecord(28, 2, PartitionBytes(0, 0, 0x7007, 0, 0x0001));
    d.SetRecord(49, 0, UserBytes(1111, 0x0005));
    d.SetRecord(49, 1, UserBytes(222222, 0x0001));
}

struct ConsoleRoad : TPanelRoad<TWox>
{
    ConsoleRoad() : TPanelRoad(RegisterConsolePages, 55) { FillConsole(sim.Device); }

    TWox* Read() { return ReadAll(); }
    // Applies the shown editor as the window's OK does and waits for its
    // writes.
    bool ApplyShown()
    {
        sim.Device.ClearLog();
        host.ShownEditor()->Apply();
        return WaitIdle(10000);
    }
};

// The 69 requests of a whole read, in order.
inline QStringList ConsoleReadTokens()
{
    QStringList t{"r17.0", "i1", "i2", "i3", "r9.0"};
    for (int type : {30, 28})
        for (int i = 0; i < 16; ++i)
            t << QString("r%1.%2").arg(type).arg(i);
    for (int i = 0; i < 32; ++i)
        t << QString("r49.%1").arg(i);
    return t;
}
