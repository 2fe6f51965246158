// The older 16-input page's editors: which editor a node opens and how it is
// bound to the image, the single writes after an editor applied, the
// administrator check, and the partition logic.

#include "models/older/VarskQel.h"

#include "app/engine/SessionEngine.h"
#include "editors/AccessEditForm.h"
#include "editors/AddDevFrm.h"
#include "editors/ChanEditFrm.h"
#include "editors/DescrFrm.h"
#include "editors/ExtDevEdForm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InfoForm.h"
#include "editors/InputsCfgDlg.h"
#include "editors/ListFrm.h"
#include "editors/OutputEditForm.h"
#include "editors/PartForm.h"
#include "editors/PartPrForm.h"
#include "editors/SetEditForm.h"
#include "editors/TimeForm.h"
#include "editors/TimerForm.h"
#include "editors/UserRecords.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>

namespace {
constexpr int kKeypads = 4;
constexpr int kRootInputs = 8;
constexpr int kRootUsers = 10;
constexpr int kRootTimers = 11;
constexpr int kRootSetTypes = 12;
constexpr int kRootPartitions = 14;
}  // namespace

const char* const TVarskQel::NoAdministratorText = kNoAdministratorText;

std::function<void(int, int)> TVarskQel::Callback(void (TVarskQel::*method)(int, int))
{
    return PageCallback(this, method);
}

// ---- dispatch ---------------------------------------------------------------------------

void TVarskQel::TreeChange(QTreeWidgetItem* node)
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
}

void TVarskQel::OpenEditor(QTreeWidgetItem* node)
{
    const int state = StateIndex(node);
    const int typeCode = main_->DeviceInfo.TypeCode();
    const int partitions = model_.EditorPartitionCount >= 0 ? model_.EditorPartitionCount : ImagePartitionCount();
    const bool choosePartition = !model_.SinglePartition;
    quint8* partitionNames = Record(OpPartitionName);
    quint8* setTypeNames = Record(OpSetTypeName);
    switch (NodeKind(node)) {
    case KindTimer: {
        quint8* record = Record(OpTimer, state);
        if (!record)
            return;
        auto* form = new TTimerForm(this);
        ShowEditor(form);
        form->BindTimer(node, record, partitions, partitionNames, setTypeNames);
        form->PartNamesCombo->setEnabled(choosePartition);
        form->OnApplied = Callback(&TVarskQel::WriteTimer);
        return;
    }
    case KindUser: {
        if (!Record(OpUser, state) || !Record(OpUserName, state) || !UserPartitionMask(state))
            return;
        auto* form = new TAccessEditFrm(this);
        ShowEditor(form);
        userBefore_ = TUserRecords::Take(state, UserSlots(state));
        // Without a partition choice the editor shows partition 1 only; the
        // user is put into it when the edit is applied (WriteUser).
        form->BindUser(node, Record(OpUser, state), Record(OpUserName, state), setTypeNames, partitionNames,
                       choosePartition ? partitions : 0,
                       UserPartitionMask(state), state, Record(OpUser), UserCount(), TableCount(OpUser));
        form->PartNamesCombo->setEnabled(choosePartition);
        form->CheckListBox2->setEnabled(choosePartition);
        form->OnApplied = Callback(&TVarskQel::WriteUser);
        return;
    }
    case KindArmingType: {
        // The arming type's partition: that of its partition node, or of its
        // "Пост-ки для" group.
        const QTreeWidgetItem* parent = node->parent();
        const QTreeWidgetItem* grand = parent ? parent->parent() : nullptr;
        const int partition = model_.SinglePartition                    ? 0
                              : grand && ImageIndex(grand) == 15 ? StateIndex(grand)
                              : grand                             ? StateIndex(parent)
                                                                  : 0;
        const int n = 4 * partition + state;
        if (partition < 0 || state < 0 || state > 3 || !SetTypeZoneFlags(n))
            return;
        auto* form = new TSetEditFrm(this);
        if (model_.ZoneTypeNames)
            form->PageFunctionNames = model_.ZoneTypeNames();
        ShowEditor(form);
        form->BindSetType(node, SetTypeZoneFlags(n), SetTypeFlags(n), InputCount(), main_->ZoneFunctionCodes,
                          Record(OpSetTypeName, n), SetTypeInputRecords(), Record(OpInputName), partition, typeCode);
        form->OnApplied = Callback(&TVarskQel::WriteSetType);
        return;
    }
    case KindInput: {
        if (!Record(OpInput, state) || !Record(OpInputName, state))
            return;
        auto* form = new TInputsForm(this);
        ShowEditor(form);
        form->OnApplied = Callback(&TVarskQel::WriteInput);
        form->BindInput(partitionNames, node, Record(OpInput, state), Record(OpInputMeasure, state),
                        Record(OpInputName, state), state, InputCount(), main_->ZoneFunctionCodes,
                        Record(OpQuickArm), setTypeNames, partitions, main_->DeviceInfo.CapabilityBits() & 0x20,
                        typeCode);
        if (model_.SinglePartition) {
            // The zone number is the input's own, the partition the first.
            form->PartNamesCombo->setEnabled(false);
            form->ZoneUpDown->setEnabled(false);
            form->Edit2->setEnabled(false);
            form->ZoneUpDown->setValue(state + 1);
        } else {
            form->PartNamesCombo->setEnabled(true);
            form->ZoneUpDown->setEnabled(true);
        }
        return;
    }
    case KindOutput: {
        quint8* records = Record(OpOutputFunction, state * 6);
        if (state < 0 || !records || !OutputPartitionByte(state))
            return;
        auto* form = new TOutputsForm(this, host_ ? host_->OutputPresetsDir() : QString());
        ShowEditor(form);
        if (model_.OutputTypes) {
            form->TypeComboBox->clear();
            form->TypeComboBox->addItems(model_.OutputTypes(typeCode));
        }
        form->BindOutput(records, OutputPartitionByte(state), partitionNames, choosePartition ? partitions : 0, state,
                         FunctionsPerOutput(), typeCode);
        if (!choosePartition)
            form->PartNamesCombo->setEnabled(false);
        form->OnApplied = Callback(&TVarskQel::WriteOutput);
        return;
    }
    case KindGateway: {
        quint8* record = Record(OpGateway, state);
        if (!record)
            return;
        auto* form = new TGatewayEditFrm(this);
        ShowEditor(form);
        const DeviceInfoRecord& info = main_->DeviceInfo;
        form->BindGateway(record, typeCode, state, info.RangeWidth(), info.RangeStart(),
                          model_.AllGatewaysRs485 || state >= info.RadioGatewayCount() ? 1 : 0);
        form->OnApplied = Callback(&TVarskQel::WriteGateway);
        return;
    }
    case KindChannel: {
        auto* form = new TChanEditFrm(this);
        ShowEditor(form);
        form->BindChannel(ChannelPeriods(), state, typeCode, model_.GatewayNames, SiblingIndex(node));
        form->OnApplied = Callback(&TVarskQel::WriteChannels);
        return;
    }
    case KindSystem: {
        auto* form = new TTimeForm(this);
        ShowEditor(form);
        form->BindSystem(EventSend(), main_->DeviceInfo.CapabilityBits());
        TSessionEngine* engine = main_;
        if (model_.ClockOnOpen) {
            // The difference of the clock last read, shown in the editor only.
            if (const auto text = TSessionEngine::ClockDifferenceText(engine->DeviceTime, engine->Now()))
                form->DeltaEdit->setText(*text);
        }
        disconnect(form->ReadTimeButton, nullptr, form, nullptr);
        disconnect(form->SetTimeButton, nullptr, form, nullptr);
        disconnect(form->IDButton, nullptr, form, nullptr);
        connect(form->ReadTimeButton, &QPushButton::clicked, this, [engine] { engine->BeginReadTime(); });
        connect(form->SetTimeButton, &QPushButton::clicked, this, [engine] { engine->BeginWriteTime(); });
        connect(form->IDButton, &QPushButton::clicked, this, [engine] { engine->BeginWriteID(); });
        form->OnApplied = Callback(&TVarskQel::WriteSystemSettings);
        return;
    }
    case KindExtDevice: {
        quint8* record = Record(OpKeypad, state);
        if (!record)
            return;
        auto* form = new TExtDevEdForm(this);
        ShowEditor(form);
        form->BindDevice(node, record, partitions, partitionNames);
        form->PartNamesCombo->setEnabled(choosePartition);
        form->OnApplied = Callback(&TVarskQel::WriteExtDevice);
        return;
    }
    case KindList:
        TListFrm::Show(this, node);
        return;
    case KindDescriptions:
        TDescrFrm::Show(this, Record(OpDescriptions));
        return;
    case KindInfo:
        TInfoForm::Show(this);
        return;
    case KindAdditional: {
        auto* form = new TAddDevFrm(this);
        ShowEditor(form);
        if (model_.PowerOverRs485)
            form->Sup485->setVisible(true);
        if (model_.MeasuringSettings) {
            form->ShowMeasuringControls();
            form->BindOptionsWithMeasuring(ChannelPeriods(), Record(OpMeasureSettings), typeCode,
                                           main_->DeviceInfo.CapabilityBits());
        } else {
            form->BindOptions(ChannelPeriods(), main_->DeviceInfo.CapabilityBits(), typeCode);
        }
        form->OnApplied = Callback(&TVarskQel::WriteAdditional);
        return;
    }
    case KindPartition: {
        if (state < 0 || !Record(OpSetTypeName, state * 4) || !Record(OpPartition, state))
            return;
        auto* form = new TPartForm(this);
        ShowEditor(form);
        const QPointer<TVarskQel> self(this);
        form->OnCommonChanged = [self](int partition, bool common) {
            if (self)
                self->CommonPartitionChanged(partition, common);
        };
        form->BindPartition(node, state, partitions, partitionNames, Record(OpSetTypeName, state * 4),
                            Record(OpPartition));
        form->OnApplied = Callback(&TVarskQel::PartitionApplied);
        return;
    }
    case KindPartitions: {
        auto* form = new TPartPrForm(this);
        ShowEditor(form);
        const QPointer<TVarskQel> self(this);
        form->OnCountChanged = [self](int count) {
            if (self)
                self->PartitionCountChanged(count);
        };
        form->BindPartitions(PartitionCountByte(), Record(OpPartition),
                             std::min<int>(DeviceInfo.PartitionCount(), TableCount(OpPartition)), partitionNames);
        form->OnApplied = Callback(&TVarskQel::PartitionsApplied);
        return;
    }
    default:
        return;
    }
}

// ---- single writes ---------------------------------------------------------------------------

// The older pages write whatever the configuration's serial number is.
bool TVarskQel::BeginWrite()
{
    return BeginGuardedWrite();
}

void TVarskQel::WriteRecords(std::initializer_list<std::pair<quint8, int>> records)
{
    if (!BeginWrite())
        return;
    for (const auto& [type, index] : records)
        QueueRecordWrite(type, index);
    main_->RunQueue();
}

void TVarskQel::WriteOutput(int output, int)
{
    if (!Record(OpOutputFunction, output * 6) || !BeginWrite())
        return;
    for (int f = 0; f < 6; ++f)
        QueueRecordWrite(OpOutputFunction, output * 6 + f);
    if (model_.PartitionTables)
        QueueRecordWrite(OpOutputPartition, output);
    main_->RunQueue();
}

void TVarskQel::WriteChannels(int, int) { WriteRecords({{OpChannels, 0}}); }

void TVarskQel::WriteSystemSettings(int, int)
{
    if (model_.SystemWritesChannels)
        WriteRecords({{OpChannels, 0}, {OpEventSend, 0}});
    else
        WriteRecords({{OpEventSend, 0}});
}

void TVarskQel::WriteInput(int input, int partition)
{
    if (!Record(OpInput, input))
        return;
    SetChildActive(kRootInputs, input, Input(input).Active());
    // What the editor applied is what the device gets, its measuring block
    // included.
    if (Input(input).Kind() != 0)
        measureKnown_.set(size_t(input));
    if (!BeginWrite())
        return;
    QueueInputWrite(input, false);
    if (model_.InputWritesQuickArm)
        QueueRecordWrite(OpQuickArm, partition);
    main_->RunQueue();
}

void TVarskQel::WriteSetType(int setType, int partition)
{
    const int n = 4 * partition + setType;
    WriteRecords({{OpSetType, n}, {OpSetTypeName, n}, {OpQuickArm, partition}});
}

void TVarskQel::WriteDescriptions(int, int) { WriteRecords({{OpDescriptions, 0}}); }

void TVarskQel::WriteGateway(int gateway, int) { WriteRecords({{OpGateway, gateway}}); }

void TVarskQel::WriteExtDevice(int keypad, int) { WriteRecords({{OpKeypad, keypad}}); }

void TVarskQel::WriteTimer(int timer, int)
{
    if (!Record(OpTimer, timer))
        return;
    if (timer < TimerCount())
        SetChildActive(kRootTimers, timer, Timer(timer).Active());
    WriteRecords({{OpTimer, timer}});
}

void TVarskQel::WriteAdditional(int, int)
{
    if (model_.MeasuringSettings)
        WriteRecords({{OpChannels, 0}, {OpMeasureSettings, 0}});
    else
        WriteRecords({{OpChannels, 0}});
}

// ---- users -----------------------------------------------------------------------------------

void TVarskQel::WriteUser(int user, int)
{
    if (!Record(OpUser, user))
        return;
    if (!HasAdministrator()) {
        RefuseUserChange(main_);
        return;
    }
    if (model_.SinglePartition) {
        // The user belongs to partition 1, and partition 1 has its name.
        PutLe16(UserPartitionMask(user), 1);
        const QByteArray first = ToCp1251(QStringLiteral("Раздел 1"));
        std::memcpy(Record(OpPartitionName, 0), first.constData(), size_t(first.size()) + 1);
    }
    // The partition mask goes to the device where the image holds the
    // device's (or a file's) mask, or the editor changed it.
    const bool maskChanged =
        userBefore_.User == user && userBefore_.Mask != TUserRecords::Take(user, UserSlots(user)).Mask;
    if (maskChanged)
        UserMaskChanged(user);
    userBefore_ = TUserRecords::Take(user, UserSlots(user));
    SetChildActive(kRootUsers, user - 1, UserHasCode(user));
    if (model_.PartitionTables && UserMaskKnown(user))
        WriteRecords({{OpUserName, user}, {OpUser, user}, {OpUserPartitions, user}});
    else if (model_.PartitionTables)
        WriteRecords({{OpUserName, user}, {OpUser, user}});
    else
        WriteRecords({{OpUserName, user}, {OpUser, user}});
}

// ---- partitions ----------------------------------------------------------------------------------

void TVarskQel::CommonPartitionChanged(int partition, bool common)
{
    if (!common)
        return;
    for (int p = 0; p < ImagePartitionCount(); ++p)
        Partition(p).SetCommon(false);
    if (const PartitionRecord record = Partition(partition); !record.IsNull())
        record.SetCommon(true);
}

void TVarskQel::PartitionApplied(int partition, int)
{
    const bool several = PartitionCount() > 1;
    // The image follows the editor even when nothing can be written now.
    if (several) {
        quint8* count = PartitionCountByte();
        *count = quint8((*count & 0x0F) | (CommonPartition() >= 0 ? 0x10 : 0x00));
    }
    if (!BeginWrite())
        return;
    if (several) {
        QueueRecordWrite(OpPartitionName, partition);
        QueueCommonPartition();
        QueueRecordWrite(OpPartitionCount);
    }
    main_->RunQueue();
}

void TVarskQel::PartitionsApplied(int, int)
{
    if (!BeginWrite())
        return;
    if (PartitionCount() > 1) {
        QueueRecordWrite(OpPartitionCount);
        QueueCommonPartition();
    }
    main_->RunQueue();
}

void TVarskQel::PartitionCountChanged(int count)
{
    QTreeWidget* tree = host_ ? host_->TreeView1() : nullptr;
    if (tree)
        tree->setUpdatesEnabled(false);
    count = std::clamp(count, 1, TableCount(OpPartition));
    if (count < ImagePartitionCount()) {
        if (!TPartPrForm::ConfirmFewer(main_, host_)) {
            if (tree)
                tree->setUpdatesEnabled(true);
            return;
        }
        // n is the highest partition kept; whatever lay above it moves to
        // partition 1, and each changed record goes to the device behind a
        // login.
        const int n = count - 1;
        const bool write = BeginWrite();
        const auto queue = [&](quint8 type, int index) {
            if (!write)
                return;
            main_->QueueLogin();
            QueueRecordWrite(type, index);
        };
        for (int j = 0; j < InputCount(); ++j) {
            quint8* record = Record(OpInput, j);
            if ((record[InputRecord::PartitionByte] & 0x0F) > n) {
                record[InputRecord::PartitionByte] = quint8(j << 4);  // zone number j + 1, partition 1
                queue(OpInput, j);
            }
        }
        for (int k = 0; k < OutputCount() + SounderCount(); ++k) {
            if (OutputPartition(k) > n) {
                *OutputPartitionByte(k) &= quint8(~0x1E);
                queue(OpOutputPartition, k);
            }
        }
        for (int d = 0; d < kKeypads; ++d)
            if (Keypad(d).Partition() > n) {
                Keypad(d).SetPartition(0);
                queue(OpKeypad, d);
            }
        if (write)
            main_->QueueLogin();
        const quint16 keep = quint16((1u << count) - 1);
        for (int u = 1; u < UserCount(); ++u) {
            quint8* mask = UserPartitionMask(u);
            const quint16 before = GetLe16(mask);
            PutLe16(mask, quint16(before & keep));
            const UserRecord user = User(u);
            const bool moved = user.KeyPartition() > n;
            if (moved)
                user.SetKeyPartition(0);
            // Every user whose partitions changed goes to the device.
            if (write && (moved || GetLe16(mask) != before)) {
                main_->QueueLogin();
                QueueRecordWrite(OpUser, u);
                QueueRecordWrite(OpUserPartitions, u);
            }
        }
        for (int t = 0; t < TimerCount(); ++t)
            if (Timer(t).Partition() > n) {
                Timer(t).SetPartition(0);
                queue(OpTimer, t);
            }
        if (write)
            main_->RunQueue();
    }
    quint8* byte = PartitionCountByte();
    *byte = quint8((*byte & 0xF0) | ((count - 1) & 0x0F));
    if (QTreeWidgetItem* partitions = RootNode(kRootPartitions)) {
        partitions->setExpanded(false);
        partitions->setExpanded(true);
        if (treeConnections_.empty())
            TreeExpanding(partitions);
    }
    if (QTreeWidgetItem* setTypes = RootNode(kRootSetTypes))
        setTypes->setExpanded(false);
    if (tree)
        tree->setUpdatesEnabled(true);
}
