#pragma once
// Shared by the compact panel tests: the request lists of the compact radio
// panel and the simulated type-65 panel on a pseudo-terminal.

#include "models/compact/VarskXeb.h"
#include "protocol/Bytes.h"
#include "support/HostedEngine.h"
#include "support/PanelFixtures.h"

// The 75 requests of a whole read behind the prologue, in the device's order.
inline QStringList XebReadList()
{
    return TokenRange('r', 9, 1) + TokenRange('r', 32, 1) + TokenRange('r', 0, 5) + TokenRange('r', 7, 42) +
           TokenRange('r', 5, 24) + TokenRange('r', 97, 1) + TokenRange('r', 98, 1);
}

inline QStringList XebWriteList()
{
    return TokenRange('w', 9, 1) + TokenRange('w', 0, 5) + TokenRange('w', 7, 42) + TokenRange('w', 5, 24) +
           TokenRange('w', 32, 1) + TokenRange('w', 97, 1) + TokenRange('w', 98, 1);
}

// Every record of the simulated panel different; inputs enabled or not by
// their index, functions within the names, groups within their ranges.
inline void FillXeb(TDeviceSimulator& device)
{
    FillRecords(device, [](int type, int i, QByteArray& b) {
        if (type == 0)
            b[9] = char((i % 2 ? 0x40 : 0x00) | (i % 13));
        if (type == 7)
            b[6] = char((i % 2 ? 0x40 : 0x80) | (i % 23));
        if (type == 5 && i % 3 == 0)
            b.replace(6, 6, QByteArray(6, '\0'));  // no key
        if (type == 97)
            b = QByteArray(1, '\3');
        if (type == 98)
            b = QByteArray::fromHex("0400");
        return true;
    });
    device.SetSerial(0x01020304);
    device.SetRange(433000, 2000);
}

// The engine on a pseudo-terminal with the simulated type-65 panel.
struct XebRoad : TPanelRoad<TVarskXeb>
{
    XebRoad() : TPanelRoad(RegisterCompactPages, 65)
    {
        SetSimLiveState(sim.Device);
        FillXeb(sim.Device);
    }
};
