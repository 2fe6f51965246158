#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"

#include <numeric>

QList<TSimRecordKind> OlderSimModel(quint16 typeCode);  // OlderSimModel.cpp
QMap<quint8, QByteArray> OlderSimStateRecords(quint16 typeCode);

namespace {
// The large series of radio and GSM panels.
struct TLargeDevice
{
    int Inputs = 16;
    int SystemSize = 5;   // 6 on the 8-input panels
    int Gateways = 2;     // a GSM gateway and an RS-485 one; radio panels 4
    bool Gsm = false;     // SIM cards and servers
    bool Sms = false;     // SMS phones and delivery
    bool NetGroups = false;
};

QList<TSimRecordKind> LargeSeries(const TLargeDevice& d)
{
    // An arming type: one zone byte per input, then its flags.  The device
    // takes writes of 17 bytes, zone bytes for up to 16 inputs and the flags
    // at position 16, whatever its inputs.
    TSimRecordKind setType(12, d.Inputs + 1, 16, 17);
    if (d.Inputs < 16) {
        setType.WritePick.resize(size_t(d.Inputs));
        std::iota(setType.WritePick.begin(), setType.WritePick.end(), 0);
        setType.WritePick.push_back(16);
    }
    QList<TSimRecordKind> kinds = {
        {60, 14, d.Inputs},      // inputs
        {5, 14, 64},             // users
        {62, 7, 36, 14},         // output functions: a write carries the next one too
        {29, 1, 6},              // output partitions
        {63, d.SystemSize, 1},   // system
        {64, 6, 1},              // channels
        setType,
        {15, 1, 4},              // buttons' arming types
        {14, 5, 4},              // timers
        {16, 28, 1},             // texts
        {11, 7, 4, 8},           // local keypads: a write carries one byte more
        {13, 17, 16},            // arming-type names
        {6, 17, 64},             // user names
        {2, 17, d.Inputs},       // input names
        {10, 13, d.Gateways},    // gateways
        {27, 5, 1},              // the common partition
        {30, 17, 4},             // partition names
        {28, 1, 1},              // partition count
        {31, 2, 64},             // users' partitions
    };
    if (d.Gsm)
        kinds << TSimRecordKind{89, 68, 2} << TSimRecordKind{90, 22, 2};
    if (d.Sms)
        kinds << TSimRecordKind{91, 13, 2} << TSimRecordKind{92, 13, 2} << TSimRecordKind{101, 2, 1};
    if (d.NetGroups)
        kinds << TSimRecordKind{97, 1, 1, 2} << TSimRecordKind{98, 2, 1};
    return kinds;
}
}  // namespace

QList<TSimRecordKind> SimModelFor(quint16 typeCode)
{
    if (const QList<TSimRecordKind> relay = SimRelayModel(typeCode); !relay.isEmpty())
        return relay;
    if (const QList<TSimRecordKind> compact = CompactGsmSimModel(typeCode); !compact.isEmpty())
        return compact;
    switch (typeCode) {
    case 52:  // 16 inputs, GSM, without SMS tables and network groups
        return LargeSeries({16, 5, 2, true, false, false});
    case 59:
        return LargeSeries({16, 5, 2, true, false, true});
    case 70:
        return LargeSeries({16, 5, 2, true, true, true});
    case 79:  // no RS-485 gateway
        return LargeSeries({16, 5, 1, true, true, true});
    case 50:
    case 54:  // 16 inputs, radio
        return LargeSeries({16, 5, 4});
    case 56:  // 8 inputs, GSM, without SMS tables
        return LargeSeries({8, 6, 2, true, false, true});
    case 62:
    case 69:
        return LargeSeries({8, 6, 2, true, true, true});
    case 57:  // 8 inputs, radio
        return LargeSeries({8, 6, 4});
    case 32:
        return SmallRadioSimModel();
    case 65:
        return XebSimModel();
    case 60: case 64: return ZukSimModel();
    case 34: return KyvSimModel();
    case 55:
        return ConsoleSimModel();
    default:
        return OlderSimModel(typeCode);
    }
}

QMap<quint8, QByteArray> SimStateRecordsFor(quint16 typeCode)
{
    QMap<quint8, QByteArray> records = OlderSimStateRecords(typeCode);
    records.insert(CompactGsmSimStates(typeCode));
    records.insert(ZukSimStates(typeCode));
    return records;
}

void SetSimDeviceSettings(TDeviceSimulator& device)
{
    switch (device.TypeCode) {
    case 32: case 34: case 49: case 58: case 61: case 63: case 65: case 67: case 68: case 73: {
        // EventSendSettings: byte 0 the repeat period, byte 1 the repeats.
        QByteArray events = device.Record(32, 0);
        if (events.size() < 2)
            return;
        events[0] = char(15);
        events[1] = char(1);
        device.SetRecord(32, 0, events);
        break;
    }
    default:
        break;
    }
}
