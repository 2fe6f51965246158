#pragma once
// The compact panels as data: the configuration image (ConfigBlock) and its
// parameter types, the order of a whole read and a whole write, the counts a
// page announces, the names its editors and its report show, and the few
// switches in which the family's members differ.  One page class
// (TCompactPage) carries every member; a model class keeps its table and
// opens its own editors.

#include "pages/CommForm.h"

#include <QStringList>
#include <vector>

// Parameter types of the compact panels.
enum CompactParam : quint8 {
    XInput = 0,
    XKey = 5,            // a user: a 6-byte key or a 14-byte user record
    XOutputFunction = 7,
    XChannels = 9,
    XSerial = 17,
    XRangeStart = 18,
    XRangeWidth = 19,
    XEventSend = 32,
    XGroupNumber = 97,   // one byte kept, written with the byte behind it
    XGroupCount = 98,    // half the device's value kept, written doubled
};

// Parameter types of the GSM tables.
enum CompactGsmParam : quint8 {
    GsmSim = 89,
    GsmServer = 90,
    GsmPhones1 = 91,
    GsmPhones2 = 92,
    GsmDelivery = 101,
};

// One group of a whole read or write: indexes 0 .. Count - 1 of Type.
struct TCompactStep
{
    quint8 Type = 0;
    int Count = 1;
    // Bytes sent from the record's place on a write (0: the record's own
    // wire size); a longer write carries the records behind it.
    int Size = 0;
};

struct TCompactModel
{
    const char* ClassName = "";
    TConfigLayout Layout;
    int Inputs = 5;
    int Outputs = 7;             // outputs and indicators
    int Relays = 2;              // the first outputs are called "Выход", the others "Индикатор"
    int FunctionsPerOutput = 6;
    int Users = 12;
    // Where a user's six key bytes lie in its record (6 in a 14-byte
    // UserRecord, 0 in a 6-byte KeyRecord).
    int UserKeyOffset = 0;
    // The parameter types of the inputs and of the channel settings.
    quint8 InputType = XInput;
    quint8 ChannelType = XChannels;
    // Whole transfers begin with the serial number and the identity texts
    // only (no heading, no radio range).
    bool IdentityPrologue = false;
    std::vector<TCompactStep> ReadList;   // behind the read prologue
    std::vector<TCompactStep> WriteList;  // behind the write prologue
    // The records (index 0) the system settings editor's apply writes.
    std::vector<quint8> SystemWrites = {XChannels, XEventSend};
    // The records (index 0) a channel editor's apply writes.
    std::vector<quint8> ChannelWrites = {XChannels};
    // The output editor works on the unpacked work copy (OutputWork); when
    // false the model's own editor edits the packed functions in place.
    bool OutputWorkCopy = true;
    QStringList FunctionNames;            // the output function types by code
    QStringList ZoneFunctionNames;        // the zone functions by code
    // The channel nodes under "Каналы" (none: no such group).
    QStringList ChannelNames = {"Канал телеметрии", "Тревожный канал", "Дублирующий канал"};
    // The gateway nodes under "Шлюзы", behind the inputs (none: no such group).
    QStringList GatewayNames;
    // The user nodes begin with their number in angle brackets ("<1>
    // Пользователь 1"; else "Пользователь 1").
    bool UserNumbersBracketed = true;
    // File bodies are descrambled whatever the header's version says.
    bool DescrambleAnyVersion = false;

    // Live state and key replies: the shown editor's name must contain the
    // form name (empty: none is taken) and the reply carry exactly the length
    // (with StateLengthAtLeast: at least that many bytes).
    QString StateFormName;
    int StateLength = 0;
    bool StateLengthAtLeast = false;
    QString KeyFormName;

    // The text report: whether the device has one, the blanks before the
    // title's closing asterisk, and whether system item 2.6 (transmitter
    // errors) is listed.
    bool HasReport = true;
    int ReportTitleBlanks = 5;
    bool ReportTransmitterErrors = true;
};

// Whether an image holds the GSM tables (the SIM cards, the servers and the
// two SMS phone tables) and whether whole transfers carry them.
enum class TCompactGsmTables : quint8 { None, PlaceOnly, Transferred };

// The shape of a compact panel's image.  Behind two bytes of no record its
// tables lie one behind the other: the inputs, the users, the packed output
// functions (six per output), the event settings (three bytes kept), the
// radio channel block, then the GSM tables, the network group number and
// count, and the SMS delivery settings.
struct TCompactShape
{
    int Inputs = 5;
    int Outputs = 7;  // outputs and indicators
    int Relays = 2;
    int Users = 12;
    // 14-byte user records (UserRecord) rather than 6-byte keys (KeyRecord).
    bool UserRecords = false;
    // A byte of no record of its own between the event settings and the
    // channel block, sent as the fourth byte of the event settings.
    bool EventGap = false;
    // Without the gap: the bytes an event settings write sends (-1: the three
    // kept); a fourth is the channel block's first byte.
    int EventWire = -1;
    // The channel block has a second option byte.
    bool SecondChannelOption = false;
    TCompactGsmTables GsmTables = TCompactGsmTables::None;
    // The network group number and count.  The number's write carries the
    // byte behind it: the count's low byte, or with GroupGap a byte of no
    // record of its own.
    bool Groups = false;
    bool GroupGap = false;
    bool Delivery = false;  // the SMS delivery settings
};

// A compact model of that shape: its layout, counts and key place, the
// whole read (the channel block, the event settings, the GSM tables, the
// inputs, the output functions, the users, the groups, the delivery
// settings), the whole write (the channel block, the inputs, the output
// functions, the users, the event settings, then as the read), the system
// settings' writes (the channel block, the event settings and the groups),
// the compact radio panel's output and zone function names; file bodies are
// descrambled whatever their version.
TCompactModel BuildCompactModel(const char* className, const TCompactShape& shape);

// The output function types of the compact radio and small radio panels by
// code (the compact GSM panel adds one more).
inline QStringList CompactOutputFunctionNames()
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
