#include "sim/SimModels.h"

// The compact radio panel (type code 65): channels, event settings (the
// device reads and takes four bytes; the configurator keeps three), inputs,
// output functions, 24 user records, the group number (one byte read, two
// written: the number and a byte the device ignores) and the group count.
QList<TSimRecordKind> XebSimModel()
{
    return {{9, 29, 1}, {32, 4, 1}, {0, 10, 5}, {7, 7, 42}, {5, 14, 24}, {97, 1, 1, 2}, {98, 2, 1}};
}

void SetSimModelTraits(TDeviceSimulator& device)
{
    // The 146-174 MHz band of the small radio panels' transmitters, in the
    // unit each device reports: kHz, and Hz on type 63.
    if (device.TypeCode == 32 || device.TypeCode == 65)
        device.SetRange(146000, 28000);
    else if (device.TypeCode == 63)
        device.SetRange(146000000, 28000000);
    AttachSimMeasuringCalibration(device);
}

void SetSimLiveState(TDeviceSimulator& device)
{
    switch (device.TypeCode) {
    case 65:
        // Supply 12.34 V, SWR 1.05, power 75 %, five input states, the
        // measured value of each input (unit, value in 0.1) and a spare byte.
        device.StateRecords[136] = QByteArray::fromHex("d204" "6900" "4b" "00" "0001020304"
                                                       "0064" "0132" "0000" "017b" "00ff" "00");
        if (device.KeyBytes.isEmpty())
            device.KeyBytes = QByteArray::fromHex("a1b2c3d4e5f6");
        break;
    default:
        break;
    }
}
