#include "models/compact/CompactGsmModels.h"

#include "editors/CompactInputForm.h"
#include "protocol/CompactRecords.h"
#include "protocol/Records.h"

#include <cstring>

namespace {
constexpr int kSimSize = 68, kServerSize = 22, kPhoneSize = 13;

QStringList SmallFunctionNames(bool gsm)
{
    return {"Тревога",          "Отслеж. охраны",   "Пост. на охрану",  "Снятие с охраны",
            "Ошибка постан.",   "Отсл.задер. вход", "Отсл.задер. вых.", "Закр.вход. дверь",
            "Пожар. тревога 1", "Пожар. тревога 2", gsm ? "Неисправная зона" : "Неиспр. пож. зона",
            "Отсл. кн. Трев.",  "Сброс пожар.трев", "Вскрытие прибора", "Отсл. открыт. зон",
            "Ошибка пост-ки входа 1", "Ошибка пост-ки входа 2", "Ошибка пост-ки входа 3", "Считан эл. ключ",
            "Зона 24х под охраной", "Доступ в помещение", "Управление выходом", "Ошибка выхода"};
}

TCompactModel MakeXebGsm()
{
    TCompactModel m;
    m.ClassName = "TVarskXebGSM";
    // Bit 5 of the channel block's option byte is traffic saving here: the
    // report has no item 2.6.
    m.ReportTransmitterErrors = false;
    // Offsets 0-1 and 947 hold no record; 947 goes out as the second byte of
    // the group number.
    m.Layout.ImageSize = 952;
    m.Layout.Records = {
        {XInput, 5, CompactInputRecord::Size, 2},
        {XKey, 24, UserRecord::Size, 52},
        {XOutputFunction, 42, PackedOutputFunctionRecord::Size, 388},
        {XEventSend, 1, CompactEventSettings::Size, 682},
        {XChannels, 1, RadioChannelBlock::Size, 685},
        {GsmSim, 2, kSimSize, 714},
        {GsmServer, 2, kServerSize, 850},
        {GsmPhones1, 2, kPhoneSize, 894},
        {GsmPhones2, 2, kPhoneSize, 920},
        {XGroupNumber, 1, 1, 946, 2},
        {XGroupCount, 1, 2, 948},
        {GsmDelivery, 1, 2, 950},
    };
    m.Inputs = 5;
    m.Outputs = 7;
    m.Relays = 2;
    m.FunctionsPerOutput = 6;
    m.Users = 24;
    m.UserKeyOffset = UserRecord::KeyOffset;
    m.ReadList = {{XChannels, 1}, {XEventSend, 1}, {GsmSim, 2},       {GsmServer, 2},
                  {GsmPhones1, 2}, {GsmPhones2, 2}, {XInput, 5},       {XOutputFunction, 42},
                  {XKey, 24},     {XGroupNumber, 1}, {XGroupCount, 1}, {GsmDelivery, 1}};
    m.WriteList = {{XChannels, 1}, {XInput, 5},       {XOutputFunction, 42}, {XKey, 24},
                   {XEventSend, 1}, {GsmSim, 2},      {GsmServer, 2},        {GsmPhones1, 2},
                   {GsmPhones2, 2}, {XGroupNumber, 1}, {XGroupCount, 1},     {GsmDelivery, 1}};
    m.SystemWrites = {XChannels, XEventSend, XGroupNumber, XGroupCount};
    // The compact radio panel's list and remote control; the small panels
    // have their own list.
    m.FunctionNames = CompactOutputFunctionNames() << "Дистанционное управление";
    m.ZoneFunctionNames = TInputsFormXar::FunctionNames();
    m.ChannelNames = {};
    m.DescrambleAnyVersion = true;
    m.StateFormName = "StatistXebDForm";
    m.StateLength = 22;
    m.KeyFormName = "AcEditFrmXebGSM";
    return m;
}

// The small panels: the radio channel block has a second option byte (30).
TCompactModel MakeSmall(bool gsm)
{
    TCompactModel m;
    m.ClassName = gsm ? "TWyv" : "TQad";
    m.HasReport = false;
    m.Layout.ImageSize = gsm ? 596 : 594;
    m.Layout.Records = {
        {XInput, 3, CompactInputRecord::Size, 2},
        {XKey, 12, UserRecord::Size, 32},
        {XOutputFunction, 18, PackedOutputFunctionRecord::Size, 200},
        // The small GSM panel sends the first channel byte behind the three.
        {XEventSend, 1, CompactEventSettings::Size, 326, gsm ? 4 : 3},
        {XChannels, 1, RadioChannelBlock::Size + 1, 329},
        // The radio panel keeps the GSM tables' place; it stores a reply of
        // theirs there but neither reads nor writes them.
        {GsmSim, 2, kSimSize, 359},
        {GsmServer, 2, kServerSize, 495},
        {GsmPhones1, 2, kPhoneSize, 539},
        {GsmPhones2, 2, kPhoneSize, 565},
        // The group number goes out with the low byte of the group count.
        {XGroupNumber, 1, 1, 591, 2},
        {XGroupCount, 1, 2, 592},
    };
    if (gsm)
        m.Layout.Records.push_back({GsmDelivery, 1, 2, 594});
    m.Inputs = 3;
    m.Outputs = 3;
    m.Relays = 3;
    m.FunctionsPerOutput = 6;
    m.Users = 12;
    m.UserKeyOffset = UserRecord::KeyOffset;
    if (gsm) {
        m.ReadList = WyvReadList(false);
        m.WriteList = WyvWriteList(false);
        m.ChannelNames = {};
    } else {
        m.ReadList = {{XChannels, 1}, {XEventSend, 1}, {XInput, 3},       {XOutputFunction, 18},
                      {XKey, 12},     {XGroupNumber, 1}, {XGroupCount, 1}};
        m.WriteList = {{XChannels, 1}, {XInput, 3},       {XOutputFunction, 18}, {XKey, 12},
                       {XEventSend, 1}, {XGroupNumber, 1}, {XGroupCount, 1}};
    }
    m.SystemWrites = {XChannels, XEventSend, XGroupNumber, XGroupCount};
    m.FunctionNames = SmallFunctionNames(gsm);
    m.ZoneFunctionNames = TInputsFormXar::FunctionNames();
    m.DescrambleAnyVersion = true;
    m.StateFormName = gsm ? "StatistWyvDForm" : "StatistQadForm";
    m.StateLength = gsm ? 18 : 16;
    m.KeyFormName = "AcEditFrmXebGSM";
    return m;
}
}  // namespace

const TCompactModel& XebGsmModel()
{
    static const TCompactModel model = MakeXebGsm();
    return model;
}

const TCompactModel& WyvModel()
{
    static const TCompactModel model = MakeSmall(true);
    return model;
}

const TCompactModel& QadModel()
{
    static const TCompactModel model = MakeSmall(false);
    return model;
}

std::vector<TCompactStep> WyvReadList(bool code61)
{
    std::vector<TCompactStep> steps = {{XChannels, 1},       {XEventSend, 1},   {XInput, 3},
                                       {XOutputFunction, 18}, {XKey, 12},        {GsmServer, 2},
                                       {GsmPhones1, 2},      {XGroupNumber, 1}, {XGroupCount, 1},
                                       {GsmSim, 2}};
    if (!code61)
        steps.insert(steps.end(), {{GsmPhones2, 2}, {GsmDelivery, 1}});
    return steps;
}

std::vector<TCompactStep> WyvWriteList(bool code61)
{
    std::vector<TCompactStep> steps = {{XChannels, 1}, {XInput, 3}, {XOutputFunction, 18}, {XKey, 12},
                                       {XEventSend, 1}, {GsmSim, 2}, {GsmServer, 2},        {GsmPhones1, 2}};
    if (!code61)
        steps.insert(steps.end(), {{GsmPhones2, 2}, {GsmDelivery, 1}});
    steps.insert(steps.end(), {{XGroupNumber, 1}, {XGroupCount, 1}});
    return steps;
}

std::vector<TCompactStep> WyvGprsWriteList(bool code61)
{
    std::vector<TCompactStep> steps = {{GsmSim, 2}, {GsmServer, 2}, {GsmPhones1, 2}};
    if (!code61)
        steps.insert(steps.end(), {{GsmPhones2, 2}, {GsmDelivery, 1}});
    steps.push_back({XChannels, 1});
    return steps;
}

std::vector<TCompactStep> XebGsmGprsWriteList()
{
    return {{GsmSim, 2}, {GsmServer, 2}, {GsmPhones1, 2}, {GsmPhones2, 2}, {XChannels, 1}, {GsmDelivery, 1}};
}

bool ConvertOlderXebGsmBlock(const quint8* old, int oldSize, quint8* block)
{
    if (oldSize != 950 && oldSize != 948)
        return false;
    std::memset(block, 0, 952);
    struct Move
    {
        int From, Count, To;
    };
    // Leading bytes, inputs, users and output functions stay where they were;
    // the old four-byte event slot loses its fourth byte, so everything from
    // the channel block on moves down by one.
    static const Move kMoves[] = {
        {0, 684, 0},      {686, 29, 685},  {715, 68, 714}, {783, 68, 782},  {851, 22, 850},
        {873, 22, 872},   {895, 13, 894},  {908, 13, 907}, {921, 13, 920},  {934, 13, 933},
        {947, 1, 946},
    };
    for (const Move& m : kMoves)
        std::memcpy(block + m.To, old + m.From, size_t(m.Count));
    // Of the third event byte only the low four bits were the same settings.
    block[684] = quint8(old[684] & 0x0F);
    if (oldSize == 950)
        std::memcpy(block + 948, old + 948, 2);
    return true;
}
