#include "sim/SimModels.h"

// The Zuk GSM panel: inputs (42), users written as 5 and read as 45, output
// functions, the system record written as 9 (5 bytes, or 29 with both
// gateway slots behind it) and read as 63, gateways (13 bytes on the wire),
// SIM cards, servers, the update server, channels, modem settings, the
// network group (two bytes written, one kept) and the group count, the
// remote access code.
QList<TSimRecordKind> ZukSimModel()
{
    return {
        {42, 10, 2},
        {5, 6, 24},
        {.Type = 45, .Size = 6, .Count = 24, .StoredAs = 5},
        {7, 7, 12},
        {.Type = 9, .Size = 29, .Count = 1, .ShortWrites = {5}},
        {.Type = 63, .Size = 5, .Count = 1, .StoredAs = 9},
        {10, 13, 2},
        {89, 68, 2},
        {90, 22, 2},
        {99, 22, 1},
        {64, 6, 1},
        {94, 4, 1},
        {97, 1, 1, 2},
        {98, 2, 1},
        {55, 4, 1},
    };
}

// The Zuk panel's live state (command 13, block 133): 12.40 V, GSM level
// -75, connection stage 3, input 1 in state 0 and input 2 in state 1.
QMap<quint8, QByteArray> ZukSimStates(quint16 typeCode)
{
    if (typeCode != 60 && typeCode != 64)
        return {};
    return {{133, QByteArray::fromHex("D804B5FF030001")}};
}

// The Kyv radio device: the radio channel block (9), event settings (the
// device takes four bytes), 3 inputs, 12 output functions, 12 user keys,
// the identifier with the access code (54) and the remote access code (55).
QList<TSimRecordKind> KyvSimModel()
{
    return {{9, 29, 1}, {32, 4, 1}, {0, 10, 3}, {7, 7, 12}, {5, 6, 12}, {54, 6, 1}, {55, 4, 1}};
}
