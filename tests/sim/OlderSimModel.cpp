// The older panel family's devices: the records each keeps, with the sizes
// in which it reads and writes them.

#include "sim/DeviceSimulator.h"

QList<TSimRecordKind> OlderSimModel(quint16 typeCode);

namespace {
// The 16-input panels without measuring inputs keep the same records but
// the measuring ones.
QList<TSimRecordKind> WithoutMeasuring(QList<TSimRecordKind> kinds)
{
    kinds.removeIf([](const TSimRecordKind& k) { return k.Type == 3; });
    return kinds;
}
}  // namespace

QList<TSimRecordKind> OlderSimModel(quint16 typeCode)
{
    switch (typeCode) {
    case 5:
    case 11:   // cable, one partition in use
    case 26:   // cable with partitions
        return WithoutMeasuring(OlderSimModel(7));
    case 22:
    case 23:
    case 48:   // four RS-485 gateways; takes a remote access code
        return WithoutMeasuring(OlderSimModel(7)) << TSimRecordKind{55, 4, 1};
    case 9:
    case 29:  // 8 inputs, 4 outputs and a sounder, one partition, 3 radio gateways
        return {
            {0, 16, 8},    // inputs
            {2, 17, 8},    // input names
            {3, 76, 8},    // measuring records
            {5, 14, 33},   // users
            {6, 17, 33},   // user names
            {7, 14, 30},   // output functions
            {9, 8, 1},     // channel periods and options
            {10, 13, 3},   // gateways
            {12, 9, 4},    // arming types: 8 zone bytes and the flags
            {13, 17, 4},   // arming-type names
            {14, 5, 4},    // timers
            {15, 1, 1},    // quick-arm arming type
            {16, 28, 1},   // texts
            {32, 4, 1},    // event sending
        };
    case 7:
    case 27:
    case 47:  // 16 inputs, 5 outputs, 4 partitions, 3 radio gateways and one RS-485
        return {
            {0, 16, 16},   // inputs
            {2, 17, 16},   // input names
            {3, 76, 16},   // measuring records
            {5, 14, 64},   // users
            {6, 17, 64},   // user names
            {7, 14, 30},   // output functions
            {29, 1, 5},    // output partitions
            {9, 8, 1},     // channel periods and options
            {10, 13, 4},   // gateways
            {11, 7, 4, 8}, // local keypads: a write carries one byte more
            {12, 17, 16},  // arming types: 16 zone bytes and the flags
            {13, 17, 16},  // arming-type names
            {14, 5, 4},    // timers
            {15, 1, 4},    // quick-arm arming types
            {16, 28, 1},   // texts
            {27, 5, 1},    // the common partition
            {28, 1, 1},    // partition count
            {30, 17, 4},   // partition names
            {31, 2, 64},   // users' partitions
            {32, 4, 1},    // event sending
        };
    default:
        return {};
    }
}
