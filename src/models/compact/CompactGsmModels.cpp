#include "models/compact/CompactGsmModels.h"

#include <cstring>

namespace {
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
    // Offsets 0-1 and 947 hold no record; 947 goes out as the second byte of
    // the group number.
    TCompactModel m = BuildCompactModel("TVarskXebGSM", {.Inputs = 5, .Outputs = 7, .Relays = 2, .Users = 24,
                                                         .UserRecords = true,
                                                         .GsmTables = TCompactGsmTables::Transferred,
                                                         .Groups = true, .GroupGap = true, .Delivery = true});
    // Bit 5 of the channel block's option byte is traffic saving here: the
    // report has no item 2.6.
    m.ReportTransmitterErrors = false;
    // The compact radio panel's list and remote control; the small panels
    // have their own list.
    m.FunctionNames << "Дистанционное управление";
    m.ChannelNames = {};
    m.StateFormName = "StatistXebDForm";
    m.StateLength = 22;
    m.KeyFormName = "AcEditFrmXebGSM";
    return m;
}

// The small panels: the radio channel block has a second option byte (30).
// The radio panel keeps the GSM tables' place; it stores a reply of theirs
// there but neither reads nor writes them.  The group number goes out with
// the low byte of the group count.
TCompactModel MakeSmall(bool gsm)
{
    // The small GSM panel sends the first channel byte behind the event
    // settings' three.
    TCompactModel m = BuildCompactModel(
        gsm ? "TWyv" : "TQad",
        {.Inputs = 3, .Outputs = 3, .Relays = 3, .Users = 12, .UserRecords = true, .EventWire = gsm ? 4 : 3,
         .SecondChannelOption = true, .GsmTables = gsm ? TCompactGsmTables::Transferred : TCompactGsmTables::PlaceOnly,
         .Groups = true, .Delivery = gsm});
    m.HasReport = false;
    m.UserNumbersBracketed = false;
    if (gsm) {
        m.ReadList = WyvReadList(false);
        m.WriteList = WyvWriteList(false);
        m.ChannelNames = {};
    }
    m.FunctionNames = SmallFunctionNames(gsm);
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
    // Of the third event byte only the low four bits were the same settings;
    // the high four keep what the block held.
    block[684] = quint8((block[684] & 0xF0) | (old[684] & 0x0F));
    if (oldSize == 950)
        std::memcpy(block + 948, old + 948, 2);
    return true;
}
