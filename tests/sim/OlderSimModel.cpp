// The older panel family's devices: the records each keeps, with the sizes
// in which it reads and writes them.

#include "protocol/Bytes.h"
#include "sim/DeviceSimulator.h"
#include "sim/SimModels.h"

#include <array>
#include <bit>
#include <cctype>
#include <limits>
#include <memory>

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
    case 14:
    case 21: {  // measuring inputs, one partition, 33 users, the measuring settings
        QList<TSimRecordKind> kinds = OlderSimModel(7);
        kinds.removeIf([](const TSimRecordKind& k) { return k.Type == 27 || k.Type == 28 || k.Type == 29 || k.Type == 30; });
        for (TSimRecordKind& k : kinds)
            if (k.Type == 5 || k.Type == 6 || k.Type == 31)
                k.Count = 33;
            else if (k.Type == 12 || k.Type == 13)  // four arming types
                k.Count = 4;
            else if (k.Type == 15)
                k.Count = 1;
        kinds << TSimRecordKind{109, 4, 1};
        return kinds;
    }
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

// The measuring panel answers the state query with its state record (block
// 137: supply and clock battery voltages, a state code per input) and its
// measured values (block 138: kind and float value per input).
QMap<quint8, QByteArray> OlderSimStateRecords(quint16 typeCode)
{
    if (typeCode != 14 && typeCode != 21)
        return {};
    QByteArray state(24, '\0');
    PutLe16(UBytes(state), 1234);     // 12.34 V
    PutLe16(UBytes(state) + 2, 301);  // 3.01 V
    const char codes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 1, 1, 1, 1, 1, 11};
    for (int i = 0; i < 16; ++i)
        state[8 + i] = codes[i];
    QByteArray values(80, '\0');
    const auto put = [&values](int input, qint8 kind, float value) {
        values[5 * input] = char(kind);
        PutLe32(UBytes(values) + 5 * input + 1, std::bit_cast<quint32>(value));
    };
    put(0, 0, 0);
    put(1, 1, 47.25f);                                   // resistance
    put(2, 2, 1.5f);                                     // voltage
    put(3, 4, 1.5f);                                     // count
    put(4, 5, std::numeric_limits<float>::quiet_NaN());  // kind 5 shows NAN
    put(5, 2, std::numeric_limits<float>::quiet_NaN());  // kind 2 shows a blank
    put(6, 6, 0);                                        // key present
    put(7, 7, 0);
    put(8, 9, 0);
    put(9, -1, 0);
    return {{137, state}, {138, values}};
}

namespace {
// The leading decimal number of a 16-character text of a measuring block
// (digits, a sign and a point; 0 when there is none).
double BlockNumber(const QByteArray& block, int offset)
{
    const QByteArray text = block.mid(offset, 16).trimmed();
    int end = 0;
    while (end < text.size() && (std::isdigit(quint8(text[end])) || text[end] == '.' || (end == 0 && text[end] == '-')))
        ++end;
    bool ok = false;
    const double v = text.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

float FloatAt(const QByteArray& b, int offset)
{
    return std::bit_cast<float>(GetLe32(UBytes(b) + offset));
}
}  // namespace

// How the measuring panel calibrates a measuring input: its converter gives
// 100 codes an ohm or 10000 codes a volt; from two points (the ones stored in
// the input's measuring record, or two references it measured) and the two
// values to show it works out the slope (value per code) and the offset (the
// value at code 0) into bytes 6-13 of the input record.  Guard loops and
// counting inputs have nothing to work out here.  Two equal points or values
// fail.
void AttachSimMeasuringCalibration(TDeviceSimulator& device)
{
    if (device.TypeCode != 14 && device.TypeCode != 21)
        return;
    auto firstReference = std::make_shared<std::array<double, 16>>();
    firstReference->fill(1000);
    device.Calibrate = [&device, firstReference](quint8 subCode, quint8 input) -> quint16 {
        QByteArray record = device.Record(0, input);
        const QByteArray block = device.Record(3, input);
        if (input >= 16 || record.size() != 16 || block.size() != 76 || (record[14] & 3) != 1)
            return 0;
        const quint16 failed = quint16(1u << input);
        const double perUnit = (record[14] & 0x08) ? 10000 : 100;
        double code1 = 0, code2 = 0;
        switch (subCode) {
        case 2:  // reference 1 measured: kept for reference 2
            (*firstReference)[input] = 1000 + 10 * input;
            return 0;
        case 3:
            code1 = (*firstReference)[input];
            code2 = 9000 + 10 * input;
            break;
        case 4:
            code1 = double(FloatAt(block, 0)) * perUnit;
            code2 = double(FloatAt(block, 4)) * perUnit;
            break;
        default:
            return 0;
        }
        const double value1 = BlockNumber(block, 8), value2 = BlockNumber(block, 25);
        if (code1 == code2 || value1 == value2)
            return failed;
        const float slope = float((value2 - value1) / (code2 - code1));
        const float offset = float(value1 - double(slope) * code1);
        PutLe32(UBytes(record) + 6, std::bit_cast<quint32>(slope));
        PutLe32(UBytes(record) + 10, std::bit_cast<quint32>(offset));
        device.SetRecord(0, input, record);
        return 0;
    };
}
