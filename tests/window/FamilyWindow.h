#pragma once
// The real window with every family's pages against a simulated device of
// any type code: the device holds its model's records, its live state and,
// for the relays, the radio side behind them.

#include "app/window/Application.h"
#include "sim/SimRelayNode.h"
#include "window/WindowSupport.h"

struct FamilyWindowFixture : SimWindowFixture
{
    std::unique_ptr<TSimRelayNode> relayNode;
    FamilyWindowFixture() { RegisterAllPages(); }
    bool StartFamily(quint16 typeCode)
    {
        if (!Start(typeCode))
            return false;
        sim.Device.StateRecords = SimStateRecordsFor(typeCode);
        SetSimLiveState(sim.Device);
        SetSimModelTraits(sim.Device);
        // The node of a family started before goes first: going, it takes
        // its hook off the device.
        relayNode.reset();
        relayNode = AttachSimRelayNode(sim.Device);
        return true;
    }
    // The large series' panel (type 70) whose user 1 has an administrator's
    // code (level 8, code 1234), so a user's write is not refused for want
    // of one.
    bool StartLargeWithAdministrator()
    {
        return StartFamily(70) && sim.Device.SetRecord(5, 1, QByteArray::fromHex("0800D2040000000000000000"
                                                                                 "0000"));
    }
    bool Idle() { return form->Main.IdleFlag() == 1 && !form->Main.IsBusy(); }
};
