/*
 * Holds the two constant descriptions that steer a relay page: block layout, records to read and
 * write, tree nodes, range handling and user count. A page takes one by reference when it is
 * constructed and walks its lists in the order given here, so reordering a list reorders the
 * requests or the tree.
 */
#include "models/relay/RelayModel.h"

// Offsets must stay contiguous up to the block size: system settings take 13 bytes from 5 to 17,
// routing starts at 18, and four users of 13 bytes fill 24 to 75, giving 76.
const TRelayModel& QopModel()
{
    static const TRelayModel model = {
        "TVarskQop",
        {46},
        // 0-1 spare (files only), then event sending, system settings,
        // routing settings and four users.
        {76,
         {
             {RelayParamEventSend, 1, 3, 2},
             {RelayParamSystem, 1, 13, 5},
             {RelayParamRouting, 1, 6, 18},
             {RelayParamUser, 4, 13, 24},
         }},
        {{RelayParamRouting, 0},
         {RelayParamSystem, 0},
         {RelayParamUser, 0},
         {RelayParamUser, 1},
         {RelayParamUser, 2},
         {RelayParamUser, 3}},
        {{RelayParamSystem, 0}},
        {{RelayParamSystem, 0}, {RelayParamRouting, 0}},
        {{RelayParamUser, 0}, {RelayParamUser, 1}, {RelayParamUser, 2}, {RelayParamUser, 3}},
        {
            {"Общая информация о приборе", RelayKindInfo, 0},
            {"Системные настройки", RelayKindSystem, 1},
            {"Настройки маршрутизации", RelayKindRouting, 18},
            {"Маршруты", RelayKindRoutes, 18},
            {"Локальные объекты", RelayKindObjects, 19},
            {"Статистика уд. объектов", RelayKindStatistics, 20},
            {"Пользователи", RelayKindList, 10},
        },
        true,
        4,
    };
    return model;
}

// The function-local static outlives the pages, which keep a reference to it and the address of
// its layout. The block again ends at its size: 6 bytes from offset 5 make 11.
const TRelayModel& TransmitterModel()
{
    static const TRelayModel model = {
        "TVarskTX",
        {39, 41, 42},
        // 0-1 spare (files only), then event sending and the transmitter's
        // settings.
        {11,
         {
             {RelayParamEventSend, 1, 3, 2},
             {RelayParamTransmitter, 1, 6, 5},
         }},
        {{RelayParamTransmitter, 0}, {RelayParamEventSend, 0}},
        {{RelayParamTransmitter, 0}, {RelayParamEventSend, 0}},
        {{RelayParamTransmitter, 0}, {RelayParamEventSend, 0}},
        {},
        {
            {"Общая информация о приборе", RelayKindInfo, 1},
            {"Системные настройки", RelayKindSystem, 1},
            {"Маршруты", RelayKindRoutes, 1},
            {"Локальные объекты", RelayKindObjects, 1},
        },
        false,
        0,
    };
    return model;
}
