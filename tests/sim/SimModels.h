#pragma once
// Model tables of the simulated device by device type code: the records a
// device of that model holds, with the sizes in which it reads and writes
// them.

#include "sim/DeviceSimulator.h"

// The records of the device with the type code; empty for a code without a
// table.
QList<TSimRecordKind> SimModelFor(quint16 typeCode);

// The state records a device of that model answers the state query with,
// by state block; empty for a model without them.
QMap<quint8, QByteArray> SimStateRecordsFor(quint16 typeCode);
// The compact GSM panels (49, 58, 67, 73), the small GSM panels (61, 68)
// and the small radio panel (63); empty for other codes.
QList<TSimRecordKind> CompactGsmSimModel(quint16 typeCode);
// Their state records by state block.
QMap<quint8, QByteArray> CompactGsmSimStates(quint16 typeCode);

// The small five-input radio panel (type code 32).
QList<TSimRecordKind> SmallRadioSimModel();

// The compact radio panel (type code 65).
QList<TSimRecordKind> XebSimModel();

// Gives a device of a model with a live state its state records and a key
// for the reader (the compact panels); others are left as they are.
void SetSimLiveState(TDeviceSimulator& device);
// Gives a device of a compact model the event settings a new device holds
// (repeat period 15 s, one repeat: the least its settings take) instead of
// zeros; others are left as they are.
void SetSimDeviceSettings(TDeviceSimulator& device);
// The Zuk GSM panel (type codes 60, 64) and the Kyv radio device (34).
QList<TSimRecordKind> ZukSimModel();
QMap<quint8, QByteArray> ZukSimStates(quint16 typeCode);
QList<TSimRecordKind> KyvSimModel();
// The partition console (type code 55).
QList<TSimRecordKind> ConsoleSimModel();
