/*
 * Runs a compact panel's page from its model table: replies from the device are stored in the
 * configuration image, the tree and the editors show that image, and applied edits are queued back
 * as record writes. Whole transfers follow the model's step lists, while single writes first pass
 * BeginGuardedWrite and then start the queue with RunQueue. Outputs take a detour, since their
 * packed functions are unpacked into the shared OutputWork buffer for editing and packed again
 * before writing. Derived pages supply editors and extra nodes through virtual methods whose
 * defaults do nothing or return null.
 */
#include "models/compact/CompactPage.h"

#include "app/engine/SessionEngine.h"
#include "editors/CompactTimeForm.h"
#include "editors/InfoForm.h"
#include "editors/ListFrm.h"
#include "editors/OutputEditForm.h"
#include "firmware/DeviceInit.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Request.h"
#include "protocol/Scrambler.h"

#include <QComboBox>
#include <QIODevice>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cstring>

namespace {
// These numbers are more than icons: RootNode finds a group node by its image, so each group needs
// a number of its own or SetChildActive would mark a node in the wrong group.
constexpr int kInputsImage = 8;
constexpr int kOutputsImage = 9;
constexpr int kUsersImage = 10;
constexpr int kChannelsImage = 4;
constexpr int kGatewaysImage = 5;
}  // namespace

// The base class receives the address of the model's layout, so the model has to outlive the page.
TCompactPage::TCompactPage(TSessionEngine* main, const TCompactModel& model)
    : TCommForm(main, &model.Layout), model_(model)
{
    // The compact pages write single records only into a device they have read.
    SingleWritesNeedDevice = true;
    // The tree numbers inputs, outputs and users from 1; an
    // output's six functions are records of their own.
    const TTreeItem user{.Word = "пользователь", .Bracketed = model_.UserNumbersBracketed};
    treeItems_ = {
        ItemOf(model_.InputType, {.Word = "вход"}),
        ItemOf(XOutputFunction, {.Word = "выход", .PerItem = model_.FunctionsPerOutput, .PartWord = "функция"}),
        ItemOf(XKey, user),
    };
}

const DeviceInfoRecord& TCompactPage::Info() const
{
    return main_->DeviceInfo;
}

KeyRecord TCompactPage::Key(int user)
{
    // The key offset is added only to a record that exists; otherwise the result is an empty
    // KeyRecord, which callers detect with IsNull.
    quint8* record = User(user);
    return record ? KeyRecord(record + model_.UserKeyOffset) : KeyRecord();
}

PackedOutputFunctionRecord TCompactPage::OutputFunction(int output, int function)
{
    // The function number is checked here because the table is flat: with six functions per
    // output, function 6 of output 0 would land on record 6, the first function of output 1. A
    // valid pair such as output 1, function 2 gives record 8.
    if (output < 0 || function < 0 || function >= model_.FunctionsPerOutput)
        return PackedOutputFunctionRecord();
    return PackedOutputFunctionRecord(Record(XOutputFunction, output * model_.FunctionsPerOutput + function));
}

std::vector<bool> TCompactPage::FireInputs()
{
    std::vector<bool> fire;
    // One flag is pushed for each input, even for one without a record, so that a position in the
    // result is the input's number. Function codes 3 and 4 set the flag.
    for (int i = 0; i < model_.Inputs; ++i) {
        const CompactInputRecord input = Input(i);
        fire.push_back(!input.IsNull() && (input.Function() == 3 || input.Function() == 4));
    }
    return fire;
}

// ---- defaults and replies -----------------------------------------------------

void TCompactPage::InitDefaults()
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
    // Assigned after the setters, so that the page's DeviceInfo carries the same counts as the
    // engine's.
    DeviceInfo = info;
}

void TCompactPage::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    if (!data)
        return;
    DeviceInfoRecord& info = main_->DeviceInfo;
    switch (type) {
    case XSerial:
        StoreSerialReply(data, count);
        return;
    case XRangeStart:
        // The length is checked before the four bytes are read; a short reply leaves the old range
        // value in place.
        if (!NoteIfShort(type, index, count, 4))
            info.SetRangeStart(GetLe32(data));
        return;
    case XRangeWidth:
        if (!NoteIfShort(type, index, count, 4))
            info.SetRangeWidth(GetLe32(data));
        return;
    default:
        break;
    }
    // A reply shorter than its record is refused rather than half stored
    // (and the read ends incomplete); an index outside the table stores
    // nothing.
    const TRecordLayout* layout = layout_->Find(type);
    if (!layout || !Record(type, index))
        return;
    if (type == XGroupCount) {
        // This check has to come before the conversion, which reads two bytes from the reply.
        if (NoteIfShort(type, index, count, layout->Size))
            return;
        // The device counts the groups; the image keeps half of them.
        quint8 half[2];
        // A device value of 6 is kept as 3. An odd 7 also becomes 3 and would go back as 6,
        // because the division drops the remainder.
        PutLe16(half, quint16(GetLe16(data) / 2));
        StoreRecord(type, index, half, layout->Size);
        return;
    }
    StoreRecord(type, index, data, count, ShortReply::Refuse);
}

void TCompactPage::OnStateReply(const quint8* data, int count, quint8, quint8)
{
    // Without StateLengthAtLeast the length must match exactly; with it, extra bytes are accepted
    // and the full count is passed on. A shorter record is dropped either way, so StateReceived
    // can rely on at least StateLength bytes.
    if (!data || !host_ || model_.StateFormName.isEmpty() || count < model_.StateLength ||
        (count > model_.StateLength && !model_.StateLengthAtLeast))
        return;
    TEditForm* shown = host_->ShownEditor();
    if (shown && shown->objectName().contains(model_.StateFormName))
        StateReceived(shown, data, count);
}

void TCompactPage::OnKeyReply(const quint8* data, int count, quint8, quint8)
{
    if (!data || !host_ || model_.KeyFormName.isEmpty() || count != KeyRecord::Size)
        return;
    TEditForm* shown = host_->ShownEditor();
    if (!shown || !shown->objectName().contains(model_.KeyFormName))
        return;
    // The wait window is closed only once the reply is known to fit the shown editor. A key that
    // arrives while another editor is open leaves the window alone.
    host_->CloseWaitWindow();
    KeyReceived(shown, data);
}

void TCompactPage::KeyReceived(TEditForm*, const quint8*) {}
void TCompactPage::StateReceived(TEditForm*, const quint8*, int) {}

bool TCompactPage::UserHasCode(int user)
{
    const KeyRecord key = Key(user);
    return !key.IsNull() && key.HasKey();
}

bool TCompactPage::UserInUse(int user)
{
    // The default rule for marking a user's node active; a page whose users can be in use without
    // a key overrides it.
    return UserHasCode(user);
}

// ---- whole transfers --------------------------------------------------------------

bool TCompactPage::QueueRecordWrite(quint8 type, int index, int size)
{
    // A step with its own size may run past its record into the ones behind it, so the end is
    // checked against the whole image and not against the record. Such a write sends the image
    // bytes as they are, without the doubling that the group count gets below.
    if (size > 0) {
        const TRecordLayout* layout = layout_->Find(type);
        quint8* record = Record(type, index);
        if (!layout || !record || layout->Offset + index * layout->Size + size > int(ConfigBlock.size()))
            return false;
        return main_->QueueWriteParam(record, size, type, quint8(index));
    }
    if (type != XGroupCount)
        return QueueWrite(type, index);
    const quint8* record = Record(type, index);
    if (!record)
        return false;
    quint8 doubled[2];
    // Reverses the halving in OnParamReply: a kept 3 is sent as 6. A count that came from a reply
    // is at most 32767, so its double still fits 16 bits.
    PutLe16(doubled, quint16(GetLe16(record) * 2));
    return main_->QueueWriteParam(doubled, 2, type, quint8(index));
}

void TCompactPage::BeginExchange()
{
    // A missing type code is only logged; the identity requests below are queued all the same.
    if (main_->DeviceInfo.TypeCode() == 0)
        main_->Log("ЕЩЕ НЕТ ИД");
    main_->WriteModeTag = 0;
    main_->QueueReadParam(XSerial, 0);
    main_->QueueReadInfo(InfoName);
    main_->QueueReadInfo(InfoHardware);
    main_->QueueReadInfo(InfoSoftware);
}

void TCompactPage::ReadAll()
{
    // Either prologue goes into the queue ahead of the model's steps. StartTransfer comes last,
    // when the whole list has been queued.
    if (model_.IdentityPrologue)
        BeginExchange();
    else
        main_->BeginReadAll();
    for (const TCompactStep& step : ReadSteps())
        for (int i = 0; i < step.Count; ++i)
            QueueRead(step.Type, i);
    main_->StartTransfer();
}

void TCompactPage::WriteAll()
{
    // With the identity prologue, a whole write also begins by reading the serial number and the
    // identity texts.
    if (model_.IdentityPrologue)
        BeginExchange();
    else
        main_->BeginWriteAll();
    WriteStepsQueued(WriteSteps());
    main_->StartTransfer();
}

QString TCompactPage::DeviceAddressText()
{
    const RadioChannelBlock channels = Channels();
    // An image without a channel block yields the address 0 instead of reading through a null
    // record.
    return QString::number(channels.IsNull() ? 0 : channels.OwnAddress());
}

void TCompactPage::ShowServicePage()
{
    // One page at a time; the host destroys it when another editor replaces it.
    if (!InitPage || !host_ || host_->ShownEditor() != InitPage)
        InitPage = new TCtrlInitFrm(this);
    ShowEditor(InitPage);
}

void TCompactPage::LoadFromStream(QIODevice& stream, bool format2, quint16 seed)
{
    // Setting the flag for the base class is enough to have the body descrambled, so a model with
    // DescrambleAnyVersion overrides what the header says.
    TCommForm::LoadFromStream(stream, format2 || model_.DescrambleAnyVersion, seed);
}

// ---- the tree -----------------------------------------------------------------------

QString TCompactPage::OutputText(int output) const
{
    const QString prefix = "<" + QString::number(output + 1) + "> ";
    if (output < model_.Relays)
        return prefix + "Выход " + QString::number(output + 1);
    // Indicators are counted from 1 again behind the relays. With 2 relays, output 1 reads "<2>
    // Выход 2" and output 2 reads "<3> Индикатор 1".
    return prefix + "Индикатор " + QString::number(output + 1 - model_.Relays);
}

int TCompactPage::OutputNodes() const
{
    return model_.Outputs;
}

QString TCompactPage::UserText(int user) const
{
    return "<" + QString::number(user + 1) + "> Пользователь " + QString::number(user + 1);
}

void TCompactPage::AddModelNodes(QTreeWidget*) {}
void TCompactPage::AddTrailingNodes(QTreeWidget*) {}

void TCompactPage::BuildTree(QTreeWidget* tree)
{
    // Labels count from 1, while the index handed to AddNode counts from 0 like the records do.
    AddNode(tree, nullptr, "Общая информация о приборе", KindInfo, 0);
    AddNode(tree, nullptr, "Системные настройки", KindSystem, 1);
    AddModelNodes(tree);
    if (!model_.ChannelNames.isEmpty()) {
        QTreeWidgetItem* channels = AddNode(tree, nullptr, "Каналы", KindList, kChannelsImage);
        for (int c = 0; c < model_.ChannelNames.size(); ++c)
            AddNode(tree, channels, model_.ChannelNames.at(c), KindChannel, kChannelsImage, c);
    }

    QTreeWidgetItem* inputs = AddNode(tree, nullptr, "Входы", KindList, kInputsImage);
    for (int i = 0; i < model_.Inputs; ++i) {
        QTreeWidgetItem* node = AddNode(tree, inputs, "<" + QString::number(i + 1) + "> Вход " + QString::number(i + 1),
                                        KindInput, kInputsImage, i);
        const CompactInputRecord input = Input(i);
        // The mark reflects the image at the time the tree is built; later changes of an input
        // reach it through WriteInput.
        SetNodeActive(node, !input.IsNull() && input.Enabled());
    }

    if (!model_.GatewayNames.isEmpty()) {
        QTreeWidgetItem* gateways = AddNode(tree, nullptr, "Шлюзы", KindList, kGatewaysImage);
        for (int g = 0; g < model_.GatewayNames.size(); ++g)
            AddNode(tree, gateways, "<" + QString::number(g + 1) + "> " + model_.GatewayNames.at(g), KindGateway,
                    kGatewaysImage, g);
    }

    QTreeWidgetItem* outputs = AddNode(tree, nullptr, "Выходы", KindList, kOutputsImage);
    // The node count comes from the virtual OutputNodes, so a page can list a different number of
    // outputs than the model holds.
    for (int o = 0; o < OutputNodes(); ++o)
        AddNode(tree, outputs, OutputText(o), KindOutput, kOutputsImage, o);

    QTreeWidgetItem* users = AddNode(tree, nullptr, "Пользователи", KindList, kUsersImage);
    for (int u = 0; u < model_.Users; ++u) {
        QTreeWidgetItem* node = AddNode(tree, users, UserText(u), KindUser, kUsersImage, u);
        SetNodeActive(node, UserInUse(u));
    }
    AddTrailingNodes(tree);
}

QTreeWidgetItem* TCompactPage::RootNode(int image) const
{
    return TopNode(image, KindList);
}

void TCompactPage::SetChildActive(int rootImage, int child, bool active)
{
    SetChildNodeActive(RootNode(rootImage), child, active);
}

// ---- editors ---------------------------------------------------------------------------

TEditForm* TCompactPage::OpenUserEditor(QTreeWidgetItem*, int) { return nullptr; }
TEditForm* TCompactPage::OpenInputEditor(QTreeWidgetItem*, int) { return nullptr; }
TEditForm* TCompactPage::OpenChannelEditor(QTreeWidgetItem*, int) { return nullptr; }
TEditForm* TCompactPage::OpenSystemEditor(QTreeWidgetItem*) { return nullptr; }
TEditForm* TCompactPage::OpenOtherEditor(QTreeWidgetItem*, int) { return nullptr; }
TEditForm* TCompactPage::OpenStatePanel() { return nullptr; }

void TCompactPage::ShowSystemForm(TCompactTimeForm* form, bool showGroups)
{
    ShowEditor(form);
    // The form is bound to the image records themselves. Its apply sends just the types in
    // SystemWrites, so a record edited here must be in that list to reach the device.
    form->BindSystem(Record(XEventSend), Record(XChannels), Record(XGroupNumber), Record(XGroupCount), showGroups);
    form->OnApplied = PageCallback<TCompactPage>(this, &TCompactPage::WriteSystemSettings);
}

void TCompactPage::BeginWritesOnButtons(TCompactTimeForm* form, bool accessCode)
{
    TSessionEngine* main = main_;
    // The form is the context object, so the connection ends with it. The lambda holds the engine
    // pointer and does not depend on the page.
    connect(form->IDButton, &QPushButton::clicked, form, [main] { main->BeginWriteID(); });
    if (accessCode && form->PasswordBut)
        connect(form->PasswordBut, &QPushButton::clicked, form, [main] { main->BeginWriteAccessCode(); });
}

TEditForm* TCompactPage::OpenOutputEditor(QTreeWidgetItem*, int output)
{
    auto* form = new TOutputsForm(this, host_ ? host_->OutputPresetsDir() : QString());
    ShowEditor(form);
    form->Label3->setText("Время работы * 0.1с");
    form->Label4->setText("Период * 0.1c");
    form->Label7->setText("Длит-ть импульса * 0.1с");
    // Old items are removed first because the names are listed by code; anything left in front
    // would shift each name away from its code.
    form->TypeComboBox->clear();
    form->TypeComboBox->addItems(model_.FunctionNames);
    // Must run before the binding, as the editor works directly on OutputWork: the partition byte
    // first, the functions from byte 1. The buffer is shared by all outputs, so it holds only the
    // output unpacked last.
    UnpackOutput(output);
    form->BindOutput(OutputWork.data() + 1, OutputWork.data(), nullptr, 0, output, model_.FunctionsPerOutput,
                     main_->DeviceInfo.TypeCode());
    form->PartNamesCombo->setEnabled(false);
    form->OnApplied = PageCallback(this, &TCompactPage::WriteOutput);
    return form;
}

void TCompactPage::TreeChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int state = StateIndex(node);
    TEditForm* shown = nullptr;
    switch (NodeKind(node)) {
    case KindUser:
        if (User(state))
            shown = OpenUserEditor(node, state);
        break;
    case KindInput:
        if (Record(model_.InputType, state))
            shown = OpenInputEditor(node, state);
        break;
    case KindOutput:
        // Checked against the model's count and not against OutputNodes, so a node beyond the
        // stored outputs opens no editor.
        if (state >= 0 && state < model_.Outputs && !OutputFunction(state, 0).IsNull())
            shown = OpenOutputEditor(node, state);
        break;
    case KindChannel:
        // The channels share one settings block, record 0, so its presence is tested once and the
        // channel number only goes to the editor.
        if (Record(model_.ChannelType))
            shown = OpenChannelEditor(node, state);
        break;
    case KindSystem:
        shown = OpenSystemEditor(node);
        break;
    case KindList:
        shown = TListFrm::Show(this, node);
        break;
    case KindInfo:
        shown = TInfoForm::Show(this);
        break;
    default:
        shown = OpenOtherEditor(node, NodeKind(node));
        break;
    }
    // An opener that returns a form has already shown it, as OpenOutputEditor does. Null means
    // that nothing was opened, and the previous editor is cleared so that it does not stay beside
    // a node it does not belong to.
    if (!shown)
        ShowEditor(nullptr);
}

void TCompactPage::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Only the first node among its siblings asks for the state panel; for the others the test
    // stops early and OpenStatePanel is not called.
    if (SiblingIndex(node) != 0 || !OpenStatePanel())
        ShowEditor(nullptr);
}

// ---- outputs ----------------------------------------------------------------------------

void TCompactPage::UnpackOutput(int output)
{
    // The editor's partition byte: bit 0 set, partition 1 in bits 1-4, the
    // upper bits as they were.
    OutputWork[0] = quint8((OutputWork[0] & 0xE0) | 0x01 | (1 << 1));
    // Runs over the whole work buffer. Slots past the output's own functions find no packed record
    // and stay zeroed, so nothing of a previously edited output remains in them.
    for (int f = 0; f < kWorkFunctions; ++f) {
        quint8* bytes = OutputWork.data() + 1 + f * OutputFunctionRecord::Size;
        const OutputFunctionRecord work(bytes);
        // Saved before the memset, which would otherwise lose the bits that are to be kept.
        const quint8 upperFlags = bytes[13] & 0xE0;
        std::memset(bytes, 0, OutputFunctionRecord::Size);
        const PackedOutputFunctionRecord packed = OutputFunction(output, f);
        if (packed.IsNull())
            continue;
        work.SetType(packed.Type());
        work.SetWorkTime(packed.WorkTime());
        work.SetTimeOn(packed.TimeOn());
        work.SetPeriod(packed.Period());
        // Bit 2 set, bits 3-4 clear, bits 5-7 kept.
        bytes[13] = quint8(upperFlags | 0x04);
        // The flags follow the assignment of the whole byte, so whatever they set in it is not
        // overwritten. An old value of 0xFF leaves 0xE4 there before these two calls.
        work.SetEnabled(packed.Enabled());
        work.SetInverse(packed.Inverse());
    }
}

void TCompactPage::PackOutput(int output)
{
    // Only the type, the two flags and the three times return to the image. The partition byte and
    // the other work bytes have no place in the packed record and stay behind.
    for (int f = 0; f < kWorkFunctions; ++f) {
        const OutputFunctionRecord work(OutputWork.data() + 1 + f * OutputFunctionRecord::Size);
        const PackedOutputFunctionRecord packed = OutputFunction(output, f);
        if (packed.IsNull())
            continue;
        // The mask limits the type to six bits: 0x45 would be stored as 0x05.
        packed.SetType(work.Type() & 0x3F);
        packed.SetEnabled(work.Enabled());
        packed.SetInverse(work.Inverse());
        packed.SetWorkTime(work.WorkTime());
        packed.SetTimeOn(work.TimeOn());
        packed.SetPeriod(work.Period());
    }
}

// ---- single writes -------------------------------------------------------------------------

void TCompactPage::WriteRecords(std::initializer_list<std::pair<quint8, int>> records)
{
    // When the guard refuses, nothing is queued and the queue is not started.
    if (!BeginGuardedWrite())
        return;
    for (const auto& [type, index] : records)
        QueueRecordWrite(type, index);
    main_->RunQueue();
}

void TCompactPage::WriteStepsQueued(const std::vector<TCompactStep>& steps)
{
    // Only fills the queue; starting it is the caller's task, with StartTransfer in WriteAll and
    // RunQueue in WriteGroup. A record that cannot be queued is passed over and the rest still
    // goes out.
    for (const TCompactStep& step : steps)
        for (int i = 0; i < step.Count; ++i)
            QueueRecordWrite(step.Type, i, step.Size);
}

void TCompactPage::WriteGroup(const std::vector<TCompactStep>& steps)
{
    if (!BeginGuardedWrite())
        return;
    WriteStepsQueued(steps);
    main_->RunQueue();
}

void TCompactPage::WriteInput(int input, int)
{
    const CompactInputRecord record = Input(input);
    if (record.IsNull())
        return;
    // The node is marked before the guard is asked, so the tree follows the edited image even when
    // the write to the device is refused.
    SetChildActive(kInputsImage, input, record.Enabled());
    WriteRecords({{model_.InputType, input}});
}

void TCompactPage::WriteOutput(int output, int)
{
    if (output < 0 || output >= model_.Outputs || OutputFunction(output, 0).IsNull())
        return;
    // Packing happens before the guard, so the edit is kept in the image even if the write is
    // refused. It works on whatever OutputWork holds, so the output must be the one unpacked last.
    // Models that edit in place skip it, since a stale work copy would overwrite their edits.
    if (model_.OutputWorkCopy)
        PackOutput(output);
    if (!BeginGuardedWrite())
        return;
    // All functions of the output are sent, changed or not: with six per output, output 2 sends
    // records 12 to 17.
    for (int f = 0; f < model_.FunctionsPerOutput; ++f)
        QueueRecordWrite(XOutputFunction, output * model_.FunctionsPerOutput + f);
    main_->RunQueue();
}

void TCompactPage::WriteTypes(const std::vector<quint8>& types)
{
    if (!BeginGuardedWrite())
        return;
    // Index 0 is fixed, so this suits settings that have a single record and not the tables of
    // inputs, users or functions.
    for (quint8 type : types)
        QueueRecordWrite(type, 0);
    main_->RunQueue();
}

void TCompactPage::WriteChannels(int, int)
{
    // The channel number from the editor is not needed, because the channels' settings are written
    // together.
    WriteTypes(model_.ChannelWrites);
}

void TCompactPage::WriteSystemSettings(int, int)
{
    WriteTypes(model_.SystemWrites);
}

void TCompactPage::WriteUser(int user, int)
{
    // The user editor marks its node itself.
    if (!User(user))
        return;
    // The user's whole record is sent, so in a model with 14-byte records the other fields travel
    // with the key.
    WriteRecords({{XKey, user}});
}
