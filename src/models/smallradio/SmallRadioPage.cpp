#include "models/smallradio/SmallRadioPage.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChEdFrmXar.h"
#include "editors/InfoForm.h"
#include "editors/InputsFormXar.h"
#include "editors/ListFrm.h"
#include "editors/OutputEditForm.h"
#include "editors/TimeFormXar.h"
#include "firmware/DeviceInit.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cstring>

namespace {
constexpr int kInputsImage = 8;
constexpr int kOutputsImage = 9;
constexpr int kUsersImage = 10;
constexpr int kChannelsImage = 4;
// The output editor's partition byte: partition 1 in bits 1-4.
constexpr quint8 kPartitionOne = 1 << 1;
}  // namespace

TSmallRadioPage::TSmallRadioPage(TSessionEngine* main, const TSmallRadioModel& model)
    : TCommForm(main, &model.Layout), model_(model)
{
}

PackedOutputFunctionRecord TSmallRadioPage::OutputFunction(int output, int function)
{
    if (output < 0 || function < 0 || function >= model_.FunctionsPerOutput)
        return PackedOutputFunctionRecord();
    return PackedOutputFunctionRecord(Record(XOutputFunction, output * model_.FunctionsPerOutput + function));
}

// ---- defaults and replies -----------------------------------------------------

void TSmallRadioPage::InitDefaults()
{
    DeviceInfoRecord& info = main_->DeviceInfo;
    info.SetInputCount(quint8(model_.Inputs));
    info.SetOutputCount(quint8(model_.Outputs));
    info.SetSounderCount(0);
    info.SetRadioGatewayCount(0);
    info.SetRs485GatewayCount(0);
    info.SetPartitionCount(0);
    info.SetTimerCount(0);
    info.SetUserCount(quint8(model_.Users));
    info.SetFunctionsPerOutput(quint8(model_.FunctionsPerOutput));
    DeviceInfo = info;
}

void TSmallRadioPage::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    if (!data || count <= 0)
        return;
    DeviceInfoRecord& info = main_->DeviceInfo;
    switch (type) {
    case XSerial:
        if (count >= 4) {
            const quint32 serial = GetLe32(data);
            info.SetSerial(serial);
            DeviceInfo.SetSerial(serial);
            main_->SerialReceived(serial);
        }
        return;
    case XRangeStart:
        if (count >= 4)
            info.SetRangeStart(GetLe32(data));
        return;
    case XRangeWidth:
        if (count >= 4)
            info.SetRangeWidth(GetLe32(data));
        return;
    default:
        break;
    }
    // A reply shorter than its record is refused rather than half stored.
    const TRecordLayout* layout = layout_->Find(type);
    if (!layout || count < layout->Size)
        return;
    StoreRecord(type, index, data, count);
}

bool TSmallRadioPage::UserHasCode(int user)
{
    const KeyRecord key = Key(user);
    return !key.IsNull() && key.HasKey();
}

// ---- whole transfers --------------------------------------------------------------

void TSmallRadioPage::QueueSteps(const std::vector<TSmallRadioStep>& steps, bool reads)
{
    for (const TSmallRadioStep& step : steps)
        for (int i = 0; i < step.Count; ++i) {
            if (reads)
                QueueRead(step.Type, i);
            else
                QueueWrite(step.Type, i);
        }
}

void TSmallRadioPage::ReadAll()
{
    main_->BeginReadAll();
    QueueSteps(model_.ReadList, true);
    main_->StartTransfer();
}

void TSmallRadioPage::WriteAll()
{
    main_->BeginWriteAll();
    QueueSteps(model_.WriteList, false);
    main_->StartTransfer();
}

QString TSmallRadioPage::DeviceAddressText()
{
    const RadioChannelBlock channels = Channels();
    return QString::number(channels.IsNull() ? 0 : channels.OwnAddress());
}

// ---- the tree -----------------------------------------------------------------------

QString TSmallRadioPage::OutputText(int output) const
{
    const QString prefix = "<" + QString::number(output + 1) + "> ";
    if (output < model_.Relays)
        return prefix + "Выход " + QString::number(output + 1);
    return prefix + "Индикатор " + QString::number(output + 1 - model_.Relays);
}

void TSmallRadioPage::BuildTree(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Общая информация о приборе", KindInfo, 0);
    AddNode(tree, nullptr, "Системные настройки", KindSystem, 1);
    QTreeWidgetItem* channels = AddNode(tree, nullptr, "Каналы", KindList, kChannelsImage);
    const char* const channelNames[] = {"Канал телеметрии", "Тревожный канал", "Дублирующий канал"};
    for (int c = 0; c < RadioChannelBlock::Channels; ++c)
        AddNode(tree, channels, channelNames[c], KindChannel, kChannelsImage, c);

    QTreeWidgetItem* inputs = AddNode(tree, nullptr, "Входы", KindList, kInputsImage);
    for (int i = 0; i < model_.Inputs; ++i) {
        QTreeWidgetItem* node = AddNode(tree, inputs, "<" + QString::number(i + 1) + "> Вход " + QString::number(i + 1),
                                        KindInput, kInputsImage, i);
        const CompactInputRecord input = Input(i);
        SetNodeActive(node, !input.IsNull() && input.Enabled());
    }

    QTreeWidgetItem* outputs = AddNode(tree, nullptr, "Выходы", KindList, kOutputsImage);
    for (int o = 0; o < model_.Outputs; ++o)
        AddNode(tree, outputs, OutputText(o), KindOutput, kOutputsImage, o);

    QTreeWidgetItem* users = AddNode(tree, nullptr, "Пользователи", KindList, kUsersImage);
    for (int u = 0; u < model_.Users; ++u) {
        QTreeWidgetItem* node = AddNode(tree, users,
                                        "<" + QString::number(u + 1) + "> Пользователь " + QString::number(u + 1),
                                        KindUser, kUsersImage, u);
        SetNodeActive(node, UserHasCode(u));
    }
}

QTreeWidgetItem* TSmallRadioPage::RootNode(int image) const
{
    if (!host_)
        return nullptr;
    QTreeWidget* tree = host_->TreeView1();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        if (NodeKind(node) == KindList && ImageIndex(node) == image)
            return node;
    }
    return nullptr;
}

void TSmallRadioPage::SetChildActive(int rootImage, int child, bool active)
{
    QTreeWidgetItem* root = RootNode(rootImage);
    if (root && child >= 0 && child < root->childCount())
        SetNodeActive(root->child(child), active);
}

// ---- editors ---------------------------------------------------------------------------

void TSmallRadioPage::TreeChange(QTreeWidgetItem* node)
{
    if (!node) {
        ShowEditor(nullptr);
        return;
    }
    const int state = StateIndex(node);
    const auto callback = [this](void (TSmallRadioPage::*method)(int, int)) {
        return PageCallback(this, method);
    };
    switch (NodeKind(node)) {
    case KindUser: {
        quint8* record = Record(XKey, state);
        if (!record)
            break;
        auto* form = new TAcEditFrmXar(this);
        ShowEditor(form);
        form->BindUser(node, record);
        form->OnApplied = callback(&TSmallRadioPage::WriteUser);
        return;
    }
    case KindInput: {
        quint8* record = Record(XInput, state);
        if (!record)
            break;
        auto* form = new TInputsFormXar(this);
        ShowEditor(form);
        form->BindInput(node, record, state);
        form->OnApplied = callback(&TSmallRadioPage::WriteInput);
        return;
    }
    case KindOutput: {
        if (state < 0 || state >= model_.Outputs || OutputFunction(state, 0).IsNull())
            break;
        auto* form = new TOutputsForm(this, host_ ? host_->OutputPresetsDir() : QString());
        ShowEditor(form);
        form->Label3->setText("Время работы * 0.1с");
        form->Label4->setText("Период * 0.1c");
        form->Label7->setText("Длит-ть импульса * 0.1с");
        form->TypeComboBox->clear();
        form->TypeComboBox->addItems(model_.FunctionNames);
        OutputWork[0] = kPartitionOne;
        UnpackOutput(state);
        form->BindOutput(OutputWork.data() + 1, OutputWork.data(), nullptr, 0, state, model_.FunctionsPerOutput,
                         main_->DeviceInfo.TypeCode());
        form->PartNamesCombo->setEnabled(false);
        form->OnApplied = callback(&TSmallRadioPage::WriteOutput);
        return;
    }
    case KindChannel: {
        quint8* block = Record(XChannels);
        if (!block)
            break;
        auto* form = new TChEdFrmXar(this);
        ShowEditor(form);
        const DeviceInfoRecord& info = main_->DeviceInfo;
        form->BindChannel(block, state, info.RangeStart(), info.RangeWidth());
        form->OnApplied = callback(&TSmallRadioPage::WriteChannels);
        return;
    }
    case KindSystem: {
        quint8* events = Record(XEventSend);
        quint8* channels = Record(XChannels);
        if (!events || !channels)
            break;
        auto* form = new TTimeFormXar(this);
        ShowEditor(form);
        form->BindSystem(events, channels);
        TSessionEngine* main = main_;
        connect(form->IDButton, &QPushButton::clicked, form, [main] { main->BeginWriteID(); });
        connect(form->PasswordBut, &QPushButton::clicked, form, [main] { main->BeginWriteAccessCode(); });
        form->OnApplied = callback(&TSmallRadioPage::WriteSystemSettings);
        return;
    }
    case KindList: {
        auto* form = new TListFrm(this);
        ShowEditor(form);
        form->ListNode(node, host_);
        return;
    }
    case KindInfo: {
        auto* form = new TInfoForm(this);
        ShowEditor(form);
        form->ShowInfo(main_->DeviceInfo);
        return;
    }
    default:
        break;
    }
    ShowEditor(nullptr);
}

void TSmallRadioPage::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node) {
        ShowEditor(nullptr);
        return;
    }
    if (NodeKind(node) != KindNone)
        return;
    // One page at a time; the host destroys it when another editor replaces it.
    if (!InitPage || !host_ || host_->ShownEditor() != InitPage) {
        InitPage = new TCtrlInitFrm(this);
        ShowEditor(InitPage);
    }
}

// ---- outputs ----------------------------------------------------------------------------

void TSmallRadioPage::UnpackOutput(int output)
{
    for (int f = 0; f < kWorkFunctions; ++f) {
        const OutputFunctionRecord work(OutputWork.data() + 1 + f * OutputFunctionRecord::Size);
        std::memset(work.Data(), 0, OutputFunctionRecord::Size);
        const PackedOutputFunctionRecord packed = OutputFunction(output, f);
        if (packed.IsNull())
            continue;
        work.SetType(packed.Type());
        work.SetWorkTime(packed.WorkTime());
        work.SetTimeOn(packed.TimeOn());
        work.SetPeriod(packed.Period());
        work.SetEnabled(packed.Enabled());
        work.SetInverse(packed.Inverse());
    }
}

void TSmallRadioPage::PackOutput(int output)
{
    for (int f = 0; f < kWorkFunctions; ++f) {
        const OutputFunctionRecord work(OutputWork.data() + 1 + f * OutputFunctionRecord::Size);
        const PackedOutputFunctionRecord packed = OutputFunction(output, f);
        if (packed.IsNull())
            continue;
        packed.SetType(work.Type() & 0x3F);
        packed.SetEnabled(work.Enabled());
        packed.SetInverse(work.Inverse());
        packed.SetWorkTime(work.WorkTime());
        packed.SetTimeOn(work.TimeOn());
        packed.SetPeriod(work.Period());
    }
}

// ---- single writes -------------------------------------------------------------------------

void TSmallRadioPage::WriteRecords(std::initializer_list<std::pair<quint8, int>> records)
{
    if (!BeginGuardedWrite())
        return;
    for (const auto& [type, index] : records)
        QueueWrite(type, index);
    main_->RunQueue();
}

void TSmallRadioPage::WriteInput(int input, int)
{
    const CompactInputRecord record = Input(input);
    if (record.IsNull())
        return;
    SetChildActive(kInputsImage, input, record.Enabled());
    WriteRecords({{XInput, input}});
}

void TSmallRadioPage::WriteOutput(int output, int)
{
    if (output < 0 || output >= model_.Outputs || OutputFunction(output, 0).IsNull())
        return;
    PackOutput(output);
    if (!BeginGuardedWrite())
        return;
    for (int f = 0; f < model_.FunctionsPerOutput; ++f)
        QueueWrite(XOutputFunction, output * model_.FunctionsPerOutput + f);
    main_->RunQueue();
}

void TSmallRadioPage::WriteChannels(int, int)
{
    WriteRecords({{XChannels, 0}});
}

void TSmallRadioPage::WriteSystemSettings(int, int)
{
    WriteRecords({{XChannels, 0}, {XEventSend, 0}});
}

void TSmallRadioPage::WriteUser(int user, int)
{
    if (Key(user).IsNull())
        return;
    SetChildActive(kUsersImage, user, UserHasCode(user));
    WriteRecords({{XKey, user}});
}

// ---- registration ----------------------------------------------------------------------------

void RegisterSmallRadioPages()
{
    TModelTable::RegisterPageClass(XarModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskXar(m); });
}
