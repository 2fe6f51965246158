/*
 * Keeps a keypad console's configuration block in step with the device session, the tree and the
 * editors. Replies reach OnParamReply, which checks them before storing, and the tree nodes take
 * their names and active marks from the block. TreeChange opens an editor bound to the selected
 * record; when the editor applies, it changes the record in place and its OnApplied callback leads
 * to a write method here that queues that record. Partition and device indexes start at 0 in the
 * nodes, but user nodes carry 1 to 32, so the user paths subtract one. Queued parameters are set
 * going by a closing StartTransfer, RunQueue or SendShortExchange.
 */
#include "models/console/Wox.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/InfoForm.h"
#include "editors/ListFrm.h"
#include "models/console/WoxEditors.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/Text.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

namespace {
// More than a picture: PartitionNode, TreeExpanding and TreeChange recognise a partition node by
// this image number.
constexpr int kPartitionImage = 15;
constexpr int kDeviceImage = 7;
constexpr int kMaskOffset = 2 * kConsoleDevices;

// The climb starts at the parent, so a node does not count as its own descendant, and a null node
// gives false.
bool IsDescendant(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

// Before a node's children are made again: a selection among them moves to
// the node itself, so that no editor stays bound to a node that goes.
void KeepSelectionOutOf(QTreeWidgetItem* node)
{
    // Deeper levels count too: with a device node selected two levels below a partition, the
    // selection moves up to the partition before its children are deleted.
    QTreeWidget* tree = node->treeWidget();
    if (tree && IsDescendant(tree->currentItem(), node))
        tree->setCurrentItem(node);
}
}  // namespace

// The rows hold type, count, record size and offset, and each record kind starts where the one
// before it ends: 8 + 16 * 17 = 280, 280 + 16 * 10 = 440, 440 + 32 * 6 = 632. A changed count or
// size therefore shifts every later offset and the block size. The function-local static keeps the
// address handed to the base class valid.
const TConfigLayout& TWox::Layout()
{
    static const TConfigLayout layout = {
        kConsoleBlockSize,
        {
            {ConsoleParamSystem, 1, 8, 0},
            {ConsoleParamName, kConsolePartitions, kConsoleNameSize, 8},
            {ConsoleParamPartition, kConsolePartitions, kConsolePartitionSize, 280},
            {ConsoleParamUser, kConsoleUsers, kConsoleUserSize, 440},
        },
    };
    return layout;
}

TWox::TWox(TSessionEngine* main) : TCommForm(main, &Layout())
{
    DeviceInfo.Clear();
    // The partitions under "Логические разделы" and the users, each
    // numbered from 1.
    treeItems_ = {ItemOf(ConsoleParamPartition, {.Word = "раздел"}), ItemOf(ConsoleParamName, {.Word = "раздел"}),
                  ItemOf(ConsoleParamUser, {.Word = "пользователь"})};
}

// An index outside the console gives 0, which reads as a word without an address. Within a record
// the words lie two bytes apart, so device 2 is at byte 4.
quint16 TWox::DeviceWord(int partition, int device)
{
    const quint8* record = Record(ConsoleParamPartition, partition);
    if (!record || device < 0 || device >= kConsoleDevices)
        return 0;
    return GetLe16(record + 2 * device);
}

// Adding the addresses is enough to test for a device: they are 12-bit and not negative, so four
// of them reach at most 16380 and the sum is 0 just when all four are 0.
bool TWox::PartitionHasDevice(int partition)
{
    int sum = 0;
    for (int k = 0; k < kConsoleDevices; ++k)
        sum += ConsoleDeviceAddress(DeviceWord(partition, k));
    return sum != 0;
}

// A missing record gives 0, the same value as a user without a code, so UserHasCode needs no check
// of its own.
quint32 TWox::UserCode(int user)
{
    const quint8* record = Record(ConsoleParamUser, user);
    return record ? GetLe32(record) : 0;
}

bool TWox::UserHasCode(int user)
{
    return UserCode(user) != 0;
}

// The reference changes the session's own record, and the page then takes a copy. BuildTree reads
// its user count from the session's record, so these numbers decide how many user nodes appear.
void TWox::InitDefaults()
{
    DeviceInfoRecord& info = main_->DeviceInfo;
    info.SetUserCount(kConsoleUsers);
    info.SetPartitionCount(kConsolePartitions);
    info.SetInputCount(0);
    info.SetOutputCount(0);
    info.SetSounderCount(0);
    info.SetRadioGatewayCount(0);
    info.SetRs485GatewayCount(0);
    info.SetTimerCount(0);
    info.SetFunctionsPerOutput(0);
    DeviceInfo = info;
}

// ---- replies -----------------------------------------------------------------------------

void TWox::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    const auto refuse = [this](const char* text) { main_->Ui->ShowMessage(QString::fromUtf8(text)); };
    // A reply shorter than its record is refused with the console's message
    // and reported, so that the read ends incomplete.
    switch (type) {
    // The index of a system reply is not looked at, because there is a single system record and it
    // is stored in slot 0.
    case ConsoleParamSystem:
        if (NoteIfShort(type, index, count, 8))
            return refuse("config_config_sys!");
        StoreRecord(type, 0, data, 8);
        return;
    case ConsoleParamSerial:
        StoreSerialReply(data, count, SerialCopy::SessionAndPage, "config_nmb_device!");
        return;
    case ConsoleParamName: {
        // The index is tested before the length, so a slot beyond the 16 names is turned away
        // before Record is asked for it.
        if (index >= kConsolePartitions || NoteIfShort(type, index, count, 16))
            return refuse("config_partition_names!");
        // A reply needs just 16 bytes although the slot has 17. The zeroed buffer supplies the
        // terminator at byte 16, so a name that fills all 16 characters still ends.
        char text[kConsoleNameSize] = {};
        std::memcpy(text, data, 16);
        StrCopyPadded(text, reinterpret_cast<char*>(Record(type, index)), kConsoleNameSize - 1);
        return;
    }
    case ConsoleParamPartition:
        if (index >= kConsolePartitions || NoteIfShort(type, index, count, kConsolePartitionSize))
            return refuse("config_partitions!");
        StoreRecord(type, index, data, kConsolePartitionSize);
        return;
    case ConsoleParamUser:
        if (index >= kConsoleUsers || NoteIfShort(type, index, count, kConsoleUserSize))
            return refuse("config_change_key!");
        StoreRecord(type, index, data, kConsoleUserSize);
        return;
    default:
        return;
    }
}

// ---- whole transfers ------------------------------------------------------------------------

void TWox::ReadAll()
{
    // The requests are queued first and started once at the end. The serial number and the device
    // information come ahead of the four record kinds of the block.
    main_->WriteModeTag = 0;
    main_->QueueReadParam(ConsoleParamSerial, 0);
    for (quint8 item : {InfoName, InfoHardware, InfoSoftware})
        main_->QueueReadInfo(item);
    QueueRead(ConsoleParamSystem);
    QueueReadRange(ConsoleParamName, kConsolePartitions);
    QueueReadRange(ConsoleParamPartition, kConsolePartitions);
    QueueReadRange(ConsoleParamUser, kConsoleUsers);
    main_->StartTransfer();
}

void TWox::WriteAll()
{
    // BeginWriteAll comes before the first queued record. The loops then queue 16 names, 16
    // partitions and 32 users, which with the system record makes 65 writes; the serial number is
    // read by ReadAll but not written here.
    main_->BeginWriteAll();
    QueueWrite(ConsoleParamSystem);
    for (quint8 type : {ConsoleParamName, ConsoleParamPartition, ConsoleParamUser}) {
        const int count = type == ConsoleParamUser ? kConsoleUsers : kConsolePartitions;
        for (int i = 0; i < count; ++i)
            QueueWrite(type, i);
    }
    main_->StartTransfer();
}

// ---- the tree ----------------------------------------------------------------------------------

void TWox::BuildTree(QTreeWidget* tree)
{
    tree_ = tree;
    AddNode(tree, nullptr, "Общая информация о приборе", KindInfo, 0);
    AddNode(tree, nullptr, "Системные настройки", KindSystem, 1);
    PartitionsRoot = AddNode(tree, nullptr, "Логические разделы", KindList, 14);
    // The single placeholder child differs from the 16 that FillPartitions looks for, so the call
    // below takes the path that deletes it and creates the real nodes.
    AddNode(tree, PartitionsRoot, "???", KindPartition, kPartitionImage);
    // Expanding the root puts the partitions in place of the placeholder.
    FillPartitions(PartitionsRoot);
    PartitionsRoot->setExpanded(true);
    UsersRoot = AddNode(tree, nullptr, "Пользователи", KindList, 10);
    // The count comes from the session's device information and is capped at the 32 users the
    // block has room for.
    const int users = std::min<int>(main_->DeviceInfo.UserCount(), kConsoleUsers);
    for (int i = 1; i <= users; ++i) {
        QTreeWidgetItem* user =
            AddNode(tree, UsersRoot, NumberedText(i, "Пользователь " + QString::number(i)), KindUser, 10, i);
        // The node carries the user number from 1, while the block counts from 0: user 1 is
        // checked as record 0.
        SetNodeActive(user, UserHasCode(i - 1));
    }
}

bool TWox::InTree(const QTreeWidgetItem* node) const
{
    return node && tree_ && node->treeWidget() == tree_;
}

void TWox::FillPartitions(QTreeWidgetItem* root)
{
    // The nodes are filled once and then refreshed in place: an expansion
    // comes while a node below may be the one being selected, and deleting it
    // then would leave the selection pointing at nothing.
    const bool filled = root->childCount() == kConsolePartitions;
    // A child count other than 16 means the placeholder or an incomplete list, so the children are
    // made anew. The selection has to leave them before they are deleted.
    if (!filled) {
        KeepSelectionOutOf(root);
        DeleteChildren(root);
    }
    for (int p = 0; p < kConsolePartitions; ++p) {
        // The length limit of 16 leaves out the slot's last byte, which is kept for the
        // terminator.
        const QString name = FromCp1251Z(Record(ConsoleParamName, p), kConsoleNameSize - 1);
        const QString text = NumberedText(p + 1, name.trimmed());
        QTreeWidgetItem* node = filled ? root->child(p) : nullptr;
        if (node)
            node->setText(0, text);
        else
            node = AddNode(root->treeWidget(), root, text, KindPartition, kPartitionImage, p);
        AddDeviceNodes(node, p);
    }
}

void TWox::AddDeviceNodes(QTreeWidgetItem* partitionNode, int partition)
{
    // One child with exactly four children of its own is the finished shape. Such a branch keeps
    // its nodes and has just its active marks refreshed, so a selected device node survives.
    if (partitionNode->childCount() == 1 && partitionNode->child(0)->childCount() == kConsoleDevices) {
        QTreeWidgetItem* devices = partitionNode->child(0);
        for (int k = 1; k <= kConsoleDevices; ++k)
            SetNodeActive(devices->child(k - 1), ConsoleDeviceAddress(DeviceWord(partition, k - 1)) != 0);
        MarkPartitionNode(partitionNode, partition);
        return;
    }
    KeepSelectionOutOf(partitionNode);
    DeleteChildren(partitionNode);
    QTreeWidget* tree = partitionNode->treeWidget();
    QTreeWidgetItem* devices = AddNode(tree, partitionNode, "Объектовые приборы", KindList, kDeviceImage);
    for (int k = 1; k <= kConsoleDevices; ++k) {
        QTreeWidgetItem* device = AddNode(tree, devices, NumberedText(k, "Прибор " + QString::number(k)),
                                          KindExtDevice, kDeviceImage, k - 1);
        SetNodeActive(device, ConsoleDeviceAddress(DeviceWord(partition, k - 1)) != 0);
    }
    MarkPartitionNode(partitionNode, partition);
}

void TWox::MarkPartitionNode(QTreeWidgetItem* partitionNode, int partition)
{
    if (partitionNode)
        SetNodeActive(partitionNode, PartitionHasDevice(partition));
}

// Gives null for a foreign tree, an index without a child, or a child whose image or stored index
// does not match, as can happen while the placeholder is still there. MarkPartitionNode accepts
// that null.
QTreeWidgetItem* TWox::PartitionNode(int partition) const
{
    if (!InTree(PartitionsRoot) || partition < 0 || partition >= PartitionsRoot->childCount())
        return nullptr;
    QTreeWidgetItem* node = PartitionsRoot->child(partition);
    return ImageIndex(node) == kPartitionImage && StateIndex(node) == partition ? node : nullptr;
}

void TWox::TreeExpanding(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Expanding the root refreshes the device nodes as well, since FillPartitions calls
    // AddDeviceNodes for each partition; expanding one partition refreshes that branch alone.
    if (node == PartitionsRoot && InTree(node)) {
        FillPartitions(node);
    } else if (node->parent() == PartitionsRoot && ImageIndex(node) == kPartitionImage) {
        const int p = StateIndex(node);
        if (p >= 0 && p < kConsolePartitions)
            AddDeviceNodes(node, p);
    }
}

void TWox::TreeChange(QTreeWidgetItem* node)
{
    if (!node) {
        ShowEditor(nullptr);
        return;
    }
    // Editors are shown before they are bound, and they receive pointers into the block rather
    // than copies. OnApplied is set after binding, so filling the fields cannot start a write.
    switch (NodeKind(node)) {
    case KindUser: {
        const int user = StateIndex(node) - 1;
        if (user < 0 || user >= kConsoleUsers)
            return;
        auto* form = new TAccessFormQab(this);
        ShowEditor(form);
        form->BindUser(node, UserCodes(), user, PartitionRecords(), PartitionNames());
        form->OnApplied = PageCallback(this, &TWox::UserApplied);
        return;
    }
    case KindSystem: {
        auto* form = new TSysWoxForm(this);
        ShowEditor(form);
        form->BindRecord(node, SystemRecord());
        // The pointer is guarded by QPointer and turns null when the form is destroyed, which
        // AskDeviceCode checks before it hands over a code.
        systemEditor_ = form;
        TSessionEngine* engine = main_;
        connect(form->IDButton, &QPushButton::clicked, this, [engine] { engine->BeginWriteID(); });
        connect(form->RemPasswordBut, &QPushButton::clicked, this, &TCommForm::ChangeRemoteCode);
        connect(form->DevAccessCodeButton, &QPushButton::clicked, this, &TWox::AskDeviceCode);
        connect(form->AccessCodeWoxButton, &QPushButton::clicked, this, &TWox::WriteMenuCode);
        form->OnApplied = PageCallback(this, &TWox::WriteSystem);
        return;
    }
    case KindExtDevice: {
        const QTreeWidgetItem* parent = node->parent();
        const QTreeWidgetItem* grand = parent ? parent->parent() : nullptr;
        // A device normally sits under the group node, whose parent is the partition, so the
        // partition index comes from the grandparent. Otherwise the parent's index is used, and
        // without a parent -1.
        const int partition = grand && ImageIndex(grand) == kPartitionImage ? StateIndex(grand)
                              : parent                                      ? StateIndex(parent)
                                                                            : -1;
        quint8* record = Record(ConsoleParamPartition, partition);
        const int device = SiblingIndex(node);
        if (!record || device < 0 || device >= kConsoleDevices)
            return;
        auto* form = new TQabDevEdForm(this);
        ShowEditor(form);
        // The editor gets the address of one word, not of the record: device 3 is bound at byte 6,
        // just before the mask at byte 8.
        form->BindDevice(node, record + 2 * device, partition);
        form->OnApplied = PageCallback(this, &TWox::WriteAdditional);
        return;
    }
    case KindList:
        TListFrm::Show(this, node);
        return;
    case KindInfo:
        TInfoForm::Show(this);
        return;
    case KindPartition: {
        const int partition = StateIndex(node);
        if (partition < 0 || partition >= kConsolePartitions)
            return;  // the placeholder
        auto* form = new TPartFormQab(this);
        ShowEditor(form);
        form->BindPartition(node, PartitionNames(), partition, PartitionRecords());
        form->OnApplied = PageCallback(this, &TWox::WritePartition);
        return;
    }
    default:
        return;
    }
}

// ---- single writes ---------------------------------------------------------------------------------

void TWox::WriteSystem(int, int)
{
    if (!BeginGuardedWrite())
        return;
    QueueWrite(ConsoleParamSystem);
    main_->RunQueue();
}

// The contents of partition p are sent to the device under index a. The range checks stand before
// BeginGuardedWrite, so a bad index does not open an exchange.
void TWox::WritePartition(int a, int p)
{
    // Both indexes are partitions of the console; nothing else is written.
    if (a < 0 || a >= kConsolePartitions || p < 0 || p >= kConsolePartitions || !BeginGuardedWrite())
        return;
    main_->QueueWriteParam(Record(ConsoleParamPartition, p), kConsolePartitionSize, ConsoleParamPartition, quint8(a));
    main_->QueueWriteParam(Record(ConsoleParamName, p), kConsoleNameSize, ConsoleParamName, quint8(a));
    main_->RunQueue();
}

void TWox::WriteAdditional(int, int partition)
{
    if (partition < 0 || partition >= kConsolePartitions)
        return;
    // The mark is updated before the guard, because the editor has already changed the block and
    // the tree should show that even if the write is not begun.
    MarkPartitionNode(PartitionNode(partition), partition);
    if (!BeginGuardedWrite())
        return;
    QueueWrite(ConsoleParamPartition, partition);
    main_->RunQueue();
}

// The number counts from 1, as the user nodes do: 32 is accepted and writes record 31, while 0 is
// refused.
void TWox::UserApplied(int i, int)
{
    if (i < 1 || i > kConsoleUsers || !BeginGuardedWrite())
        return;
    QueueWrite(ConsoleParamUser, i - 1);
    main_->RunQueue();
}

// ---- the system editor's buttons --------------------------------------------------------------------

std::optional<quint32> TWox::AskCode(const QString& prompt)
{
    // A cancelled dialog ends quietly, without the beep and message that follow a wrong entry.
    const std::optional<QString> text = main_->Ui->AskText(prompt);
    if (!text)
        return std::nullopt;
    // A text that is not a number is refused: there is no default code.
    bool ok = false;
    // Leading zeros do not count as digits: "0999" becomes 999 and is refused as too short. Both
    // "abc" and 10000000 get the range message instead.
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (ok && value >= kDeviceCodeMinimum && value <= kDeviceCodeMaximum)
        return quint32(value);
    main_->Ui->Beep();
    main_->OnQueueEmpty = nullptr;
    main_->SetIdleFlag(1);
    main_->Ui->ShowMessage(ok && value < kDeviceCodeMinimum
                               ? "Слишком короткий код! Код доступа должен содержать\nне менее 4 цифр (и быть ненулевым)!"
                               : "Код доступа должен быть числом\nв диапазоне '1000-9999999'!");
    return std::nullopt;
}

// The code is not sent here. It waits in the system editor until Apply puts it into the record,
// and it is dropped if that editor has gone in the meantime.
void TWox::AskDeviceCode()
{
    const std::optional<quint32> code = AskCode("Введите код доступа объектовых приборов");
    if (code && systemEditor_)
        systemEditor_->SetPendingCode(*code);
}

// Unlike the object devices' code, this one has no place in the block and is sent at once as four
// little-endian bytes; 1000 goes out as E8 03 00 00. The code is asked for first, so a cancelled
// dialog opens no exchange.
void TWox::WriteMenuCode()
{
    const std::optional<quint32> code = AskCode("Введите код доступа в меню Qab");
    if (!code || !main_->BeginShortExchange())
        return;
    quint8 bytes[4];
    PutLe32(bytes, *code);
    main_->QueueWriteParam(bytes, 4, ConsoleParamMenuCode, 0);
    // The callback is set before the exchange is sent, and it captures the session pointer by
    // value, so it does not reach back into this page.
    main_->OnQueueEmpty = [main = main_] { main->EndWriteID(ConsoleParamMenuCode); };
    main_->SendShortExchange();
}

// ---- registration ---------------------------------------------------------------------------------------

void RegisterConsolePages()
{
    // The page is found by this string, so the text must match the name under which the model
    // table looks it up.
    TModelTable::RegisterPageClass("TWox", [](TSessionEngine* m) -> TDevicePage* { return new TWox(m); });
}
