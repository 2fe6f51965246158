#pragma once
// What tells the four large-series pages apart, as data: the shape of the
// configuration image, the capabilities per device type code, and the lists
// of requests of a whole read, a whole write and a re-request of missing
// records.  One page class (TLargeSeriesPage) carries every list; a model only
// names its own.

#include "pages/CommForm.h"

#include <QStringList>
#include <QtGlobal>
#include <vector>

class TGatewayEditBase;
class TInputEditBase;
class TLargeChannelForm;
class TLargeGprsForm;
class TLargeStatusForm;
class TLargeSystemForm;
class TOutputsFormBase;
class TSetEditFrm;

// Image tables that no request names: the arming types' flag bytes sit
// beside their zone bytes (both are parameter type 12 on the wire).  Their
// key lies above every parameter type a device uses.
constexpr quint8 kSetTypeFlagsTable = 0xF0;

// Parameter types of the large series.
enum LargeParam : quint8 {
    PInputName = 2,
    PInputMeasure = 3,
    PMeasureCalib = 4,
    PUser = 5,
    PUserName = 6,
    PGateway = 10,
    PKeypad = 11,
    PSetType = 12,
    PSetTypeName = 13,
    PTimer = 14,
    PButtonSetType = 15,
    PDescriptions = 16,
    PSerial = 17,
    PRangeStart = 18,
    PRangeWidth = 19,
    PClock = 25,
    PPartition = 27,
    PPartitionCount = 28,
    POutputPartition = 29,
    PPartitionName = 30,
    PUserPartitions = 31,
    PEventSend = 32,
    PGatewayUse = 33,
    PShortInput = 60,
    POutputFunction = 62,
    PSystem = 63,
    PChannels = 64,
    PSim = 89,
    PServer = 90,
    PSmsPhone = 91,
    PRemotePhone = 92,
    PBulkLoad = 96,
    PNetGroupNumber = 97,
    PNetGroupCount = 98,
    PSmsDelivery = 101,
};

// The shape of one page's image; the tables lie one behind the other in a
// fixed order (see BuildLargeLayout).
struct TLargeImageShape
{
    int InputRoom = 16;   // input tables (60, 2, 3) and zone bytes per arming type
    int SystemSize = 5;   // SystemRecord: 5 on the 16-input pages, 6 on the 8-input ones
    int Gateways = 2;     // GatewayRecord table
    bool GsmTables = false;  // SIM cards, servers, phones, network groups, SMS delivery
};
TConfigLayout BuildLargeLayout(const TLargeImageShape& shape);

// What differs between device type codes of one page.
struct TLargeCodeCaps
{
    int Code = 0;
    bool Sms = true;        // SMS tables (91, 92, 101)
    bool NetGroups = true;  // network groups (97, 98), GSM pages only
    bool Rs485 = true;      // an RS-485 gateway
    bool Keypads = true;    // the "Локальные пульты" group of the tree
    bool FirmwareAdvisory = false;  // firmware 14.7 must be replaced
    bool SingleGatewayName = false; // the channel editors offer only "Шлюз gsm"
};

// The count that drives a step of a request list.  The counts named here
// come from the main window's identity record unless "Copy" says the page's
// copy; every count is clamped to the image's tables.
enum class TLargeCount : quint8 {
    Fixed,
    Users,
    Inputs,
    Outputs,
    OutputsCopy,
    OutputFunctions,  // outputs × functions per output
    Partitions,
    ArmingTypes,      // partitions × 4
    Timers,
    GatewaysRead,     // GSM gateway or radio gateways, then the copy's RS-485 ones
    GatewaysWrite,    // the same with the main window's RS-485 count
};

// The condition that governs a step.
enum class TLargeWhen : quint8 { Always, Sms, NetGroups, SeveralPartitions };

// One step of a request list: for each index below the count, one request
// of each type in order ("per input 2 then 60"); or a login between groups;
// or identity items.
struct TLargeStep
{
    enum TWhat : quint8 { Params, Login, Info };
    TWhat What = Params;
    std::vector<quint8> Types;  // Info: the identity items
    TLargeCount Count = TLargeCount::Fixed;
    int Fixed = 1;
    TLargeWhen When = TLargeWhen::Always;
    // Re-requests: all of the step's records when its first one is missing,
    // none otherwise.
    bool WholeWhenFirstMissing = false;
};
using TLargeList = std::vector<TLargeStep>;

// The pages' root nodes that the page's own code revisits, by their image.
enum class TLargeRoot : int {
    Inputs = 8,
    Outputs = 9,
    ArmingTypes = 12,
    Keypads = 7,
    Timers = 11,
    Users = 10,
    Partitions = 14,
};

// When the system settings editor reads the device clock as it opens.
enum class TLargeClockRead : quint8 { Never, WhenIdle, Always };

// The editors a page opens for the nodes of its tree and what it sets up in
// them beyond their binds.
struct TLargeEditors
{
    TInputEditBase* (*Input)(TCommForm* page) = nullptr;
    TSetEditFrm* (*SetType)(TCommForm* page) = nullptr;
    TOutputsFormBase* (*Output)(TCommForm* page, const QString& presetsDir) = nullptr;
    TGatewayEditBase* (*Gateway)(TCommForm* page) = nullptr;
    TLargeChannelForm* (*Channel)(TCommForm* page) = nullptr;
    TLargeSystemForm* (*System)(TCommForm* page) = nullptr;
    // GSM pages: the GPRS/SMS settings (owned by the application).
    TLargeGprsForm* (*Gprs)(TCommForm* owner) = nullptr;
    // The live status form (owned by the application) and its form name.
    TLargeStatusForm* (*Status)(TSessionEngine* main) = nullptr;
    const char* StatusName = "";
    // The channel editors' gateway names; a gateway byte is a position.
    QStringList GatewayNames;
    // The SystemRecord bit that renames access level 2 "Отметка на объекте"
    // (byte -1: never renamed).
    int MarkLevelByte = -1;
    int MarkLevelBit = 0;
    // The access-code editor's "Считать ключ" reads a key through the main
    // window (else the editor chooses key or code).
    bool ReadKeyByWindow = true;
    // With this type code the output editor offers the page's own function
    // list.
    int OwnOutputTypesCode = 0;
    QStringList (*OwnOutputTypes)() = nullptr;
    // Every input may be an active fire zone; the highest zone number.
    bool ActiveFireOnEveryInput = false;
    int ZoneMax = 16;
    TLargeClockRead FirstClockRead = TLargeClockRead::Always;
    // "Переход на летнее/зимнее время" reads "Экономия трафика" on software
    // versions 12.8.x.y with y above 0.
    bool TrafficSavingCaption = false;
    // A partition name is blank-padded in place before it is written.
    bool PadsPartitionName = false;
};

struct TLargeSeriesModel
{
    const char* ClassName = "";
    TConfigLayout Layout;
    int Inputs = 16;         // announced inputs
    int RadioGateways = 0;   // announced radio gateways (radio pages 3)
    bool Gsm = false;        // GSM settings node, GSM gateway, bulk loads
    // The tree's RS-485 gateways: -1 as many as the page's copy announces,
    // else this number.
    int TreeRs485 = -1;
    std::vector<TLargeCodeCaps> Codes;
    TLargeList ReadList;     // behind the read prologue
    TLargeList WriteList;    // behind BeginWriteAll
    TLargeList MissingList;  // re-requests after a bulk load
    // Single writes after the system settings and the GPRS/SMS settings
    // editors applied.
    TLargeList SystemWriteList;
    TLargeList GprsWriteList;
    TLargeEditors Editors;
    // Re-requests report the whole configuration queue (else only what they queued).
    bool MissingReportsQueue = false;
    // A type-27 reply takes its common-partition bit from type 28's
    // common-partition count (the 16-input pages).
    bool CommonFromPartitionCount = false;

    TLargeCodeCaps Caps(int code) const;
};

const TLargeSeriesModel& VyrGsmModel();
const TLargeSeriesModel& VyrModel();
const TLargeSeriesModel& JuxGsmModel();
const TLargeSeriesModel& JuxModel();
