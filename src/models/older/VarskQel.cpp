// The older 16-input page: image, defaults, reply storage, whole transfers,
// the file body and the tree.  Editors and single writes are in
// VarskQelEditing.cpp.

#include "models/older/VarskQel.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/Text.h"

#include <QIODevice>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

namespace {
constexpr int kSetTypeRow = 16;      // zone bytes per arming type in the image
constexpr quint8 kZoneBits = 0x07;
constexpr quint8 kSetTypeFlagBits = 0x03;
constexpr quint8 kCommonCountBit = 0x10;  // PartitionCountByte: a common partition exists
constexpr int kKeypads = 4;
constexpr int kFixedTimers = 4;
constexpr int kFixedPartitionNames = 4;

// The older family's editing as the panel base describes it.
TPanelTraits OlderTraits(const TOlderModel& model)
{
    TPanelTraits p;
    p.Types.Input = OpInput;
    p.Types.OutputFunction = OpOutputFunction;
    p.Types.Channels = OpChannels;
    p.SinglePartition = model.SinglePartition;
    p.EditorPartitionCount = model.EditorPartitionCount;
    p.Keypads = kKeypads;
    // Bits 1-4 of an output's (or a sounder's) byte name its partition.
    p.OutputsWithSounders = true;
    p.PackedOutputs = false;
    p.InputPartitionByte = InputRecord::PartitionByte;
    p.ClampsPartitionCount = true;
    p.PartitionTables = model.PartitionTables;
    p.GatewayKind = model.AllGatewaysRs485 ? TPanelGatewayKind::AllRs485 : TPanelGatewayKind::RadioThenRs485;
    return p;
}
}  // namespace

TVarskQel::TVarskQel(TSessionEngine* main) : TVarskQel(main, QelModel()) {}

// model_ is initialised after the base, so the base's arguments are taken from the parameter. A
// model without its own Layout gets the common panel layout.
TVarskQel::TVarskQel(TSessionEngine* main, const TOlderModel& model)
    : TAlarmPanelPage(main, model.Layout ? &model.Layout() : &PanelConfigLayout(), OlderTraits(model)), model_(model)
{
    InitPanelConfigImage(ConfigBlock.data());
}

// ---- counts -------------------------------------------------------------------------

int TVarskQel::RadioGatewayCount() const
{
    return std::min<int>(main_->DeviceInfo.RadioGatewayCount(), TableCount(OpGateway));
}

// Bytes 2-5 of the user record are taken as one 32-bit number and bytes 6-11 are added one by one;
// a zero sum counts as no code. With just byte 6 set to 5 the sum is 5 and the user has one. A
// user without a record has none.
bool TVarskQel::UserHasCode(int user)
{
    const quint8* r = Record(OpUser, user);
    if (!r)
        return false;
    quint32 sum = GetLe32(r + 2);
    for (int i = 6; i < 12; ++i)
        sum += r[i];
    return sum != 0;
}

// ---- defaults --------------------------------------------------------------------------

void TVarskQel::InitDefaults()
{
    // info is a reference to the engine's record, so the setters change that one; the page's own
    // DeviceInfo is copied from it at the end. Later code takes counts from both, so they must
    // agree.
    DeviceInfoRecord& info = main_->DeviceInfo;
    info.SetInputCount(quint8(model_.Inputs));
    info.SetOutputCount(quint8(model_.Outputs));
    info.SetSounderCount(quint8(model_.Sounders));
    info.SetRadioGatewayCount(quint8(model_.RadioGateways));
    info.SetRs485GatewayCount(quint8(model_.Rs485Gateways));
    info.SetPartitionCount(quint8(model_.Partitions));
    info.SetTimerCount(quint8(model_.Timers));
    info.SetUserCount(quint8(model_.Users));
    info.SetFunctionsPerOutput(quint8(model_.FunctionsPerOutput));
    info.SetCapabilityBits(model_.Capability);
    main_->ZoneFunctionCodes = model_.ZoneFunctionCodes;
    if (model_.DefaultNames)
        SetDefaultNames();
    DeviceInfo = info;
}

// An empty name (first byte 0) gets its text with the NUL, unpadded; only
// partition 1's arming types are named, and a user is named by its own
// index.
void TVarskQel::SetDefaultNames()
{
    const auto name = [this](quint8 type, int index, const QString& text) {
        quint8* slot = Record(type, index);
        // A missing slot, or one that already has text, is left as it is, so names already present
        // survive.
        if (!slot || slot[0] != 0)
            return;
        // Cp1251 has one byte per character, so the cut splits none, and Size - 1 keeps room for
        // the NUL.
        const QByteArray bytes = ToCp1251(text).left(NameSlot::Size - 1);
        std::memcpy(slot, bytes.constData(), size_t(bytes.size()));
        slot[bytes.size()] = 0;
    };
    for (int p = 0; p < TableCount(OpPartitionName); ++p)
        name(OpPartitionName, p, "Раздел " + QString::number(p + 1));
    for (int n = 0; n < 4; ++n)
        name(OpSetTypeName, n, "Постановка " + QString::number(n + 1));
    for (int j = 0; j < TableCount(OpInputName); ++j)
        name(OpInputName, j, "Вход " + QString::number(j + 1));
    for (int u = 0; u < TableCount(OpUserName); ++u)
        name(OpUserName, u, "Пользователь " + QString::number(u));
}

// ---- replies ---------------------------------------------------------------------------------

void TVarskQel::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    if (!data)
        return;
    if (count <= 0) {
        // An empty serial-number reply is judged as a short one.
        if (type == OpSerial)
            StoreSerialReply(data, count);
        else
            NoteEmptyReply(type, index);
        return;
    }
    // A reply shorter than its record stores the bytes it carries and is
    // reported: the read ends incomplete.
    DeviceInfoRecord& info = main_->DeviceInfo;
    switch (type) {
    case OpInputName:
    case OpUserName:
    case OpSetTypeName:
    case OpPartitionName:
        StoreName(type, index, data, count);
        return;
    // Once bytes are stored the record counts as known, which QueueInputWrite requires before a
    // whole write sends it.
    case OpInputMeasure:
        // As many bytes as the device gives, at most the record's.
        if (StoreRecord(type, index, data, count, ShortReply::Usual) > 0)
            measureKnown_.set(index);
        return;
    case OpMeasureCalib:
        // The missing tail of a short reply keeps its old bytes in the block, and bytes beyond the
        // block are dropped.
        NoteIfShort(type, index, count, int(MeasureCalibrationBlock.size()));
        std::memcpy(MeasureCalibrationBlock.data(), data,
                    size_t(std::min<int>(count, int(MeasureCalibrationBlock.size()))));
        return;
    case OpSetType:
        StoreSetType(index, data, count);
        return;
    case OpSerial:
        StoreSerialReply(data, count);
        return;
    case OpRangeStart:
    case OpRangeWidth:
        NoteIfShort(type, index, count, 4);
        // The start of the range lies at bytes 14-17 of the device information, the width at
        // 18-21.
        std::memcpy(info.Data() + (type == OpRangeStart ? 14 : 18), data, size_t(std::min(count, 4)));
        return;
    case OpClock:
        NoteIfShort(type, index, count, DeviceTimeRecord::WireSize);
        std::memcpy(main_->DeviceTime.Bytes.data(), data, size_t(std::min(count, DeviceTimeRecord::WireSize)));
        return;
    case OpPartition:
        // Stored whole or not at all: StorePartition clears the table first, so a cut record would
        // cost the good one already held.
        if (!NoteIfShort(type, index, count, PartitionRecord::Size))
            StorePartition(data, count);
        return;
    case OpInput:
    case OpUser:
    case OpOutputFunction:
    case OpChannels:
    case OpGateway:
    case OpKeypad:
    case OpTimer:
    case OpQuickArm:
    case OpDescriptions:
    case OpPartitionCount:
    case OpOutputPartition:
    case OpUserPartitions:
    case OpEventSend:
    case OpGatewayUse:
        // Only within the table and the record; a keypad keeps its 7 bytes.
        StoreRecord(type, index, data, count);
        return;
    default:
        return;
    }
}

// One byte per input of the device, then the flag byte: only the bits the
// arming type uses are replaced.
void TVarskQel::StoreSetType(int index, const quint8* data, int count)
{
    quint8* zones = SetTypeZoneFlags(index);
    quint8* flags = SetTypeFlags(index);
    if (!zones || !flags)
        return;
    // The flag byte follows the last input's byte: with 8 inputs data[0] to data[7] are zones and
    // data[8] the flags. A reply of 6 bytes updates six zones and leaves the other zones and the
    // flags alone.
    const int inputs = InputCount();
    NoteIfShort(OpSetType, index, count, inputs + 1);  // a byte per input, then the flags
    const int stored = std::min(inputs, count);
    // Bits outside the mask survive: 0xA8 in the image and 0x05 from the device give 0xAD.
    for (int i = 0; i < stored; ++i)
        zones[i] = quint8((zones[i] & ~kZoneBits) | (data[i] & kZoneBits));
    if (inputs < count)
        *flags = quint8((*flags & ~kSetTypeFlagBits) | (data[inputs] & kSetTypeFlagBits));
}

// The device keeps the record of the one common partition, which names its
// own partition in the low nibble of byte 4; its common flag is the low bit
// of type 28's common-partition count (read before it).
void TVarskQel::StorePartition(const quint8* data, int count)
{
    if (count < PartitionRecord::Size)
        return;
    // 0x23 in byte 4 names partition 3. A number past the table returns before anything is
    // cleared, so the partitions held stay.
    const int partition = data[4] & 0x0F;
    if (partition >= TableCount(OpPartition))
        return;
    // Wiped first because the device has just one such record: when the common partition moves
    // from 1 to 3, the record of 1 would otherwise remain beside the new one.
    for (int p = 0; p < TableCount(OpPartition); ++p)
        std::memset(Record(OpPartition, p), 0, PartitionRecord::Size);
    quint8* record = Record(OpPartition, partition);
    std::memcpy(record, data, PartitionRecord::Size);
    PartitionRecord(record).SetCommon(*PartitionCountByte() & kCommonCountBit);
}

// ---- whole transfers -----------------------------------------------------------------------------

void TVarskQel::ReadAll()
{
    // Requests are queued between BeginReadAll and StartTransfer; QueueRecordReads itself only
    // queues, so it needs a caller that does both.
    main_->BeginReadAll();
    QueueRecordReads();
    main_->StartTransfer();
}

void TVarskQel::QueueRecordReads()
{
    // OpPartitionCount goes before OpPartition because StorePartition takes the common flag from
    // the count byte; the other way round it would use the old one.
    for (quint8 type : {OpDescriptions, OpChannels, OpEventSend, OpPartitionCount, OpPartition})
        QueueRead(type);
    // The counts from here on are taken while queuing, before any reply of this transfer, so they
    // rest on what is known of the device beforehand.
    QueueReadRange(OpPartitionName, PartitionCount());
    QueueReadRange(OpGateway, RadioGatewayCount() + DeviceInfo.Rs485GatewayCount());
    for (int i = 0; i < InputCount(); ++i) {
        QueueRead(OpInputName, i);
        QueueRead(OpInput, i);
    }
    QueueReadRange(OpOutputFunction, main_->DeviceInfo.OutputCount() * FunctionsPerOutput());
    QueueReadRange(OpOutputPartition, DeviceInfo.OutputCount());
    for (int u = 0; u < UserCount(); ++u) {
        QueueRead(OpUserName, u);
        QueueRead(OpUser, u);
        QueueRead(OpUserPartitions, u);
    }
    // Each partition has four arming types: 2 partitions read records 0 to 7. The cap holds the
    // loop inside the table.
    for (int n = 0; n < std::min(4 * PartitionCount(), TableCount(OpSetType)); ++n) {
        QueueRead(OpSetTypeName, n);
        QueueRead(OpSetType, n);
    }
    QueueReadRange(OpQuickArm, PartitionCount());
    QueueReadRange(OpTimer, TimerCount());
    QueueReadRange(OpKeypad, kKeypads);
    QueueRead(OpClock);
}

// The reads of the single-partition pages: texts, channels, events,
// gateways, inputs with their measuring records, outputs, users, arming
// types, quick-arm bytes and timers.
void TVarskQel::QueueSinglePartitionReads(int gateways)
{
    // No partition, user mask, keypad or clock reads are queued here.
    for (quint8 type : {OpDescriptions, OpChannels, OpEventSend})
        QueueRead(type);
    QueueReadRange(OpGateway, gateways);
    // Unlike QueueRecordReads, this asks for the measuring records, which makes them known to a
    // later whole write.
    for (int i = 0; i < InputCount(); ++i)
        for (quint8 type : {OpInputName, OpInput, OpInputMeasure})
            QueueRead(type, i);
    QueueReadRange(OpOutputFunction, (OutputCount() + SounderCount()) * FunctionsPerOutput());
    for (int u = 0; u < UserCount(); ++u) {
        QueueRead(OpUserName, u);
        QueueRead(OpUser, u);
    }
    for (int n = 0; n < std::min(4 * PartitionCount(), TableCount(OpSetType)); ++n) {
        QueueRead(OpSetTypeName, n);
        QueueRead(OpSetType, n);
    }
    QueueReadRange(OpQuickArm, PartitionCount());
    QueueReadRange(OpTimer, TimerCount());
}

// Builds what the device takes for one arming type from the two places the image keeps it: the row
// of zone bytes and the flag byte. An empty result means there is no such type, and
// QueueRecordWrite then queues nothing.
QByteArray TVarskQel::SetTypeWireBytes(int setType)
{
    const quint8* zones = SetTypeZoneFlags(setType);
    const quint8* flags = SetTypeFlags(setType);
    if (!zones || !flags)
        return {};
    const int inputs = InputCount();
    // A 16-input device takes 17 bytes; a smaller one 9: eight zone bytes
    // (0 where it has no input) and the flag byte.
    const int positions = inputs == kSetTypeRow ? kSetTypeRow : 8;
    // Zero-filled, so positions past the last input go out as 0: with 6 inputs, bytes 6 and 7 are
    // 0 and byte 8 has the flags.
    QByteArray bytes(positions + 1, '\0');
    for (int i = 0; i < std::min(inputs, positions); ++i)
        bytes[i] = char(zones[i] & kZoneBits);
    bytes[positions] = char(*flags & kSetTypeFlagBits);
    return bytes;
}

// The whole write and the input writes send their records through here, because an arming type
// does not travel as it lies in the image.
void TVarskQel::QueueRecordWrite(quint8 type, int index)
{
    if (type == OpSetType) {
        const QByteArray bytes = SetTypeWireBytes(index);
        if (!bytes.isEmpty())
            main_->QueueWriteParam(UBytes(bytes), int(bytes.size()), OpSetType, quint8(index));
        return;
    }
    QueueWrite(type, index);
}

// Name, record, and the measuring record where the device's block is known:
// a whole write never puts zeros or stale bytes over it.
void TVarskQel::QueueInputWrite(int input, bool wholeWrite)
{
    QueueRecordWrite(OpInputName, input);
    QueueRecordWrite(OpInput, input);
    // Kind 0 sends no measuring record. A single write sends it even if it was never read, since
    // wholeWrite is false; a whole write needs MeasureKnown as well.
    if (Input(input).Kind() != 0 && (!wholeWrite || MeasureKnown(input)))
        QueueRecordWrite(OpInputMeasure, input);
}

// Writes the image in groups, with a login queued ahead of each group after the first. Everything
// is queued before StartTransfer, and the counts are those of the device as known now.
void TVarskQel::WriteAll()
{
    main_->BeginWriteAll();
    QueueRecordWrite(OpDescriptions);
    QueueRecordWrite(OpChannels);
    if (model_.MeasuringSettings)
        QueueRecordWrite(OpMeasureSettings);
    main_->QueueLogin();
    // Radio gateways come first in the table and RS-485 ones follow, so one index runs over both;
    // the cap guards against a device that reports more than the table has.
    const int gateways = std::min<int>(main_->DeviceInfo.RadioGatewayCount() + main_->DeviceInfo.Rs485GatewayCount(),
                                       TableCount(OpGateway));
    for (int g = 0; g < gateways; ++g)
        QueueRecordWrite(OpGateway, g);
    main_->QueueLogin();
    for (int d = 0; d < kKeypads; ++d)
        QueueRecordWrite(OpKeypad, d);
    for (int i = 0; i < InputCount(); ++i)
        QueueInputWrite(i, true);
    main_->QueueLogin();
    const int functions = std::min(OutputCount() * FunctionsPerOutput(), TableCount(OpOutputFunction));
    for (int f = 0; f < functions; ++f)
        QueueRecordWrite(OpOutputFunction, f);
    main_->QueueLogin();
    // With a single partition none of these records are sent, and two logins stand in a row.
    if (PartitionCount() > 1) {
        for (int o = 0; o < OutputCount(); ++o)
            QueueRecordWrite(OpOutputPartition, o);
        QueueRecordWrite(OpPartitionCount);
        QueueCommonPartition();
        for (int p = 0; p < kFixedPartitionNames; ++p)
            QueueRecordWrite(OpPartitionName, p);
    }
    main_->QueueLogin();
    for (int u = 0; u < UserCount(); ++u) {
        QueueRecordWrite(OpUserName, u);
        QueueRecordWrite(OpUser, u);
        // Never zeros over the device's mask.
        if (UserMaskKnown(u))
            QueueRecordWrite(OpUserPartitions, u);
    }
    main_->QueueLogin();
    for (int t = 0; t < kFixedTimers; ++t)
        QueueRecordWrite(OpTimer, t);
    main_->QueueLogin();
    for (int n = 0; n < std::min(4 * PartitionCount(), TableCount(OpSetType)); ++n) {
        QueueRecordWrite(OpSetType, n);
        QueueRecordWrite(OpSetTypeName, n);
    }
    main_->QueueLogin();
    for (int p = 0; p < PartitionCount(); ++p)
        QueueRecordWrite(OpQuickArm, p);
    main_->QueueLogin();
    // The whole record (4 bytes), as the single write sends it: the send
    // period is byte 3, edited on the system page, and a whole write of the
    // first three bytes would never carry that edit to the device.
    QueueRecordWrite(OpEventSend);
    main_->StartTransfer();
}

// ---- files -------------------------------------------------------------------------------------------

void TVarskQel::LoadFromStream(QIODevice& stream, bool format2, quint16 seed)
{
    // After a load each input counts as having a known measuring record, so the next whole write
    // sends it for every input of a nonzero kind.
    TCommForm::LoadFromStream(stream, format2, seed);
    // The file carries every measuring record.
    measureKnown_.set();
    DeviceInfo = main_->DeviceInfo;
}

QString TVarskQel::DeviceAddressText()
{
    // The address is the first two bytes of gateway 0, low byte first: 0x34 0x12 reads 4660.
    return QString::number(GetLe16(Record(OpGateway, 0)));
}

// ---- the tree -------------------------------------------------------------------------------------------

QString TVarskQel::NameText(quint8 type, int index)
{
    const quint8* slot = Record(type, index);
    return slot ? FromCp1251Z(slot, NameSlot::Size).trimmed() : QString();
}

// The tree numbers inputs from 1, while the node carries the zero-based index the records use.
void TVarskQel::AddInputNode(QTreeWidgetItem* parent, int input)
{
    QTreeWidgetItem* node =
        AddNode(nullptr, parent, NumberedText(input + 1, NameText(OpInputName, input)), KindInput, 8, input);
    SetNodeActive(node, ShownActive(input));
}

void TVarskQel::AddOutputNode(QTreeWidgetItem* parent, int output)
{
    // Sounders share the index range after the outputs: with 5 outputs, index 5 gets number 6, the
    // name of sounder 1 and a picture of its own.
    const int outputs = OutputCount();
    if (output < outputs)
        AddNode(nullptr, parent, NumberedText(output + 1, "Выход " + QString::number(output + 1)), KindOutput, 9,
                output);
    else
        AddNode(nullptr, parent, NumberedText(output + 1, "Зуммер " + QString::number(output - outputs + 1)),
                KindOutput, 13, output);
}

void TVarskQel::AddKeypadNode(QTreeWidgetItem* parent, int keypad, const QString& word)
{
    QTreeWidgetItem* node = AddNode(nullptr, parent, NumberedText(keypad + 1, word + " " + QString::number(keypad + 1)),
                                    KindExtDevice, 7, keypad);
    SetNodeActive(node, Keypad(keypad).Active());
}

void TVarskQel::AddTimerNode(QTreeWidgetItem* parent, int timer)
{
    QTreeWidgetItem* node = AddNode(nullptr, parent, NumberedText(timer + 1, "Таймер " + QString::number(timer + 1)),
                                    KindTimer, 11, timer);
    SetNodeActive(node, Timer(timer).Active());
}

// Users are shown under their own index, without the + 1 of the other nodes, and the lists start
// at user 1. A user without a code is shown inactive.
void TVarskQel::AddUserNode(QTreeWidgetItem* parent, int user)
{
    QTreeWidgetItem* node =
        AddNode(nullptr, parent, NumberedText(user, NameText(OpUserName, user)), KindUser, 10, user);
    SetNodeActive(node, UserHasCode(user));
}

void TVarskQel::BuildTree(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Общая информация о приборе", KindInfo, 0);
    AddNode(tree, nullptr, "Системные настройки", KindSystem, 1);
    AddNode(tree, nullptr, "Текстовые описания", KindDescriptions, 2);
    AddNode(tree, nullptr, model_.AdditionalCaption, KindAdditional, 3);

    QTreeWidgetItem* channels = AddNode(tree, nullptr, "Каналы", KindList, 4);
    const char* const channelNames[] = {"Канал телеметрии", "Тревожный канал", "Дублирующий канал",
                                        "Измерительный канал"};
    // Clamped to the four names above, so a model's channel count cannot index past them.
    for (int c = 0; c < std::clamp(model_.Channels, 0, 4); ++c)
        AddNode(nullptr, channels, channelNames[c], KindChannel, 4, c);

    QTreeWidgetItem* gateways = AddNode(tree, nullptr, "Шлюзы", KindList, 5);
    const int table = TableCount(OpGateway);
    for (int g = 0; g < RadioGatewayCount(); ++g)
        AddNode(nullptr, gateways, NumberedText(g + 1, "Шлюз " + QString::number(g + 1) + model_.RadioGatewaySuffix),
                KindGateway, 5, g);
    // RS-485 records follow the radio ones: with 4 radio and 2 RS-485 gateways these nodes are
    // numbered 5 and 6 and carry indexes 4 and 5. The loop ends early where the table does.
    const int first = DeviceInfo.RadioGatewayCount();
    for (int h = 0; h < DeviceInfo.Rs485GatewayCount() && first + h < table; ++h)
        AddNode(nullptr, gateways, NumberedText(first + h + 1, "Шлюз " + QString::number(first + h + 1) + " (485)"),
                KindGateway, 5, first + h);

    QTreeWidgetItem* inputs = AddNode(tree, nullptr, "Входы", KindList, RootInputs);
    for (int i = 0; i < InputCount(); ++i)
        AddInputNode(inputs, i);

    QTreeWidgetItem* outputs = AddNode(tree, nullptr, "Выходы", KindList, RootOutputs);
    for (int o = 0; o < OutputCount() + SounderCount(); ++o)
        AddOutputNode(outputs, o);

    // Filled for partition 0 at first; with more partitions TreeExpanding replaces these with a
    // folder for each.
    FillSetTypeNodes(AddNode(tree, nullptr, "Типы постановок", KindList, RootSetTypes), 0);

    if (model_.KeypadFolder) {
        QTreeWidgetItem* keypads = AddNode(tree, nullptr, "Локальные пульты", KindList, RootKeypads);
        for (int d = 0; d < kKeypads; ++d)
            AddKeypadNode(keypads, d, "Пульт");
    }

    if (TimerCount() != 0) {
        QTreeWidgetItem* timers = AddNode(tree, nullptr, "Таймеры", KindList, RootTimers);
        for (int t = 0; t < TimerCount(); ++t)
            AddTimerNode(timers, t);
    }

    QTreeWidgetItem* users = AddNode(tree, nullptr, "Пользователи", KindList, RootUsers);
    for (int u = 1; u < UserCount(); ++u)
        AddUserNode(users, u);

    if (model_.StateNode)
        AddNode(tree, nullptr, "Состояние прибора", kKindDeviceState, kStateImage);
    if (!model_.PartitionFolder)
        return;
    QTreeWidgetItem* partitions = AddNode(tree, nullptr, "Разделы", KindPartitions, RootPartitions);
    // A placeholder child, so the folder has something to expand; TreeExpanding deletes it before
    // adding the partitions.
    AddNode(nullptr, partitions, "???", KindPartition, -1);
    // Expanding fills the partitions; without the page's handler on this
    // tree the page fills them itself.
    const int expandings = expandings_;
    partitions->setExpanded(true);
    // TreeExpanding moves the counter on each call, so an unchanged value means the expansion
    // above did not reach it; a changed one keeps the folder from being filled twice.
    if (expandings_ == expandings)
        TreeExpanding(partitions);
}

// Returns the number of nodes added: 4, or 0 without a parent or with a partition outside the
// table; in the latter case the old children are gone already.
int TVarskQel::FillSetTypeNodes(QTreeWidgetItem* parent, int partition)
{
    if (!parent)
        return 0;
    DeleteChildren(parent);
    if (partition < 0 || partition >= TableCount(OpPartition))
        return 0;
    // The names lie four per partition, so partition 2 uses records 8 to 11, but the node keeps k
    // (0 to 3): the partition has to be found from where the node hangs.
    for (int k = 0; k < 4; ++k)
        AddNode(nullptr, parent, NumberedText(k + 1, NameText(OpSetTypeName, 4 * partition + k)), KindArmingType, 12,
                k);
    return 4;
}

void TVarskQel::TreeExpanding(QTreeWidgetItem* node)
{
    // Counted even for a null node, before anything else: BuildTree compares this counter.
    ++expandings_;
    if (!node)
        return;
    if (node == RootNode(RootSetTypes)) {
        // Rebuilt at each expansion, so renamed partitions and types show their present names.
        DeleteChildren(node);
        if (PartitionCount() > 1) {
            for (int p = 0; p < ImagePartitionCount(); ++p) {
                const QString text = "Пост-ки для '" + NameText(OpPartitionName, p) + "'";
                FillSetTypeNodes(AddNode(nullptr, node, NumberedText(p + 1, text), KindNone, 12, p), p);
            }
        } else {
            FillSetTypeNodes(node, 0);
        }
    }
    if (ImageIndex(node) == ImagePartition) {
        FillPartitionNode(node);
    } else if (ImageIndex(node) == RootPartitions) {
        QTreeWidgetItem* root = RootNode(RootPartitions);
        if (!root)
            return;
        // Has to come before the loop: FillPartitionNode takes the partition from the node's
        // position, and leftover children would shift it.
        DeleteChildren(root);
        for (int p = 0; p < ImagePartitionCount(); ++p)
            FillPartitionNode(
                AddNode(nullptr, root, NumberedText(p + 1, NameText(OpPartitionName, p)), KindPartition, ImagePartition, p));
    }
}

void TVarskQel::FillPartitionNode(QTreeWidgetItem* node)
{
    QTreeWidgetItem* root = RootNode(RootPartitions);
    // The partition is the node's place under the partitions' root; for a node elsewhere its place
    // among its siblings is used.
    const int p = root && node->parent() == root ? root->indexOfChild(node) : SiblingIndex(node);
    DeleteChildren(node);
    if (p < 0 || p >= TableCount(OpPartition))
        return;
    QTreeWidgetItem* inputs = AddNode(nullptr, node, "Входы", KindList, 8);
    for (int i = 0; i < InputCount(); ++i)
        if (Input(i).Partition() == p)
            AddInputNode(inputs, i);
    QTreeWidgetItem* outputs = AddNode(nullptr, node, "Выходы", KindList, 9);
    for (int o = 0; o < OutputCount() + SounderCount(); ++o)
        if (OutputPartition(o) == p)
            AddOutputNode(outputs, o);
    QTreeWidgetItem* keypads = AddNode(nullptr, node, "Локальные пульты", KindList, 7);
    for (int d = 0; d < kKeypads; ++d)
        if (Keypad(d).Partition() == p)
            AddKeypadNode(keypads, d, "Прибор");
    FillSetTypeNodes(AddNode(nullptr, node, "Типы постановок", KindList, 12), p);
    // A user can appear under several partitions, by the key's partition or by a set bit in the
    // mask: mask 0x0005 lists the user under partitions 0 and 2.
    QTreeWidgetItem* users = AddNode(nullptr, node, "Пользователи", KindList, 10);
    // User 32 is listed under every partition.
    for (int u = 1; u < UserCount(); ++u)
        if (User(u).KeyPartition() == p || (GetLe16(UserPartitionMask(u)) >> p) & 1 || u == 32)
            AddUserNode(users, u);
    if (TimerCount() != 0) {
        QTreeWidgetItem* timers = AddNode(nullptr, node, "Таймеры", KindList, 11);
        for (int t = 0; t < TimerCount(); ++t)
            if (Timer(t).Partition() == p)
                AddTimerNode(timers, t);
    }
}

// ---- registration ----------------------------------------------------------------------------------------

void RegisterOlderPages()
{
    // The string is the key the class is registered under, and the lambda makes a page for the
    // engine it is given. The variants and the measuring panel are registered by functions of
    // their own.
    TModelTable::RegisterPageClass("TVarskQel", [](TSessionEngine* main) { return new TVarskQel(main); });
    RegisterOlderVariants();
    RegisterMeasuringPanel();
}
