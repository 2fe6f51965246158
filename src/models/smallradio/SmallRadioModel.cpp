#include "models/smallradio/SmallRadioModel.h"

#include "editors/InputsFormXar.h"
#include "protocol/CompactRecords.h"
#include "protocol/Records.h"

namespace {
QStringList XarFunctionNames()
{
    return {"Тревога",
            "Отслеж. охраны",
            "Пост. на охрану",
            "Снятие с охраны",
            "Ошибка постан.",
            "Отсл.задер. вход",
            "Отсл.задер. вых.",
            "Закр.вход. дверь",
            "Пожар. тревога 1",
            "Пожар. тревога 2",
            "Неисправная зона",
            "Отсл. кн. Трев.",
            "Сброс пожар.трев",
            "Вскрытие прибора",
            "Отсл. открыт. зон",
            "Ошибка пост-ки входа 1",
            "Ошибка пост-ки входа 2",
            "Ошибка пост-ки входа 3",
            "Ошибка пост-ки входа 4",
            "Ошибка постан-ки входа 5",
            "Считан эл. ключ",
            "Зона 24х под охраной",
            "Доступ в помещение"};
}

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
    m.FunctionNames = XarFunctionNames();
    m.ZoneFunctionNames = TInputsFormXar::FunctionNames();
    return m;
}
}  // namespace

const TSmallRadioModel& XarModel()
{
    static const TSmallRadioModel model = MakeXar();
    return model;
}
