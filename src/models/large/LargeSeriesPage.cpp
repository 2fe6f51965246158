// The large-series page base: image, defaults, reply storage and the request
// lists of whole transfers.  The tree is in LargeSeriesTree.cpp.

#include "models/large/LargeSeriesPage.h"

#include "app/engine/SessionEngine.h"
#include "protocol/Bytes.h"
#include "protocol/InputRecords.h"
#include "protocol/Text.h"

#include <QPointer>
#include <algorithm>
#include <cstring>

namespace {
// The write form is sixteen input bytes at offsets 0-15 and the flags byte at offset 16, so its
// size stays 17 whatever the number of inputs.
constexpr int kSetTypeWireSize = 17;
constexpr int kSetTypeFlagsAt = 16;
constexpr quint8 kZoneBits = 0x07;
constexpr quint8 kSetTypeFlagBits = 0x03;
constexpr quint8 kCommonCountBit = 0x10;  // PartitionCountByte: a common partition exists
constexpr int kMaxIndexes = 256;          // an index travels in one byte

// The large series' editing as the panel base describes it.
TPanelTraits LargeTraits(const TLargeSeriesModel& model)
{
    // Only the pad for partition names and the gateway kind depend on the model; the other traits
    // are the same for all pages of the series.
    TPanelTraits p;
    p.Types.Input = PShortInput;
    p.Types.OutputFunction = POutputFunction;
    p.Types.Channels = PChannels;
    // An output's partition is its whole byte; the image has no sounders.
    p.InputPartitionByte = ShortInputRecord::PartitionByte;
    p.PadsPartitionName = model.Editors.PadsPartitionName;
    // The GSM pages' gateways are the GSM one, then the RS-485 ones.
    p.GatewayKind = model.Gsm ? TPanelGatewayKind::ByIndex : TPanelGatewayKind::RadioThenRs485;
    return p;
}
}  // namespace

// The model is kept by reference, as are the layout and traits taken from it, so it has to outlive
// the page.
TLargeSeriesPage::TLargeSeriesPage(TSessionEngine* main, const TLargeSeriesModel& model)
    : TAlarmPanelPage(main, &model.Layout, LargeTraits(model)), model_(model)
{
    // Single records go only into a device that has been read.
    SingleWritesNeedDevice = true;
}

TLargeCodeCaps TLargeSeriesPage::Caps() const
{
    // The type code comes from the page's own DeviceInfo, not from main_->DeviceInfo, so a new
    // code in the engine has no effect here until it is copied over.
    return model_.Caps(DeviceInfo.TypeCode());
}

PackedOutputFunctionRecord TLargeSeriesPage::OutputFunction(int output, int function)
{
    // The function is checked here because the tables are flat: function 6 of output 0 would
    // silently be function 0 of output 1. Too large an output is left to Record, which gives null
    // outside its table.
    if (output < 0 || function < 0 || function >= 6)
        return PackedOutputFunctionRecord(nullptr);
    // Six records per output in a row: output 2, function 3 is record 15.
    return PackedOutputFunctionRecord(Record(POutputFunction, output * 6 + function));
}

// ---- defaults -------------------------------------------------------------------

void TLargeSeriesPage::InitDefaults()
{
    // A reference, so the counts go straight into the engine's identity; the page's own copy
    // follows at the end.
    DeviceInfoRecord& info = main_->DeviceInfo;
    info.SetUserCount(64);
    info.SetTimerCount(4);
    info.SetInputCount(quint8(model_.Inputs));
    info.SetOutputCount(6);
    info.SetSounderCount(0);
    info.SetRadioGatewayCount(quint8(model_.RadioGateways));
    // The engine's type code is asked directly, because Caps() would still judge by the page's
    // copy, which is refreshed last.
    info.SetRs485GatewayCount(model_.Caps(info.TypeCode()).Rs485 ? 1 : 0);
    info.SetPartitionCount(4);
    info.SetFunctionsPerOutput(6);
    info.SetCapabilityBits(0x9F);
    main_->ZoneFunctionCodes = {1, 0, 17, 16, 4, 5};

    const auto name = [this](quint8 type, int index, const QString& text) {
        const NameSlot slot = Name(type, index);
        // A name is filled in only while its first byte is zero, so names already read or edited
        // survive a second call.
        if (!slot.IsNull() && slot.Data()[0] == 0)
            slot.SetPlainText(text);
    };
    for (int p = 0; p < 4; ++p)
        name(PPartitionName, p, "Раздел " + QString::number(p + 1));
    for (int i = 0; i < model_.Inputs; ++i)
        name(PInputName, i, "Вход " + QString::number(i + 1));
    for (int s = 0; s < 4; ++s)
        name(PSetTypeName, s, "Постановка " + QString::number(s + 1));
    // Users are numbered from 0, the other names from 1: the last user is 63.
    for (int u = 0; u < 64; ++u)
        name(PUserName, u, "Пользователь " + QString::number(u));

    // Caps() and the counts OutputsCopy and GatewaysRead work from this copy, so it has to be
    // taken after the counts above are set.
    DeviceInfo = info;
}

// ---- replies ----------------------------------------------------------------------

void TLargeSeriesPage::NoteReply(quint8, int) {}
void TLargeSeriesPage::ClearBookkeeping() {}
// Without bookkeeping every record counts as missing, so RequestMissing asks again for each step
// of its list whose condition holds.
bool TLargeSeriesPage::IsMissing(int, int) { return true; }
void TLargeSeriesPage::ReplyStored(quint8) {}

// The order is fixed: the reply is noted first, then stored by type, and ReplyStored runs last so
// that it sees the new bytes. A null or empty reply is noted too but never reaches ReplyStored.
void TLargeSeriesPage::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    NoteReply(type, index);
    if (!data)
        return;
    if (count <= 0) {
        // An empty serial-number reply is judged as a short one.
        if (type == PSerial)
            StoreSerialReply(data, count);
        else
            NoteEmptyReply(type, index);
        return;
    }
    // A reply shorter than its record stores the bytes it carries and is
    // reported: the read ends incomplete.
    DeviceInfoRecord& info = main_->DeviceInfo;
    switch (type) {
    case PInputName:
    case PUserName:
    case PSetTypeName:
    case PPartitionName:
        StoreName(type, index, data, count);
        break;
    case PMeasureCalib:
        NoteIfShort(type, index, count, int(MeasureCalibRecord.size()));
        // The smaller of the two sizes bounds the copy both ways: a long reply can't run past the
        // array, and a short one leaves the old tail in place.
        std::memcpy(MeasureCalibRecord.data(), data, size_t(std::min<int>(count, int(MeasureCalibRecord.size()))));
        break;
    case PSetType:
        StoreSetType(index, data, count);
        break;
    case PSerial:
        StoreSerialReply(data, count);
        break;
    case PRangeStart:
    case PRangeWidth:
        // These two values live inside the identity record, four bytes each at offsets 14 and 18.
        // GSM pages leave the identity untouched.
        if (!model_.Gsm) {
            NoteIfShort(type, index, count, 4);
            std::memcpy(info.Data() + (type == PRangeStart ? 14 : 18), data, size_t(std::min(count, 4)));
        }
        break;
    case PClock:
        NoteIfShort(type, index, count, DeviceTimeRecord::WireSize);
        std::memcpy(main_->DeviceTime.Bytes.data(), data, size_t(std::min(count, DeviceTimeRecord::WireSize)));
        break;
    case PPartition:
        // Unlike the other records, a short partition record is dropped whole, since byte 4
        // decides where it goes and the old records are cleared first.
        if (NoteIfShort(type, index, count, PartitionRecord::Size))
            break;
        StorePartition(data, count);
        break;
    case PNetGroupCount:
        // The device sends twice the value: 10 on the wire is kept as 5, and QueueRecordWrite
        // doubles it again. Both bytes are needed, so a short reply changes nothing.
        if (quint8* record = NetworkGroupCount(); record && !NoteIfShort(type, index, count, 2))
            PutLe16(record, quint16(GetLe16(data) >> 1));
        break;
    case PPartitionCount:
        StoreRecord(type, index, data, count);
        // The count may arrive after the partition record, so the flag is worked out again here as
        // well as in StorePartition.
        ApplyCommonFlag();
        break;
    case PInputMeasure:
        // As many bytes as the device gives, at most the record's.
        StoreRecord(type, index, data, count, ShortReply::Usual);
        break;
    case PUser:
    case PGateway:
    case PKeypad:
    case PTimer:
    case PButtonSetType:
    case PDescriptions:
    case POutputPartition:
    case PUserPartitions:
    case PEventSend:
    case PGatewayUse:
    case PShortInput:
    case POutputFunction:
    case PSystem:
    case PChannels:
    case PSim:
    case PServer:
    case PSmsPhone:
    case PRemotePhone:
    case PNetGroupNumber:
    case PSmsDelivery:
        StoreRecord(type, index, data, count);
        break;
    // A type without a case is neither stored nor passed to ReplyStored.
    default:
        return;
    }
    ReplyStored(type);
}

// One byte per input, then the flags byte: only the bits the arming type uses
// are replaced.
void TLargeSeriesPage::StoreSetType(int index, const quint8* data, int count)
{
    quint8* zones = SetTypeZoneFlags(index);
    if (!zones)
        return;
    const int inputs = main_->DeviceInfo.InputCount();
    NoteIfShort(PSetType, index, count, inputs + 1);  // a byte per input, then the flags
    // Bounded by the inputs, the reply and the table. With 16 inputs, a 10-byte reply updates
    // inputs 0-9 and leaves the rest and the flags as they were.
    const int stored = std::min({inputs, count, layout_->Find(PSetType)->Size});
    // The upper five bits are kept: 0xA5 with a received 0x02 becomes 0xA2.
    for (int i = 0; i < stored; ++i)
        zones[i] = quint8((zones[i] & ~kZoneBits) | (data[i] & kZoneBits));
    quint8* flags = SetTypeFlags(index);
    // The flags follow the last input byte, at data[inputs], so they are present only when the
    // reply is longer than the number of inputs.
    if (flags && inputs < count)
        *flags = quint8((*flags & ~kSetTypeFlagBits) | (data[inputs] & kSetTypeFlagBits));
}

// The device keeps one partition record, that of the common partition, which
// names its partition in the low nibble of byte 4.
void TLargeSeriesPage::StorePartition(const quint8* data, int count)
{
    if (count < PartitionRecord::Size)
        return;
    const int partition = data[4] & 0x0F;
    // Checked before anything is cleared, so a number outside the table leaves the stored records
    // intact.
    if (partition >= TableCount(PPartition))
        return;
    // All partitions are cleared first, so a common partition that has moved does not leave its
    // old record behind.
    for (int p = 0; p < TableCount(PPartition); ++p)
        std::memset(Record(PPartition, p), 0, PartitionRecord::Size);
    std::memcpy(Record(PPartition, partition), data, PartitionRecord::Size);
    receivedPartition_ = partition;
    ApplyCommonFlag();
}

// On the pages that say so, the received partition record's common flag is
// the common-partition count of type 28, whichever of the two came first.
void TLargeSeriesPage::ApplyCommonFlag()
{
    // A negative receivedPartition_ means no partition record has arrived since the read began;
    // StorePartition calls again once one does.
    if (!model_.CommonFromPartitionCount || receivedPartition_ < 0)
        return;
    const quint8* count = PartitionCountByte();
    // The flag is cleared as well as set: a count byte of 0x14 sets it, 0x04 or a missing byte
    // clears it.
    Partition(receivedPartition_).SetCommon(count && (*count & kCommonCountBit));
}

bool TLargeSeriesPage::UserHasCode(int user)
{
    const quint8* record = Record(PUser, user);
    if (!record)
        return false;
    // The keypad code (bytes 2-5) or the electronic key (bytes 6-11).
    return std::any_of(record + 2, record + 12, [](quint8 b) { return b != 0; });
}

// ---- request lists ------------------------------------------------------------------

bool TLargeSeriesPage::Holds(TLargeWhen when) const
{
    // The capabilities follow the page's identity copy, while the number of partitions is the
    // engine's current one.
    switch (when) {
    case TLargeWhen::Always:
        return true;
    case TLargeWhen::Sms:
        return Caps().Sms;
    case TLargeWhen::NetGroups:
        return Caps().NetGroups;
    case TLargeWhen::SeveralPartitions:
        return main_->DeviceInfo.PartitionCount() > 1;
    }
    return false;
}

// Here info is the engine's identity and DeviceInfo the page's copy; the two can differ, and the
// choice in each case matters.
int TLargeSeriesPage::StepCount(const TLargeStep& step) const
{
    const DeviceInfoRecord& info = main_->DeviceInfo;
    // Gateways ahead of the RS-485 ones: a single GSM gateway, or as many radio gateways as the
    // identity gives.
    const int gatewayBase = model_.Gsm ? 1 : info.RadioGatewayCount();
    int n = 0;
    switch (step.Count) {
    case TLargeCount::Fixed: n = step.Fixed; break;
    case TLargeCount::Users: n = info.UserCount(); break;
    case TLargeCount::Inputs: n = info.InputCount(); break;
    case TLargeCount::Outputs: n = info.OutputCount(); break;
    case TLargeCount::OutputsCopy: n = DeviceInfo.OutputCount(); break;
    case TLargeCount::OutputFunctions: n = info.OutputCount() * info.FunctionsPerOutput(); break;
    case TLargeCount::Partitions: n = info.PartitionCount(); break;
    // Each partition has four arming types, so 4 partitions make 16 records.
    case TLargeCount::ArmingTypes: n = info.PartitionCount() * 4; break;
    case TLargeCount::Timers: n = info.TimerCount(); break;
    // A read counts RS-485 gateways from the page's copy, a write from the engine's identity. On a
    // GSM page with one RS-485 gateway each gives 2.
    case TLargeCount::GatewaysRead: n = gatewayBase + DeviceInfo.Rs485GatewayCount(); break;
    case TLargeCount::GatewaysWrite: n = gatewayBase + info.Rs485GatewayCount(); break;
    }
    // Counts come from a device or a file: never past the image's tables.
    for (quint8 type : step.Types)
        if (layout_->Find(type))
            n = std::min(n, TableCount(type));
    return std::clamp(n, 0, kMaxIndexes);
}

void TLargeSeriesPage::QueueList(const TLargeList& list, bool reads)
{
    for (const TLargeStep& step : list) {
        if (!Holds(step.When))
            continue;
        switch (step.What) {
        case TLargeStep::Login:
            main_->QueueLogin();
            break;
        case TLargeStep::Info:
            for (quint8 item : step.Types)
                main_->QueueReadInfo(item);
            break;
        case TLargeStep::Params: {
            const int n = StepCount(step);
            // The index is the outer loop, so a step with types A and B queues A0, B0, A1, B1 and
            // keeps the records of one item together.
            for (int i = 0; i < n; ++i)
                for (quint8 type : step.Types) {
                    if (reads)
                        QueueRead(type, i);
                    else
                        QueueRecordWrite(type, i);
                }
            break;
        }
        }
    }
}

void TLargeSeriesPage::ReadAll()
{
    // Otherwise a partition count arriving early in this read would set the common flag on the
    // partition left from the previous one.
    receivedPartition_ = -1;
    if (model_.Gsm) {
        // Set before BeginPageRead, which chooses between the bulk request and the ordinary
        // prologue by it.
        main_->RereadMode = main_->IsIPLink();
        BeginPageRead();
        // In a bulk load the device sends the records by itself, so the read list is not queued.
        if (main_->RereadMode) {
            StartBulkRead();
            return;
        }
    } else {
        main_->BeginReadAll();
    }
    QueueList(model_.ReadList, true);
    main_->StartTransfer();
}

void TLargeSeriesPage::BeginPageRead()
{
    // A missing identity is only logged; the read goes on.
    if (main_->DeviceInfo.TypeCode() == 0)
        main_->Log("ЕЩЕ НЕТ ИД");
    // Records noted in an earlier read must not count as received in this one.
    ClearBookkeeping();
    main_->WriteModeTag = 0;
    if (main_->RereadMode) {
        main_->QueueReadParam(PBulkLoad, 0);
        return;
    }
    main_->QueueReadParam(PSerial, 0);
    for (quint8 item : {InfoName, InfoHardware, InfoSoftware})
        main_->QueueReadInfo(item);
}

// The device answers the bulk load with its records; its end, or a long
// silence, leads to RequestMissing.
void TLargeSeriesPage::StartBulkRead()
{
    // A callback left by an earlier operation must not run when the queue empties during the load.
    main_->OnQueueEmpty = nullptr;
    main_->SetProgress(0, 329);
    // With an access code of 0 the bulk request stays in the queue and is not sent from here.
    if (main_->AccessCode != 0)
        main_->SendQueueHead();
}

void TLargeSeriesPage::WriteAll()
{
    main_->BeginWriteAll();
    QueueList(model_.WriteList, false);
    main_->StartTransfer();
}

int TLargeSeriesPage::RequestMissing()
{
    if (model_.MissingList.empty())
        return 0;
    const int before = main_->ConfigQueue.Count();
    for (const TLargeStep& step : model_.MissingList) {
        if (!Holds(step.When))
            continue;
        if (step.What == TLargeStep::Info) {
            // Identity items are tracked under type 0, with the item as the index.
            for (quint8 item : step.Types)
                if (IsMissing(0, item))
                    main_->QueueReadInfo(item);
            continue;
        }
        // Login steps are passed over, and an empty type list has to be, because front() below
        // needs an element.
        if (step.What != TLargeStep::Params || step.Types.empty())
            continue;
        const bool whole = step.WholeWhenFirstMissing;
        // For such a step, record 0 of the first type speaks for all: if it arrived the step is
        // skipped, otherwise all its records are requested, including those already received.
        if (whole && !IsMissing(step.Types.front(), 0))
            continue;
        const int n = StepCount(step);
        for (int i = 0; i < n; ++i)
            for (quint8 type : step.Types)
                if (whole || IsMissing(type, i))
                    QueueRead(type, i);
    }
    const int now = main_->ConfigQueue.Count();
    // With 3 requests waiting and 5 added, the result is 8 or 5, as the model chooses.
    return model_.MissingReportsQueue ? now : now - before;
}

void TLargeSeriesPage::QueueRecordWrite(quint8 type, int index)
{
    switch (type) {
    case PPartition:
        // The index is ignored: QueueCommonPartition finds the record to send.
        QueueCommonPartition();
        return;
    case PSetType: {
        const quint8* zones = SetTypeZoneFlags(index);
        const quint8* flags = SetTypeFlags(index);
        if (!zones || !flags)
            return;
        // Zeroed, so the bytes of inputs the panel does not have go out as 0.
        std::array<quint8, kSetTypeWireSize> bytes{};
        const int inputs = std::min({int(main_->DeviceInfo.InputCount()), layout_->Find(PSetType)->Size,
                                     kSetTypeFlagsAt});
        for (int i = 0; i < inputs; ++i)
            bytes[size_t(i)] = zones[i] & kZoneBits;
        bytes[kSetTypeFlagsAt] = *flags & kSetTypeFlagBits;
        main_->QueueWriteParam(bytes.data(), kSetTypeWireSize, PSetType, quint8(index));
        return;
    }
    case PNetGroupCount: {
        const quint8* stored = NetworkGroupCount();
        if (!stored)
            return;
        quint8 bytes[2];
        // The reverse of the halving in OnParamReply: a stored 5 goes out as 10.
        PutLe16(bytes, quint16(GetLe16(stored) * 2));
        main_->QueueWriteParam(bytes, 2, PNetGroupCount, 0);
        return;
    }
    default:
        QueueWrite(type, index);
        return;
    }
}
