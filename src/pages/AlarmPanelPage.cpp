// The panel pages' shared editing: which editor a tree node opens and how it
// is bound to the image, the single writes after an editor applied, the
// administrator check, and the partition logic.

#include "pages/AlarmPanelPage.h"

#include "app/engine/SessionEngine.h"
#include "editors/AccessEditForm.h"
#include "editors/DescrFrm.h"
#include "editors/ExtDevEdForm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InfoForm.h"
#include "editors/InputEditBase.h"
#include "editors/ListFrm.h"
#include "editors/OutputsFormBase.h"
#include "editors/PartForm.h"
#include "editors/PartPrForm.h"
#include "editors/SetEditForm.h"
#include "editors/TimerForm.h"
#include "editors/UserRecords.h"
#include "pages/EditForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QTreeWidget>
#include <algorithm>

namespace {
constexpr quint8 kCommonCountBit = 0x10;  // PartitionCountByte: a common partition exists
}  // namespace

TAlarmPanelPage::TAlarmPanelPage(TSessionEngine* main, const TConfigLayout* layout, const TPanelTraits& traits)
    : TCommForm(main, layout), traits_(traits)
{
    // The tree of both families: inputs, outputs (with the sounders behind
    // them), timers, keypads and gateways numbered from 1; users by their own
    // number, from user 1; partitions from 1, with their four arming types
    // each.
    const TPanelTypes& t = traits_.Types;
    const TTreeItem input{.Word = "вход"}, output{.Word = "выход"}, partition{.Word = "раздел"};
    const TTreeItem user{.Word = "пользователь", .First = 0, .Hidden = 1};
    // Function records lie six to an output, the stride WriteOutput uses: record 13 is function
    // index 1 of output index 2. Arming types are grouped by four in the same way.
    const TTreeItem function{.Word = "выход", .PerItem = 6, .PartWord = "функция"};
    const TTreeItem setType{.Word = "раздел", .PerItem = 4, .PartWord = "тип постановки"};
    treeItems_ = {
        ItemOf(t.Input, input),
        ItemOf(t.InputName, input),
        ItemOf(t.InputMeasure, input),
        ItemOf(t.OutputFunction, function),
        ItemOf(t.OutputPartition, output),
        ItemOf(t.User, user),
        ItemOf(t.UserName, user),
        ItemOf(t.UserPartitions, user),
        ItemOf(t.Partition, partition),
        ItemOf(t.PartitionName, partition),
        ItemOf(t.QuickArm, partition),
        ItemOf(t.SetType, setType),
        ItemOf(t.SetTypeName, setType),
        ItemOf(t.Timer, {.Word = "таймер"}),
        ItemOf(t.Keypad, {.Word = "пульт"}),
        ItemOf(t.Gateway, {.Word = "шлюз"}),
    };
}

std::function<void(int, int)> TAlarmPanelPage::Callback(void (TAlarmPanelPage::*method)(int, int))
{
    return PageCallback(this, method);
}

// ---- counts ---------------------------------------------------------------------------

int TAlarmPanelPage::TableCount(quint8 type) const
{
    // A type the layout does not have counts as 0 records, so the clamped counts below become 0
    // for a family without that table.
    const TRecordLayout* r = layout_->Find(type);
    return r ? r->Count : 0;
}

int TAlarmPanelPage::InputCount() const
{
    // The smaller of the device's count and the image's table wins: 32 reported inputs over a
    // table of 16 give 16. Loops up to this count therefore stay inside the input table.
    return std::min<int>(main_->DeviceInfo.InputCount(), TableCount(traits_.Types.Input));
}

int TAlarmPanelPage::OutputCount() const
{
    return std::min<int>(main_->DeviceInfo.OutputCount(), TableCount(traits_.Types.OutputPartition));
}

int TAlarmPanelPage::SounderCount() const
{
    // Sounders share the output partition table and start right after the outputs. With 20 records
    // and 16 outputs at most 4 sounders remain, even if the device reports 8.
    return std::min<int>(main_->DeviceInfo.SounderCount(), TableCount(traits_.Types.OutputPartition) - OutputCount());
}

// Six is the number of function records stored for an output, so a larger reported number would
// run into the next output's records.
int TAlarmPanelPage::FunctionsPerOutput() const { return std::min<int>(main_->DeviceInfo.FunctionsPerOutput(), 6); }

int TAlarmPanelPage::UserCount() const
{
    return std::min<int>(main_->DeviceInfo.UserCount(), TableCount(traits_.Types.User));
}

int TAlarmPanelPage::TimerCount() const
{
    return std::min<int>(main_->DeviceInfo.TimerCount(), TableCount(traits_.Types.Timer));
}

int TAlarmPanelPage::PartitionCount() const
{
    return std::min<int>(main_->DeviceInfo.PartitionCount(), TableCount(traits_.Types.Partition));
}

int TAlarmPanelPage::ImagePartitionCount()
{
    const quint8* count = PartitionCountByte();
    // The low nibble holds the count minus one: 0x13 means four partitions, with the common bit
    // set above the nibble. A missing byte is taken as 0 and gives one partition, still limited by
    // the table.
    return std::min((count ? *count & 0x0F : 0) + 1, TableCount(traits_.Types.Partition));
}

int TAlarmPanelPage::CommonPartition()
{
    const int count = ImagePartitionCount();
    // Partitions above the count in use are not looked at, so a common mark left in one of their
    // records has no effect.
    for (int p = 0; p < count; ++p)
        if (Partition(p).Common())
            return p;
    return -1;
}

int TAlarmPanelPage::OutputPartition(int output)
{
    const quint8* byte = OutputPartitionByte(output);
    return byte ? TOutputFunctionStore{traits_.PackedOutputs}.Partition(byte) : -1;
}

bool TAlarmPanelPage::HasAdministrator()
{
    return AnyAdministrator(UserCount(), [this](int u) { return User(u); });
}

int TAlarmPanelPage::EditorPartitionCount()
{
    // Zero is a valid count for a family to set; just a negative value falls back to the image's
    // count.
    return traits_.EditorPartitionCount >= 0 ? traits_.EditorPartitionCount : ImagePartitionCount();
}

QTreeWidgetItem* TAlarmPanelPage::RootNode(int image) const
{
    // The partitions folder has a node kind of its own, so the search has to ask for that kind;
    // the other root folders are plain list nodes.
    return TopNode(image, image == RootPartitions ? KindPartitions : KindList);
}

void TAlarmPanelPage::SetChildActive(int rootImage, int child, bool active)
{
    SetChildNodeActive(RootNode(rootImage), child, active);
}

// ---- dispatch ---------------------------------------------------------------------------

void TAlarmPanelPage::TreeChange(QTreeWidgetItem* node)
{
    if (!node) {
        ShowEditor(nullptr);
        return;
    }
    // The openers put their form into the host before binding it, so when a TEditError is thrown
    // the new form may already be shown. The message is displayed and EditorChanged still runs,
    // whereas a null node returns before it.
    try {
        OpenEditor(node);
    } catch (const TEditError& e) {
        main_->Ui->ShowMessage(e.Text);
    }
    EditorChanged();
}

void TAlarmPanelPage::OpenEditor(QTreeWidgetItem* node)
{
    const TPanelTypes& t = traits_.Types;
    const int state = StateIndex(node);
    const int typeCode = main_->DeviceInfo.TypeCode();
    const int partitions = EditorPartitionCount();
    const bool choosePartition = !traits_.SinglePartition;
    // These point at the start of the name tables inside the image, not at one record, so a form
    // can show the names of all the partitions it offers.
    quint8* partitionNames = Record(t.PartitionName);
    quint8* setTypeNames = Record(t.SetTypeName);
    switch (const int kind = NodeKind(node)) {
    case KindTimer: {
        quint8* record = Record(t.Timer, state);
        // The record is checked before a form is created, so a node outside the table leaves the
        // present editor where it is. The other record editors below follow the same order.
        if (!record)
            return;
        auto* form = new TTimerForm(this);
        ShowEditor(form);
        form->BindTimer(node, record, partitions, partitionNames, setTypeNames);
        form->PartNamesCombo->setEnabled(choosePartition);
        form->OnApplied = Callback(&TAlarmPanelPage::WriteTimer);
        return;
    }
    case KindUser:
        OpenUser(node, state);
        return;
    case KindArmingType: {
        // The arming type's partition: that of its partition node, or of its
        // "Пост-ки для" group.
        const QTreeWidgetItem* parent = node->parent();
        const QTreeWidgetItem* grand = parent ? parent->parent() : nullptr;
        const int partition = traits_.SinglePartition                        ? 0
                              : grand && ImageIndex(grand) == ImagePartition ? StateIndex(grand)
                              : grand                                        ? StateIndex(parent)
                                                                             : 0;
        // Arming types lie four to a partition: type index 2 of partition index 1 is record 6. The
        // state must stay within 0 to 3, because 4 would silently address the first type of the
        // next partition.
        const int n = 4 * partition + state;
        if (partition < 0 || state < 0 || state > 3 || !SetTypeZoneFlags(n))
            return;
        TSetEditFrm* form = NewSetTypeEditor();
        ShowEditor(form);
        form->BindSetType(node, SetTypeZoneFlags(n), SetTypeFlags(n), InputCount(), main_->ZoneFunctionCodes,
                          Record(t.SetTypeName, n), SetTypeInputRecords(), Record(t.InputName), partition, typeCode);
        form->OnApplied = Callback(&TAlarmPanelPage::WriteSetType);
        return;
    }
    case KindInput:
        OpenInput(node, state);
        return;
    case KindOutput: {
        // The first of the output's six function records; the form gets this pointer and reaches
        // the others behind it. Output index 2 starts at record 12.
        quint8* records = Record(t.OutputFunction, state * 6);
        if (state < 0 || !records || !OutputPartitionByte(state))
            return;
        TOutputsFormBase* form = NewOutputEditor(host_ ? host_->OutputPresetsDir() : QString());
        ShowEditor(form);
        // The family's list replaces the form's own items before BindOutput, so the bind already
        // works with the final list.
        if (const std::optional<QStringList> types = OutputTypes(typeCode)) {
            form->TypeComboBox->clear();
            form->TypeComboBox->addItems(*types);
        }
        form->BindOutput(records, OutputPartitionByte(state), partitionNames, choosePartition ? partitions : 0, state,
                         FunctionsPerOutput(), typeCode);
        if (!choosePartition)
            form->PartNamesCombo->setEnabled(false);
        form->OnApplied = Callback(&TAlarmPanelPage::WriteOutput);
        return;
    }
    case KindGateway: {
        quint8* record = Record(t.Gateway, state);
        if (!record)
            return;
        TGatewayEditBase* form = NewGatewayEditor();
        ShowEditor(form);
        const DeviceInfoRecord& info = main_->DeviceInfo;
        // Radio gateways come first in the table: with two of them, states 0 and 1 get kind 0 and
        // state 2 gets kind 1. The family's trait can override this result below.
        int gatewayKind = state >= info.RadioGatewayCount() ? 1 : 0;
        if (traits_.GatewayKind == TPanelGatewayKind::AllRs485)
            gatewayKind = 1;
        else if (traits_.GatewayKind == TPanelGatewayKind::ByIndex)
            gatewayKind = state;
        // The range's width is passed before its start here; both are plain numbers, so swapping
        // them would not be noticed by the compiler.
        form->BindGateway(record, typeCode, state, info.RangeWidth(), info.RangeStart(), gatewayKind);
        form->OnApplied = Callback(&TAlarmPanelPage::WriteGateway);
        return;
    }
    case KindExtDevice: {
        quint8* record = Record(t.Keypad, state);
        if (!record)
            return;
        auto* form = new TExtDevEdForm(this);
        ShowEditor(form);
        form->BindDevice(node, record, partitions, partitionNames);
        form->PartNamesCombo->setEnabled(choosePartition);
        form->OnApplied = Callback(&TAlarmPanelPage::WriteExtDevice);
        return;
    }
    case KindList:
        TListFrm::Show(this, node);
        return;
    case KindDescriptions:
        TDescrFrm::Show(this, Record(t.Descriptions));
        return;
    case KindInfo:
        TInfoForm::Show(this);
        return;
    case KindPartition: {
        // The four type names of the partition start at record state * 4, so partition index 3
        // needs the names from record 12 on.
        if (state < 0 || !Record(t.SetTypeName, state * 4) || !Record(t.Partition, state))
            return;
        auto* form = new TPartForm(this);
        ShowEditor(form);
        const QPointer<TAlarmPanelPage> self(this);
        // The handler holds a QPointer, which becomes null when the page is destroyed; a form that
        // outlives the page then calls nothing.
        form->OnCommonChanged = [self](int partition, bool common) {
            if (self)
                self->OnCommonFlagChanged(partition, common);
        };
        // The partition records are passed from the start of the table together with the index,
        // unlike the type names, which begin at this partition's own four.
        form->BindPartition(node, state, partitions, partitionNames, Record(t.SetTypeName, state * 4),
                            Record(t.Partition));
        form->OnApplied = Callback(&TAlarmPanelPage::PartitionApplied);
        return;
    }
    case KindPartitions: {
        auto* form = new TPartPrForm(this);
        ShowEditor(form);
        const QPointer<TAlarmPanelPage> self(this);
        // This runs while the count byte still holds the old value, which OnPartitionCountChanged
        // needs for its comparison. PartitionsApplied comes separately and queues the count byte.
        form->OnCountChanged = [self](int count) {
            if (self)
                self->OnPartitionCountChanged(count);
        };
        // The overview's records are the image's: never more partitions.
        form->BindPartitions(PartitionCountByte(), Record(t.Partition),
                             std::min<int>(DeviceInfo.PartitionCount(), TableCount(t.Partition)), partitionNames);
        form->OnApplied = Callback(&TAlarmPanelPage::PartitionsApplied);
        return;
    }
    default:
        // Nodes of no shared editor: the family's, or the editor shown before.
        OpenOwnEditor(node, kind, state);
        return;
    }
}

void TAlarmPanelPage::OpenUser(QTreeWidgetItem* node, int user)
{
    const TPanelTypes& t = traits_.Types;
    if (!Record(t.User, user) || !Record(t.UserName, user) || !UserPartitionMask(user))
        return;
    const bool choosePartition = !traits_.SinglePartition;
    auto* form = new TAccessEditFrm(this);
    ShowEditor(form);
    // The family's first hook sees the form in the host but not yet filled; UserEditorBound runs
    // after the bind and after the partition controls are enabled or disabled. OnApplied is
    // assigned last and replaces whatever a hook put there.
    PrepareUserEditor(form, user);
    // Without a partition choice the editor shows partition 1 only; the
    // family puts the user into it when the edit is applied.
    form->BindUser(node, Record(t.User, user), Record(t.UserName, user), Record(t.SetTypeName),
                   Record(t.PartitionName), choosePartition ? EditorPartitionCount() : 0, UserPartitionMask(user), user,
                   Record(t.User), UserCount(), TableCount(t.User));
    form->PartNamesCombo->setEnabled(choosePartition);
    form->CheckListBox2->setEnabled(choosePartition);
    UserEditorBound(form);
    form->OnApplied = Callback(&TAlarmPanelPage::WriteUser);
}

void TAlarmPanelPage::OpenInput(QTreeWidgetItem* node, int input)
{
    const TPanelTypes& t = traits_.Types;
    if (!Record(t.Input, input) || !Record(t.InputName, input))
        return;
    TInputEditBase* form = NewInputEditor();
    ShowEditor(form);
    // Assigned before both family hooks, unlike in OpenUser, so a hook that sets its own OnApplied
    // keeps it.
    form->OnApplied = Callback(&TAlarmPanelPage::WriteInput);
    PrepareInputEditor(form);
    form->BindInput(Record(t.PartitionName), node, Record(t.Input, input), Record(t.InputMeasure, input),
                    Record(t.InputName, input), input, InputCount(), main_->ZoneFunctionCodes, Record(t.QuickArm),
                    Record(t.SetTypeName), EditorPartitionCount(), main_->DeviceInfo.CapabilityBits() & 0x20,
                    main_->DeviceInfo.TypeCode());
    InputEditorBound(form, input);
}

// ---- single writes ---------------------------------------------------------------------------

bool TAlarmPanelPage::BeginWrite()
{
    return BeginGuardedWrite();
}

void TAlarmPanelPage::WriteRecords(std::initializer_list<std::pair<quint8, int>> records)
{
    // When the write may not begin, nothing is queued and the edited bytes simply stay in the
    // image.
    if (!BeginWrite())
        return;
    // The records enter the queue in the order the caller lists them.
    for (const auto& [type, index] : records)
        QueueRecordWrite(type, index);
    main_->RunQueue();
}

void TAlarmPanelPage::QueueCommonPartition()
{
    const int common = CommonPartition();
    // The record is taken from the common partition's place in the image but sent under index 0:
    // with partition index 3 common, the bytes of record 3 go out as record 0. QueueRecordWrite
    // takes a single index, so the call goes to the engine directly.
    if (common >= 0)
        main_->QueueWriteParam(Record(traits_.Types.Partition, common), PartitionRecord::Size,
                               traits_.Types.Partition, 0);
}

void TAlarmPanelPage::WriteOutput(int output, int)
{
    const TPanelTypes& t = traits_.Types;
    // The index is checked first, so that no write is begun for an output outside the table.
    if (!Record(t.OutputFunction, output * 6) || !BeginWrite())
        return;
    // All six records are sent even when the device uses fewer functions per output; output index
    // 2 sends records 12 to 17.
    for (int f = 0; f < 6; ++f)
        QueueRecordWrite(t.OutputFunction, output * 6 + f);
    if (traits_.PartitionTables)
        QueueRecordWrite(t.OutputPartition, output);
    main_->RunQueue();
}

void TAlarmPanelPage::WriteChannels(int, int) { WriteRecords({{traits_.Types.Channels, 0}}); }

void TAlarmPanelPage::WriteSetType(int setType, int partition)
{
    const TPanelTypes& t = traits_.Types;
    // Flags and name are addressed by the combined number, the quick-arm byte by partition alone:
    // type 3 of partition index 2 writes records 11, 11 and 2.
    const int n = 4 * partition + setType;
    WriteRecords({{t.SetType, n}, {t.SetTypeName, n}, {t.QuickArm, partition}});
}

void TAlarmPanelPage::WriteDescriptions(int, int) { WriteRecords({{traits_.Types.Descriptions, 0}}); }

void TAlarmPanelPage::WriteGateway(int gateway, int) { WriteRecords({{traits_.Types.Gateway, gateway}}); }

void TAlarmPanelPage::WriteExtDevice(int keypad, int) { WriteRecords({{traits_.Types.Keypad, keypad}}); }

void TAlarmPanelPage::WriteTimer(int timer, int)
{
    if (!Record(traits_.Types.Timer, timer))
        return;
    // A timer inside the table but beyond the device's count skips the tree mark, yet its record
    // is still written.
    if (timer < TimerCount())
        SetChildActive(RootTimers, timer, Timer(timer).Active());
    WriteRecords({{traits_.Types.Timer, timer}});
}

// ---- users -----------------------------------------------------------------------------------

void TAlarmPanelPage::WriteUser(int user, int)
{
    const TPanelTypes& t = traits_.Types;
    if (!Record(t.User, user))
        return;
    // The check reads the image after the edit, so taking the rights from the last administrator
    // is caught here, before the tree mark changes or anything is queued.
    if (!HasAdministrator()) {
        RefuseUserChange(main_);
        return;
    }
    UserWriting(user);
    // The users folder begins with user 1, so user 5 is child 4. The mark is computed after
    // UserWriting and thus reflects anything the family changed there.
    SetChildActive(RootUsers, user - 1, UserHasCode(user));
    // The partition mask goes where the image holds the device's (or a
    // file's) mask.
    if (traits_.PartitionTables && UserMaskKnown(user))
        WriteRecords({{t.UserName, user}, {t.User, user}, {t.UserPartitions, user}});
    else
        WriteRecords({{t.UserName, user}, {t.User, user}});
}

// ---- partitions ----------------------------------------------------------------------------------

void TAlarmPanelPage::OnCommonFlagChanged(int partition, bool common)
{
    if (!common)
        return;
    const int count = ImagePartitionCount();
    // All marks are cleared before the new one is set, so the chosen partition ends up marked even
    // if it was common before. Should its record not exist, no partition in use remains common.
    for (int p = 0; p < count; ++p)
        Partition(p).SetCommon(false);
    if (const PartitionRecord record = Partition(partition); !record.IsNull())
        record.SetCommon(true);
}

void TAlarmPanelPage::PartitionApplied(int partition, int)
{
    const TPanelTypes& t = traits_.Types;
    // With one partition there are no partition records to send: the name, the common record and
    // the count byte are all left out, and the queue is run without them.
    const bool several = PartitionCount() > 1;
    // The image follows the editor even when nothing can be written now: a
    // whole write takes it to the device.
    if (several) {
        if (traits_.PadsPartitionName)
            if (quint8* name = Record(t.PartitionName, partition))
                StrLCopyPad(name, name, NameSlot::Width);
        // The count nibble is kept and the upper bits are rebuilt from the marks: 0x03 becomes
        // 0x13 once a partition is common, and returns to 0x03 when none is. This precedes the
        // queueing below, which sends the count record.
        if (quint8* count = PartitionCountByte())
            *count = quint8((*count & 0x0F) | (CommonPartition() >= 0 ? kCommonCountBit : 0x00));
    }
    if (!BeginWrite())
        return;
    if (several) {
        QueueRecordWrite(t.PartitionName, partition);
        QueueCommonPartition();
        QueueRecordWrite(t.PartitionCount);
    }
    main_->RunQueue();
}

void TAlarmPanelPage::PartitionsApplied(int, int)
{
    if (!BeginWrite())
        return;
    // The records moved by a smaller count were already dealt with in OnPartitionCountChanged, so
    // the count byte and the common partition's record are what remains to send.
    if (PartitionCount() > 1) {
        QueueRecordWrite(traits_.Types.PartitionCount);
        QueueCommonPartition();
    }
    main_->RunQueue();
}

void TAlarmPanelPage::OnPartitionCountChanged(int count)
{
    const TPanelTypes& t = traits_.Types;
    QTreeWidget* tree = host_ ? host_->TreeView1() : nullptr;
    // Repainting is held back while the folders are refilled. Each way out, including the refusal
    // below, has to switch it on again or the tree would stay frozen.
    if (tree)
        tree->setUpdatesEnabled(false);
    // The clamp comes before the count is compared or stored. A count of 0 would be stored as
    // nibble 15, which reads back as 16 partitions before the table's limit.
    if (traits_.ClampsPartitionCount)
        count = std::clamp(count, 1, TableCount(t.Partition));
    // A count that stays or grows moves no records; then just the count byte and the tree change.
    if (count < ImagePartitionCount()) {
        // The question is asked before the first change, so a refusal leaves the records and the
        // count byte untouched.
        if (!TPartPrForm::ConfirmFewer(main_, host_)) {
            if (tree)
                tree->setUpdatesEnabled(true);
            return;
        }
        // n is the highest partition kept; whatever lay above it moves to
        // partition 1 (index 0).  The changes go to the device only when it
        // is the one the configuration was read from.
        const int n = count - 1;
        const bool write = BeginWrite();
        // The helper covers the sending alone; the image is changed outside it, so records move to
        // partition 1 whether or not a write could begin.
        const auto queue = [&](quint8 type, int index) {
            if (!write)
                return;
            main_->QueueLogin();
            QueueRecordWrite(type, index);
        };
        const int at = traits_.InputPartitionByte;
        for (int i = 0; i < InputCount(); ++i) {
            quint8* record = Record(t.Input, i);
            // With two partitions kept n is 1: input index 5 holding 0x23 names partition index 3
            // and becomes 0x50. The high nibble wraps after 16 inputs, so index 18 gets zone index
            // 2.
            if ((record[at] & 0x0F) > n) {
                record[at] = quint8(i << 4);  // zone number i + 1 (of 16), partition 1
                queue(t.Input, i);
            }
        }
        // Where the trait is set, the sounders' partition bytes follow the outputs' in the same
        // table, so one running index covers both.
        const int outputs = OutputCount() + (traits_.OutputsWithSounders ? SounderCount() : 0);
        for (int o = 0; o < outputs; ++o) {
            if (OutputPartition(o) > n) {
                TOutputFunctionStore{traits_.PackedOutputs}.SetPartition(OutputPartitionByte(o), 0);
                queue(t.OutputPartition, o);
            }
        }
        // Keypads and timers keep their partition in the same way.
        const auto movePartitions = [&](int records, auto record, quint8 type) {
            // The record type comes from the accessor passed in, so keypads and timers share this
            // loop as long as their records offer Partition and SetPartition.
            for (int i = 0; i < records; ++i) {
                const auto r = record(i);
                if (r.Partition() > n) {
                    r.SetPartition(0);
                    queue(type, i);
                }
            }
        };
        const int keypads = traits_.Keypads >= 0 ? traits_.Keypads : TableCount(t.Keypad);
        movePartitions(keypads, [this](int k) { return Keypad(k); }, t.Keypad);
        if (write)
            main_->QueueLogin();
        // One bit per kept partition: three partitions give 0x0007, so a user mask of 0x000F is
        // cut to 0x0007. The shift is done in unsigned int, so a count of 16 still yields 0xFFFF.
        const quint16 keep = quint16((1u << count) - 1);
        // User 0 is left out, as in the administrator check, and keeps its mask and key partition.
        for (int u = 1; u < UserCount(); ++u) {
            quint8* mask = UserPartitionMask(u);
            // The old mask is kept for the comparison below, which would otherwise have nothing to
            // tell a changed user from an unchanged one.
            const quint16 before = GetLe16(mask);
            PutLe16(mask, quint16(before & keep));
            const UserRecord user = User(u);
            const bool moved = user.KeyPartition() > n;
            if (moved)
                user.SetKeyPartition(0);
            // Every user whose partitions changed goes to the device.
            if (write && (moved || GetLe16(mask) != before)) {
                main_->QueueLogin();
                // Both records are sent even if just the mask or just the key partition changed.
                QueueRecordWrite(t.User, u);
                QueueRecordWrite(t.UserPartitions, u);
            }
        }
        movePartitions(TimerCount(), [this](int i) { return Timer(i); }, t.Timer);
        if (write)
            main_->RunQueue();
    }
    // Stored after the moves, because the comparison above needs the old count. The upper nibble
    // survives: 0x15 with a new count of 3 becomes 0x12. Nothing is queued here; PartitionsApplied
    // sends the byte.
    if (quint8* byte = PartitionCountByte())
        *byte = quint8((*byte & 0xF0) | ((count - 1) & 0x0F));
    if (QTreeWidgetItem* partitions = RootNode(RootPartitions)) {
        // Expanding a folder that is already open emits no signal, so it is closed first; the
        // reopening then reaches the tree's handler, which refills the folder for the new count.
        partitions->setExpanded(false);
        partitions->setExpanded(true);
        // Without the page's handler on the tree the page refills it itself.
        if (treeConnections_.empty())
            TreeExpanding(partitions);
    }
    // This folder is merely closed, so opening it again passes through the expansion handling with
    // the new count in the image.
    if (QTreeWidgetItem* setTypes = RootNode(RootSetTypes))
        setTypes->setExpanded(false);
    if (tree)
        tree->setUpdatesEnabled(true);
}
