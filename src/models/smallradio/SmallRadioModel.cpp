#include "models/smallradio/SmallRadioModel.h"

#include "editors/InputsFormXar.h"
#include "protocol/CompactRecords.h"
#include "protocol/Records.h"

namespace {
TCompactModel MakeXar()
{
    TCompactModel m;
    m.ClassName = "TVarskXar";
    // Offsets 0-1 hold no record.
    m.Layout.ImageSize = 451;
    m.Layout.Records = {
        {XInput, 5, CompactInputRecord::Size, 2},
        {XKey, 12, KeyRecord::Size, 52},
        {XOutputFunction, 42, PackedOutputFunctionRecord::Size, 124},
        // Three bytes kept, four sent: the fourth is the block byte behind them.
        {XEventSend, 1, CompactEventSettings::Size, 418, CompactEventSettings::WireSize},
        {XChannels, 1, RadioChannelBlock::Size, 422},
    };
    m.ReadList = {{XChannels, 1}, {XEventSend, 1}, {XInput, 5}, {XOutputFunction, 42}, {XKey, 12}};
    m.WriteList = {{XChannels, 1}, {XInput, 5}, {XOutputFunction, 42}, {XKey, 12}, {XEventSend, 1}};
    m.Users = 12;
    m.UserKeyOffset = 0;
    m.DescrambleAnyVersion = true;
    m.FunctionNames = CompactOutputFunctionNames();
    m.ZoneFunctionNames = TInputsFormXar::FunctionNames();
    return m;
}
}  // namespace

const TSmallRadioModel& XarModel()
{
    static const TSmallRadioModel model = MakeXar();
    return model;
}
