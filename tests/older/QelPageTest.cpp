// The older 16-input page on an in-memory link: reply storage, the requests
// of a whole read and a whole write, the administrator check, the partition
// logic, the tree and the file.

#include "OlderSupport.h"
#include "editors/AccessEditForm.h"
#include "support/Typing.h"
#include "pages/TreeNodes.h"
#include "protocol/Scrambler.h"

#include <QBuffer>
#include <QFile>
#include <QTreeWidget>

namespace {
// The question is compared word for word, and the blanks before some of its line breaks belong to
// it.
const QString kFewerPartitions = "Количество разделов уменьшилось. Входы, выходы, локальные\n"
                                 "приборы, таймеры, коды доступа удаляемых разделов будут \n"
                                 "перенаправлены на раздел 1. Нажмите 'Да' для продолжения \n"
                                 "или 'Нет' для отмены изменения списка разделов.";

// Odd data lengths go on the wire with a pad byte.
qsizetype Padded(int n)
{
    // Rounds up to the next even number: 17 gives 18 and 9 gives 10, while 8 stays 8.
    return (n + 1) & ~1;
}

// Builds data from numbers, so zeros and values above 127 can be listed freely; 0xFF becomes the
// char with the same bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The reads of a whole read of type 7 with the counts InitDefaults announces.
QStringList ExpectedQelRead()
{
    Seq s;
    s.R(17).I({1, 2, 3}).R(18).R(19);
    // The 30 records of type 7 are five outputs with six functions for each.
    s.R(16).R(9).R(32).R(28).R(27).R(30, 4).R(10, 4).Each('r', {2, 0}, 16).R(7, 30).R(29, 5);
    s.Each('r', {6, 5, 31}, 64).Each('r', {13, 12}, 16).R(15, 4).R(14, 4).R(11, 4).R(25);
    return s.t;
}

// The writes of a whole write in order, with "L" for a login between groups. The partition count
// scales the arming types (four to a partition) and the records of type 15.
QStringList ExpectedQelWrite(int partitions, bool common)
{
    Seq s;
    s.W(16).W(9).L().W(10, 4).L().W(11, 4).Each('w', {2, 0}, 16).L().W(7, 30).L();
    // With one partition this group is empty but its login stays, so two logins then follow each
    // other directly.
    if (partitions > 1) {
        s.W(29, 5).W(28);
        // Type 27 carries the common partition and is sent only when there is one.
        if (common)
            s.W(27);
        s.W(30, 4);
    }
    s.L().Each('w', {6, 5, 31}, 64).L().W(14, 4).L().Each('w', {12, 13}, 4 * partitions).L().W(15, partitions).L();
    s.W(32);
    return s.t;
}
}  // namespace

// ---- replies ---------------------------------------------------------------------------

TEST_F(OlderFixture, RepliesLandInTheirRecordsAndNowhereElse)
{
    TVarskQel* page = Make();
    const std::vector<quint8> fresh = page->ConfigBlock;
    // Indexes beyond a table (a signed byte -1 is 255) store nothing.
    for (const auto& [type, index] : std::vector<std::pair<int, int>>{
             {0, 16}, {0, 255}, {5, 64}, {7, 30}, {29, 5}, {10, 4}, {11, 4}, {14, 4}, {15, 4}, {2, 16},
             {13, 16}, {30, 4}, {31, 64}, {3, 16}, {12, 16}, {33, 6}})
        Reply(page, type, index, QByteArray(80, '\x7F'));
    // The whole image is compared, so a store that slipped into a neighbouring table shows too.
    // Input index 16, for example, would land at 16 * 16 = 256, the first user record.
    EXPECT_EQ(page->ConfigBlock, fresh);

    // A keypad keeps its 7 bytes; the byte behind it stays.
    Reply(page, 11, 3, QByteArray(8, '\x11'));
    EXPECT_EQ(At(page, 1930, 8), QByteArray(7, '\x11') + QByteArray(1, '\0'));
    // A long reply fills its record only.
    Reply(page, 0, 1, QByteArray(20, '\x22'));
    // Input 1 covers bytes 16 to 31. The seventeenth byte compared is the first of input 2 and
    // must still be zero.
    EXPECT_EQ(At(page, 16, 17), QByteArray(16, '\x22') + QByteArray(1, '\0'));
    Reply(page, 32, 0, Bytes({30, 3, 5, 60}));
    EXPECT_EQ(At(page, 5382, 4), Bytes({30, 3, 5, 60}));
    // Names are padded to 16 and end in NUL.
    Reply(page, 30, 1, ToCp1251("Склад") + QByteArray("\0xyz", 4));
    EXPECT_EQ(At(page, 5202, 17), DeviceName("Склад"));
    // Type 17 updates both identity records and the session.
    Reply(page, 17, 0, Bytes({4, 3, 2, 1}));
    // The serial number arrives with its lowest byte first, so 4, 3, 2, 1 reads as 0x01020304.
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);
    EXPECT_EQ(page->DeviceInfo.Serial(), 0x01020304u);
}

// A zone byte takes only its low three bits from the reply and keeps the upper five. The flag byte
// follows the zones, so its place in the reply depends on the number of inputs.
TEST_F(OlderFixture, ArmingTypeRepliesMergeOnlyTheirBits)
{
    TVarskQel* page = Make();
    struct Case
    {
        int Inputs;
        QByteArray Data;
        QByteArray Zones;  // the first 16 image bytes afterwards
        int Flags;
    };
    // The flag byte is the ninth here. With 16 inputs it is the seventeenth.
    QByteArray eight = Bytes({1, 2, 3, 4, 5, 6, 7, 0xFF, 0xFE});  // 8 inputs, then the flags
    QByteArray sixteen(17, '\xFF');
    sixteen[16] = char(0xFD);
    // Old 0xF8 combined with the low three bits of the reply: 1 gives 0xF9, 7 gives 0xFF, and 0xFF
    // also gives 0xFF. Zones 9 to 16 are not in the reply and keep 0xF8.
    QByteArray zonesEight = Bytes({0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 0xFF});
    zonesEight.append(QByteArray(8, '\xF8'));
    const Case cases[] = {
        {16, sixteen, QByteArray(16, '\xFF'), 0xFD},
        {8, eight, zonesEight, 0xFE},
        {16, Bytes({7, 7}), Bytes({0xFF, 0xFF}) + QByteArray(14, '\xF8'), 0xFC},  // short: no flag byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Inputs);
        engine.DeviceInfo.SetInputCount(quint8(c.Inputs));
        // The seed has the upper five bits set and the low three clear, so a store of the plain
        // reply byte would be noticed: 1 would leave 0x01 and not 0xF9.
        std::memset(page->SetTypeZoneFlags(6), 0xF8, 16);
        *page->SetTypeFlags(6) = 0xFC;
        Reply(page, 12, 6, c.Data);
        EXPECT_EQ(At(page, 1681, 16), c.Zones);
        EXPECT_EQ(*page->SetTypeFlags(6), c.Flags);
    }
}

// The request for the common partition has index 0; which partition it is comes from the fifth
// byte of the reply. The low bits there are the partition's own index and 0x40 marks it as common.
TEST_F(OlderFixture, ACommonPartitionReplyReplacesAllFourRecords)
{
    TVarskQel* page = Make();
    for (int p = 0; p < 4; ++p)
        std::memset(page->Record(27, p), 0x33, 5);
    *page->PartitionCountByte() = 0x13;  // one common partition
    // Own index 2 selects the record at 5165 + 2 * 5 = 5175. The mark is added on storing, so 0x02
    // becomes 0x42, and the other three records lose their 0x33 filling.
    Reply(page, 27, 0, Bytes({1, 2, 3, 4, 0x02}));
    EXPECT_EQ(At(page, 5165, 10), QByteArray(10, '\0'));
    EXPECT_EQ(At(page, 5175, 5), Bytes({1, 2, 3, 4, 0x42}));
    EXPECT_EQ(At(page, 5180, 5), QByteArray(5, '\0'));
    // No common partition announced: the flag is cleared; an own index
    // beyond the table stores nothing.
    *page->PartitionCountByte() = 0x03;
    Reply(page, 27, 0, Bytes({1, 2, 3, 4, 0x41}));
    // Own index 1 puts the record at 5170, and 0x41 is stored as 0x01 because the count byte
    // announces no common partition.
    EXPECT_EQ(At(page, 5170, 5), Bytes({1, 2, 3, 4, 0x01}));
    const QByteArray before = At(page, 5165, 20);
    Reply(page, 27, 0, Bytes({9, 9, 9, 9, 0x07}));
    // Own index 7 lies beyond the four records, so nothing is stored and nothing is cleared
    // either.
    EXPECT_EQ(At(page, 5165, 20), before);
}

// ---- whole transfers -----------------------------------------------------------------------

TEST_F(OlderFixture, AWholeReadAsksForItsListInOrder)
{
    // These three type codes share one page class and must ask for the same list.
    for (int code : {7, 27, 47}) {
        SCOPED_TRACE(code);
        // Empties the queue of the round before, as the comparison below takes in the entire
        // queue.
        Reset();
        TVarskQel* page = Make(code);
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(page->metaObject()->className(), "TVarskQel");
        page->ReadAll();
        EXPECT_EQ(Queue(), ExpectedQelRead());
        EXPECT_EQ(engine.DeviceInfo.InputCount(), 16);
        EXPECT_EQ(engine.DeviceInfo.CapabilityBits(), 0xBF);
        EXPECT_EQ(engine.ZoneFunctionCodes, (std::array<quint32, 6>{1, 0, 4, 3, 6, 7}));
    }
}

TEST_F(OlderFixture, AWholeWriteSendsItsGroupsWithLoginsBetween)
{
    for (const bool common : {true, false}) {
        Reset();
        TVarskQel* page = Make();
        MakeAdministrator(page, 1);
        *page->PartitionCountByte() = 0x03;
        // The flag in the image decides whether the record of type 27 is part of the write; the
        // rest of the list is the same in both rounds.
        page->Partition(2).SetCommon(common);
        page->WriteAll();
        EXPECT_EQ(Queue(), ExpectedQelWrite(4, common));
        EXPECT_EQ(Queue().count("L"), 9);
    }
    // The event record goes whole, keypads with the byte behind them, arming
    // types as 17 bytes.
    EXPECT_EQ(Sent("w32.0").size(), 4);
    EXPECT_EQ(Sent("w11.0").size(), 8);
    // Sixteen zone bytes and the flag byte make 17, which go out as 18.
    EXPECT_EQ(Sent("w12.0").size(), Padded(17));

    // One partition: no partition records, still its login.
    Reset();
    TVarskQel* page = Make();
    MakeAdministrator(page, 1);
    // The number of partitions to write is lowered in the session's device record; the page was
    // just made and its image is still fresh.
    engine.DeviceInfo.SetPartitionCount(1);
    page->WriteAll();
    EXPECT_EQ(Queue(), ExpectedQelWrite(1, false));
}

TEST_F(OlderFixture, MeasuringRecordsAreWrittenOnlyWhereTheyAreKnown)
{
    TVarskQel* page = Make();
    MakeAdministrator(page, 1);
    // Inputs 2 and 5 both get a measuring kind, but a reply arrives for the block of input 5
    // alone. That separates the kind of an input from the knowledge of its block.
    page->Input(2).SetKind(1);
    page->Input(5).SetKind(2);
    Reply(page, 3, 5, QByteArray(76, '\x05'));
    page->WriteAll();
    EXPECT_FALSE(Queue().contains("w3.2"));  // never read: the device keeps its block
    EXPECT_TRUE(Queue().contains("w3.5"));
    // The block goes back just as it was read, all 76 bytes.
    EXPECT_EQ(Sent("w3.5"), QByteArray(76, '\x05'));
    EXPECT_FALSE(Queue().contains("w3.0"));  // a guard input has none
}

// ---- administrator check -------------------------------------------------------------------

TEST_F(OlderFixture, OnlyAUserWriteWantsAnAdministrator)
{
    // A page state and whether a single user write is let through with it.
    struct Case
    {
        const char* Name;
        std::function<void(TVarskQel*)> Setup;
        bool Written;
    };
    // An administrator is a user other than user 0 with a keypad code at level 8 or a key at level
    // 8. Code and level must belong together: a code at level 7, or level 8 without a code, does
    // not count.
    const Case cases[] = {
        {"user 0 alone", [](TVarskQel* p) { p->User(0).SetKeypadCode(1); p->User(0).SetCodeLevel(8); }, false},
        {"a code without the level", [](TVarskQel* p) { p->User(3).SetKeypadCode(1); p->User(3).SetCodeLevel(7); }, false},
        {"the level without a code", [](TVarskQel* p) { p->User(3).SetCodeLevel(8); }, false},
        {"an administrator code", [](TVarskQel* p) { p->User(3).SetKeypadCode(1); p->User(3).SetCodeLevel(8); }, true},
        {"an administrator key", [](TVarskQel* p) { p->User(63).SetKeyCode(5); p->User(63).SetKeyLevel(8); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TVarskQel* page = Open();
        c.Setup(page);
        ui.Messages.clear();
        ui.Beeps = 0;
        // The user written need not be the administrator: in the last case user 63 holds the key
        // and user 3 is written.
        page->WriteUser(3, 0);
        // An accepted write opens a session and sends the name, the code record and the partition
        // record of the user. A refused one must not even open the session.
        EXPECT_EQ(Queue(), c.Written ? Session({"w6.3", "w5.3", "w31.3"}) : QStringList());
        EXPECT_EQ(ui.Messages, c.Written ? QStringList() : QStringList{TVarskQel::NoAdministratorText});
        EXPECT_EQ(ui.Beeps, c.Written ? 0 : 1);
        // The whole write goes either way, the users with it.
        Reset();
        ui.Messages.clear();
        page->WriteAll();
        EXPECT_TRUE(Queue().contains("w5.3"));
        EXPECT_TRUE(ui.Messages.isEmpty());
        // Reset left the flag at 1, so 0 shows that the whole write really began.
        EXPECT_EQ(engine.IdleFlag(), 0);
    }
    // So on the 8-input page.
    TVarskQel* page = Open(9);
    page->WriteUser(3, 0);
    EXPECT_TRUE(Queue().isEmpty());
    EXPECT_EQ(ui.Messages.last(), TVarskQel::NoAdministratorText);
    ui.Messages.clear();
    page->WriteAll();
    EXPECT_TRUE(Queue().contains("w5.3"));
    EXPECT_TRUE(ui.Messages.isEmpty());
}

// Refused for want of an administrator, the edit of a user stays in the
// editor, the tree, the image and an exported file; the next user write
// takes it to the device.
TEST_F(OlderFixture, ARefusedUserEditIsKept)
{
    for (const int code : {7, 9, 14}) {
        SCOPED_TRACE(code);
        TVarskQel* page = Open(code);
        engine.DeviceInfo.SetSerial(5);
        // User 0 has no node, so child 3 is user 4.
        QTreeWidgetItem* node = Top("Пользователи")->child(3);
        host.TreeView1()->setCurrentItem(node);
        auto* form = dynamic_cast<TAccessEditFrm*>(host.ShownEditor());
        ASSERT_NE(form, nullptr);
        TypeInto(form->NameEdit, "Petrov");
        TypeInto(form->KodeEdit, "4321");
        ui.Messages.clear();
        // Applying stores the edit in the image first and then asks for the write. The refusal
        // comes from the write, so the image keeps what was typed.
        form->Apply();
        EXPECT_EQ(ui.Messages, QStringList{TVarskQel::NoAdministratorText});
        EXPECT_TRUE(Queue().isEmpty());
        EXPECT_EQ(page->User(4).KeypadCode(), 4321u);
        EXPECT_EQ(page->Name(6, 4).Text().trimmed(), "Petrov");
        // The same editor must still be open, with the typed text in it, and not one rebuilt from
        // the tree.
        EXPECT_EQ(host.ShownEditor(), form);
        EXPECT_EQ(form->NameEdit->text(), "Petrov");
        EXPECT_EQ(form->KodeEdit->text(), "4321");
        EXPECT_EQ(node->text(0), "<4> Petrov");

        const QString path = dir.path() + "/kept.cfg";
        page->SaveToFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        CfgFileHeader header;
        // The first 16 bytes of the file are the header. Its seed is needed to load the body that
        // follows.
        std::memcpy(header.Bytes.data(), bytes.constData(), 16);
        const std::vector<quint8> image = page->ConfigBlock;
        // Make takes the current page off the engine and puts a new one there, so what is checked
        // from here on can come only from the file.
        TVarskQel* loaded = Make(code);
        QBuffer body;
        body.setData(bytes.mid(16));
        body.open(QIODevice::ReadOnly);
        loaded->LoadFromStream(body, true, header.Seed());
        EXPECT_EQ(loaded->User(4).KeypadCode(), 4321u);
        EXPECT_EQ(loaded->Name(6, 4).Text().trimmed(), "Petrov");

        // With an administrator the next user write carries the kept edit.
        MakeAdministrator(loaded, 1);
        // Clears the queue, so the record looked up below comes from the two user writes that
        // follow.
        Reset();
        loaded->WriteUser(1, 0);
        loaded->WriteUser(4, 0);
        // The keypad code lies at byte 2 of the user record as a 32-bit number, lowest byte first.
        EXPECT_EQ(GetLe32(UBytes(Sent("w5.4")) + 2), 4321u);
    }
}

// ---- partitions ----------------------------------------------------------------------------

TEST_F(OlderFixture, FewerPartitionsMoveEverythingToPartitionOne)
{
    TVarskQel* page = Open();
    *page->PartitionCountByte() = 0x03;
    // SetPartition counts from 0, so 3 is the fourth partition, one that goes away. Input 1 is put
    // in partition 1, which stays, and must therefore not be written.
    page->Input(4).SetPartition(3);
    page->Input(1).SetPartition(1);
    *page->OutputPartitionByte(2) = quint8(0x01 | (2 << 1));  // active, partition 3
    page->Keypad(1).SetPartition(3);
    page->Timer(0).SetPartition(2);
    // Masks hold one bit for each partition. Of 0x000F two bits are left when two partitions
    // remain, while 0x0003 already fits and leaves user 9 unwritten.
    PutLe16(page->UserPartitionMask(5), 0x000F);  // changed mask, key partition stays
    page->User(7).SetKeyPartition(2);              // moved key partition
    PutLe16(page->UserPartitionMask(9), 0x0003);  // unchanged
    // Taken after the setup, so that the answer "No" can be checked against the whole image.
    const std::vector<quint8> before = page->ConfigBlock;

    // "No": nothing changes and nothing is queued.
    ui.YesNo = {false};
    // The argument is the new number of partitions, not an index: partitions 0 and 1 stay, 2 and 3
    // go.
    page->PartitionCountChanged(2);
    EXPECT_EQ(ui.Questions, QStringList{kFewerPartitions});
    EXPECT_EQ(page->ConfigBlock, before);
    EXPECT_TRUE(Queue().isEmpty());

    ui.YesNo = {true};
    page->PartitionCountChanged(2);
    EXPECT_EQ(page->Input(4).Partition(), 0);
    EXPECT_EQ(page->Record(0, 4)[15], 0x40);  // zone number 5
    EXPECT_EQ(page->Input(1).Partition(), 1);
    // The byte was 0x05: bit 0 for active and partition 2 above it. The partition returns to 0 and
    // the active bit must survive.
    EXPECT_EQ(*page->OutputPartitionByte(2), 0x01);
    EXPECT_EQ(page->Keypad(1).Partition(), 0);
    EXPECT_EQ(page->Timer(0).Partition(), 0);
    EXPECT_EQ(GetLe16(page->UserPartitionMask(5)), 0x0003);
    EXPECT_EQ(page->User(7).KeyPartition(), 0);
    // The low half of the byte holds the count less one, so two partitions are stored as 1.
    EXPECT_EQ(*page->PartitionCountByte() & 0x0F, 1);
    // Only changed records are sent, and a login stands before a group even where nothing follows
    // it. User 5 is here for the mask and user 7 for the key partition. The user records go out
    // although the page has no administrator, and the new count (type 28) is not among these
    // writes.
    EXPECT_EQ(Queue(), Session({"L", "w0.4", "L", "w29.2", "L", "w11.1", "L", "L", "w5.5", "w31.5", "L", "w5.7",
                                "w31.7", "L", "w14.0"}));
    // The tree shows two partitions.
    EXPECT_EQ(Top("Разделы")->childCount(), 2);
}

TEST_F(OlderFixture, PartitionEditsSendTheCommonPartitionAndTheCount)
{
    TVarskQel* page = Open();
    *page->PartitionCountByte() = 0x03;
    page->Partition(2).SetOwnIndex(2);
    // Marking a partition as common takes the mark from the one that had it, so after the second
    // call only partition 1 carries it.
    page->CommonPartitionChanged(2, true);
    page->CommonPartitionChanged(1, true);  // at most one
    EXPECT_FALSE(page->Partition(2).Common());
    EXPECT_TRUE(page->Partition(1).Common());
    page->PartitionApplied(3, 0);
    // The name goes under the partition's own index, while the common partition is sent with index
    // 0 whichever partition it is.
    EXPECT_EQ(Queue(), Session({"w30.3", "w27.0", "w28.0"}));
    // The upper half counts the common partitions and the lower half is the partition count less
    // one: 0x13 is one common partition among four.
    EXPECT_EQ(Sent("w28.0").left(1), Bytes({0x13}));
    Reset();
    page->PartitionsApplied(0, 0);
    // Applied for the whole list, the count goes before the common partition, and no name is sent.
    EXPECT_EQ(Queue(), Session({"w28.0", "w27.0"}));
    // One partition: nothing but the session.
    engine.DeviceInfo.SetPartitionCount(1);
    Reset();
    page->PartitionApplied(0, 0);
    EXPECT_EQ(Queue(), Session({}));
}

// ---- single writes ---------------------------------------------------------------------------

TEST_F(OlderFixture, SingleWritesSendTheirRecords)
{
    TVarskQel* page = Open();
    // Starts from an empty queue and compares it whole, so an extra request fails the check as
    // surely as a missing one.
    const auto check = [&](std::function<void()> write, QStringList expected) {
        Reset();
        write();
        EXPECT_EQ(Queue(), Session(expected));
    };
    // Output 2 owns the function records from 2 * 6 = 12 to 17; its partition byte follows them.
    check([&] { page->WriteOutput(2, 0); }, {"w7.12", "w7.13", "w7.14", "w7.15", "w7.16", "w7.17", "w29.2"});
    check([&] { page->WriteChannels(0, 0); }, {"w9.0"});
    check([&] { page->WriteSystemSettings(0, 0); }, {"w9.0", "w32.0"});
    EXPECT_EQ(Sent("w32.0").size(), 4);
    // The second argument is the partition, counted from 0, and it picks the record of type 15
    // that closes the write.
    check([&] { page->WriteInput(3, 1); }, {"w2.3", "w0.3", "w15.1"});
    page->Input(3).SetKind(1);
    // No reply has brought this block, yet the write of a single input sends it. The whole write,
    // by contrast, leaves out blocks that were not read.
    check([&] { page->WriteInput(3, 1); }, {"w2.3", "w0.3", "w3.3", "w15.1"});
    // Arming type 2 of partition 1 has index 1 * 4 + 2 = 6.
    check([&] { page->WriteSetType(2, 1); }, {"w12.6", "w13.6", "w15.1"});
    EXPECT_EQ(Sent("w12.6").size(), Padded(17));
    engine.DeviceInfo.SetInputCount(8);
    check([&] { page->WriteSetType(2, 1); }, {"w12.6", "w13.6", "w15.1"});
    // Eight zone bytes and the flag byte make 9, which go out as 10.
    EXPECT_EQ(Sent("w12.6").size(), Padded(9));
    check([&] { page->WriteDescriptions(0, 0); }, {"w16.0"});
    check([&] { page->WriteGateway(3, 0); }, {"w10.3"});
    check([&] { page->WriteExtDevice(2, 0); }, {"w11.2"});
    EXPECT_EQ(Sent("w11.2").size(), 8);
    check([&] { page->WriteTimer(1, 0); }, {"w14.1"});
    check([&] { page->WriteAdditional(0, 0); }, {"w9.0"});
}

// ---- tree ----------------------------------------------------------------------------------

TEST_F(OlderFixture, TheTreeShowsTheImage)
{
    TVarskQel* page = Make();
    page->Name(2, 0).SetText("Дверь");
    page->Input(0).SetActive(true);
    page->Name(6, 1).SetText("Иванов");
    page->User(1).SetKeypadCode(5);
    page->Name(30, 2).SetText("Склад");
    *page->PartitionCountByte() = 0x02;
    // This word is the device address, shown further down in decimal: 0x1005 is 4101.
    PutLe16(page->Record(10, 0), 0x1005);
    QTreeWidget* tree = host.TreeView1();
    page->BuildTree(tree);
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{"Общая информация о приборе", "Системные настройки", "Текстовые описания",
                                 "Дополнительное оборудование", "Каналы", "Шлюзы", "Входы", "Выходы",
                                 "Типы постановок", "Локальные пульты", "Таймеры", "Пользователи", "Разделы"}));
    EXPECT_EQ(Top("Шлюзы")->child(2)->text(0), "<3> Шлюз 3 (радиоканал)");
    EXPECT_EQ(Top("Шлюзы")->child(3)->text(0), "<4> Шлюз 4 (485)");
    // Labels count from 1, but the index kept in the node counts from 0.
    EXPECT_EQ(StateIndex(Top("Шлюзы")->child(3)), 3);
    EXPECT_EQ(Top("Входы")->child(0)->text(0), "<1> Дверь");
    EXPECT_EQ(OverlayIndex(Top("Входы")->child(0)), -1);
    EXPECT_EQ(OverlayIndex(Top("Входы")->child(1)), kInactiveOverlay);
    // An output without a name is shown with a default made of its kind and number.
    EXPECT_EQ(Top("Выходы")->child(4)->text(0), "<5> Выход 5");
    EXPECT_EQ(Top("Пользователи")->childCount(), 63);
    EXPECT_EQ(Top("Пользователи")->child(0)->text(0), "<1> Иванов");
    // User 1 was given a code above and so carries no mark for inactive.
    EXPECT_EQ(OverlayIndex(Top("Пользователи")->child(0)), -1);
    EXPECT_EQ(Top("Локальные пульты")->child(3)->text(0), "<4> Пульт 4");
    EXPECT_EQ(Top("Каналы")->child(1)->text(0), "Тревожный канал");
    EXPECT_EQ(page->DeviceAddressText(), "4101");

    // Three partitions: three groups under "Типы постановок", each with its
    // four arming types; every partition lists user 32.
    QTreeWidgetItem* setTypes = Top("Типы постановок");
    // The children are made anew on expanding, from the partition count of that moment.
    setTypes->setExpanded(true);
    ASSERT_EQ(setTypes->childCount(), 3);
    EXPECT_EQ(setTypes->child(2)->text(0), "<3> Пост-ки для 'Склад'");
    EXPECT_EQ(setTypes->child(2)->childCount(), 4);
    EXPECT_EQ(NodeKind(setTypes->child(2)), KindNone);
    QTreeWidgetItem* partitions = Top("Разделы");
    ASSERT_EQ(partitions->childCount(), 3);
    EXPECT_EQ(partitions->child(2)->text(0), "<3> Склад");
    for (int p = 0; p < 3; ++p) {
        QTreeWidgetItem* users = partitions->child(p)->child(4);
        ASSERT_EQ(users->text(0), "Пользователи");
        bool has32 = false;
        for (int i = 0; i < users->childCount(); ++i)
            has32 |= StateIndex(users->child(i)) == 32;
        EXPECT_TRUE(has32) << p;
    }
    EXPECT_EQ(partitions->child(0)->child(0)->childCount(), 16);  // every input lies in partition 1

    // One partition: the arming types sit right under the folder.
    engine.DeviceInfo.SetPartitionCount(1);
    // Qt reports an expansion only when the state changes, so the open folder has to be closed
    // before it can be filled again.
    setTypes->setExpanded(false);
    setTypes->setExpanded(true);
    EXPECT_EQ(setTypes->childCount(), 4);
    EXPECT_EQ(NodeKind(setTypes->child(0)), KindArmingType);
}

// ---- file ----------------------------------------------------------------------------------

TEST_F(OlderFixture, AFileIs5672BytesAndLoadsBackEqual)
{
    TVarskQel* page = Make();
    for (size_t i = 0; i < page->ConfigBlock.size(); ++i)
        page->ConfigBlock[i] = quint8(i * 13 + 7);
    engine.DeviceInfo.SetSerial(0x0A0B0C0D);
    const QString path = dir.path() + "/qel.cfg";
    page->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The header takes 16 bytes and the image 5579. The remaining 77 bring back the device record,
    // which the load below restores from the body.
    ASSERT_EQ(bytes.size(), 5672);
    CfgFileHeader header;
    std::memcpy(header.Bytes.data(), bytes.constData(), 16);
    EXPECT_TRUE(header.SignatureValid());
    EXPECT_EQ(header.Version(), 2);
    EXPECT_EQ(header.TypeCode(), 7);
    // The last image byte is in clear.
    EXPECT_EQ(ByteAt(bytes, 16 + 5578), quint8(5578 * 13 + 7));

    const std::vector<quint8> saved = page->ConfigBlock;
    // Copied before Make, which clears the device record of the session.
    const DeviceInfoRecord info = engine.DeviceInfo;
    TVarskQel* other = Make();
    QBuffer body;
    body.setData(bytes.mid(16));
    body.open(QIODevice::ReadOnly);
    other->LoadFromStream(body, true, header.Seed());
    EXPECT_EQ(other->ConfigBlock, saved);
    EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);
    // No reply has brought block 0 to this page; loading the file is enough to make it count as
    // known.
    EXPECT_TRUE(other->MeasureKnown(0));

    // Short files fail with their code and change nothing.
    for (const auto& [size, code] : std::vector<std::pair<int, QString>>{{5578, "BadFormat4"}, {5579 + 76, "BadFormat5"}}) {
        // A new page for each length. 5578 bytes end one byte short of the image; 5579 + 76 = 5655
        // hold the whole image but end one byte short of the 5656 in the body.
        TVarskQel* third = Make();
        const std::vector<quint8> fresh = third->ConfigBlock;
        QBuffer shortBody;
        shortBody.setData(bytes.mid(16, size));
        shortBody.open(QIODevice::ReadOnly);
        try {
            third->LoadFromStream(shortBody, true, header.Seed());
            ADD_FAILURE() << "loaded";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, code);
        }
        // In the second case the image had arrived complete and still must not be stored, so a
        // load may change the page only after the rest has been read.
        EXPECT_EQ(third->ConfigBlock, fresh);
    }
}

TEST_F(OlderFixture, CountsFromTheDeviceNeverReachPastTheTables)
{
    TVarskQel* page = Make();
    MakeAdministrator(page, 1);
    DeviceInfoRecord& info = engine.DeviceInfo;
    // Sets one count after another to 255, the largest a byte can hold, through pointers to the
    // setters.
    for (auto set : {&DeviceInfoRecord::SetInputCount, &DeviceInfoRecord::SetOutputCount,
                     &DeviceInfoRecord::SetSounderCount, &DeviceInfoRecord::SetRadioGatewayCount,
                     &DeviceInfoRecord::SetRs485GatewayCount, &DeviceInfoRecord::SetPartitionCount,
                     &DeviceInfoRecord::SetTimerCount, &DeviceInfoRecord::SetUserCount,
                     &DeviceInfoRecord::SetFunctionsPerOutput})
        (info.*set)(255);
    // The page keeps a device record of its own beside the session's, so both must carry the
    // excessive counts.
    page->DeviceInfo = info;
    *page->PartitionCountByte() = 0xFF;
    // Takes a token such as "w5.3" apart into type 5 and index 3 and holds the index against the
    // size of that table. Logins and "i" requests name no table and are passed over, as are types
    // the layout does not know.
    const auto within = [&](const QStringList& tokens) {
        for (const QString& t : tokens) {
            if (t == "L" || t.startsWith('i'))
                continue;
            const int type = t.mid(1).section('.', 0, 0).toInt();
            const int index = t.section('.', 1).toInt();
            if (const TRecordLayout* r = PanelConfigLayout().Find(quint8(type)))
                EXPECT_LT(index, r->Count) << t.toStdString();
        }
    };
    page->ReadAll();
    within(Queue());
    Reset();
    page->WriteAll();
    within(Queue());
    // The low half of 0xFF would mean sixteen partitions; the count is held to the four the tables
    // have room for.
    EXPECT_EQ(page->ImagePartitionCount(), 4);
    QTreeWidget* tree = host.TreeView1();
    tree->clear();
    page->BuildTree(tree);
    EXPECT_EQ(Top("Входы")->childCount(), 16);
    EXPECT_EQ(Top("Выходы")->childCount(), 5);
    // The table has 64 users, and user 0 is not shown.
    EXPECT_EQ(Top("Пользователи")->childCount(), 63);
    EXPECT_EQ(Top("Разделы")->childCount(), 4);
}
