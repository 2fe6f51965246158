#include "sim/SimModels.h"

// The compact GSM panels (type codes 49, 58, 67, 73), the small GSM panels
// (61, 68) and the small radio panel (63): their records as the devices read
// and write them (the GSM panels also take their remote access code, type
// 55), and a state record for the state query of each.

namespace {
// The group number goes out with a second byte that the device ignores.
TSimRecordKind GroupNumber()
{
    return {97, 1, 1, 2, {0}};
}

QList<TSimRecordKind> XebGsm()
{
    return {{9, 29, 1},  {32, 3, 1},  {0, 10, 5},  {7, 7, 42},   {5, 14, 24},       {89, 68, 2},
            {90, 22, 2}, {91, 13, 2}, {92, 13, 2}, GroupNumber(), {98, 2, 1},        {101, 2, 1},
            {55, 4, 1}};
}

// The small panels: a 30-byte channel block; the GSM panel takes four bytes
// of event settings (the fourth is the channel block's first byte).
QList<TSimRecordKind> Small(bool gsm, bool code61)
{
    QList<TSimRecordKind> kinds = {{9, 30, 1}, {0, 10, 3}, {7, 7, 18}, {5, 14, 12}, GroupNumber(), {98, 2, 1}};
    kinds << (gsm ? TSimRecordKind{32, 3, 1, 4, {0, 1, 2}} : TSimRecordKind{32, 3, 1});
    if (gsm) {
        // The remote access code (written only, by its own button).
        kinds << TSimRecordKind{89, 68, 2} << TSimRecordKind{90, 22, 2} << TSimRecordKind{91, 13, 2}
              << TSimRecordKind{55, 4, 1};
        if (!code61)
            kinds << TSimRecordKind{92, 13, 2} << TSimRecordKind{101, 2, 1};
    }
    return kinds;
}

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}
}  // namespace

QList<TSimRecordKind> CompactGsmSimModel(quint16 typeCode)
{
    switch (typeCode) {
    case 49:
    case 58:
    case 67:
    case 73: return XebGsm();
    case 61: return Small(true, true);
    case 68: return Small(true, false);
    case 63: return Small(false, false);
    default: return {};
    }
}

QMap<quint8, QByteArray> CompactGsmSimStates(quint16 typeCode)
{
    switch (typeCode) {
    case 49:
    case 58:
    case 67:
    case 73:
        // 12.34 V, signal 31, connected, SIM 1; inputs: normal, tripped,
        // shorted, broken, excluded; their measures; armed, on the battery.
        return {{128, Hex("d2041f000400" "0003040706" "002f010c0000000a0032" "41")}};
    case 34:  // the Kyv radio device's record has the same layout
    case 61:
    case 68:
        // 10.49 V, signal 8, registering, SIM 2; three inputs; exit delay.
        return {{134, Hex("19040800010100" "0103" "002f0078000a" "04" "0000")}};
    case 63:
        // The small radio panel's 16-byte record: 12.00 V, SWR 1.25, power
        // 75 %, three inputs with their measures.
        return {{135, Hex("b004" "7d00" "4b" "00" "000103" "002f010c0000" "00")}};
    default: return {};
    }
}
