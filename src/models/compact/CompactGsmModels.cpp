#include "models/compact/CompactGsmModels.h"

#include "protocol/CompactRecords.h"
#include "protocol/Records.h"

#include <cstring>

namespace {
// Types of the compact records.
constexpr quint8 kInput = 0, kUser = 5, kFunction = 7, kChannels = 9, kEvents = 32;
constexpr int kUserSize = 14, kFunctionSize = 7;
constexpr int kSimSize = 68, kServerSize = 22, kPhoneSize = 13;

TConfigLayout MakeXebGsm()
{
    TConfigLayout l;
    l.ImageSize = 952;
    // Offsets 0-1 and 947 hold no record; 947 goes out as the second byte of
    // the group number.
    l.Records = {
        {kInput, 5, CompactInputRecord::Size, 2},
        {kUser, 24, kUserSize, 52},
        {kFunction, 42, kFunctionSize, 388},
        {kEvents, 1, CompactEventSettings::Size, 682},
        {kChannels, 1, RadioChannelBlock::Size, 685},
        {GsmSim, 2, kSimSize, 714},
        {GsmServer, 2, kServerSize, 850},
        {GsmPhones1, 2, kPhoneSize, 894},
        {GsmPhones2, 2, kPhoneSize, 920},
        {GsmGroupNumber, 1, 1, 946, 2},
        {GsmGroupCount, 1, 2, 948},
        {GsmDelivery, 1, 2, 950},
    };
    return l;
}

// The small panels: the radio channel block has a second option byte (30).
TConfigLayout MakeSmall(bool gsm)
{
    TConfigLayout l;
    l.ImageSize = gsm ? 596 : 594;
    l.Records = {
        {kInput, 3, CompactInputRecord::Size, 2},
        {kUser, 12, kUserSize, 32},
        {kFunction, 18, kFunctionSize, 200},
        // The small GSM panel sends the first channel byte behind the three.
        {kEvents, 1, CompactEventSettings::Size, 326, gsm ? 4 : 3},
        {kChannels, 1, RadioChannelBlock::Size + 1, 329},
        // The radio panel keeps the GSM tables' place; it stores a reply of
        // theirs there but neither reads nor writes them.
        {GsmSim, 2, kSimSize, 359},
        {GsmServer, 2, kServerSize, 495},
        {GsmPhones1, 2, kPhoneSize, 539},
        {GsmPhones2, 2, kPhoneSize, 565},
        // The group number goes out with the low byte of the group count.
        {GsmGroupNumber, 1, 1, 591, 2},
        {GsmGroupCount, 1, 2, 592},
    };
    if (gsm)
        l.Records.push_back({GsmDelivery, 1, 2, 594});
    return l;
}
}  // namespace

const TConfigLayout& XebGsmLayout()
{
    static const TConfigLayout layout = MakeXebGsm();
    return layout;
}

const TConfigLayout& WyvLayout()
{
    static const TConfigLayout layout = MakeSmall(true);
    return layout;
}

const TConfigLayout& QadLayout()
{
    static const TConfigLayout layout = MakeSmall(false);
    return layout;
}

std::vector<TCompactStep> XebGsmReadList()
{
    return {{kChannels, 1}, {kEvents, 1},      {GsmSim, 2},         {GsmServer, 2},     {GsmPhones1, 2},
            {GsmPhones2, 2}, {kInput, 5},      {kFunction, 42},     {kUser, 24},        {GsmGroupNumber, 1},
            {GsmGroupCount, 1}, {GsmDelivery, 1}};
}

std::vector<TCompactStep> XebGsmWriteList()
{
    return {{kChannels, 1}, {kInput, 5},       {kFunction, 42},     {kUser, 24},
            {kEvents, 1},   {GsmSim, 2},       {GsmServer, 2},      {GsmPhones1, 2},
            {GsmPhones2, 2}, {GsmGroupNumber, 1}, {GsmGroupCount, 1}, {GsmDelivery, 1}};
}

std::vector<TCompactStep> WyvReadList(bool code61)
{
    std::vector<TCompactStep> steps = {{kChannels, 1},  {kEvents, 1},         {kInput, 3},
                                       {kFunction, 18}, {kUser, 12},          {GsmServer, 2},
                                       {GsmPhones1, 2}, {GsmGroupNumber, 1}, {GsmGroupCount, 1},
                                       {GsmSim, 2}};
    if (!code61)
        steps.insert(steps.end(), {{GsmPhones2, 2}, {GsmDelivery, 1}});
    return steps;
}

std::vector<TCompactStep> WyvWriteList(bool code61)
{
    std::vector<TCompactStep> steps = {{kChannels, 1}, {kInput, 3},     {kFunction, 18}, {kUser, 12},
                                       {kEvents, 1},   {GsmSim, 2},     {GsmServer, 2},  {GsmPhones1, 2}};
    if (!code61)
        steps.insert(steps.end(), {{GsmPhones2, 2}, {GsmDelivery, 1}});
    steps.insert(steps.end(), {{GsmGroupNumber, 1}, {GsmGroupCount, 1}});
    return steps;
}

std::vector<TCompactStep> WyvGprsWriteList(bool code61)
{
    std::vector<TCompactStep> steps = {{GsmSim, 2}, {GsmServer, 2}, {GsmPhones1, 2}};
    if (!code61)
        steps.insert(steps.end(), {{GsmPhones2, 2}, {GsmDelivery, 1}});
    steps.push_back({kChannels, 1});
    return steps;
}

std::vector<TCompactStep> QadReadList()
{
    return {{kChannels, 1}, {kEvents, 1}, {kInput, 3}, {kFunction, 18}, {kUser, 12}, {GsmGroupNumber, 1},
            {GsmGroupCount, 1}};
}

std::vector<TCompactStep> QadWriteList()
{
    return {{kChannels, 1}, {kInput, 3}, {kFunction, 18}, {kUser, 12}, {kEvents, 1}, {GsmGroupNumber, 1},
            {GsmGroupCount, 1}};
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
