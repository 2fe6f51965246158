#pragma once
// The older panel family as data: the 5579-byte panel configuration image
// that every older page keeps (one layout table), and what a page of the
// family announces and offers (capacities, gateway names, zone and output
// function lists).  One page class (TVarskQel) carries the image; its
// variants name their own model.

#include "pages/CommForm.h"

#include <QStringList>
#include <array>
#include <vector>

// Parameter types of the older family.
enum OlderParam : quint8 {
    OpInput = 0,
    OpInputName = 2,
    OpInputMeasure = 3,
    OpMeasureCalib = 4,
    OpUser = 5,
    OpUserName = 6,
    OpOutputFunction = 7,
    OpChannels = 9,
    OpGateway = 10,
    OpKeypad = 11,
    OpSetType = 12,
    OpSetTypeName = 13,
    OpTimer = 14,
    OpQuickArm = 15,
    OpDescriptions = 16,
    OpSerial = 17,
    OpRangeStart = 18,
    OpRangeWidth = 19,
    OpClock = 25,
    OpPartition = 27,
    OpPartitionCount = 28,
    OpOutputPartition = 29,
    OpPartitionName = 30,
    OpUserPartitions = 31,
    OpEventSend = 32,
    OpGatewayUse = 33,
    OpRemoteCode = 55,
    OpBulkLoad = 96,
    OpMeasureSettings = 109,
};

// The arming types' flag bytes: no request names them (they travel at the
// end of a type-12 record); their key lies above every parameter type.
constexpr quint8 kOlderSetTypeFlags = 0xF0;

// The live state node of the measuring panel and its picture.
constexpr int kKindDeviceState = 25;
constexpr int kStateImage = 21;

// The image of the older panels; its tables lie at the offsets the
// configuration files fix.
const TConfigLayout& PanelConfigLayout();
// The measuring panel's image: the panel image and the 4-byte measuring
// settings (period, power preset time) behind it.
const TConfigLayout& MeasuringPanelLayout();
constexpr int kMeasuringPanelImageSize = 5583;

struct TOlderModel
{
    const char* ClassName = "";
    std::vector<int> Codes;
    // What InitDefaults announces in the main window's identity record.
    int Inputs = 16;
    int Outputs = 5;
    int Sounders = 0;
    int RadioGateways = 3;
    int Rs485Gateways = 1;
    int Partitions = 4;
    int Timers = 4;
    int Users = 64;
    int FunctionsPerOutput = 6;
    quint8 Capability = 0xBF;
    std::array<quint32, 6> ZoneFunctionCodes{1, 0, 4, 3, 6, 7};
    // The channel editor's gateway choice ("GNames"); a gateway byte is a
    // position in it.
    QStringList GatewayNames;
    // The output editor's function list by device type code; null: the
    // editor keeps its own.
    QStringList (*OutputTypes)(int typeCode) = nullptr;
    // The arming-type editor's zone-function names; null: the editor's own
    // list for the device type.
    QStringList (*ZoneTypeNames)() = nullptr;
    // The tree's "Локальные пульты" and "Разделы" folders.
    bool KeypadFolder = true;
    bool PartitionFolder = true;
    // Everything lies in partition 1: the editors offer no partition choice,
    // an input's zone number is its own number.
    bool SinglePartition = false;
    // The partition count the page hands its timer, user, output and keypad
    // editors; -1: the image's partition count.
    int EditorPartitionCount = -1;
    // Every gateway is an RS-485 one.
    bool AllGatewaysRs485 = false;
    // The additional-equipment editor offers power over RS-485.
    bool PowerOverRs485 = false;
    // Empty partition, arming-type, input and user names get default texts.
    bool DefaultNames = false;
    // The channel nodes (the fourth is the measuring channel) and the word
    // behind a radio gateway's node.
    int Channels = 3;
    const char* RadioGatewaySuffix = " (радиоканал)";
    // Partition tables (types 27, 28, 30, 31) and output partitions (29) go
    // to the device.
    bool PartitionTables = true;
    // What single writes send beside their own records: the channel block
    // with the system settings, the partition's quick-arm byte with an input.
    bool SystemWritesChannels = true;
    bool InputWritesQuickArm = true;
    // The system editor shows the clock difference last read.
    bool ClockOnOpen = false;
    // The text report covers the whole configuration.
    bool WholeReport = false;
    // The image's layout (null: PanelConfigLayout).
    const TConfigLayout& (*Layout)() = nullptr;
    // The caption of the node of the power options (kind 13); with measuring
    // settings its editor shows them too and its write sends them.
    const char* AdditionalCaption = "Дополнительное оборудование";
    bool MeasuringSettings = false;
    // The tree ends with the live state node.
    bool StateNode = false;
};

// 16 inputs, up to four partitions; type codes 7, 27, 47.
const TOlderModel& QelModel();
// The cable variant without partitions; type codes 5, 11.
const TOlderModel& ZavModel();
// The variant with four RS-485 gateways; type codes 22, 23, 48.
const TOlderModel& VoxModel();
// The cable variant with partitions; type code 26.
const TOlderModel& YekModel();
// 8 inputs, one partition; type codes 9, 29.
const TOlderModel& QimModel();
// 16 inputs of four kinds with measuring settings, one partition; type codes
// 14, 21.
const TOlderModel& WuzModel();
// The zone-function names the older pages hand to their arming-type editors
// and print in their reports (code = position).  The editors' own lists
// (editors/ZoneFunctions.h) name the UPS input otherwise.
namespace OlderPageLists {
// The 8-input page: 20 names.
QStringList GuardFunctListQim();
// The 16-input page: 18 names.
QStringList GuardFunctListQelR2();
// The cable page with partitions and the RS-485 page: the 16-input page's 18.
QStringList GuardFunctListQelR();
}  // namespace OlderPageLists

// The measuring panel's 20 zone functions (code = position), as its
// arming-type editor lists them.
QStringList WuzZoneFunctionNames();
