/*
 * Builds the descriptions of the older panels that the rest of the program reads: a byte layout of
 * the configuration image, and per model a set of type codes, counts, captions and switches. The
 * Make functions fill a model by value, some starting from another model's result, and change just
 * what differs; fields they leave alone keep the defaults of TOlderModel. The accessors at the end
 * build their object on the first call and then return the same constant object until the program
 * exits. Name lists and the measuring layout are stored in a model as functions, so they are
 * produced when called.
 */
#include "models/older/OlderModel.h"

#include "editors/OutputEditForm.h"
#include "editors/ZoneFunctions.h"
#include "protocol/InputRecords.h"
#include "protocol/Records.h"
#include "protocol/Text.h"

namespace {
// Offsets are written by hand and not summed from the entries, so a changed count or record size
// means moving each later offset as well. Check an entry by adding count × size to its offset: 16
// set types of 16 bytes from 1585 end at 1841, where the flags begin. The gaps noted between
// entries are part of the image and must stay counted. Keypads lie 7 bytes apart, (1937 - 1909) /
// 4, though 8 go on the wire.
TConfigLayout MakePanelLayout()
{
    TConfigLayout l;
    l.ImageSize = kPanelConfigImageSize;
    // type, records, bytes each, offset, bytes on the wire
    l.Records = {
        {OpInput, 16, InputRecord::Size, 0},
        {OpUser, 64, UserRecord::Size, 256},
        {OpOutputFunction, 30, OutputFunctionRecord::Size, 1152},  // 5 outputs × 6 functions
        {OpOutputPartition, 5, 1, 1572},
        {OpChannels, 1, 8, 1577},
        {OpSetType, 16, 16, 1585},  // zone bytes: one per input, whatever the device's inputs
        {kOlderSetTypeFlags, 16, 1, 1841},
        {OpQuickArm, 4, 1, 1857},
        {OpTimer, 4, TimerRecord::Size, 1861},
        {OpDescriptions, 1, 28, 1881},
        // A keypad's write carries the image byte behind its record.
        {OpKeypad, 4, ExtDeviceRecord::Size, 1909, 8},
        {OpSetTypeName, 16, NameSlot::Size, 1937},
        {OpUserName, 64, NameSlot::Size, 2209},
        {OpInputName, 16, NameSlot::Size, 3297},
        // 3569: 272 zero bytes
        {OpInputMeasure, 16, InputMeasureRecord::Size, 3841},
        // 5057: 56 zero bytes
        {OpGateway, 4, GatewayRecord::Size, 5113},  // radio gateways, then RS-485
        {OpPartition, 4, PartitionRecord::Size, 5165},
        {OpPartitionName, 4, NameSlot::Size, 5185},
        {OpPartitionCount, 1, 1, 5253},
        {OpUserPartitions, 64, 2, 5254},
        {OpEventSend, 1, 4, 5382},
        // 5386: 7 zero bytes
        {OpGatewayUse, 6, 1, 5393},
        // 5399: 20 and 80 bytes of '.', then 80 zero bytes
    };
    return l;
}

// Extends its own copy of the panel layout, so PanelConfigLayout() is unaffected. The added four
// bytes go behind the common image, which leaves the common offsets valid for both.
TConfigLayout MakeMeasuringLayout()
{
    TConfigLayout l = MakePanelLayout();
    l.ImageSize = kMeasuringPanelImageSize;
    // The offset is the old image size, the first byte past the common part.
    l.Records.push_back({OpMeasureSettings, 1, 4, kPanelConfigImageSize});
    // All 32 input name slots are the device's.
    for (TRecordLayout& r : l.Records)
        if (r.Type == OpInputName)
            r.Count = 32;
    // Widening the names to 32 overlaps nothing: slots are 17 bytes, so 3297 + 32 × 17 = 3841,
    // exactly where the measuring blocks start. The second 16 slots fill the 272 bytes that the
    // common layout leaves as zeros.
    return l;
}

// Also the base of MakeWuz, so a field set here reaches that model too unless it is overridden
// there.
TOlderModel MakeQel()
{
    TOlderModel m;
    m.ClassName = "TVarskQel";
    m.Codes = {7, 27, 47};
    m.GatewayNames = {"Шлюз 1 (радиоканал)", "Шлюз 2 (радиоканал)", "Шлюз 3 (радиоканал)", "Шлюз 4 (485)"};
    m.OutputTypes = [](int) { return TOutputsForm::FunctQelList(); };
    m.ZoneTypeNames = &OlderPageLists::GuardFunctListQelR2;
    return m;
}

// The cable pages list their gateways under shorter names and have no
// measuring inputs.
TOlderModel MakeCable(const char* className, std::vector<int> codes)
{
    TOlderModel m;
    m.ClassName = className;
    m.Codes = std::move(codes);
    m.Capability = 0x9F;
    m.GatewayNames = {"Шлюз 1 (радио)", "Шлюз 2 (радио)", "Шлюз 3 (радио)", "Шлюз 4 (485)"};
    return m;
}

// Output types and zone names are not set here or in MakeCable, so the defaults of TOlderModel
// apply.
TOlderModel MakeZav()
{
    TOlderModel m = MakeCable("TVarskZav", {5, 11});
    m.KeypadFolder = false;
    m.PartitionFolder = false;
    m.SinglePartition = true;
    return m;
}

TOlderModel MakeYek()
{
    TOlderModel m = MakeCable("TVarskYek", {26});
    // What the cable page does not name it takes from the 16-input page.
    m.OutputTypes = [](int) { return TOutputsForm::FunctQelList(); };
    m.ZoneTypeNames = &OlderPageLists::GuardFunctListQelR;
    return m;
}

// Starts from the defaults and not from MakeCable, so a change to the cable models does not reach
// this one. With no RS-485 gateway the name list has three entries, not four.
TOlderModel MakeQim()
{
    TOlderModel m;
    m.ClassName = "TTVarskQim";
    m.Codes = {9, 29};
    m.Inputs = 8;
    m.Outputs = 4;
    m.Sounders = 1;
    m.Rs485Gateways = 0;
    m.Partitions = 1;
    m.Users = 33;
    m.Capability = 0xB9;
    m.ZoneFunctionCodes = {1, 0, 4, 4, 5, 6};
    m.GatewayNames = {"Шлюз 1 (радио)", "Шлюз 2 (радио)", "Шлюз 3 (радио)"};
    m.OutputTypes = [](int) { return TOutputsForm::FunctQimList(); };
    m.ZoneTypeNames = &OlderPageLists::GuardFunctListQim;
    m.KeypadFolder = false;
    m.PartitionFolder = false;
    m.SinglePartition = true;
    m.Channels = 4;
    m.RadioGatewaySuffix = "";
    m.PartitionTables = false;
    m.SystemWritesChannels = false;
    m.InputWritesQuickArm = false;
    m.ClockOnOpen = true;
    m.WholeReport = true;
    return m;
}

// Keeps the gateway names and output types of MakeQel. The lower counts of users and partitions do
// not shrink the image: its layout still holds 64 user and 4 partition records, so offsets stay
// the same.
TOlderModel MakeWuz()
{
    TOlderModel m = MakeQel();
    m.ClassName = "TVarskWuz";
    m.Codes = {14, 21};
    m.Partitions = 1;
    m.Users = 33;
    m.ZoneTypeNames = &WuzZoneFunctionNames;
    m.PartitionFolder = false;
    m.EditorPartitionCount = 0;
    m.Channels = 4;
    // Stores the function, not its result; the layout is built when it is first called.
    m.Layout = &MeasuringPanelLayout;
    m.AdditionalCaption = "Режимы работы";
    m.MeasuringSettings = true;
    m.StateNode = true;
    return m;
}

TOlderModel MakeVox()
{
    TOlderModel m;
    m.ClassName = "TVarskVox";
    m.Codes = {22, 23, 48};
    m.RadioGateways = 0;
    m.Rs485Gateways = 4;
    m.Capability = 0x9F;
    m.GatewayNames = {"Шлюз 1 (485)", "Шлюз 2 (485)", "Шлюз 3 (485)", "Шлюз 4 (485)"};
    // The output list depends on the device's type code: 48 gets the new list, 22 and 23 the one
    // shared with MakeQel.
    m.OutputTypes = [](int typeCode) {
        return typeCode == 48 ? TOutputsForm::FunctQelListNew() : TOutputsForm::FunctQelList();
    };
    m.ZoneTypeNames = &OlderPageLists::GuardFunctListQelR;
    m.AllGatewaysRs485 = true;
    m.PowerOverRs485 = true;
    m.DefaultNames = true;
    return m;
}
}  // namespace

// Order matters where a position serves as the function code. One fire zone entry here puts
// "Быстрая зона" at 4.
QStringList OlderPageLists::GuardFunctListQim()
{
    return {"Зона с задержкой", "Внутренняя зона", "24х.часовая", "Пожарная зона", "Быстрая зона",
            "Постан. тумблером", "Постан. кнопкой", "Снятие кнопкой", "Кнопка \"Тревога\"", "Кнопка \"Пожар\"",
            "Сброс пож. трев.", "Вход ИБП \"Tovrin\"", "Авария напр. ИБП", "Авария аккум. ИБП", "Вход отметки",
            "Управл. выходом", "Флаг пользоват.1", "Флаг пользоват.2", "Флаг пользоват.3", "Флаг пользоват.4"};
}

// Two fire zone entries, passive at 3 and active at 4, push the later names down by one against
// the Qim list: "Быстрая зона" is 5 and "Кнопка "Тревога"" 9.
QStringList OlderPageLists::GuardFunctListQelR2()
{
    return {"Зона с задержкой", "Внутренняя зона", "24х.часовая", "Пожарн. зона пасс.", "Пожарн. зона акт.",
            "Быстрая зона", "Постан. тумблером", "Постан. кнопкой", "Снятие кнопкой", "Кнопка \"Тревога\"",
            "Кнопка \"Пожар\"", "Сброс пож. трев.", "Вход ИБП \"Tovrin\"", "Авария напр. ИБП", "Авария аккум. ИБП",
            "Вход отметки", "Управл. выходом", "Флаг пользоват.1"};
}

// Shares its content with the R2 list, so an edit there also changes what the Yek and Vox models
// show.
QStringList OlderPageLists::GuardFunctListQelR()
{
    return GuardFunctListQelR2();
}

// Positions match the Qim list, with a single fire zone at 3, but the last entry, 19, is "Внеоч.
// передача" instead of a fourth user flag.
QStringList WuzZoneFunctionNames()
{
    return {"Зона с задержкой", "Внутренняя зона", "24х.часовая", "Пожарн. зона ", "Быстрая зона",
            "Постан. тумблером", "Постан. кнопкой", "Снятие кнопкой", "Кнопка \"Тревога\"", "Кнопка \"Пожар\"",
            "Сброс пож. трев.", "Вход ИБП \"Varsk\"", "Авария напр. ИБП", "Авария аккум. ИБП", "Вход отметки",
            "Управл. выходом", "Флаг пользоват.1", "Флаг пользоват.2", "Флаг пользоват.3", "Внеоч. передача"};
}

// The local static is initialised once, even with several threads calling, and the reference stays
// valid for callers that keep it.
const TConfigLayout& PanelConfigLayout()
{
    static const TConfigLayout layout = MakePanelLayout();
    return layout;
}

const TConfigLayout& MeasuringPanelLayout()
{
    static const TConfigLayout layout = MakeMeasuringLayout();
    return layout;
}

const TOlderModel& WuzModel()
{
    static const TOlderModel model = MakeWuz();
    return model;
}

const TOlderModel& QelModel()
{
    static const TOlderModel model = MakeQel();
    return model;
}

const TOlderModel& ZavModel()
{
    static const TOlderModel model = MakeZav();
    return model;
}

const TOlderModel& VoxModel()
{
    static const TOlderModel model = MakeVox();
    return model;
}

const TOlderModel& QimModel()
{
    static const TOlderModel model = MakeQim();
    return model;
}

const TOlderModel& YekModel()
{
    static const TOlderModel model = MakeYek();
    return model;
}
