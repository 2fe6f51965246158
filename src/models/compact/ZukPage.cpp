#include "models/compact/ZukPage.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChanEditFrm.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InfoForm.h"
#include "editors/ListFrm.h"
#include "editors/SmallStatusForms.h"
#include "editors/OutputVyrEditForm.h"
#include "models/compact/CompactGprs.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/CompactRecords.h"
#include "protocol/Request.h"

#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

// Set by the command line option "-DEBUG": the system page shows its
// network group controls.
extern bool DebugFlag;

namespace {
constexpr int kInputsImage = 8;
constexpr int kOutputsImage = 9;
constexpr int kUsersImage = 10;
constexpr int kChannelsImage = 4;
constexpr int kGatewaysImage = 5;
constexpr int kGsmImage = 17;
constexpr int kGatewaySlot = 12;
}  // namespace

const TConfigLayout& TVarskZuk::ZukLayout()
{
    // Offsets 0-1 and 252-255 hold no record; 250-251 are the outputs'
    // partition bytes, which only the output editor uses.
    static const TConfigLayout layout = {
        BlockSize,
        {
            {ZukInput, Inputs, CompactInputRecord::Size, 2},
            {ZukKey, Users, KeyRecord::Size, 22},
            {ZukKeyRead, Users, KeyRecord::Size, 22},
            {ZukOutputFunction, Outputs * FunctionsPerOutput, PackedOutputFunctionRecord::Size, 166},
            {ZukSystem, 1, 5, SystemOffset},
            {ZukSystemRead, 1, 5, SystemOffset},
            // A slot keeps 12 bytes; a write sends 13 from its start.
            {ZukGateway, Gateways, kGatewaySlot, 261, GatewayRecord::Size},
            {ZukSim, 2, 68, 285},
            {ZukServer, 2, 22, 421},
            {ZukUpdateServer, 1, 22, 465},
            {ZukChannels, 1, TChanEditFrmZuk::RecordSize, 487},
            {ZukModem, 1, 4, 493},
            // The group number; its write carries the low byte of the
            // group count behind it.
            {ZukGroup, 1, 1, 497, 2},
            {ZukGroups, 1, 2, GroupCountOffset},
        },
    };
    return layout;
}

TVarskZuk::TVarskZuk(TSessionEngine* main) : TCommForm(main, &ZukLayout()) {}

// ---- defaults and replies -------------------------------------------------------

void TVarskZuk::InitDefaults()
{
    DeviceInfoRecord& info = main_->DeviceInfo;
    info.SetInputCount(Inputs);
    info.SetOutputCount(Outputs);
    info.SetSounderCount(0);
    info.SetRadioGatewayCount(0);
    info.SetRs485GatewayCount(0);
    info.SetPartitionCount(0);
    info.SetTimerCount(0);
    info.SetUserCount(Users);
    info.SetFunctionsPerOutput(FunctionsPerOutput);
    DeviceInfo = info;
}

void TVarskZuk::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    if (!data || count <= 0)
        return;
    switch (type) {
    case ZukSerial:
        if (count >= 4) {
            const quint32 serial = GetLe32(data);
            main_->DeviceInfo.SetSerial(serial);
            main_->SerialReceived(serial);
        }
        return;
    case ZukGroups:
        // The device counts groups; the page keeps half of them.
        if (count >= 2 && index == 0)
            PutLe16(ConfigBlock.data() + GroupCountOffset, quint16(GetLe16(data) / 2));
        return;
    case ZukKey:
    case ZukSystem:
        return;  // written under these types, read under others
    default:
        // Only within the table, and only the bytes the reply carries.
        StoreRecord(type, index, data, count);
        return;
    }
}

void TVarskZuk::OnStateReply(const quint8* data, int count, quint8, quint8)
{
    if (!data || count < TStatistZukForm::RecordLength || !host_)
        return;
    TEditForm* shown = host_->ShownEditor();
    if (auto* panel = qobject_cast<TStatistZukForm*>(shown); panel && panel->objectName().contains("StatistZukForm"))
        panel->ShowState(data, count);
}

void TVarskZuk::OnKeyReply(const quint8* data, int count, quint8, quint8)
{
    if (!data || count != KeyRecord::Size || !host_)
        return;
    auto* form = qobject_cast<TAcEditFrmZuk*>(host_->ShownEditor());
    if (!form || !form->objectName().contains("AcEditFrmZuk"))
        return;
    host_->CloseWaitWindow();
    form->KeyReceived(data);
}

bool TVarskZuk::UserHasCode(int user)
{
    const quint8* key = Record(ZukKey, user);
    return key && std::any_of(key, key + KeyRecord::Size, [](quint8 b) { return b != 0; });
}

QString TVarskZuk::DeviceAddressText()
{
    return QString::number(GetLe16(ConfigBlock.data() + SystemOffset));
}

// ---- whole transfers ----------------------------------------------------------------

void TVarskZuk::BeginExchange()
{
    if (main_->DeviceInfo.TypeCode() == 0)
        main_->Log("ЕЩЕ НЕТ ИД");
    main_->WriteModeTag = 0;
    main_->QueueReadParam(ZukSerial, 0);
    main_->QueueReadInfo(InfoName);
    main_->QueueReadInfo(InfoHardware);
    main_->QueueReadInfo(InfoSoftware);
}

void TVarskZuk::ReadAll()
{
    BeginExchange();
    QueueRead(ZukSystemRead);
    QueueRead(ZukChannels);
    QueueReadRange(ZukGateway, Gateways);
    QueueReadRange(ZukInput, Inputs);
    QueueReadRange(ZukOutputFunction, Outputs * FunctionsPerOutput);
    QueueReadRange(ZukKeyRead, Users);
    QueueReadRange(ZukSim, 2);
    QueueReadRange(ZukServer, 2);
    QueueRead(ZukUpdateServer);
    QueueRead(ZukGroup);
    QueueRead(ZukGroups);
    const int code = main_->DeviceInfo.TypeCode();
    if (code == 60 || code == 64)
        QueueRead(ZukModem);
    QueueRead(ZukGroup);
    QueueRead(ZukGroups);
    main_->StartTransfer();
}

void TVarskZuk::QueueSystemWide()
{
    main_->QueueWriteParam(ConfigBlock.data() + SystemOffset, SystemWithGateways, ZukSystem, 0);
}

void TVarskZuk::QueueGroupCount()
{
    quint8 bytes[2];
    PutLe16(bytes, quint16(GetLe16(ConfigBlock.data() + GroupCountOffset) * 2));
    main_->QueueWriteParam(bytes, 2, ZukGroups, 0);
}

void TVarskZuk::WriteAll()
{
    BeginExchange();
    QueueWrite(ZukSystem);
    QueueWrite(ZukChannels);
    for (int g = 0; g < Gateways; ++g)
        QueueWrite(ZukGateway, g);
    for (int i = 0; i < Inputs; ++i)
        QueueWrite(ZukInput, i);
    for (int f = 0; f < Outputs * FunctionsPerOutput; ++f)
        QueueWrite(ZukOutputFunction, f);
    for (int u = 0; u < Users; ++u)
        QueueWrite(ZukKey, u);
    for (int s = 0; s < 2; ++s)
        QueueWrite(ZukSim, s);
    for (int s = 0; s < 2; ++s)
        QueueWrite(ZukServer, s);
    QueueWrite(ZukUpdateServer);
    QueueSystemWide();
    QueueWrite(ZukGroup);
    QueueGroupCount();
    // Modem settings made offline or loaded from a file reach the device
    // only here: their single write needs a device already read.
    QueueWrite(ZukModem);
    main_->StartTransfer();
}

// ---- the tree ---------------------------------------------------------------------------

void TVarskZuk::BuildTree(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Общая информация о приборе", KindInfo, 0);
    AddNode(tree, nullptr, "Системные настройки", KindSystem, 1);
    AddNode(tree, nullptr, "Настройки GPRS", KindTimer, kGsmImage);
    AddNode(tree, nullptr, "Модем", KindAdditional, kGsmImage);
    QTreeWidgetItem* channels = AddNode(tree, nullptr, "Каналы", KindList, kChannelsImage);
    const char* const channelNames[] = {"Канал телеметрии", "Тревожный канал", "Дублирующий канал"};
    for (int c = 0; c < 3; ++c)
        AddNode(tree, channels, channelNames[c], KindChannel, kChannelsImage, c);

    QTreeWidgetItem* inputs = AddNode(tree, nullptr, "Входы", KindList, kInputsImage);
    for (int i = 0; i < Inputs; ++i) {
        QTreeWidgetItem* node = AddNode(tree, inputs, NumberedText(i + 1, "Вход " + QString::number(i + 1)),
                                        KindInput, kInputsImage, i);
        const CompactInputRecord input(Record(ZukInput, i));
        SetNodeActive(node, input.Enabled());
    }

    QTreeWidgetItem* gateways = AddNode(tree, nullptr, "Шлюзы", KindList, kGatewaysImage);
    AddNode(tree, gateways, NumberedText(1, "Шлюз 1 (gsm)"), KindGateway, kGatewaysImage, 0);
    AddNode(tree, gateways, NumberedText(2, "Шлюз 2 (485)"), KindGateway, kGatewaysImage, 1);

    QTreeWidgetItem* outputs = AddNode(tree, nullptr, "Выходы", KindList, kOutputsImage);
    for (int o = 0; o < Outputs; ++o)
        AddNode(tree, outputs, NumberedText(o + 1, "Выход " + QString::number(o + 1)), KindOutput, kOutputsImage, o);

    QTreeWidgetItem* users = AddNode(tree, nullptr, "Пользователи", KindList, kUsersImage);
    for (int u = 0; u < Users; ++u) {
        QTreeWidgetItem* node = AddNode(tree, users, NumberedText(u + 1, "Пользователь " + QString::number(u + 1)),
                                        KindUser, kUsersImage, u);
        SetNodeActive(node, UserHasCode(u));
    }
}

QTreeWidgetItem* TVarskZuk::InputsNode() const
{
    if (!host_)
        return nullptr;
    QTreeWidget* tree = host_->TreeView1();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        if (NodeKind(node) == KindList && ImageIndex(node) == kInputsImage)
            return node;
    }
    return nullptr;
}

void TVarskZuk::SetInputActive(int input)
{
    const CompactInputRecord record(Record(ZukInput, input));
    QTreeWidgetItem* inputs = InputsNode();
    if (!record.IsNull() && inputs && input >= 0 && input < inputs->childCount())
        SetNodeActive(inputs->child(input), record.Enabled());
}

// ---- editors -------------------------------------------------------------------------------

void TVarskZuk::TreeChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int state = StateIndex(node);
    const auto callback = [this](void (TVarskZuk::*method)(int, int)) { return PageCallback(this, method); };
    const DeviceInfoRecord& info = main_->DeviceInfo;
    switch (NodeKind(node)) {
    case KindUser: {
        quint8* record = Record(ZukKey, state);
        if (!record)
            break;
        auto* form = new TAcEditFrmZuk(this);
        ShowEditor(form);
        form->BindUser(node, record);
        form->OnApplied = callback(&TVarskZuk::WriteUser);
        return;
    }
    case KindInput: {
        quint8* record = Record(ZukInput, state);
        if (!record)
            break;
        auto* form = new TInputsFormZuk(this);
        ShowEditor(form);
        form->OnApplied = callback(&TVarskZuk::WriteInput);
        form->BindInput(node, record, state);
        return;
    }
    case KindSystem: {
        auto* form = new TTimeFormZuk(this);
        ShowEditor(form);
        form->BindSystem(ConfigBlock.data() + SystemOffset, Record(ZukChannels), Record(ZukGroup),
                         ConfigBlock.data() + GroupCountOffset, DebugFlag);
        form->OnApplied = callback(&TVarskZuk::WriteSystemSettings);
        const QPointer<TVarskZuk> self(this);
        TSessionEngine* main = main_;
        connect(form->IDButton, &QPushButton::clicked, form, [main] { main->BeginWriteID(); });
        if (form->PasswordBut)
            connect(form->PasswordBut, &QPushButton::clicked, form, [self] {
                if (self)
                    self->ChangeLocalCode();
            });
        if (form->RemPasswordBut)
            connect(form->RemPasswordBut, &QPushButton::clicked, form, [self] {
                if (self)
                    self->ChangeRemoteCode();
            });
        return;
    }
    case KindOutput: {
        quint8* records = Record(ZukOutputFunction, state * FunctionsPerOutput);
        if (!records || state >= Outputs)
            break;
        auto* form = new TOutputsZukFormgsm(this, host_ ? host_->OutputPresetsDir() : QString());
        ShowEditor(form);
        const int functions = std::clamp(int(info.FunctionsPerOutput()), 0, FunctionsPerOutput);
        form->BindOutput(records, ConfigBlock.data() + OutputPartitionOffset + state, nullptr, 0, state, functions,
                         info.TypeCode());
        form->OnApplied = callback(&TVarskZuk::WriteOutput);
        return;
    }
    case KindGateway: {
        const quint8* slot = Record(ZukGateway, state);
        if (!slot)
            break;
        // The 13th byte is not the slot's: the editor sees it as zero and
        // whatever it makes of it is never stored.
        GatewayWork.fill(0);
        std::memcpy(GatewayWork.data(), slot, kGatewaySlot);
        auto* form = new TGatewayEditFrmVyr_gsm(this);
        ShowEditor(form);
        form->BindGateway(GatewayWork.data(), info.TypeCode(), state, info.RangeWidth(), info.RangeStart(), state);
        form->OnApplied = callback(&TVarskZuk::WriteGateway);
        return;
    }
    case KindChannel: {
        quint8* record = Record(ZukChannels);
        if (!record)
            break;
        auto* form = new TChanEditFrmZuk(this);
        ShowEditor(form);
        form->BindChannel(record, state, GNames_Vyr_gsm, SiblingIndex(node));
        form->OnApplied = callback(&TVarskZuk::WriteChannels);
        return;
    }
    case KindTimer: {  // "Настройки GPRS": SIM cards, servers, update server
        auto* form = new TGPRSFrmZuk(this);
        ShowEditor(form);
        form->BindGprs(node, this);
        form->OnApplied = callback(&TVarskZuk::WriteGprsSettings);
        return;
    }
    case KindAdditional: {  // "Модем"
        quint8* record = Record(ZukModem);
        if (!record)
            break;
        auto* form = new TGprsModForm(this);
        ShowEditor(form);
        form->BindModem(record, state);
        form->OnApplied = callback(&TVarskZuk::WriteModemSettings);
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
        form->ShowInfo(info);
        return;
    }
    default:
        break;
    }
    ShowEditor(nullptr);
}

void TVarskZuk::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The state view's first node shows the live state; any other empties
    // the editor area.
    if (!node->parent() && SiblingIndex(node) == 0)
        ShowEditor(new TStatistZukForm(main_));
    else
        ShowEditor(nullptr);
}

// ---- single writes ---------------------------------------------------------------------------

void TVarskZuk::WriteRecords(std::initializer_list<std::pair<quint8, int>> records)
{
    if (!BeginGuardedWrite())
        return;
    for (const auto& [type, index] : records)
        QueueWrite(type, index);
    main_->RunQueue();
}

void TVarskZuk::WriteOutput(int output, int)
{
    if (output < 0 || output >= Outputs || !BeginGuardedWrite())
        return;
    for (int f = 0; f < FunctionsPerOutput; ++f)
        QueueWrite(ZukOutputFunction, output * FunctionsPerOutput + f);
    main_->RunQueue();
}

void TVarskZuk::WriteChannels(int, int)
{
    WriteRecords({{ZukSystem, 0}, {ZukChannels, 0}});
}

void TVarskZuk::WriteSystemSettings(int, int)
{
    if (!BeginGuardedWrite())
        return;
    QueueWrite(ZukSystem);
    QueueWrite(ZukGroup);
    QueueGroupCount();
    QueueWrite(ZukChannels);
    main_->RunQueue();
}

void TVarskZuk::WriteInput(int input, int)
{
    if (!Record(ZukInput, input))
        return;
    SetInputActive(input);
    WriteRecords({{ZukInput, input}});
}

void TVarskZuk::WriteGateway(int gateway, int)
{
    quint8* slot = Record(ZukGateway, gateway);
    if (!slot)
        return;
    // The editor's record goes back into the slot: its first 12 bytes.
    std::memcpy(slot, GatewayWork.data(), kGatewaySlot);
    WriteRecords({{ZukGateway, gateway}});
}

void TVarskZuk::WriteUser(int user, int)
{
    if (!Record(ZukKey, user))
        return;
    WriteRecords({{ZukKey, user}});
}

void TVarskZuk::WriteGprsSettings(int, int)
{
    if (!BeginGuardedWrite())
        return;
    for (int s = 0; s < 2; ++s)
        QueueWrite(ZukSim, s);
    for (int s = 0; s < 2; ++s)
        QueueWrite(ZukServer, s);
    QueueWrite(ZukUpdateServer);
    QueueSystemWide();
    main_->RunQueue();
}

void TVarskZuk::WriteModemSettings(int, int)
{
    WriteRecords({{ZukModem, 0}});
}

// ---- access codes ------------------------------------------------------------------------------

void TVarskZuk::ChangeCode(const QString& prompt, qint64 maximum, const QString& message, quint8 type)
{
    TEngineUi* ui = main_->Ui;
    const std::optional<QString> text = ui->AskText(prompt, true);
    if (!text)
        return;
    bool ok = false;
    const qint64 code = text->trimmed().toLongLong(&ok);
    if (!ok || code < 1 || code > maximum) {
        ui->Beep();
        main_->OnQueueEmpty = nullptr;
        main_->SetIdleFlag(1);
        ui->ShowMessage(message);
        return;
    }
    if (!main_->BeginSession())  // the login still uses the code in force
        return;
    quint8 bytes[4];
    PutLe32(bytes, quint32(code));
    main_->QueueWriteParam(bytes, 4, type, 0);
    TSessionEngine* main = main_;
    const bool local = type == ZukLocalCode;
    main_->OnQueueEmpty = [main, local, code] {
        // Later logins use the new code only once the device has taken it.
        if (local && main->FailedReplies == 0)
            main->AccessCode = quint32(code);
        main->EndWriteID();
    };
    if (main_->AccessCode != 0)
        main_->SendNext();
}

void TVarskZuk::ChangeLocalCode()
{
    ChangeCode("Введите код доступа (число в диапазоне 1-999999)", 999999,
               "Код доступа должен быть числом\nв диапазоне '1-999999'!", ZukLocalCode);
}

void TVarskZuk::ChangeRemoteCode()
{
    ChangeCode("Введите код удаленного доступа (число в диапазоне 1-999999999)", 999999999,
               "Код удвленного доступа должен быть числом\nв диапазоне '1-999999999'!", ZukRemoteCode);
}

// ---- registration -------------------------------------------------------------------------------

void RegisterZukPages()
{
    TModelTable::RegisterPageClass("TVarskZuk", [](TSessionEngine* m) -> TDevicePage* { return new TVarskZuk(m); });
}
