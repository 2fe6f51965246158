/*
 * Builds a panel's model from its shape: where each record lies in the configuration image, and in
 * what order whole reads and writes pass over the records. A running offset puts each table behind
 * the one before, so the order of the add calls is the image format itself. The step lists are
 * then joined from shared pieces, which keeps the whole read and the whole write covering the same
 * records although their orders differ.
 */
#include "models/compact/CompactModel.h"

#include "editors/CompactInputForm.h"
#include "protocol/CompactRecords.h"
#include "protocol/Records.h"

namespace {
constexpr int kSimSize = 68, kServerSize = 22, kPhoneSize = 13;
constexpr int kFunctionsPerOutput = 6;
}  // namespace

TCompactModel BuildCompactModel(const char* className, const TCompactShape& shape)
{
    TCompactModel m;
    m.ClassName = className;
    m.Inputs = shape.Inputs;
    m.Outputs = shape.Outputs;
    m.Relays = shape.Relays;
    m.FunctionsPerOutput = kFunctionsPerOutput;
    m.Users = shape.Users;
    m.UserKeyOffset = shape.UserRecords ? UserRecord::KeyOffset : 0;

    // With 7 outputs this gives 42 function records in one flat table, six in a row for each
    // output.
    const int functions = shape.Outputs * kFunctionsPerOutput;
    std::vector<TRecordLayout>& records = m.Layout.Records;
    int at = 2;  // offsets 0-1 hold no record
    const auto add = [&](quint8 type, int count, int size, int wire = -1) {
        records.push_back({type, count, size, at, wire});
        at += count * size;
    };
    add(XInput, shape.Inputs, CompactInputRecord::Size);
    add(XKey, shape.Users, shape.UserRecords ? UserRecord::Size : KeyRecord::Size);
    add(XOutputFunction, functions, PackedOutputFunctionRecord::Size);
    if (shape.EventGap) {
        add(XEventSend, 1, CompactEventSettings::Size, CompactEventSettings::WireSize);
        // The bytes kept and the bytes sent differ by the gap, so skipping the difference places
        // the channel block behind it and an event settings write stays clear of that block.
        at += CompactEventSettings::WireSize - CompactEventSettings::Size;
    } else {
        add(XEventSend, 1, CompactEventSettings::Size, shape.EventWire);
    }
    add(XChannels, 1, RadioChannelBlock::Size + (shape.SecondChannelOption ? 1 : 0));
    // The four tables take 2 * (68 + 22 + 13 + 13) = 232 bytes. PlaceOnly claims them too, which
    // moves the offsets of whatever follows, but it gets no transfer steps below.
    if (shape.GsmTables != TCompactGsmTables::None) {
        add(GsmSim, 2, kSimSize);
        add(GsmServer, 2, kServerSize);
        add(GsmPhones1, 2, kPhoneSize);
        add(GsmPhones2, 2, kPhoneSize);
    }
    if (shape.Groups) {
        add(XGroupNumber, 1, 1, 2);
        if (shape.GroupGap)
            ++at;
        add(XGroupCount, 1, 2);
    }
    if (shape.Delivery)
        add(GsmDelivery, 1, 2);
    m.Layout.ImageSize = at;

    using TSteps = std::vector<TCompactStep>;
    const auto join = [](std::initializer_list<TSteps> parts) {
        TSteps all;
        for (const TSteps& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const TSteps gsmSteps = shape.GsmTables == TCompactGsmTables::Transferred
                                ? TSteps{{GsmSim, 2}, {GsmServer, 2}, {GsmPhones1, 2}, {GsmPhones2, 2}}
                                : TSteps{};
    const TSteps body = {{XInput, shape.Inputs}, {XOutputFunction, functions}, {XKey, shape.Users}};
    TSteps tail;
    if (shape.Groups)
        tail.insert(tail.end(), {{XGroupNumber, 1}, {XGroupCount, 1}});
    if (shape.Delivery)
        tail.push_back({GsmDelivery, 1});
    m.ReadList = join({TSteps{{XChannels, 1}, {XEventSend, 1}}, gsmSteps, body, tail});
    m.WriteList = join({TSteps{{XChannels, 1}}, body, TSteps{{XEventSend, 1}}, gsmSteps, tail});

    m.SystemWrites = {XChannels, XEventSend};
    if (shape.Groups)
        m.SystemWrites.insert(m.SystemWrites.end(), {XGroupNumber, XGroupCount});
    m.FunctionNames = CompactOutputFunctionNames();
    m.ZoneFunctionNames = TInputsFormXar::FunctionNames();
    m.DescrambleAnyVersion = true;
    return m;
}
