// The large-series pages' editors: which editor a tree node opens and how it
// is bound, and the writes that follow an applied editor.  The pages differ
// only in the data of TLargeEditors and in their write lists.

#include "models/large/LargeSeriesPage.h"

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
#include "editors/ZoneFunctions.h"
#include "models/large/editors/ChannelEditors.h"
#include "models/large/editors/GprsEditors.h"
#include "models/large/editors/SystemEditors.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/InputRecords.h"
#include "protocol/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>

namespace {
constexpr quint8 kCommonCountBits = 0xF0;  // PartitionCountByte: common partitions

// Software versions 12.8.x.y with x at least 0 and y above 0.
bool SavesTraffic(const QString& version)
{
    return version.size() > 7 && version[0] == '1' && version[1] == '2' && version[3] == '8' &&
           version[5] >= '0' && version[7] > '0';
}
}  // namespace

std::function<void(int, int)> TLargeSeriesPage::Callback(void (TLargeSeriesPage::*method)(int, int))
{
    return PageCallback(this, method);
}

// ---- dispatch ---------------------------------------------------------------------

void TLargeSeriesPage::TreeChange(QTreeWidgetItem* node)
{
    if (!node) {
        ShowEditor(nullptr);
        return;
    }
    try {
        OpenEditor(node);
    } catch (const TEditError& e) {
        main_->Ui->ShowMessage(e.Text);
    }
    if (TEditForm* shown = host_ ? host_->ShownEditor() : nullptr) {
        const QPointer<TLargeSeriesPage> self(this);
        shown->OnPartitionChanged = [self](int partition) {
            if (self)
                self->OnEditorPartitionChanged(partition);
        };
    }
}

void TLargeSeriesPage::OpenEditor(QTreeWidgetItem* node)
{
    const TLargeEditors& e = model_.Editors;
    const int state = StateIndex(node);
    const int typeCode = main_->DeviceInfo.TypeCode();
    quint8* partitionNames = Record(PPartitionName);
    quint8* setTypeNames = Record(PSetTypeName);
    switch (NodeKind(node)) {
    case KindTimer: {
        quint8* record = Record(PTimer, state);
        if (!record)
            return;
        auto* form = new TTimerForm(this);
        ShowEditor(form);
        form->BindTimer(node, record, ImagePartitionCount(), partitionNames, setTypeNames);
        form->PartNamesCombo->setEnabled(true);
        form->OnApplied = Callback(&TLargeSeriesPage::WriteTimer);
        return;
    }
    case KindUser:
        OpenUser(node, state);
        return;
    case KindArmingType: {
        // The arming type's partition: that of its partition node, or of its
        // "Пост-ки для" node.
        const QTreeWidgetItem* parent = node->parent();
        const QTreeWidgetItem* grand = parent ? parent->parent() : nullptr;
        const int partition = grand && ImageIndex(grand) == 15 ? StateIndex(grand) : grand ? StateIndex(parent) : 0;
        const int index = partition * 4 + state;
        if (partition < 0 || state < 0 || state > 3 || !SetTypeZoneFlags(index))
            return;
        TSetEditFrm* form = e.SetType(this);
        ShowEditor(form);
        form->BindSetType(node, SetTypeZoneFlags(index), SetTypeFlags(index), InputCount(), main_->ZoneFunctionCodes,
                          Record(PSetTypeName, index), ShortInput(0), Record(PInputName), partition, typeCode);
        form->OnApplied = Callback(&TLargeSeriesPage::WriteSetType);
        return;
    }
    case KindInput:
        OpenInput(node, state);
        return;
    case KindOutput: {
        quint8* records = Record(POutputFunction, state * 6);
        if (state < 0 || !records || !OutputPartitionByte(state))
            return;
        TOutputsFormBase* form = e.Output(this, host_ ? host_->OutputPresetsDir() : QString());
        ShowEditor(form);
        if (e.OwnOutputTypes && typeCode == e.OwnOutputTypesCode) {
            form->TypeComboBox->clear();
            form->TypeComboBox->addItems(e.OwnOutputTypes());
        }
        form->BindOutput(records, OutputPartitionByte(state), partitionNames, ImagePartitionCount(), state,
                         main_->DeviceInfo.FunctionsPerOutput(), typeCode);
        form->OnApplied = Callback(&TLargeSeriesPage::WriteOutput);
        return;
    }
    case KindGateway: {
        quint8* record = Record(PGateway, state);
        if (!record)
            return;
        TGatewayEditBase* form = e.Gateway(this);
        ShowEditor(form);
        const DeviceInfoRecord& info = main_->DeviceInfo;
        const int kind = model_.Gsm ? state : (state >= info.RadioGatewayCount() ? 1 : 0);
        form->BindGateway(record, typeCode, state, info.RangeWidth(), info.RangeStart(), kind);
        form->OnApplied = Callback(&TLargeSeriesPage::WriteGateway);
        return;
    }
    case KindChannel: {
        TLargeChannelForm* form = e.Channel(this);
        ShowEditor(form);
        const QStringList names =
            model_.Caps(main_->DeviceInfo.TypeCode()).SingleGatewayName ? QStringList{"Шлюз gsm"} : e.GatewayNames;
        form->BindChannel(ChannelSettings(), state, names, SiblingIndex(node));
        form->OnApplied = Callback(&TLargeSeriesPage::WriteChannels);
        return;
    }
    case KindSystem:
        OpenSystem();
        return;
    case KindExtDevice: {
        quint8* record = Record(PKeypad, state);
        if (!record)
            return;
        auto* form = new TExtDevEdForm(this);
        ShowEditor(form);
        form->BindDevice(node, record, ImagePartitionCount(), partitionNames);
        form->PartNamesCombo->setEnabled(true);
        form->OnApplied = Callback(&TLargeSeriesPage::WriteExtDevice);
        return;
    }
    case KindList:
        TListFrm::Show(this, node);
        return;
    case KindDescriptions:
        TDescrFrm::Show(this, Descriptions());
        return;
    case KindInfo:
        TInfoForm::Show(this);
        return;
    case KindPartition: {
        if (state < 0 || !Record(PSetTypeName, state * 4) || !Record(PPartition, state))
            return;
        auto* form = new TPartForm(this);
        ShowEditor(form);
        const QPointer<TLargeSeriesPage> self(this);
        form->OnCommonChanged = [self](int partition, bool common) {
            if (self)
                self->OnCommonFlagChanged(partition, common);
        };
        form->BindPartition(node, state, ImagePartitionCount(), partitionNames, Record(PSetTypeName, state * 4),
                            Record(PPartition));
        form->OnApplied = Callback(&TLargeSeriesPage::PartitionApplied);
        return;
    }
    case KindPartitions: {
        auto* form = new TPartPrForm(this);
        ShowEditor(form);
        const QPointer<TLargeSeriesPage> self(this);
        form->OnCountChanged = [self](int count) {
            if (self)
                self->OnPartitionCountChanged(count);
        };
        // The overview's records are the image's: never more partitions.
        form->BindPartitions(PartitionCountByte(), Record(PPartition),
                             std::min<int>(DeviceInfo.PartitionCount(), TableCount(PPartition)), partitionNames);
        form->OnApplied = Callback(&TLargeSeriesPage::PartitionsApplied);
        return;
    }
    case KindGsm: {
        if (!e.Gprs)
            return;
        TLargeGprsForm* form = e.Gprs(nullptr);
        ShowEditor(form);
        form->BindGprs(node, this);
        form->OnApplied = Callback(&TLargeSeriesPage::GprsApplied);
        return;
    }
    default:
        // Nodes of no editor keep the editor shown before.
        return;
    }
}

void TLargeSeriesPage::OpenUser(QTreeWidgetItem* node, int user)
{
    const TLargeEditors& e = model_.Editors;
    if (!Record(PUser, user) || !Record(PUserName, user) || !UserPartitionMask(user))
        return;
    auto* form = new TAccessEditFrm(this);
    ShowEditor(form);
    if (e.MarkLevelByte >= 0) {
        const quint8* system = SystemRecord();
        const bool mark = system && e.MarkLevelByte < layout_->Find(PSystem)->Size &&
                          (system[e.MarkLevelByte] >> e.MarkLevelBit) & 1;
        const QString level2 = mark ? "Отметка на объекте" : "Доступ в помещение 2";
        form->AccessLevel->setItemText(1, level2);
        form->DallAccessLevel->setItemText(1, level2);
    }
    form->BindUser(node, Record(PUser, user), Record(PUserName, user), Record(PSetTypeName), Record(PPartitionName),
                   ImagePartitionCount(), UserPartitionMask(user), user, Record(PUser), UserCount(),
                   TableCount(PUser));
    form->PartNamesCombo->setEnabled(true);
    form->CheckListBox2->setEnabled(true);
    if (e.ReadKeyByWindow && host_) {
        disconnect(form->ReadKeyButton, &QPushButton::clicked, form, nullptr);
        TPageHost* host = host_;
        connect(form->ReadKeyButton, &QPushButton::clicked, this, [host] { host->ActionDoReadKeyExecute(); });
    }
    form->OnApplied = Callback(&TLargeSeriesPage::UserApplied);
}

void TLargeSeriesPage::OpenInput(QTreeWidgetItem* node, int input)
{
    const TLargeEditors& e = model_.Editors;
    if (!ShortInput(input) || !Record(PInputName, input))
        return;
    TInputEditBase* form = e.Input(this);
    ShowEditor(form);
    form->OnApplied = Callback(&TLargeSeriesPage::WriteInput);
    form->ZoneUpDown->setMaximum(e.ZoneMax);
    form->ActiveFireOnEveryInput = e.ActiveFireOnEveryInput;
    form->BindInput(Record(PPartitionName), node, ShortInput(input), InputMeasure(input), Record(PInputName, input),
                    input, InputCount(), main_->ZoneFunctionCodes, ButtonSetTypeByte(0), Record(PSetTypeName),
                    ImagePartitionCount(), main_->DeviceInfo.CapabilityBits() & 0x20, main_->DeviceInfo.TypeCode());
}

void TLargeSeriesPage::OpenSystem()
{
    const TLargeEditors& e = model_.Editors;
    if (!SystemRecord())
        return;
    TLargeSystemForm* form = e.System(this);
    ShowEditor(form);
    if (model_.Gsm)
        form->BindSystem(SystemRecord(), ChannelSettings(), main_->LogShown, NetworkGroupCount(),
                         NetworkGroupNumber());
    else
        form->BindSystem(SystemRecord(), 0, false, 0);
    // The clock and remote code buttons are the page's; the identifier goes
    // to the main window as the editor has it.
    connect(form->ReadTimeButton, &QToolButton::clicked, this, &TLargeSeriesPage::ReadClockClick);
    connect(form->SetTimeButton, &QPushButton::clicked, this, &TLargeSeriesPage::SetClockClick);
    connect(form->PasswordBut, &QPushButton::clicked, this, &TLargeSeriesPage::RemoteCodeClick);
    form->OnApplied = Callback(&TLargeSeriesPage::WriteSystemSettings);
    systemEditor_ = form;
    if (e.TrafficSavingCaption && form->WinterSummerCheckBox && SavesTraffic(main_->DeviceInfo.SoftwareVersion()))
        form->WinterSummerCheckBox->setText("Экономия трафика");
    // A configuration made offline or loaded from a file has no device to
    // ask: opening its node never opens the port or asks for a code.
    if (main_->DeviceInfo.Serial() != 0 &&
        (e.FirstClockRead == TLargeClockRead::Always ||
         (e.FirstClockRead == TLargeClockRead::WhenIdle && !main_->IsBusy())))
        ReadClockClick();
}

// ---- single writes ------------------------------------------------------------------

bool TLargeSeriesPage::BeginWrite()
{
    return BeginGuardedWrite();
}

void TLargeSeriesPage::WriteRecords(std::initializer_list<std::pair<quint8, int>> records)
{
    if (!BeginWrite())
        return;
    for (const auto& [type, index] : records)
        QueueRecordWrite(type, index);
    main_->RunQueue();
}

void TLargeSeriesPage::WriteList(const TLargeList& list)
{
    if (!BeginWrite())
        return;
    QueueList(list, false);
    main_->RunQueue();
}

void TLargeSeriesPage::SetChildActive(TLargeRoot root, int child, bool active)
{
    QTreeWidgetItem* node = RootNode(root);
    if (node && child >= 0 && child < node->childCount())
        SetNodeActive(node->child(child), active);
}

void TLargeSeriesPage::WriteOutput(int output, int)
{
    if (!BeginWrite())
        return;
    for (int f = 0; f < 6; ++f)
        QueueRecordWrite(POutputFunction, output * 6 + f);
    QueueRecordWrite(POutputPartition, output);
    main_->RunQueue();
}

void TLargeSeriesPage::WriteChannels(int, int)
{
    WriteRecords({{PChannels, 0}});
}

void TLargeSeriesPage::WriteSystemSettings(int, int)
{
    WriteList(model_.SystemWriteList);
}

void TLargeSeriesPage::WriteInput(int input, int partition)
{
    if (const quint8* record = ShortInput(input))
        SetChildActive(TLargeRoot::Inputs, input, record[13] & 0x01);
    WriteRecords({{PInputName, input}, {PShortInput, input}, {PButtonSetType, partition}});
}

void TLargeSeriesPage::WriteSetType(int setType, int partition)
{
    const int index = partition * 4 + setType;
    WriteRecords({{PSetType, index}, {PSetTypeName, index}, {PButtonSetType, partition}});
}

void TLargeSeriesPage::WriteDescriptions(int, int)
{
    WriteRecords({{PDescriptions, 0}});
}

void TLargeSeriesPage::WriteGateway(int gateway, int)
{
    WriteRecords({{PGateway, gateway}});
}

void TLargeSeriesPage::WriteExtDevice(int keypad, int)
{
    WriteRecords({{PKeypad, keypad}});
}

void TLargeSeriesPage::WriteTimer(int timer, int)
{
    const TimerRecord record = Timer(timer);
    if (!record.IsNull() && timer < TimerCount())
        SetChildActive(TLargeRoot::Timers, timer, record.Active());
    WriteRecords({{PTimer, timer}});
}

void TLargeSeriesPage::GprsApplied(int, int)
{
    WriteList(model_.GprsWriteList);
}

// ---- users ----------------------------------------------------------------------------

void TLargeSeriesPage::UserApplied(int user, int)
{
    if (!AnyAdministrator(UserCount(), [this](int u) { return User(u); })) {
        RefuseUserChange(main_);
        return;
    }
    SetChildActive(TLargeRoot::Users, user - 1, UserHasCode(user));
    WriteRecords({{PUserName, user}, {PUser, user}, {PUserPartitions, user}});
}

// ---- partitions ---------------------------------------------------------------------------

void TLargeSeriesPage::OnCommonFlagChanged(int partition, bool common)
{
    if (!common)
        return;
    const int count = ImagePartitionCount();
    for (int p = 0; p < count; ++p)
        Partition(p).SetCommon(false);
    if (const PartitionRecord record = Partition(partition); !record.IsNull())
        record.SetCommon(true);
}

void TLargeSeriesPage::PartitionApplied(int partition, int)
{
    const bool several = main_->DeviceInfo.PartitionCount() > 1;
    // The image follows the editor even when nothing can be written now: a
    // whole write takes it to the device.
    if (several) {
        if (model_.Editors.PadsPartitionName)
            if (quint8* name = Record(PPartitionName, partition))
                StrLCopyPad(name, name, NameSlot::Width);
        if (quint8* count = PartitionCountByte())
            *count = quint8((*count & ~kCommonCountBits) | (CommonPartition() >= 0 ? 0x10 : 0x00));
    }
    if (!BeginWrite())
        return;
    if (several) {
        QueueRecordWrite(PPartitionName, partition);
        QueueRecordWrite(PPartition);
        QueueRecordWrite(PPartitionCount);
    }
    main_->RunQueue();
}

void TLargeSeriesPage::PartitionsApplied(int, int)
{
    if (!BeginWrite())
        return;
    if (main_->DeviceInfo.PartitionCount() > 1) {
        QueueRecordWrite(PPartitionCount);
        QueueRecordWrite(PPartition);
    }
    main_->RunQueue();
}

void TLargeSeriesPage::OnPartitionCountChanged(int count)
{
    QTreeWidget* tree = host_ ? host_->TreeView1() : nullptr;
    if (tree)
        tree->setUpdatesEnabled(false);
    const int current = ImagePartitionCount();
    if (count < current) {
        if (!TPartPrForm::ConfirmFewer(main_, host_)) {
            if (tree)
                tree->setUpdatesEnabled(true);
            return;
        }
        // The records of the removed partitions move to partition 1 (index
        // 0); they go to the device only when it is the one the
        // configuration was read from.
        const bool write = BeginWrite();
        const auto queue = [&](quint8 type, int index) {
            if (!write)
                return;
            main_->QueueLogin();
            QueueRecordWrite(type, index);
        };
        for (int i = 0; i < InputCount(); ++i) {
            quint8* record = ShortInput(i);
            if ((record[12] & 0x0F) > count - 1) {
                record[12] = quint8((i % 16) * 16);
                queue(PShortInput, i);
            }
        }
        for (int o = 0; o < OutputCount(); ++o) {
            quint8* partition = OutputPartitionByte(o);
            if (*partition > count - 1) {
                *partition = 0;
                queue(POutputPartition, o);
            }
        }
        // Keypads and timers keep their partition in the same way.
        const auto movePartitions = [&](int n, auto record, quint8 type) {
            for (int i = 0; i < n; ++i) {
                const auto r = record(i);
                if (r.Partition() > count - 1) {
                    r.SetPartition(0);
                    queue(type, i);
                }
            }
        };
        movePartitions(TableCount(PKeypad), [this](int k) { return Keypad(k); }, PKeypad);
        if (write)
            main_->QueueLogin();
        const quint16 mask = quint16((1u << count) - 1);
        for (int u = 1; u < UserCount(); ++u) {
            quint8* partitions = UserPartitionMask(u);
            const UserRecord user = User(u);
            const quint16 before = GetLe16(partitions);
            PutLe16(partitions, quint16(before & mask));
            const bool moved = user.KeyPartition() > count - 1;
            if (moved)
                user.SetKeyPartition(0);
            // Every user whose partitions changed goes to the device.
            if (write && (moved || GetLe16(partitions) != before)) {
                main_->QueueLogin();
                QueueRecordWrite(PUser, u);
                QueueRecordWrite(PUserPartitions, u);
            }
        }
        movePartitions(TimerCount(), [this](int t) { return Timer(t); }, PTimer);
        if (write)
            main_->RunQueue();
    }
    if (quint8* byte = PartitionCountByte())
        *byte = quint8((*byte & 0xF0) | ((count - 1) & 0x0F));
    if (QTreeWidgetItem* partitions = RootNode(TLargeRoot::Partitions)) {
        partitions->setExpanded(false);
        partitions->setExpanded(true);
        // Without the page's handler on the tree the page refills it itself.
        if (treeConnections_.empty())
            TreeExpanding(partitions);
    }
    if (QTreeWidgetItem* setTypes = RootNode(TLargeRoot::ArmingTypes))
        setTypes->setExpanded(false);
    if (tree)
        tree->setUpdatesEnabled(true);
}
