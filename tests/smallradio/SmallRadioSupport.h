#pragma once
// Shared by the small radio panel tests: the request lists of the panel and
// the simulated type-32 panel on a pseudo-terminal.

#include "models/smallradio/SmallRadioPage.h"
#include "protocol/Bytes.h"
#include "support/HostedEngine.h"
#include "support/PanelFixtures.h"

// The requests of a whole read behind the prologue, in the device's order.
inline QStringList XarReadList()
{
    return TokenRange('r', 9, 1) + TokenRange('r', 32, 1) + TokenRange('r', 0, 5) + TokenRange('r', 7, 42) +
           TokenRange('r', 5, 12);
}

inline QStringList XarWriteList()
{
    return TokenRange('w', 9, 1) + TokenRange('w', 0, 5) + TokenRange('w', 7, 42) + TokenRange('w', 5, 12) +
           TokenRange('w', 32, 1);
}

// Every record of the simulated panel different; inputs enabled or not by
// their index, functions within the names.
inline void FillXar(TDeviceSimulator& device)
{
    FillRecords(device, [](int type, int i, QByteArray& b) {
        if (type == 0)
            b[9] = char((i % 2 ? 0x40 : 0x00) | (i % 13));
        if (type == 7)
            b[6] = char((i % 2 ? 0x40 : 0x80) | (i % 23));
        return true;
    });
    device.SetSerial(0x01020304);
    device.SetRange(146000, 28000);
}

// The engine on a pseudo-terminal with the simulated type-32 panel.
struct XarRoad : TPanelRoad<TSmallRadioPage>
{
    XarRoad() : TPanelRoad(RegisterSmallRadioPages, 32) { FillXar(sim.Device); }
};
