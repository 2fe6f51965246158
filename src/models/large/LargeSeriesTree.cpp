// The configuration tree of the large-series pages: the roots, the partition
// subtrees filled when they are expanded, and the refolding after an editor
// moved a record to another partition.

#include "models/large/LargeSeriesPage.h"

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Cp1251.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTreeWidget>
#include <QUrl>

namespace {
// Used by FirmwareAdvisory when the settings hold no address of their own.
const char* const kDefaultFirmwareUrl = "https://www.tovrin.example/firmware/vyr-gsm/14.8.0.1";
const char* const kDefaultModelPageUrl = "https://www.tovrin.example/products/vyr-gsm";

// The node changes before its children are counted, so a handler that refills it on expansion runs
// before the walk goes down. OnEditorPartitionChanged calls this with the tree events detached.
void SetExpandedRecursively(QTreeWidgetItem* node, bool expanded)
{
    if (!node)
        return;
    node->setExpanded(expanded);
    for (int i = 0; i < node->childCount(); ++i)
        SetExpandedRecursively(node->child(i), expanded);
}

// The parent test is needed because a partition carries KindList groups of its own; kind and image
// number alone would not tell those from a root of the tree.
bool IsRoot(const QTreeWidgetItem* node, TLargeRoot root)
{
    if (!node || node->parent() || ImageIndex(node) != int(root))
        return false;
    return NodeKind(node) == (root == TLargeRoot::Partitions ? KindPartitions : KindList);
}
}  // namespace

// A replaceable hook. FirmwareAdvisory tests it before the call, so it may be left empty.
std::function<void(const QString&)> TLargeSeriesPage::CopyToClipboard = [](const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
};

// A replaceable hook like CopyToClipboard. An address with another scheme, such as file, or with
// none is dropped without a message.
std::function<void(const QString&)> TLargeSeriesPage::OpenWebPage = [](const QString& address) {
    // Only web pages: the address comes from the settings.
    const QUrl url(address);
    if (url.scheme() == "https" || url.scheme() == "http")
        QDesktopServices::openUrl(url);
};

// A record that is absent gives an empty name, so the node then shows its number without one. The
// caller passes the width, which bounds the read when a name fills its slot.
QString TLargeSeriesPage::NameText(quint8 type, int index, int width)
{
    const quint8* slot = Record(type, index);
    return slot ? FromCp1251Z(slot, width).trimmed() : QString();
}

// ---- nodes ---------------------------------------------------------------------

void TLargeSeriesPage::AddInputNode(QTreeWidgetItem* parent, int input)
{
    // The visible number counts from 1, while the state index kept in the node stays the
    // zero-based input.
    QTreeWidgetItem* node =
        AddNode(nullptr, parent, NumberedText(input + 1, NameText(PInputName, input, NameSlot::Size)), KindInput, 8,
                input);
    // Bit 0 of byte 13 marks the input as active; an input without a record is shown as inactive.
    const quint8* record = ShortInput(input);
    SetNodeActive(node, record && (record[13] & 0x01));
}

// The first two outputs are relays and the others start a count of their own: output 1 is number
// 2, "Реле 2", and output 2 is number 3, "Выход 1".
void TLargeSeriesPage::AddOutputNode(QTreeWidgetItem* parent, int output)
{
    const QString name = output < 2 ? "Реле " + QString::number(output + 1) : "Выход " + QString::number(output - 1);
    AddNode(nullptr, parent, NumberedText(output + 1, name), KindOutput, 9, output);
}

// The word differs by place: the keypad root passes "Пульт", a partition's group "Прибор". The
// node is otherwise the same, with the zero-based keypad as its state index.
void TLargeSeriesPage::AddKeypadNode(QTreeWidgetItem* parent, int keypad, const QString& word)
{
    QTreeWidgetItem* node =
        AddNode(nullptr, parent, NumberedText(keypad + 1, word + " " + QString::number(keypad + 1)), KindExtDevice, 7,
                keypad);
    // IsNull comes first, so the active flag is read only from a record that exists; the timers
    // below follow the same rule.
    const ExtDeviceRecord record = Keypad(keypad);
    SetNodeActive(node, !record.IsNull() && record.Active());
}

void TLargeSeriesPage::AddTimerNode(QTreeWidgetItem* parent, int timer)
{
    QTreeWidgetItem* node = AddNode(nullptr, parent, NumberedText(timer + 1, "Таймер " + QString::number(timer + 1)),
                                    KindTimer, 11, timer);
    const TimerRecord record = Timer(timer);
    SetNodeActive(node, !record.IsNull() && record.Active());
}

// Users are shown under their own index without adding 1, because both loops that call this start
// at user 1 and leave index 0 out.
void TLargeSeriesPage::AddUserNode(QTreeWidgetItem* parent, int user)
{
    QTreeWidgetItem* node =
        AddNode(nullptr, parent, NumberedText(user, NameText(PUserName, user, NameSlot::Size)), KindUser, 10, user);
    SetNodeActive(node, UserHasCode(user));
}

// The state index is the position in the gateway table, one less than the number shown, and no
// node is added beyond that table. On a GSM model with two RS-485 gateways and a table of three,
// the nodes are 1 "gsm", 2 "485" and 3 "485" with state indexes 0, 1 and 2.
void TLargeSeriesPage::AddGatewayNodes(QTreeWidgetItem* root)
{
    const int table = TableCount(PGateway);
    const auto add = [&](int number, const QString& kind, int state) {
        AddNode(nullptr, root, NumberedText(number, "Шлюз " + QString::number(number) + " (" + kind + ")"),
                KindGateway, 5, state);
    };
    if (model_.Gsm) {
        add(1, "gsm", 0);
        // A count of zero or more in the model wins; a negative one leaves it to the page's device
        // information.
        const int rs485 = model_.TreeRs485 >= 0 ? model_.TreeRs485 : DeviceInfo.Rs485GatewayCount();
        for (int j = 0; j < rs485 && 1 + j < table; ++j)
            add(2 + j, "485", 1 + j);
        return;
    }
    // The radio gateways are counted from the engine's device information, the RS-485 ones below
    // from the page's own copy.
    const int radio = std::min<int>(main_->DeviceInfo.RadioGatewayCount(), table);
    for (int g = 0; g < radio; ++g)
        add(g + 1, "радиоканал", g);
    // The RS-485 gateways follow the copy's radio gateways.
    const int first = DeviceInfo.RadioGatewayCount();
    // With two radio gateways in the copy, the first RS-485 gateway is number 3 with state index
    // 2, however many radio nodes were added above.
    for (int j = 0; j < DeviceInfo.Rs485GatewayCount() && first + j < table; ++j)
        add(first + j + 1, "485", first + j);
}

// ---- the tree --------------------------------------------------------------------

void TLargeSeriesPage::BuildTree(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Общая информация о приборе", KindInfo, 0);
    AddNode(tree, nullptr, "Системные настройки", KindSystem, 1);
    AddNode(tree, nullptr, "Текстовые описания", KindDescriptions, 2);
    if (model_.Gsm)
        AddNode(tree, nullptr, "Настройки GPRS", KindGsm, 17);

    QTreeWidgetItem* channels = AddNode(tree, nullptr, "Каналы", KindList, 4);
    const char* const channelNames[] = {"Канал телеметрии", "Тревожный канал", "Дублирующий канал"};
    // The state index is the kind the channel editor is bound with, so this order must match its
    // sheets.
    for (int c = 0; c < 3; ++c)
        AddNode(nullptr, channels, channelNames[c], KindChannel, 4, c);

    AddGatewayNodes(AddNode(tree, nullptr, "Шлюзы", KindList, 5));

    QTreeWidgetItem* inputs = AddNode(tree, nullptr, "Входы", KindList, int(TLargeRoot::Inputs));
    for (int i = 0; i < InputCount(); ++i)
        AddInputNode(inputs, i);

    // The image holds records for the six outputs only, none for sounders.
    QTreeWidgetItem* outputs = AddNode(tree, nullptr, "Выходы", KindList, int(TLargeRoot::Outputs));
    for (int o = 0; o < OutputCount(); ++o)
        AddOutputNode(outputs, o);

    // The set types of partition 0 stand here until the root is expanded; TreeExpanding then
    // replaces them with a node per partition when there is more than one.
    FillSetTypeNodes(AddNode(tree, nullptr, "Типы постановок", KindList, int(TLargeRoot::ArmingTypes)), 0);

    // Whether keypads are listed depends on the type code held by the engine, not only on the
    // model.
    if (model_.Caps(main_->DeviceInfo.TypeCode()).Keypads) {
        QTreeWidgetItem* keypads = AddNode(tree, nullptr, "Локальные пульты", KindList, int(TLargeRoot::Keypads));
        for (int k = 0; k < TableCount(PKeypad); ++k)
            AddKeypadNode(keypads, k, "Пульт");
    }

    // A model without timers gets no timer root, and FillPartitionNode leaves out the timer group
    // by the same test.
    if (TimerCount() != 0) {
        QTreeWidgetItem* timers = AddNode(tree, nullptr, "Таймеры", KindList, int(TLargeRoot::Timers));
        for (int t = 0; t < TimerCount(); ++t)
            AddTimerNode(timers, t);
    }

    QTreeWidgetItem* users = AddNode(tree, nullptr, "Пользователи", KindList, int(TLargeRoot::Users));
    for (int u = 1; u < UserCount(); ++u)
        AddUserNode(users, u);

    QTreeWidgetItem* partitions = AddNode(tree, nullptr, "Разделы", KindPartitions, int(TLargeRoot::Partitions));
    // The placeholder gives the root something to expand. Its image number of -1 keeps
    // TreeExpanding from taking it for a partition, and the first filling deletes it.
    AddNode(nullptr, partitions, "???", KindPartition, -1);
    // Expanding fills the partitions; without the page's handler on this
    // tree the page fills them itself.
    const int expandings = expandings_;
    partitions->setExpanded(true);
    // TreeExpanding raises the counter on each call, so an unchanged value shows that no handler
    // ran. Calling it regardless would build the partitions twice.
    if (expandings_ == expandings)
        TreeExpanding(partitions);

    // A prefix test on the text: 14.7.3 brings the advisory, 14.8.0 does not.
    if (Caps().FirmwareAdvisory && main_->DeviceInfo.SoftwareVersion().startsWith("14.7"))
        FirmwareAdvisory();
}

// Puts the firmware address on the clipboard and opens the model page in the browser. The message
// comes first, so the user has read the reason before the browser appears.
void TLargeSeriesPage::FirmwareAdvisory()
{
    main_->Ui->ShowMessage("Необходимо установить прошивку версии не ниже 14.8.0.1!");
    auto settings = OpenSettings();
    settings->beginGroup("Config");
    const QString firmware = settings->value("FirmwareUpdateUrl", kDefaultFirmwareUrl).toString();
    const QString modelPage = settings->value("ModelPageUrl", kDefaultModelPageUrl).toString();
    if (CopyToClipboard)
        CopyToClipboard(firmware);
    if (OpenWebPage)
        OpenWebPage(modelPage);
}

// Refills the parent with the four set types of one partition and returns how many nodes were
// added. The old children go before the range check, so a partition outside the table leaves the
// parent empty.
int TLargeSeriesPage::FillSetTypeNodes(QTreeWidgetItem* parent, int partition)
{
    if (!parent)
        return 0;
    DeleteChildren(parent);
    if (partition < 0 || partition >= TableCount(PPartition))
        return 0;
    // Each partition owns four consecutive names: type 1 of partition 2 reads record 2 * 4 + 1 =
    // 9. The node keeps only s as its state index, so the partition has to come from its place in
    // the tree.
    for (int s = 0; s < 4; ++s)
        AddNode(nullptr, parent, NumberedText(s + 1, NameText(PSetTypeName, partition * 4 + s, NameSlot::Size)),
                KindArmingType, 12, s);
    return 4;
}

// Builds the children of the node being expanded from the current image, so edits made since the
// last expansion show up. Pointers to nodes below it must not be kept across the call.
void TLargeSeriesPage::TreeExpanding(QTreeWidgetItem* node)
{
    // Counted before the null check, since BuildTree only needs to know that the call took place.
    ++expandings_;
    if (!node)
        return;
    if (IsRoot(node, TLargeRoot::ArmingTypes)) {
        DeleteChildren(node);
        // With a single partition the level between would hold one node, so the four types hang
        // directly under the root.
        if (PartitionCount() > 1) {
            for (int p = 0; p < ImagePartitionCount(); ++p) {
                const QString text = "Пост-ки для '" + NameText(PPartitionName, p, NameSlot::Width) + "'";
                FillSetTypeNodes(AddNode(nullptr, node, NumberedText(p + 1, text), KindNone, 12, p), p);
            }
        } else {
            FillSetTypeNodes(node, 0);
        }
    }
    // Image number 15 is given to partition nodes when the branch below creates them, and it
    // identifies them here.
    if (ImageIndex(node) == 15) {
        FillPartitionNode(node);
    } else if (IsRoot(node, TLargeRoot::Partitions)) {
        DeleteChildren(node);
        // Each partition gets its whole subtree at once, which lets OnEditorPartitionChanged open
        // a group right after expanding the root.
        for (int p = 0; p < ImagePartitionCount(); ++p)
            FillPartitionNode(AddNode(nullptr, node, NumberedText(p + 1, NameText(PPartitionName, p, NameSlot::Width)),
                                      KindPartition, 15, p));
    }
}

// The partition is the node's position among its siblings, not its state index. Partition nodes
// must therefore be added in order and without gaps or extra nodes between them.
void TLargeSeriesPage::FillPartitionNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int p = SiblingIndex(node);
    DeleteChildren(node);
    if (p < 0 || p >= TableCount(PPartition))
        return;
    // The inputs have to stay the first group: OnEditorPartitionChanged reaches them as child 0.
    FillPartitionInputs(AddNode(nullptr, node, "Входы", KindList, 8), p);
    FillPartitionOutputs(AddNode(nullptr, node, "Выходы", KindList, 9), p);
    FillPartitionKeypads(AddNode(nullptr, node, "Локальные пульты", KindList, 7), p);
    FillSetTypeNodes(AddNode(nullptr, node, "Типы постановок", KindList, 12), p);
    FillPartitionUsers(AddNode(nullptr, node, "Пользователи", KindList, 10), p);
    if (TimerCount() != 0)
        FillPartitionTimers(AddNode(nullptr, node, "Таймеры", KindList, 11), p);
}

void TLargeSeriesPage::FillPartitionInputs(QTreeWidgetItem* group, int partition)
{
    // The low four bits of byte 12 hold the zero-based partition, the upper four are ignored: 0x21
    // puts the input under partition 1.
    for (int i = 0; i < InputCount(); ++i)
        if ((ShortInput(i)[12] & 0x0F) == partition)
            AddInputNode(group, i);
}

void TLargeSeriesPage::FillPartitionOutputs(QTreeWidgetItem* group, int partition)
{
    // Here the whole byte is the partition, so a value that matches no partition keeps the output
    // out of all these groups.
    for (int o = 0; o < OutputCount(); ++o)
        if (*OutputPartitionByte(o) == partition)
            AddOutputNode(group, o);
}

void TLargeSeriesPage::FillPartitionKeypads(QTreeWidgetItem* group, int partition)
{
    for (int k = 0; k < TableCount(PKeypad); ++k)
        if (Keypad(k).Partition() == partition)
            AddKeypadNode(group, k, "Прибор");
}

void TLargeSeriesPage::FillPartitionUsers(QTreeWidgetItem* group, int partition)
{
    // User 32 is listed under every partition.
    for (int u = 1; u < UserCount(); ++u) {
        // One bit per partition: a mask of 0x0005 lists the user under partitions 0 and 2. The
        // key's partition counts as well, so a user can appear in several groups, but once in
        // each.
        const quint16 mask = GetLe16(UserPartitionMask(u));
        if (User(u).KeyPartition() == partition || (mask & (1u << partition)) || u == 32)
            AddUserNode(group, u);
    }
}

void TLargeSeriesPage::FillPartitionTimers(QTreeWidgetItem* group, int partition)
{
    for (int t = 0; t < TimerCount(); ++t)
        if (Timer(t).Partition() == partition)
            AddTimerNode(group, t);
}

// Takes the partition counted from 1, as the editor reports it, and leaves the tree open at that
// partition's inputs. Values outside 1-4 are ignored.
void TLargeSeriesPage::OnEditorPartitionChanged(int partition)
{
    if (partition < 1 || partition > 4 || !host_)
        return;
    QTreeWidget* tree = host_->TreeView1();
    QTreeWidgetItem* partitions = RootNode(TLargeRoot::Partitions);
    if (!partitions)
        return;
    const int p = partition - 1;
    // With the handlers attached, the expansions below would rebuild the very nodes being walked.
    DetachTreeEvents();
    tree->setUpdatesEnabled(false);
    // The root must be collapsed first, because expanding a node that is already open raises no
    // event and would refill nothing.
    SetExpandedRecursively(partitions, false);
    if (QTreeWidgetItem* node = partitions->child(p)) {
        SetExpandedRecursively(node, true);
        SetExpandedRecursively(node->child(0), false);
    }
    tree->setUpdatesEnabled(true);
    // The events have to be back before the root is expanded, or the old nodes would stay with the
    // record in its former partition.
    AttachTreeEvents();
    // Expanding refills the partitions.
    partitions->setExpanded(true);
    // The child is looked up again because the refill has deleted the nodes used above.
    if (QTreeWidgetItem* node = partitions->child(p)) {
        node->setExpanded(true);
        // Expanding the partition can refill it once more, so its first group is fetched only
        // after that.
        SetExpandedRecursively(node->child(0), true);
    }
}
