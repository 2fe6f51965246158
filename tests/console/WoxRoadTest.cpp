// The partition console end to end on a pseudo-terminal: the whole read and
// its tree, each editor's single write, the whole write, the code buttons,
// the configuration file, and replies that fail their checks.

#include "ConsoleSupport.h"
#include "app/engine/ModelTable.h"

#include <QBuffer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QCheckBox>
#include <memory>

namespace {
// Cuts name slot p out of the block. The 8-byte system record comes first, then 16 slots of 17
// bytes, so partition 3 (p = 2) starts at 8 + 34 = 42. p is zero-based and is not range-checked.
QByteArray Slot(const std::vector<quint8>& block, int p)
{
    return QByteArray(reinterpret_cast<const char*>(block.data()) + 8 + 17 * p, 17);
}
}  // namespace

// Compares three views of one configuration: the requests the device saw, the bytes in the page's
// block, and the nodes built from them. The expected values are those FillConsole stored.
TEST_F(ConsoleRoad, AWholeReadPutsTheSpecifiedRequestsOnTheWireAndBuildsTheTree)
{
    TWox* page = Read();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList read = Tokens(Requests());
    // Whatever precedes the first login is ignored. Everything after it is compared to the end of
    // the log, so a repeated or extra request fails the test as surely as a missing one.
    const int login = int(read.indexOf("L"));
    ASSERT_GE(login, 0);
    // After the login the engine identifies the device, then the page's read follows.
    EXPECT_EQ(read.mid(login + 1, 1), QStringList({"i0"}));
    EXPECT_EQ(read.mid(login + 2), ConsoleReadTokens());
    // The five opening requests, 16 names, 16 partitions and 32 users: 5 + 16 + 16 + 32 = 69.
    EXPECT_EQ(ConsoleReadTokens().size(), 69);

    // The block holds what the device holds, names padded with blanks.
    EXPECT_EQ(GetLe16(page->SystemRecord()), 100);
    EXPECT_EQ(GetLe32(page->SystemRecord() + 4), 1234567u);
    // The device sent this name padded with NULs. The page turns the padding into blanks and ends
    // the slot with a NUL: 5 letters + 11 blanks + 1 = 17 bytes.
    EXPECT_EQ(Slot(page->ConfigBlock, 0), ToCp1251(QString::fromUtf8("Зона1")) + QByteArray(11, ' ') + '\0');
    // Both indexes are zero-based: partition 3, device 3. The top four bits of the word hold the
    // object partition and the low twelve the address, so 0x7007 is address 7 in partition 7.
    EXPECT_EQ(page->DeviceWord(2, 2), 0x7007);
    EXPECT_EQ(page->UserCode(1), 222222u);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x0A0B0C0Du);
    EXPECT_EQ(page->DeviceInfo.Serial(), 0x0A0B0C0Du);

    // The tree: partitions with their devices, users with their codes.
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, QStringList({"Общая информация о приборе", "Системные настройки", "Логические разделы",
                                 "Пользователи"}));
    QTreeWidgetItem* parts = Top("Логические разделы");
    ASSERT_EQ(parts->childCount(), 16);
    EXPECT_TRUE(parts->isExpanded());
    EXPECT_EQ(parts->child(0)->text(0), "<1> Зона1");
    // An overlay index of -1 means no mark. Partition 1 has devices, while partition 2 has four
    // zero words and so is marked inactive.
    EXPECT_EQ(OverlayIndex(parts->child(0)), -1);
    EXPECT_EQ(OverlayIndex(parts->child(1)), kInactiveOverlay);
    QTreeWidgetItem* devices = parts->child(0)->child(0);
    EXPECT_EQ(devices->text(0), "Объектовые приборы");
    ASSERT_EQ(devices->childCount(), 4);
    EXPECT_EQ(devices->child(1)->text(0), "<2> Прибор 2");
    EXPECT_EQ(OverlayIndex(devices->child(1)), -1);
    EXPECT_EQ(OverlayIndex(devices->child(2)), kInactiveOverlay);
    QTreeWidgetItem* users = Top("Пользователи");
    ASSERT_EQ(users->childCount(), 32);
    EXPECT_EQ(users->child(31)->text(0), "<32> Пользователь 32");
    EXPECT_EQ(OverlayIndex(users->child(1)), -1);
    EXPECT_EQ(OverlayIndex(users->child(2)), kInactiveOverlay);

    // A partition's devices are shown again when it is expanded: a device
    // set meanwhile shows there, and a selected device node stays selected
    // (the nodes are refreshed, not replaced under the selection).
    page->ConfigBlock[280 + 10 * 1] = 9;
    // The byte just set is at 280 + 10 = 290. The partition records start at 8 + 16 * 17 = 280 and
    // take 10 bytes each, so this is the low byte of partition 2's first device word, which now
    // has address 9.
    QTreeWidgetItem* device = parts->child(1)->child(0)->child(0);
    tree->setCurrentItem(device);
    // Collapsing first makes the next call a real change of state. Expanding an item that is
    // already open emits no signal, and the devices would not be refreshed.
    parts->child(1)->setExpanded(false);
    parts->child(1)->setExpanded(true);
    EXPECT_EQ(tree->currentItem(), device);
    EXPECT_EQ(OverlayIndex(device), -1);
    EXPECT_EQ(OverlayIndex(parts->child(1)), -1);

    // Selecting a device of a collapsed partition expands it on the way:
    // the node chosen is the one whose editor opens.
    parts->child(2)->setExpanded(false);
    tree->setCurrentItem(parts->child(2)->child(0)->child(3));
    // The node is looked up again after the selection, so the check would fail if expanding had
    // put a new item in its place.
    EXPECT_EQ(tree->currentItem(), parts->child(2)->child(0)->child(3));
    EXPECT_EQ(StateIndex(tree->currentItem()), 3);
}

// Each section selects a node, changes its editor's widgets and applies. ApplyShown clears the log
// first, so the tokens compared belong to that one apply. The sections share one device: the
// address given to partition 5 decides what the user editor lists later.
TEST_F(ConsoleRoad, EachEditorWritesItsRecord)
{
    TWox* page = Read();
    ASSERT_NE(page, nullptr);
    host.Panel()->show();
    QTreeWidgetItem* parts = Top("Логические разделы");

    // ---- the system record: the addresses change, the stored code stays ----
    tree->setCurrentItem(Top("Системные настройки"));
    auto* system = dynamic_cast<TSysWoxForm*>(host.ShownEditor());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->SenderEdit->text(), "100");
    TypeInto(system->SenderEdit, "321");
    EXPECT_TRUE(system->Modified);
    ASSERT_TRUE(ApplyShown());
    // An apply logs in, identifies the device and reads its serial number before it writes. The
    // system record goes out whole, so the stored code has to travel with the changed address.
    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "i0", "r17.0", "w9.0"}));
    EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(9, 0))), 321);
    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(9, 0)) + 4), 1234567u);
    // A new object-device code entered with its button is written with the
    // next apply.
    ui.Texts = {QString("7654321")};
    // The button only keeps the entered code in the editor. With the log emptied here, the check
    // below shows that the click itself sends nothing.
    sim.Device.ClearLog();
    system->DevAccessCodeButton->click();
    EXPECT_TRUE(system->Modified);
    EXPECT_TRUE(sim.Device.Frames.isEmpty());
    ASSERT_TRUE(ApplyShown());
    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(9, 0)) + 4), 7654321u);

    // ---- a partition: a five-letter name and its chained partitions ----
    tree->setCurrentItem(parts->child(0));
    auto* part = dynamic_cast<TPartFormQab*>(host.ShownEditor());
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->CommonCheckBox->isChecked());
    ASSERT_EQ(part->ChainedList->count(), 1);  // partition 3, the only other with a device
    // The list shows the stored name with its blanks up to 16 characters, while the tree node
    // shows the name without them.
    EXPECT_EQ(part->ChainedList->item(0)->text(), "<3> Зона3           ");
    TypeInto(part->NameEdit, "Склад");
    part->ChainedList->item(0)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(ApplyShown());
    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "i0", "r17.0", "w28.0", "w30.0"}));
    // The name is the last record written. Its data starts at byte 5 of the frame and carries all
    // 17 bytes of the slot, of which the device keeps the first 16, without the NUL.
    const QByteArray nameFrame = Requests().last();
    EXPECT_EQ(nameFrame.mid(5, 17), ToCp1251(QString::fromUtf8("Склад")) + QByteArray(11, ' ') + '\0');
    EXPECT_EQ(sim.Device.Record(30, 0), ToCp1251(QString::fromUtf8("Склад")) + QByteArray(11, ' '));
    EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(28, 0)) + 8), 0);
    EXPECT_EQ(parts->child(0)->text(0), "<1> Склад");

    // ---- a device: address 5 on a partition without devices ----
    QTreeWidgetItem* device = parts->child(4)->child(0)->child(1);
    tree->setCurrentItem(device);
    auto* dev = dynamic_cast<TQabDevEdForm*>(host.ShownEditor());
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(OverlayIndex(parts->child(4)), kInactiveOverlay);
    TypeInto(dev->SenderEdit, "5");
    // The chosen item supplies the top four bits of the word: item 2 with address 5 gives 0x2005.
    // As the partition's second device, it is stored at offset 2 of the record.
    dev->PartCombo->setCurrentIndex(2);
    ASSERT_TRUE(ApplyShown());
    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "i0", "r17.0", "w28.4"}));
    EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(28, 4)) + 2), 0x2005);
    EXPECT_EQ(OverlayIndex(device), -1);
    EXPECT_EQ(OverlayIndex(parts->child(4)), -1);

    // ---- a user: a new code and a partition ----
    tree->setCurrentItem(Top("Пользователи")->child(5));
    auto* user = dynamic_cast<TAccessFormQab*>(host.ShownEditor());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->Label1->text(), "Код доступа (отключен)");
    TypeInto(user->KodeEdit, "4321");
    ASSERT_EQ(user->ChainedList->count(), 3);  // partitions 1, 3 and 5 have devices
    // A row in this list is not a partition number. Row 2 is partition 5, the third one with a
    // device, so its bit is 1 << 4 = 0x0010.
    user->ChainedList->item(2)->setCheckState(Qt::Checked);
    ASSERT_TRUE(ApplyShown());
    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "i0", "r17.0", "w49.5"}));
    EXPECT_EQ(sim.Device.Record(49, 5), UserBytes(4321, 0x0010));
    EXPECT_EQ(OverlayIndex(Top("Пользователи")->child(5)), -1);
    EXPECT_EQ(engine.FailedReplies, 0);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join("|").toStdString();
}

// Keeps a copy of the device's records, overwrites them with filler and lets the engine write the
// page's configuration. A record that matches again at the end must therefore have been written.
TEST_F(ConsoleRoad, AWholeWriteGivesTheDeviceItsConfigurationBack)
{
    TWox* page = Read();
    ASSERT_NE(page, nullptr);
    std::map<std::pair<int, int>, QByteArray> held;
    for (const TSimRecordKind& k : sim.Device.Model())
        for (int i = 0; i < k.Count; ++i)
            held[{k.Type, i}] = sim.Device.Record(k.Type, quint8(i));
    // Type 17, the serial number, and type 26 keep their contents; every other record is filled
    // with 0x55.
    for (const auto& [key, bytes] : held)
        if (key.first != 17 && key.first != 26)
            sim.Device.SetRecord(quint8(key.first), quint8(key.second), QByteArray(bytes.size(), '\x55'));
    sim.Device.ClearLog();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(30000));
    EXPECT_EQ(engine.FailedReplies, 0);
    QStringList writes;
    for (const QString& t : Tokens(Requests()))
        if (t.startsWith('w'))
            writes << t;
    // One system record, 16 names, 16 partitions and 32 users make 1 + 16 + 16 + 32 = 65 writes.
    // The system record goes first and the names follow it.
    EXPECT_EQ(writes.size(), 65);
    EXPECT_EQ(writes.first(), "w9.0");
    EXPECT_EQ(writes.mid(1, 16).first(), "w30.0");
    for (const QByteArray& r : Requests())
        if (Token(r).startsWith("w30."))
            EXPECT_EQ(ByteAt(r, 1), 4 + 17 + 1) << "17 name bytes and a pad";
    // Names are compared with the block, not with the copy: the device first held them padded with
    // NULs, and the page writes them back padded with blanks.
    for (const auto& [key, bytes] : held)
        if (key.first == 9 || key.first == 28 || key.first == 30 || key.first == 49)
            EXPECT_EQ(sim.Device.Record(quint8(key.first), quint8(key.second)), key.first == 30
                                                                                    ? Slot(page->ConfigBlock, key.second).left(16)
                                                                                    : bytes)
                << key.first << "." << key.second;
}

TEST_F(ConsoleRoad, TheFileHoldsTheBlockAndLoadsBackEqual)
{
    TWox* page = Read();
    ASSERT_NE(page, nullptr);
    const QString path = dir.path() + "/console.vkf";
    page->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 725);
    CfgFileHeader header;
    // Reading the 16 header bytes also moves the file on to the block, which is where
    // LoadFromStream continues below. The header supplies the seed for that call.
    ASSERT_EQ(file.read(reinterpret_cast<char*>(header.Bytes.data()), 16), 16);
    EXPECT_EQ(header.TypeCode(), 55);
    std::unique_ptr<TDevicePage> loaded(TModelTable::Create(55, &engine));
    auto* other = dynamic_cast<TWox*>(loaded.get());
    ASSERT_NE(other, nullptr);
    const DeviceInfoRecord info = engine.DeviceInfo;
    // Cleared so that the comparison after loading proves the device information came from the
    // file and was not simply left over in the engine.
    engine.DeviceInfo.Clear();
    other->LoadFromStream(file, true, header.Seed());
    EXPECT_EQ(other->ConfigBlock, page->ConfigBlock);
    EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);

    // A version-1 file carries the block in clear.
    QBuffer old;
    old.open(QIODevice::ReadWrite);
    old.write(reinterpret_cast<const char*>(page->ConfigBlock.data()), kConsoleBlockSize);
    old.write(reinterpret_cast<const char*>(info.Data()), DeviceInfoRecord::Size);
    // Writing left the position at the end of the buffer. This layout has no header: the block
    // comes first and the device information follows directly.
    old.seek(0);
    std::unique_ptr<TDevicePage> third(TModelTable::Create(55, &engine));
    third->LoadFromStream(old, false, 0);
    EXPECT_EQ(static_cast<TWox*>(third.get())->ConfigBlock, page->ConfigBlock);

    // A short file changes nothing.
    QBuffer shortFile;
    shortFile.open(QIODevice::ReadWrite);
    // Long enough for the whole block but not for the device information after it. The loader must
    // therefore find the shortage before it replaces the page's block.
    shortFile.write(QByteArray(kConsoleBlockSize + 10, '\x11'));
    shortFile.seek(0);
    const std::vector<quint8> before = other->ConfigBlock;
    EXPECT_THROW(other->LoadFromStream(shortFile, false, 0), TFileError);
    EXPECT_EQ(other->ConfigBlock, before);
}

// Hands replies straight to the page without the wire, so index and length can be wrong
// independently of any frame check.
TEST_F(ConsoleRoad, RepliesThatFailTheirChecksChangeNothing)
{
    TWox* page = Read();
    ASSERT_NE(page, nullptr);
    const std::vector<quint8> before = page->ConfigBlock;
    const QByteArray ten(10, '\x77');
    struct Case
    {
        quint8 type;
        quint8 index;
        int count;
        const char* message;
    };
    // Types 28, 30 and 49 are tried with the first index past their last record and with one byte
    // too few. Partitions run from 0 to 15 and take 10 bytes, so {28, 16, 10} and {28, 3, 9} both
    // fail. Types 9 and 17 are tried only with a short count.
    const Case cases[] = {
        {28, 16, 10, "config_partitions!"},  {28, 3, 9, "config_partitions!"},
        {30, 16, 16, "config_partition_names!"}, {30, 0, 15, "config_partition_names!"},
        {49, 32, 6, "config_change_key!"},   {49, 0, 5, "config_change_key!"},
        {9, 0, 7, "config_config_sys!"},     {17, 0, 3, "config_nmb_device!"},
    };
    const QByteArray data(16, '\x77');
    for (const Case& c : cases) {
        ui.Messages.clear();
        page->OnParamReply(UBytes(data), c.count, c.type, c.index);
        EXPECT_EQ(ui.Messages, QStringList(QString::fromUtf8(c.message))) << int(c.type) << "." << int(c.index);
        EXPECT_EQ(page->ConfigBlock, before);
    }
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x0A0B0C0Du);

    // A name reply of five letters is stored as five letters, eleven blanks
    // and a NUL, and the tree shows the five letters.
    page->OnParamReply(UBytes(NameBytes("Sklad")), 16, 30, 6);
    EXPECT_EQ(Slot(page->ConfigBlock, 6), QByteArray("Sklad") + QByteArray(11, ' ') + '\0');
    Top("Логические разделы")->setExpanded(false);
    Top("Логические разделы")->setExpanded(true);
    EXPECT_EQ(Top("Логические разделы")->child(6)->text(0), "<7> Sklad");
}

TEST_F(ConsoleRoad, ASerialReplyThatFailsItsCheckStopsTheWriteItGuards)
{
    TWox* page = Read();
    ASSERT_NE(page, nullptr);
    host.Panel()->show();
    tree->setCurrentItem(Top("Системные настройки"));
    auto* system = dynamic_cast<TSysWoxForm*>(host.ShownEditor());
    ASSERT_NE(system, nullptr);
    TypeInto(system->SenderEdit, "55");
    // The device answers its serial number with two bytes only.
    sim.Device.Faults.Tamper = [](const QByteArray& reply) {
        // The size test protects the two byte reads after it. Only the serial number's reply is
        // replaced, by a newly built frame with two data bytes; other replies pass unchanged.
        if (reply.size() > 5 && ByteAt(reply, 3) == 2 && ByteAt(reply, 4) == 17)
            return SimReplyFrame(2, 17, 0, QByteArray("\x01\x02", 2));
        return reply;
    };
    // The engine must become idle again even though the write was dropped, otherwise this wait
    // fails.
    ASSERT_TRUE(ApplyShown());
    EXPECT_EQ(ui.Messages, QStringList("config_nmb_device!"));
    EXPECT_FALSE(Tokens(Requests()).contains("w9.0"));
    EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(9, 0))), 100);
}

// Runs each text through both buttons, which share the limits and messages but differ in effect:
// one keeps the code until the next apply, the other sends it at once.
TEST_F(ConsoleRoad, TheCodeButtonsCheckTheirCodes)
{
    TWox* page = Read();
    ASSERT_NE(page, nullptr);
    host.Panel()->show();
    tree->setCurrentItem(Top("Системные настройки"));
    auto* system = dynamic_cast<TSysWoxForm*>(host.ShownEditor());
    ASSERT_NE(system, nullptr);
    const QString tooShort = "Слишком короткий код! Код доступа должен содержать\nне менее 4 цифр (и быть ненулевым)!";
    const QString range = "Код доступа должен быть числом\nв диапазоне '1000-9999999'!";
    struct Case
    {
        const char* text;
        const char* message;  // null: taken
    };
    // 1000 and 9999999 are the accepted ends. A number below 1000 is too short, while a larger
    // number, a text that is no number and an empty text get the range message.
    const Case cases[] = {{"999", "short"}, {"0", "short"}, {"1000", nullptr}, {"9999999", nullptr},
                          {"10000000", "range"}, {"12a4", "range"}, {"", "range"}};
    for (const Case& c : cases) {
        for (QPushButton* button : {system->DevAccessCodeButton, system->AccessCodeWoxButton}) {
            ui.Messages.clear();
            // Drops the code a previous round may have left pending; otherwise the check that a
            // refused text leaves none would fail.
            system->Revert();
            sim.Device.ClearLog();
            ui.Texts = {QString::fromUtf8(c.text)};
            button->click();
            ASSERT_TRUE(WaitIdle());
            const bool menu = button == system->AccessCodeWoxButton;
            if (!c.message) {
                EXPECT_TRUE(ui.Messages.isEmpty()) << c.text;
                if (menu) {
                    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "w5.0"})) << c.text;
                    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(5, 0))), QString(c.text).toUInt());
                } else {
                    EXPECT_TRUE(system->HasPendingCode()) << c.text;
                    EXPECT_TRUE(sim.Device.Frames.isEmpty());
                }
            } else {
                EXPECT_EQ(ui.Messages, QStringList(QString(c.message) == "short" ? tooShort : range)) << c.text;
                EXPECT_FALSE(system->HasPendingCode());
                EXPECT_TRUE(sim.Device.Frames.isEmpty()) << c.text;
            }
        }
    }
    EXPECT_EQ(ui.Prompts.first(), "Введите код доступа объектовых приборов");
    EXPECT_TRUE(ui.Prompts.contains("Введите код доступа в меню Qab"));
    // Cancel does nothing.
    ui.Messages.clear();
    system->Revert();
    sim.Device.ClearLog();
    // An empty optional stands for Cancel, unlike the empty text above, which is refused with a
    // message.
    ui.Texts = {std::nullopt};
    system->AccessCodeWoxButton->click();
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_TRUE(sim.Device.Frames.isEmpty());

    // The remote access code goes as type 55 in four bytes; Cancel sends
    // nothing.
    const auto dialog = TWox::AskRemoteCode;
    // The dialog is a static member of the page class and outlives this test, so it is saved
    // before and put back at the end. The nine-digit code is accepted here, beyond the 9999999
    // limit of the other two buttons.
    TWox::AskRemoteCode = [] { return std::optional<QString>(QString("123456789")); };
    system->RemPasswordBut->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "w55.0"}));
    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(55, 0))), 123456789u);
    sim.Device.ClearLog();
    TWox::AskRemoteCode = [] { return std::optional<QString>(); };
    system->RemPasswordBut->click();
    EXPECT_TRUE(sim.Device.Frames.isEmpty());
    TWox::AskRemoteCode = dialog;
}
