/*
 * Builds the constant data that drives the four large-series pages: image layouts, capabilities
 * per type code, request lists and editor factories. Small builders make single steps, list
 * functions join them into sequences that models share, and one function per model adds that
 * model's differences. Nothing here talks to a device: conditions and counts stay symbolic in the
 * steps until the page carries a list. The order of steps is the order of requests, and the order
 * of calls in BuildLargeLayout fixes byte offsets, so neither may be rearranged as mere tidying.
 */
#include "models/large/LargeSeriesModel.h"

#include "editors/GatewayEdFrm.h"
#include "editors/InputsVyr.h"
#include "editors/OutputVyrEditForm.h"
#include "editors/SetEditForm.h"
#include "models/large/editors/ChannelEditors.h"
#include "models/large/editors/GprsEditors.h"
#include "models/large/editors/StatusForms.h"
#include "models/large/editors/SystemEditors.h"

#include <algorithm>

namespace {
using C = TLargeCount;
using W = TLargeWhen;

// Fixed keeps its default of 1, so C::Fixed passed straight to Each means a single index; Times is
// the way to set another number.
TLargeStep Each(std::vector<quint8> types, TLargeCount count, TLargeWhen when = W::Always)
{
    TLargeStep s;
    s.Types = std::move(types);
    s.Count = count;
    s.When = when;
    return s;
}

// n counts indexes, not requests: Times({PSmsPhone, PRemotePhone}, 2) stands for types 91 and 92
// at index 0, then 91 and 92 at index 1.
TLargeStep Times(std::vector<quint8> types, int n, TLargeWhen when = W::Always)
{
    TLargeStep s = Each(std::move(types), C::Fixed, when);
    s.Fixed = n;
    return s;
}

TLargeStep One(quint8 type, TLargeWhen when = W::Always)
{
    return Times({type}, 1, when);
}

// Re-requested together when the first record is missing.
TLargeStep Group(std::vector<quint8> types, int n, TLargeWhen when = W::Always)
{
    TLargeStep s = Times(std::move(types), n, when);
    // Only the first record decides: Group({PSim}, 2) asks for both SIM records when index 0 is
    // missing, and for neither when index 0 has arrived.
    s.WholeWhenFirstMissing = true;
    return s;
}

// A login step takes no condition, so it stays in force even where the conditional steps around it
// are skipped.
TLargeStep Login()
{
    TLargeStep s;
    s.What = TLargeStep::Login;
    return s;
}

TLargeStep Info(std::vector<quint8> items)
{
    TLargeStep s;
    s.What = TLargeStep::Info;
    // Types carries identity item numbers here, not parameter types; What is what keeps the two
    // apart.
    s.Types = std::move(items);
    return s;
}

TLargeList Join(std::initializer_list<TLargeList> parts)
{
    // The parts are copied in the order given and an empty part adds nothing. The result is a new
    // list, so a list may be joined into itself, as MakeJuxGsm does with its ReadList.
    TLargeList all;
    for (const TLargeList& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// An editor factory of the editor table.
template <class Base, class Editor, class... Args>
Base* Make(Args... args)
{
    // The return type is Base* because a function pointer must match the editor table's signature
    // exactly; a factory returning Editor* would not convert. The arguments only reach the
    // constructor, so any ownership has to come from there or from the caller.
    return new Editor(args...);
}

// ---- reads ------------------------------------------------------------------

// Partitions, gateways, inputs, outputs and users, as the radio pages and the
// 16-input GSM page read them.
TLargeList ReadBody()
{
    // Reads count outputs and RS-485 gateways by the page's copy (OutputsCopy, GatewaysRead),
    // while the write lists use the main window's figures (Outputs, GatewaysWrite). Swapping one
    // for the other changes how many records are requested.
    return {
        One(PChannels),
        One(PPartitionCount),
        One(PPartition),
        Each({PPartitionName}, C::Partitions),
        Each({PGateway}, C::GatewaysRead),
        Each({PInputName, PShortInput}, C::Inputs),
        Each({POutputFunction}, C::OutputFunctions),
        Each({POutputPartition}, C::OutputsCopy),
        Each({PUserName, PUser, PUserPartitions}, C::Users),
    };
}

// Arming types, timers and keypads: the tail of every read.
TLargeList ReadTail()
{
    // ArmingTypes is partitions × 4, so with 2 partitions the first step covers 8 indexes, 16
    // requests, and the second step 2.
    return {
        Each({PSetTypeName, PSetType}, C::ArmingTypes),
        Each({PButtonSetType}, C::Partitions),
        Each({PTimer}, C::Timers),
        Times({PKeypad}, 4),
    };
}

// ---- writes -----------------------------------------------------------------

// The groups from the keypads to the buttons' arming types, each followed by
// a login.
TLargeList WriteGroups(bool logins)
{
    // Output functions are written as a fixed 36, whatever number of outputs is announced. The
    // four partition steps depend on SeveralPartitions, but the login behind them does not, so it
    // is still made when they are skipped.
    TLargeList list = {
        Times({PKeypad}, 4),
        Each({PInputName, PShortInput}, C::Inputs),
        Login(),
        Times({POutputFunction}, 36),
        Login(),
        Each({POutputPartition}, C::Outputs, W::SeveralPartitions),
        One(PPartitionCount, W::SeveralPartitions),
        One(PPartition, W::SeveralPartitions),
        Times({PPartitionName}, 4, W::SeveralPartitions),
        Login(),
        Each({PUserName, PUser, PUserPartitions}, C::Users),
        Login(),
        Each({PTimer}, C::Timers),
        Login(),
        Each({PSetType, PSetTypeName}, C::ArmingTypes),
        Login(),
        Each({PButtonSetType}, C::Partitions),
        Login(),
    };
    // Filtering the finished list keeps one order of groups for both variants. With logins false
    // the seven login steps drop out and the caller must place its own login, as MakeJux does
    // ahead of its first write.
    if (!logins)
        std::erase_if(list, [](const TLargeStep& s) { return s.What == TLargeStep::Login; });
    return list;
}

TLargeList GsmTablesWrite(bool smsFirst)
{
    // Only the place of the delivery record differs: true gives 101, 91, 91, 92, 92 and false
    // gives 91, 91, 92, 92, 101. All of these steps depend on Sms, so a code without SMS goes from
    // the servers straight to the login.
    const TLargeList sms = smsFirst ? TLargeList{One(PSmsDelivery, W::Sms), Times({PSmsPhone}, 2, W::Sms),
                                                 Times({PRemotePhone}, 2, W::Sms)}
                                    : TLargeList{Times({PSmsPhone}, 2, W::Sms), Times({PRemotePhone}, 2, W::Sms),
                                                 One(PSmsDelivery, W::Sms)};
    return Join({{One(PDescriptions), One(PSystem), One(PChannels), Times({PSim}, 2), Times({PServer}, 2)}, sms,
                 {Login()}});
}

// The GSM pages' system settings: the network groups and the channel
// record's protocol bits go with the system record.
TLargeList GsmSystemWrite()
{
    // For a code without network groups this shrinks to the system record alone, the channel
    // record included in what is left out.
    return {One(PSystem), One(PNetGroupNumber, W::NetGroups), One(PNetGroupCount, W::NetGroups),
            One(PChannels, W::NetGroups)};
}

// What the editors of every page share.
TLargeEditors CommonEditors(bool gsm)
{
    // Channel, System and Status stay null here, and so does Output on the GSM side; each model
    // must fill them in, because the page calls its factories without a check. Gprs is the
    // exception: left null on the radio pages, it makes OpenOwnEditor return without opening
    // anything.
    TLargeEditors e;
    if (gsm) {
        e.Input = &Make<TInputEditBase, TInputCfgVyrForm_gsm, TCommForm*>;
        e.SetType = &Make<TSetEditFrm, TSetEditFrmVyr_gsm, TCommForm*>;
        e.Gateway = &Make<TGatewayEditBase, TGatewayEditFrmVyr_gsm, TCommForm*>;
        // The order is part of the data's meaning, since a stored gateway byte is a position in
        // this list. The second entry is the RS-485 gateway here but a radio gateway in the list
        // below.
        e.GatewayNames = {"Шлюз 1 (gsm)", "Шлюз 2 (485)"};
    } else {
        e.Input = &Make<TInputEditBase, TInputCfgVyrForm, TCommForm*>;
        e.SetType = &Make<TSetEditFrm, TSetEditFrmVyr, TCommForm*>;
        e.Gateway = &Make<TGatewayEditBase, TGatewayEditFrmVyr, TCommForm*>;
        e.Output = &Make<TOutputsFormBase, TOutputsVyrForm, TCommForm*, const QString&>;
        e.GatewayNames = {"Шлюз 1 (радио)", "Шлюз 2 (радио)", "Шлюз 3 (радио)", "Шлюз 4 (485)"};
    }
    return e;
}

// Both GSM whole writes end with these steps, behind the last login of WriteGroups.
TLargeList NetGroupsWrite()
{
    return {One(PNetGroupNumber, W::NetGroups), One(PNetGroupCount, W::NetGroups)};
}

TLargeSeriesModel MakeVyrGsm()
{
    TLargeSeriesModel m;
    m.ClassName = "TVarskVyr_GSM";
    m.Layout = BuildLargeLayout({16, 5, 2, true});
    m.Gsm = true;
    // The values are positional, in the field order of TLargeCodeCaps: code, SMS, network groups,
    // RS-485, keypads, firmware advisory, single gateway name. So 52 has neither SMS nor network
    // groups, while 79 has both but no RS-485 gateway and no keypads. A field inserted into the
    // struct would shift every row.
    m.Codes = {
        {52, false, false, true, true, false},
        {59, false, true, true, true, false},
        {70, true, true, true, true, false},
        {79, true, true, false, false, true, true},
    };
    m.ReadList = Join({
        {One(PSystem), One(PDescriptions), Times({PServer}, 2), Times({PSmsPhone}, 2, W::Sms),
         Times({PRemotePhone}, 2, W::Sms), One(PSmsDelivery, W::Sms), Times({PSim}, 2)},
        ReadBody(),
        {One(PNetGroupNumber, W::NetGroups), One(PNetGroupCount, W::NetGroups)},
        ReadTail(),
        {One(PClock)},
    });
    m.WriteList = Join({GsmTablesWrite(false), {Each({PGateway}, C::GatewaysWrite), Login()}, WriteGroups(true),
                        NetGroupsWrite()});
    m.SystemWriteList = GsmSystemWrite();
    // The system record goes out twice, before and after the GSM tables; the 8-input GSM page
    // sends it only at the end.
    m.GprsWriteList = {One(PSystem),
                       Times({PSim}, 2),
                       Times({PServer}, 2),
                       Times({PSmsPhone}, 2, W::Sms),
                       One(PSmsDelivery, W::Sms),
                       Times({PRemotePhone}, 2, W::Sms),
                       One(PSystem)};
    // The assignment yields m.Editors itself, so what is set through e lands in the model and not
    // in a temporary.
    TLargeEditors& e = m.Editors = CommonEditors(true);
    e.Output = &Make<TOutputsFormBase, TOutputsVyrForm_gsm, TCommForm*, const QString&>;
    e.Channel = &Make<TLargeChannelForm, TChanEditFrmVyr_gsm, TCommForm*>;
    e.System = &Make<TLargeSystemForm, TTimeFormVyr_gsm, TCommForm*>;
    e.Gprs = &Make<TLargeGprsForm, TGPRSgsmForm, TCommForm*>;
    e.Status = &Make<TLargeStatusForm, TStatistQelForm_gsm, TSessionEngine*>;
    e.StatusName = "StatistQelForm_gsm";
    // Bit 7 of byte 4 is the top bit of the last byte of the 5-byte system record: 0x80 there
    // switches the caption, 0x7F does not. PrepareUserEditor ignores a byte index at or beyond the
    // record's size, so this must fit the SystemSize given to the layout.
    e.MarkLevelByte = 4;
    e.MarkLevelBit = 7;
    e.ReadKeyByWindow = false;
    e.FirstClockRead = TLargeClockRead::WhenIdle;
    e.TrafficSavingCaption = true;
    // Names are separate steps near the end, so a user's record (5) is asked for again well before
    // the user's name (6).
    m.MissingList = {
        Each({PUser}, C::Users),
        Each({POutputPartition}, C::OutputsCopy),
        Each({POutputFunction}, C::OutputFunctions),
        Each({PShortInput}, C::Inputs),
        One(PSystem),
        One(PChannels),
        One(PPartitionCount),
        One(PPartition),
        Times({PGateway}, 2),
        Each({PSetType}, C::ArmingTypes),
        Each({PButtonSetType}, C::Partitions),
        Each({PTimer}, C::Timers),
        Times({PKeypad}, 4),
        Each({PUserPartitions}, C::Users),
        One(PDescriptions),
        Each({PSetTypeName}, C::ArmingTypes),
        Each({PUserName}, C::Users),
        Each({PInputName}, C::Inputs),
        Each({PPartitionName}, C::Partitions),
        Group({PSim}, 2),
        Group({PServer}, 2),
        Group({PNetGroupNumber, PNetGroupCount}, 1, W::NetGroups),
        One(PSerial),
        Info({1, 2, 3}),
        Times({PSmsPhone}, 2, W::Sms),
        One(PSmsDelivery, W::Sms),
        Times({PRemotePhone}, 2, W::Sms),
    };
    m.MissingReportsQueue = true;
    m.CommonFromPartitionCount = true;
    return m;
}

TLargeSeriesModel MakeVyr()
{
    TLargeSeriesModel m;
    m.ClassName = "TVarskVyr";
    m.Layout = BuildLargeLayout({16, 5, 4, false});
    // Three radio gateways plus the RS-485 one account for the four gateway records of the layout.
    m.RadioGateways = 3;
    m.Codes = {{50}, {54}};
    m.ReadList = Join({{One(PDescriptions)}, ReadBody(), ReadTail(), {One(PSystem), One(PClock)}});
    m.WriteList = Join({{One(PDescriptions), One(PSystem), One(PChannels), Login(), Each({PGateway}, C::GatewaysWrite),
                         Login()},
                        WriteGroups(true)});
    m.SystemWriteList = {One(PSystem)};
    TLargeEditors& e = m.Editors = CommonEditors(false);
    e.Channel = &Make<TLargeChannelForm, TChanEditFrmVyr, TCommForm*>;
    e.System = &Make<TLargeSystemForm, TTimeFormVyr, TCommForm*>;
    e.Status = &Make<TLargeStatusForm, TStatistQelForm, TSessionEngine*>;
    e.StatusName = "StatistQelForm";
    // Only code 54 gets this function list; for code 50 OutputTypes returns nothing. The list is
    // borrowed from the GSM editor although the editor opened is the radio one.
    e.OwnOutputTypesCode = 54;
    e.OwnOutputTypes = &TOutputsVyrForm_gsm::TypeList;
    m.CommonFromPartitionCount = true;
    return m;
}

TLargeSeriesModel MakeJuxGsm()
{
    TLargeSeriesModel m;
    m.ClassName = "TVarskJux_GSM";
    m.Layout = BuildLargeLayout({8, 6, 2, true});
    m.Inputs = 8;
    m.Gsm = true;
    m.TreeRs485 = 1;
    m.Codes = {{56, false, true}, {62}, {69}};
    m.ReadList = {
        One(PDescriptions),
        One(PSystem),
        Times({PSim}, 2),
        Times({PServer}, 2),
        One(PChannels),
        One(PPartitionCount),
        One(PPartition),
        Times({PPartitionName}, 4),
        Times({PGateway}, 2),
        Times({PInputName, PShortInput}, 8),
        Times({POutputFunction}, 36),
        Each({POutputPartition}, C::OutputsCopy),
        Each({PUserName, PUser, PUserPartitions}, C::Users),
        One(PNetGroupNumber, W::NetGroups),
        One(PNetGroupCount, W::NetGroups),
    };
    // The braces copy the list built above before the assignment replaces it, so the earlier steps
    // stay in front.
    m.ReadList = Join({m.ReadList, ReadTail(),
                       {One(PSmsDelivery, W::Sms), Times({PSmsPhone}, 2, W::Sms), Times({PRemotePhone}, 2, W::Sms),
                        One(PClock)}});
    m.WriteList =
        Join({GsmTablesWrite(true), {Times({PGateway}, 2), Login()}, WriteGroups(true), NetGroupsWrite()});
    m.SystemWriteList = GsmSystemWrite();
    m.GprsWriteList = {Times({PSim}, 2),
                       Times({PServer}, 2),
                       Times({PSmsPhone}, 2, W::Sms),
                       Times({PRemotePhone}, 2, W::Sms),
                       One(PSmsDelivery, W::Sms),
                       One(PSystem)};
    TLargeEditors& e = m.Editors = CommonEditors(true);
    e.Output = &Make<TOutputsFormBase, TOutputsJuxForm_gsm, TCommForm*, const QString&>;
    e.Channel = &Make<TLargeChannelForm, TChanEditFrmJux, TCommForm*>;
    e.System = &Make<TLargeSystemForm, TTimeFormJux_gsm, TCommForm*>;
    e.Gprs = &Make<TLargeGprsForm, TGPRSgsmFormJux, TCommForm*>;
    e.Status = &Make<TLargeStatusForm, TStatistJuxForm_gsm, TSessionEngine*>;
    e.StatusName = "StatistJuxForm_gsm";
    // Bit 1 of byte 5 is mask 0x02. Byte 5 exists only because this page's system record has 6
    // bytes; with a size of 5 the check in PrepareUserEditor would fail and the caption would
    // never change.
    e.MarkLevelByte = 5;
    e.MarkLevelBit = 1;
    e.ActiveFireOnEveryInput = true;
    e.ZoneMax = 8;
    // Opening the system editor sends no clock request here; the clock comes with the whole read
    // or from the editor's button.
    e.FirstClockRead = TLargeClockRead::Never;
    // Unlike the 16-input GSM list, names stay beside their records: input 0 gives types 2 and 60,
    // then input 1 the same. No step here is a Group, so none is re-requested as a whole on
    // account of its first record.
    m.MissingList = {
        Times({PPartitionName}, 4),
        One(PDescriptions),
        One(PSystem),
        One(PChannels),
        One(PPartitionCount),
        One(PPartition),
        Times({PGateway}, 2),
        Times({PInputName, PShortInput}, 8),
        Times({POutputFunction}, 36),
        Each({POutputPartition}, C::OutputsCopy),
        Each({PUserName, PUser, PUserPartitions}, C::Users),
        Each({PSetTypeName, PSetType}, C::ArmingTypes),
        Each({PButtonSetType}, C::Partitions),
        Each({PTimer}, C::Timers),
        Times({PKeypad}, 4),
        One(PSmsDelivery, W::Sms),
        Times({PSmsPhone, PRemotePhone}, 2, W::Sms),
        Times({PSim}, 2),
        Times({PServer}, 2),
    };
    return m;
}

TLargeSeriesModel MakeJux()
{
    TLargeSeriesModel m;
    m.ClassName = "TVarskJux";
    // The image keeps room for 16 inputs although 8 are announced. The short inputs therefore take
    // 16 × 14 = 224 bytes and users start at 224, against 112 on the 8-input GSM page. Reducing
    // the room to 8 would move every table behind the first.
    m.Layout = BuildLargeLayout({16, 6, 4, false});
    m.Inputs = 8;
    m.RadioGateways = 3;
    m.Codes = {{57}};
    m.ReadList = Join({{One(PDescriptions), One(PSystem)}, ReadBody(), ReadTail(), {One(PClock)}});
    // One login before the first write, none between the groups.
    m.WriteList = Join({{Login(), One(PDescriptions), One(PSystem), One(PChannels), Each({PGateway}, C::GatewaysWrite)},
                        WriteGroups(false)});
    m.SystemWriteList = {One(PSystem)};
    TLargeEditors& e = m.Editors = CommonEditors(false);
    e.Channel = &Make<TLargeChannelForm, TChanEditFrmJuxRadio, TCommForm*>;
    e.System = &Make<TLargeSystemForm, TTimeFormJux, TCommForm*>;
    e.Status = &Make<TLargeStatusForm, TStatJuxRForm, TSessionEngine*>;
    e.StatusName = "StatJuxRForm";
    e.OwnOutputTypesCode = 57;
    e.OwnOutputTypes = &TOutputsJuxForm_gsm::TypeList;
    e.PadsPartitionName = true;
    return m;
}
}  // namespace

// Lays the tables end to end, each starting where the one before stopped. Inserting, resizing or
// reordering a table moves everything after it, and with it the meaning of images already laid out
// this way.
TConfigLayout BuildLargeLayout(const TLargeImageShape& shape)
{
    TConfigLayout layout;
    int at = 0;
    const auto add = [&](quint8 type, int count, int size, int wire = -1) {
        // Only count × size moves the offset; wire does not. With 16 inputs the output functions
        // start at 1120, so function 1 lies at 1127 and its 14 wire bytes span functions 1 and 2.
        layout.Records.push_back({type, count, size, at, wire});
        at += count * size;
    };
    const int in = shape.InputRoom;
    add(PShortInput, in, 14);
    add(PUser, 64, 14);
    add(POutputFunction, 36, 7, 14);  // a function and the record behind it
    add(POutputPartition, 6, 1);
    add(PSystem, 1, shape.SystemSize);
    add(PChannels, 1, 6);
    add(PSetType, 16, in);            // zone bytes, one per input
    add(kSetTypeFlagsTable, 16, 1);
    add(PButtonSetType, 4, 1);
    add(PTimer, 4, 5);
    add(PDescriptions, 1, 28);
    add(PKeypad, 4, 7, 8);            // a keypad and the byte behind it
    add(PSetTypeName, 16, 17);
    add(PUserName, 64, 17);
    add(PInputName, in, 17);
    add(PInputMeasure, in, 76);
    // These bytes belong to no record, yet they must be skipped to keep the gateways and all later
    // tables in place; the 7 bytes further down work the same way.
    at += 56;
    add(PGateway, shape.Gateways, 13);
    add(PPartition, 4, 5);
    add(PPartitionName, 4, 17);
    add(PPartitionCount, 1, 1);
    add(PUserPartitions, 64, 2);
    add(PEventSend, 1, 4);
    at += 7;
    add(PGatewayUse, 186, 1);
    // The GSM tables come last, so having them or not moves none of the tables above.
    if (shape.GsmTables) {
        add(PSim, 2, 68);
        add(PServer, 2, 22);
        add(PSmsPhone, 2, 13);
        add(PRemotePhone, 2, 13);
        add(PNetGroupNumber, 1, 1, 2);  // the number and the byte behind it
        add(PNetGroupCount, 1, 2);
        add(PSmsDelivery, 1, 2);
    }
    // The running offset is now the total: 5111 bytes for the shape {16, 5, 4, false} and 5322 for
    // {16, 5, 2, true}.
    layout.ImageSize = at;
    return layout;
}

// Returns a copy of the first row whose code matches, so a second row with the same code would
// have no effect.
TLargeCodeCaps TLargeSeriesModel::Caps(int code) const
{
    for (const TLargeCodeCaps& c : Codes)
        if (c.Code == code)
            return c;
    // A code the page does not know (a file of another model): everything the
    // page has.
    TLargeCodeCaps caps;
    // The struct's defaults supply the rest: SMS, network groups, RS-485 and keypads on, the
    // firmware advisory and the single gateway name off.
    caps.Code = code;
    return caps;
}

// Built once, on first use; the pages keep references to them.
const TLargeSeriesModel& VyrGsmModel()
{
    // A function-local static is initialised on the first call, so a caller does not depend on the
    // order in which other static objects are set up. It lives until the program ends, which is
    // what lets pages hold a reference.
    static const TLargeSeriesModel m = MakeVyrGsm();
    return m;
}
const TLargeSeriesModel& VyrModel()
{
    static const TLargeSeriesModel m = MakeVyr();
    return m;
}
const TLargeSeriesModel& JuxGsmModel()
{
    static const TLargeSeriesModel m = MakeJuxGsm();
    return m;
}
const TLargeSeriesModel& JuxModel()
{
    static const TLargeSeriesModel m = MakeJux();
    return m;
}
