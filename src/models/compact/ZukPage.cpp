#include "models/compact/ZukPage.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChanEditFrm.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/GatewayEdFrm.h"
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
constexpr int kGsmImage = 17;
constexpr int kGatewaySlot = 12;

TCompactModel MakeZuk()
{
    using Z = TVarskZuk;
    TCompactModel m;
    m.ClassName = "TVarskZuk";
    m.HasReport = false;
    // Offsets 0-1 and 252-255 hold no record; 250-251 are the outputs'
    // partition bytes, which only the output editor uses.
    m.Layout = {
        Z::BlockSize,
        {
            {ZukInput, Z::Inputs, CompactInputRecord::Size, 2},
            {ZukKey, Z::Users, KeyRecord::Size, 22},
            {ZukKeyRead, Z::Users, KeyRecord::Size, 22},
            {ZukOutputFunction, Z::Outputs * Z::FunctionsPerOutput, PackedOutputFunctionRecord::Size, 166},
            {ZukSystem, 1, 5, Z::SystemOffset},
            {ZukSystemRead, 1, 5, Z::SystemOffset},
            // A slot keeps 12 bytes; a write sends 13 from its start.
            {ZukGateway, Z::Gateways, kGatewaySlot, 261, GatewayRecord::Size},
            {ZukSim, 2, 68, 285},
            {ZukServer, 2, 22, 421},
            {ZukUpdateServer, 1, 22, 465},
            {ZukChannels, 1, TChanEditFrmZuk::RecordSize, 487},
            {ZukModem, 1, 4, 493},
            // The group number; its write carries the low byte of the
            // group count behind it.
            {ZukGroup, 1, 1, 497, 2},
            {ZukGroups, 1, 2, Z::GroupCountOffset},
        },
    };
    m.Inputs = Z::Inputs;
    m.Outputs = Z::Outputs;
    m.Relays = Z::Outputs;
    m.FunctionsPerOutput = Z::FunctionsPerOutput;
    m.Users = Z::Users;
    m.InputType = ZukInput;
    m.ChannelType = ZukChannels;
    m.IdentityPrologue = true;
    m.ReadList = {{ZukSystemRead, 1}, {ZukChannels, 1}, {ZukGateway, Z::Gateways}, {ZukInput, Z::Inputs},
                  {ZukOutputFunction, Z::Outputs * Z::FunctionsPerOutput}, {ZukKeyRead, Z::Users},
                  {ZukSim, 2}, {ZukServer, 2}, {ZukUpdateServer, 1}, {ZukGroup, 1}, {ZukGroups, 1},
                  {ZukModem, 1}, {ZukGroup, 1}, {ZukGroups, 1}};
    // The system record goes once alone and once with both gateway slots
    // behind it.  Modem settings made offline or loaded from a file reach
    // the device only here: their single write needs a device already read.
    m.WriteList = {{ZukSystem, 1}, {ZukChannels, 1}, {ZukGateway, Z::Gateways}, {ZukInput, Z::Inputs},
                   {ZukOutputFunction, Z::Outputs * Z::FunctionsPerOutput}, {ZukKey, Z::Users},
                   {ZukSim, 2}, {ZukServer, 2}, {ZukUpdateServer, 1}, {ZukSystem, 1, Z::SystemWithGateways},
                   {ZukGroup, 1}, {ZukGroups, 1}, {ZukModem, 1}};
    m.SystemWrites = {ZukSystem, ZukGroup, ZukGroups, ZukChannels};
    m.ChannelWrites = {ZukSystem, ZukChannels};
    m.OutputWorkCopy = false;
    m.GatewayNames = {"Шлюз 1 (gsm)", "Шлюз 2 (485)"};
    m.DescrambleAnyVersion = true;
    m.StateFormName = "StatistZukForm";
    m.StateLength = TStatistZukForm::RecordLength;
    m.StateLengthAtLeast = true;
    m.KeyFormName = "AcEditFrmZuk";
    return m;
}

// The GPRS settings' apply: the SIM cards, the servers, then the system
// record with both gateway slots.
const std::vector<TCompactStep> kGprsWrites = {
    {ZukSim, 2}, {ZukServer, 2}, {ZukUpdateServer, 1}, {ZukSystem, 1, TVarskZuk::SystemWithGateways}};
}  // namespace

const TCompactModel& TVarskZuk::ZukModel()
{
    static const TCompactModel model = MakeZuk();
    return model;
}

TVarskZuk::TVarskZuk(TSessionEngine* main) : TCompactPage(main, ZukModel()), GNames_Vyr_gsm(model_.GatewayNames)
{
    // A user's key is read under a type of its own; the gateways follow the
    // inputs in the tree.
    treeItems_.push_back(ItemOf(ZukKeyRead, {.Word = "пользователь"}));
    treeItems_.push_back(ItemOf(ZukGateway, {.Word = "шлюз"}));
}

// ---- replies -------------------------------------------------------------------------

void TVarskZuk::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    if (!data)
        return;
    switch (type) {
    case ZukSerial:
    case ZukGroups:
        TCompactPage::OnParamReply(data, count, type, index);
        return;
    case ZukKey:
    case ZukSystem:
        return;  // written under these types, read under others
    default:
        // Only within the table, and only the bytes the reply carries; a
        // reply shorter than its record is reported.
        StoreRecord(type, index, data, count);
        return;
    }
}

QString TVarskZuk::DeviceAddressText()
{
    return QString::number(GetLe16(ConfigBlock.data() + SystemOffset));
}

std::vector<TCompactStep> TVarskZuk::ReadSteps() const
{
    // The modem settings are read from the panels that have the modem.
    std::vector<TCompactStep> steps = model_.ReadList;
    const int code = main_->DeviceInfo.TypeCode();
    if (code != 60 && code != 64)
        std::erase_if(steps, [](const TCompactStep& s) { return s.Type == ZukModem; });
    return steps;
}

// ---- the tree and the editors -------------------------------------------------------

void TVarskZuk::AddModelNodes(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Настройки GPRS", KindTimer, kGsmImage);
    AddNode(tree, nullptr, "Модем", KindAdditional, kGsmImage);
}

TEditForm* TVarskZuk::OpenUserEditor(QTreeWidgetItem* node, int user)
{
    return OpenUserForm<TAcEditFrmZuk>(node, User(user));
}

TEditForm* TVarskZuk::OpenInputEditor(QTreeWidgetItem* node, int input)
{
    auto* form = new TInputsFormZuk(this);
    ShowEditor(form);
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteInput);
    form->BindInput(node, Record(ZukInput, input), input);
    return form;
}

TEditForm* TVarskZuk::OpenOutputEditor(QTreeWidgetItem*, int output)
{
    // The Zuk output editor edits the packed functions in place.
    const DeviceInfoRecord& info = main_->DeviceInfo;
    auto* form = new TOutputsZukFormgsm(this, host_ ? host_->OutputPresetsDir() : QString());
    ShowEditor(form);
    const int functions = std::clamp(int(info.FunctionsPerOutput()), 0, FunctionsPerOutput);
    form->BindOutput(Record(ZukOutputFunction, output * FunctionsPerOutput),
                     ConfigBlock.data() + OutputPartitionOffset + output, nullptr, 0, output, functions,
                     info.TypeCode());
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteOutput);
    return form;
}

TEditForm* TVarskZuk::OpenChannelEditor(QTreeWidgetItem* node, int channel)
{
    auto* form = new TChanEditFrmZuk(this);
    ShowEditor(form);
    form->BindChannel(Record(ZukChannels), channel, GNames_Vyr_gsm, SiblingIndex(node));
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteChannels);
    return form;
}

TEditForm* TVarskZuk::OpenSystemEditor(QTreeWidgetItem*)
{
    auto* form = new TTimeFormZuk(this);
    ShowEditor(form);
    form->BindSystem(ConfigBlock.data() + SystemOffset, Record(ZukChannels), Record(ZukGroup),
                     ConfigBlock.data() + GroupCountOffset, DebugFlag);
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteSystemSettings);
    BeginWritesOnButtons(form, false);
    RunOnClick(form->PasswordBut, this, &TVarskZuk::ChangeLocalCode);
    RunOnClick(form->RemPasswordBut, this, &TVarskZuk::ChangeRemoteCode);
    return form;
}

TEditForm* TVarskZuk::OpenOtherEditor(QTreeWidgetItem* node, int kind)
{
    const int state = StateIndex(node);
    switch (kind) {
    case KindTimer: {  // "Настройки GPRS": SIM cards, servers, update server
        auto* form = new TGPRSFrmZuk(this);
        ShowEditor(form);
        form->BindGprs(node, this);
        form->OnApplied = PageCallback(this, &TVarskZuk::WriteGprsSettings);
        return form;
    }
    case KindAdditional: {  // "Модем"
        auto* form = new TGprsModForm(this);
        ShowEditor(form);
        form->BindModem(Record(ZukModem), state);
        form->OnApplied = PageCallback(this, &TVarskZuk::WriteModemSettings);
        return form;
    }
    case KindGateway: {
        const quint8* slot = Record(ZukGateway, state);
        if (!slot)
            return nullptr;
        // The 13th byte is not the slot's: the editor sees it as zero and
        // whatever it makes of it is never stored.
        GatewayWork.fill(0);
        std::memcpy(GatewayWork.data(), slot, kGatewaySlot);
        const DeviceInfoRecord& info = main_->DeviceInfo;
        auto* form = new TGatewayEditFrmVyr_gsm(this);
        ShowEditor(form);
        form->BindGateway(GatewayWork.data(), info.TypeCode(), state, info.RangeWidth(), info.RangeStart(), state);
        form->OnApplied = PageCallback(this, &TVarskZuk::WriteGateway);
        return form;
    }
    default:
        return nullptr;
    }
}

TEditForm* TVarskZuk::OpenStatePanel()
{
    auto* panel = new TStatistZukForm(main_);
    AdoptEditor(panel);
    ShowEditor(panel);
    return panel;
}

void TVarskZuk::KeyReceived(TEditForm* editor, const quint8* key)
{
    if (auto* form = qobject_cast<TAcEditFrmZuk*>(editor))
        form->KeyReceived(key);
}

void TVarskZuk::StateReceived(TEditForm* editor, const quint8* data, int count)
{
    if (auto* panel = qobject_cast<TStatistZukForm*>(editor))
        panel->ShowState(data, count);
}

// ---- single writes ---------------------------------------------------------------------------

void TVarskZuk::WriteGateway(int gateway, int)
{
    quint8* slot = Record(ZukGateway, gateway);
    if (!slot)
        return;
    // The editor's record goes back into the slot: its first 12 bytes.
    std::memcpy(slot, GatewayWork.data(), kGatewaySlot);
    WriteRecords({{ZukGateway, gateway}});
}

void TVarskZuk::WriteGprsSettings(int, int)
{
    WriteGroup(kGprsWrites);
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
        main_->RefuseCodeText(message);
        return;
    }
    if (!main_->BeginShortExchange())  // the login still uses the code in force
        return;
    quint8 bytes[4];
    PutLe32(bytes, quint32(code));
    main_->QueueWriteParam(bytes, 4, type, 0);
    TSessionEngine* main = main_;
    const bool local = type == ZukLocalCode;
    main_->OnQueueEmpty = [main, local, code, type] {
        // Later logins use the new code only once the device has taken it.
        if (local && main->WriteTaken(type))
            main->AccessCode = quint32(code);
        main->EndWriteID(type);
    };
    if (main_->AccessCode != 0)
        main_->SendShortExchange();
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
