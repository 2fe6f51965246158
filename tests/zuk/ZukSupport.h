#pragma once
// Shared by the Zuk GSM panel tests: the page registered and shown in a
// headless host, and the engine on a pseudo-terminal with the simulated panel.

#include "models/compact/ZukPage.h"
#include "protocol/Bytes.h"
#include "support/HostedEngine.h"
#include "support/PanelFixtures.h"

#include <map>

inline QStringList ZukRange(char op, int type, int n)
{
    return TokenRange(op, type, n);
}

// The whole read behind its prologue (the modem settings on 60 and 64) and
// the whole write behind its prologue.
inline QStringList ZukReadList(bool modem)
{
    QStringList list = {"r63.0", "r64.0"};
    list << ZukRange('r', 10, 2) << ZukRange('r', 42, 2) << ZukRange('r', 7, 12) << ZukRange('r', 45, 24)
         << ZukRange('r', 89, 2) << ZukRange('r', 90, 2) << "r99.0" << "r97.0" << "r98.0";
    if (modem)
        list << "r94.0";
    list << "r97.0" << "r98.0";
    return list;
}

inline QStringList ZukWriteList()
{
    QStringList list = {"w9.0", "w64.0"};
    list << ZukRange('w', 10, 2) << ZukRange('w', 42, 2) << ZukRange('w', 7, 12) << ZukRange('w', 5, 24)
         << ZukRange('w', 89, 2) << ZukRange('w', 90, 2) << "w99.0" << "w9.0" << "w97.0" << "w98.0" << "w94.0";
    return list;
}

inline QByteArray ZukBytes(const quint8* p, int n)
{
    return Span(p, n);
}

// Every record of the simulated panel different; input 1 enabled.
inline void FillZuk(TDeviceSimulator& device)
{
    FillRecords(device, [](int type, int i, QByteArray& b) {
        if (type == 55)
            return false;
        if (type == 42)
            b[9] = char(i == 1 ? 0x41 : 0x01);
        if (type == 7)
            b[6] = char((i % 2 ? 0x40 : 0x80) | (i % 15));
        if (type == 5 && i == 3)
            b.fill('\0');
        return true;
    });
    device.SetSerial(0x0A0B0C0D);
    device.SetRange(146000, 28000);
}

inline std::map<std::pair<int, int>, QByteArray> ZukSnapshot(const TDeviceSimulator& device)
{
    return SimSnapshot(device);
}

struct ZukHost : TPanelHost
{
    ZukHost() : TPanelHost(RegisterZukPages) {}
};

// The engine on a pseudo-terminal with the simulated panel of type 60 or 64.
struct ZukRoad : TPanelRoad<TVarskZuk>
{
    explicit ZukRoad(quint16 type = 64) : TPanelRoad(RegisterZukPages, type) { FillZuk(sim.Device); }
};
