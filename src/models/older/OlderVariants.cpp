// The variants of the older 16-input page.

#include "models/older/OlderVariants.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "models/older/TimeFormVox.h"
#include "pages/TreeNodes.h"
#include "protocol/Request.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

// This variant and the next hand their model to the shared page, which takes their differences
// from it as data.
TVarskZav::TVarskZav(TSessionEngine* main) : TVarskQel(main, ZavModel()) {}

TVarskYek::TVarskYek(TSessionEngine* main) : TVarskQel(main, YekModel()) {}

// ---- TTVarskQim ------------------------------------------------------------------------

TTVarskQim::TTVarskQim(TSessionEngine* main) : TVarskQel(main, QimModel()) {}

void TTVarskQim::ReadAll()
{
    // The transfer starts only after all reads are queued. The clock is queued apart from the
    // table reads, as it is no part of the configuration.
    main_->BeginReadAll();
    QueueSinglePartitionReads(RadioGatewayCount());
    QueueRead(OpClock);
    main_->StartTransfer();
}

// No logins between the groups; the gateways written are those read (the
// radio ones), the arming types with their names, and the event settings
// whole (4 bytes), as the single write sends them: their byte 3, the send
// period edited on the system page, would otherwise never reach the device
// by a whole write.
void TTVarskQim::WriteAll()
{
    main_->BeginWriteAll();
    QueueRecordWrite(OpDescriptions);
    QueueRecordWrite(OpChannels);
    for (int g = 0; g < RadioGatewayCount(); ++g)
        QueueRecordWrite(OpGateway, g);
    for (int i = 0; i < InputCount(); ++i)
        QueueInputWrite(i, true);
    // The count covers outputs and sounders but is held to the size of the image's table, so no
    // record beyond it is asked for. For instance, 6 blocks of 6 functions make 36, and a table of
    // 30 would limit that to 30.
    const int functions =
        std::min((OutputCount() + SounderCount()) * FunctionsPerOutput(), TableCount(OpOutputFunction));
    for (int f = 0; f < functions; ++f)
        QueueRecordWrite(OpOutputFunction, f);
    // Starts at user 0, which the text report passes over, so that the whole user table reaches
    // the device.
    for (int u = 0; u < UserCount(); ++u) {
        QueueRecordWrite(OpUserName, u);
        QueueRecordWrite(OpUser, u);
    }
    for (int t = 0; t < 4; ++t)
        QueueRecordWrite(OpTimer, t);
    // The names too: a configuration loaded from a file keeps them.
    for (int n = 0; n < 4; ++n) {
        QueueRecordWrite(OpSetType, n);
        QueueRecordWrite(OpSetTypeName, n);
    }
    for (int p = 0; p < PartitionCount(); ++p)
        QueueRecordWrite(OpQuickArm, p);
    QueueRecordWrite(OpEventSend);
    main_->StartTransfer();
}

// ---- TVarskVox ------------------------------------------------------------------------

const std::array<quint8, 19> TVarskVox::ReceivedTypes = {
    OpInput,    OpInputName, OpUser,  OpUserName,  OpOutputFunction, OpChannels,       OpGateway,
    OpKeypad,   OpSetType,   OpSetTypeName, OpTimer, OpQuickArm,     OpDescriptions,   OpPartition,
    OpPartitionCount, OpOutputPartition, OpPartitionName, OpUserPartitions, OpEventSend};

namespace {
// Gives every record of the received types its own place in one flat row of marks. The ranges
// follow each other in layout order: tables of 16, 16 and 64 records start at 0, 16 and 32. A
// layout entry of another type takes no range and does not move the next start.
std::vector<TCounterRow> VoxCounterRows()
{
    std::vector<TCounterRow> rows;
    int first = 0;
    for (const TRecordLayout& r : PanelConfigLayout().Records) {
        if (std::find(TVarskVox::ReceivedTypes.begin(), TVarskVox::ReceivedTypes.end(), r.Type) ==
            TVarskVox::ReceivedTypes.end())
            continue;
        rows.push_back({r.Type, first, r.Count});
        first += r.Count;
    }
    return rows;
}

// Sums the same rows that the constructor passes on, so the mark storage ends exactly where the
// last range does.
int CounterSize()
{
    int size = 0;
    for (const TCounterRow& r : VoxCounterRows())
        size += r.Count;
    return size;
}
}  // namespace

TVarskVox::TVarskVox(TSessionEngine* main) : TVarskQel(main, VoxModel()), received_(VoxCounterRows(), CounterSize())
{
}

void TVarskVox::MarkReceived(int type, int index)
{
    Q_UNUSED(index);
    // The position in ReceivedTypes is also the position of the type's counter, so the order of
    // that list ties the two arrays together. Replies of other types are not counted.
    const auto* at = std::find(ReceivedTypes.begin(), ReceivedTypes.end(), type);
    if (at != ReceivedTypes.end()) {
        qint8& counter = ReceivedCounts[size_t(at - ReceivedTypes.begin())];
        counter = qint8(counter + 1);
    }
}

void TVarskVox::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    // Two records are kept: a tally per type, and a mark per single record that RequestMissing
    // uses. Both are updated before the base class handles the reply, so whatever it triggers
    // already sees this record as arrived.
    MarkReceived(type, index);
    received_.Mark(type, index);
    TVarskQel::OnParamReply(data, count, type, index);
}

int TVarskVox::ReadCount(quint8 type) const
{
    // The counts come from two places: the session's identity record, and the page's own
    // DeviceInfo for outputs and RS-485 gateways.
    const DeviceInfoRecord& info = main_->DeviceInfo;
    int n = 0;
    switch (type) {
    case OpInput:
    case OpInputName:
        n = 16;
        break;
    case OpUser:
    case OpUserName:
    case OpUserPartitions:
        n = info.UserCount();
        break;
    case OpOutputFunction:
        n = DeviceInfo.OutputCount() * info.FunctionsPerOutput();
        break;
    case OpGateway:
        n = info.RadioGatewayCount() + DeviceInfo.Rs485GatewayCount();
        break;
    case OpKeypad:
        n = 4;
        break;
    case OpSetType:
    case OpSetTypeName:
        // Four arming types belong to each partition, so 4 partitions make 16 records.
        n = 4 * info.PartitionCount();
        break;
    case OpTimer:
        n = info.TimerCount();
        break;
    case OpQuickArm:
    case OpPartitionName:
        n = info.PartitionCount();
        break;
    case OpOutputPartition:
        n = DeviceInfo.OutputCount();
        break;
    default:
        n = 1;
    }
    // The announced numbers come from the device and may exceed the image's tables. The limit
    // keeps RequestMissing from asking for records that have no place there, and a count of zero
    // skips the type.
    return std::clamp(n, 0, TableCount(type));
}

// Each record a whole read asks for and that did not arrive is read again;
// the result is the number of parameter types asked for.
int TVarskVox::RequestMissing()
{
    int types = 0;
    for (quint8 type : ReceivedTypes) {
        bool asked = false;
        for (int i = 0; i < ReadCount(type); ++i)
            if (received_.Missing(type, i)) {
                // Only queues the read; starting the transfer is left to the caller.
                QueueRead(type, i);
                asked = true;
            }
        types += asked ? 1 : 0;
    }
    // The next round counts afresh.
    ReceivedCounts.fill(0);
    // Counts types, not records: three missing input names and one missing timer give 2, and 0
    // means that nothing is missing. The marks in received_ are kept, so a further round asks only
    // for what is still absent.
    return types;
}

void TVarskVox::BeginRead()
{
    if (main_->DeviceInfo.TypeCode() == 0)
        main_->Log("ЕЩЕ НЕТ ИД");
    // The tallies and the marks must be cleared together before a new read; marks left from the
    // last one would hide records that fail to arrive this time.
    ReceivedCounts.fill(0);
    received_.Clear();
    main_->WriteModeTag = 0;
    main_->QueueReadParam(OpSerial, 0);
    for (quint8 item : {InfoName, InfoHardware, InfoSoftware})
        main_->QueueReadInfo(item);
    // The bulk request is queued last, behind the serial number and the identity items, and for
    // both kinds of link.
    main_->QueueReadParam(OpBulkLoad, 0);
}

void TVarskVox::ReadAll()
{
    main_->RereadMode = main_->IsIPLink();
    BeginRead();
    if (main_->RereadMode) {
        // The device sends its records one after another.
        main_->OnQueueEmpty = nullptr;
        // On an IP link no single records are queued and StartTransfer is not called. The queue's
        // head is sent here only if an access code is set.
        main_->SetProgress(0, 325);
        if (main_->AccessCode != 0)
            main_->SendQueueHead();
        return;
    }
    QueueRecordReads();
    main_->StartTransfer();
}

void TVarskVox::WriteSystemSettings(int first, int second)
{
    // Not while the device's serial number is unknown.
    if (KeptWithoutDevice())
        return;
    TVarskQel::WriteSystemSettings(first, second);
}

void TVarskVox::TreeChange(QTreeWidgetItem* node)
{
    if (!node || NodeKind(node) != KindSystem) {
        TVarskQel::TreeChange(node);
        return;
    }
    auto* form = new TTimeFormVox(this);
    ShowEditor(form);
    form->BindSystem(EventSend(), main_->DeviceInfo.CapabilityBits(), ChannelPeriods(), TypeCode);
    // Remembered so that a clock reply arriving later can fill in the difference field.
    systemEditor_ = form;
    // Drops the form's own handlers for these three buttons before the page connects its own;
    // otherwise one click would run both.
    disconnect(form->ReadTimeButton, nullptr, form, nullptr);
    disconnect(form->SetTimeButton, nullptr, form, nullptr);
    disconnect(form->IDButton, nullptr, form, nullptr);
    TSessionEngine* engine = main_;
    connect(form->ReadTimeButton, &QPushButton::clicked, this, &TVarskVox::ReadClock);
    connect(form->SetTimeButton, &QPushButton::clicked, this, &TVarskVox::WriteClock);
    connect(form->IDButton, &QPushButton::clicked, this, [engine] { engine->BeginWriteID(); });
    connect(form->PasswordBut, &QPushButton::clicked, this, &TCommForm::ChangeRemoteCode);
    // The remote access code and the remote control go only over a serial
    // port.
    form->PasswordBut->setEnabled(main_->ComLink());
    form->RemoteCheckBox->setEnabled(main_->ComLink());
    form->OnApplied = PageCallback(this, &TVarskVox::WriteSystemSettings);
}

// ---- the device clock -----------------------------------------------------------------------

void TVarskVox::ReadClock()
{
    ShortExchange([this] { main_->QueueReadParam(OpClock, 0); }, [this] { ShowClockDifference(); });
}

void TVarskVox::ShowClockDifference()
{
    // The clock read is ended even if no system editor is open. Without a result the field keeps
    // its old text.
    const std::optional<QString> text = EndClockRead();
    if (text && systemEditor_)
        systemEditor_->DeltaEdit->setText(*text);
}

void TVarskVox::WriteClock()
{
    ShortExchange([this] { main_->QueueClockWrite(); }, [this] { ClockWritten(); });
}

void TVarskVox::ClockWritten()
{
    // The finished exchange's callback is cleared before ReadClock begins another one, which sets
    // up its own completion.
    main_->OnQueueEmpty = nullptr;
    main_->ClockWriteTaken();
    // Reads the clock back after the write, so that the difference shown is the one measured with
    // the new time.
    ReadClock();
}

// ---- registration -----------------------------------------------------------------------

void RegisterOlderVariants()
{
    // The strings are the keys under which the pages are registered, so they must match the class
    // names the models use.
    TModelTable::RegisterPageClass("TVarskZav", [](TSessionEngine* main) { return new TVarskZav(main); });
    TModelTable::RegisterPageClass("TVarskYek", [](TSessionEngine* main) { return new TVarskYek(main); });
    TModelTable::RegisterPageClass("TTVarskQim", [](TSessionEngine* main) { return new TTVarskQim(main); });
    TModelTable::RegisterPageClass("TVarskVox", [](TSessionEngine* main) { return new TVarskVox(main); });
}
