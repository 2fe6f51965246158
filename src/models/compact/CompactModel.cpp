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

    const int functions = shape.Outputs * kFunctionsPerOutput;
    std::vector<TRecordLayout>& records = m.Layout.Records;
    int at = 2;
    const auto add = [&](quint8 type, int count, int size, int wire = -1) {
        records.push_back({type, count, size, at, wire});
        at += count * size;
    };
    add(XInput, shape.Inputs, CompactInputRecord::Size);
    add(XKey, shape.Users, shape.UserRecords ? UserRecord::Size : KeyRecord::Size);
    add(XOutputFunction, functions, PackedOutputFunctionRecord::Size);
    if (shape.EventGap) {
        add(XEventSend, 1, CompactEventSettings::Size, CompactEventSettings::WireSize);
        at += CompactEventSettings::WireSize - CompactEventSettings::Size;
    } else {
        add(XEventSend, 1, CompactEventSettings::Size, shape.EventWire);
    }
    add(XChannels, 1, RadioChannelBlock::Size + (shape.SecondChannelOption ? 1 : 0));
    const bool gsm = shape.GsmTables != TCompactGsmTables::None;
    if (gsm) {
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

    const std::vector<TCompactStep> gsmSteps =
        shape.GsmTables == TCompactGsmTables::Transferred
            ? std::vector<TCompactStep>{{GsmSim, 2}, {GsmServer, 2}, {GsmPhones1, 2}, {GsmPhones2, 2}}
            : std::vector<TCompactStep>{};
    const std::vector<TCompactStep> body = {
        {XInput, shape.Inputs}, {XOutputFunction, functions}, {XKey, shape.Users}};
    std::vector<TCompactStep> tail;
    if (shape.Groups)
        tail.insert(tail.end(), {{XGroupNumber, 1}, {XGroupCount, 1}});
    if (shape.Delivery)
        tail.push_back({GsmDelivery, 1});

    m.ReadList = {{XChannels, 1}, {XEventSend, 1}};
    m.ReadList.insert(m.ReadList.end(), gsmSteps.begin(), gsmSteps.end());
    m.ReadList.insert(m.ReadList.end(), body.begin(), body.end());
    m.ReadList.insert(m.ReadList.end(), tail.begin(), tail.end());
    m.WriteList = {{XChannels, 1}};
    m.WriteList.insert(m.WriteList.end(), body.begin(), body.end());
    m.WriteList.push_back({XEventSend, 1});
    m.WriteList.insert(m.WriteList.end(), gsmSteps.begin(), gsmSteps.end());
    m.WriteList.insert(m.WriteList.end(), tail.begin(), tail.end());

    m.SystemWrites = {XChannels, XEventSend};
    if (shape.Groups)
        m.SystemWrites.insert(m.SystemWrites.end(), {XGroupNumber, XGroupCount});
    m.FunctionNames = CompactOutputFunctionNames();
    m.ZoneFunctionNames = TInputsFormXar::FunctionNames();
    m.DescrambleAnyVersion = true;
    return m;
}
