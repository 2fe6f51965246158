// The compact radio panel page without a device: the image's layout, reply
// storage with the network groups, the tree and the output work copy.

#include "CompactSupport.h"
#include "app/engine/ModelTable.h"
#include "pages/EditForm.h"

namespace {
// Drives one type-65 page through its public calls and checks the raw bytes of its 718-byte
// ConfigBlock, so offsets and byte order are pinned down as well as values. Replies enter through
// OnParamReply, edits through record views that point into the block, and requests are read back
// from the engine's ConfigQueue without being sent. The block is the shared state: the tree
// overlays, the output work copy and the queued writes are all derived from it. A tree must be
// built before its nodes can be checked, and built again to show bytes changed directly in the
// block.
struct XebPage : TPanelPage<TVarskXeb>
{
    XebPage() : TPanelPage(RegisterCompactPages, 65) {}
};
}  // namespace

TEST(XebLayout, TheBlockAndItsRecords)
{
    const TConfigLayout& l = XebModel().Layout;
    EXPECT_EQ(l.ImageSize, 718);
    // Each row gives type, record count, bytes stored from a reply, offset in the block and bytes
    // sent in a write. The tables adjoin: 24 users of 14 bytes from 52 end at 388, where type 7
    // begins. Types 32 and 97 send one byte more than they store, so 97 sends 715 and also 716,
    // the low byte of the group count. Bytes 0 and 1 belong to no row.
    ASSERT_NO_FATAL_FAILURE(ExpectLayoutRows(l, {{0, 5, 10, 2, 10},
                                                 {5, 24, 14, 52, 14},
                                                 {7, 42, 7, 388, 7},
                                                 {32, 1, 3, 682, 4},
                                                 {9, 1, 29, 686, 29},
                                                 {97, 1, 1, 715, 2},
                                                 {98, 1, 2, 716, 2}}));
    EXPECT_EQ(l.Find(0)->End(), 52);
    EXPECT_EQ(l.Find(5)->End(), 388);
    EXPECT_EQ(l.Find(7)->End(), 682);
    EXPECT_EQ(l.Find(98)->End(), 718);
    EXPECT_EQ(TModelTable::ClassForCode(65), "TVarskXeb");
    EXPECT_EQ(SimModelFor(65).size(), 7);
    // Adds up the requests, not the steps, as one step covers a run of records: 1 + 1 + 5 + 42 +
    // 24 + 1 + 1 = 75.
    int reads = 0;
    for (const TCompactStep& s : XebModel().ReadList)
        reads += s.Count;
    EXPECT_EQ(reads, 75);
}

TEST_F(XebPage, DefaultsAndReplies)
{
    TVarskXeb* p = Page();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->metaObject()->className(), "TVarskXeb");
    const DeviceInfoRecord& info = engine.DeviceInfo;
    EXPECT_EQ(info.InputCount(), 5);
    EXPECT_EQ(info.OutputCount(), 7);
    EXPECT_EQ(info.UserCount(), 24);
    EXPECT_EQ(info.PartitionCount(), 0);
    EXPECT_EQ(info.TimerCount(), 0);
    EXPECT_EQ(info.FunctionsPerOutput(), 6);
    EXPECT_EQ(Span(p->DeviceInfo.Data(), 12), Span(info.Data(), 12));
    EXPECT_EQ(p->ConfigBlock, std::vector<quint8>(718, 0));

    // A user reply changes exactly its fourteen bytes.
    const QByteArray fourteen = QByteArray::fromHex("0102030405060708090A0B0C0D0E");
    std::vector<quint8> expected = p->ConfigBlock;
    // Index 23 is the last user, at 52 + 14 * 23 = 374, so its record ends right before type 7 at
    // 388. Comparing the whole block would expose a single byte written too far.
    p->OnParamReply(UBytes(fourteen), 14, 5, 23);
    std::memcpy(expected.data() + 52 + 14 * 23, fourteen.constData(), 14);
    EXPECT_EQ(p->ConfigBlock, expected);
    EXPECT_TRUE(p->UserHasCode(23));

    // Short replies and indexes outside the tables store nothing.
    p->OnParamReply(UBytes(fourteen), 13, 5, 0);
    // These lengths suffice, but the index is one past the table. Unchecked, user 24 would land on
    // 388, input 5 on 52 and function record 42 on 682, each the start of the next table.
    p->OnParamReply(UBytes(fourteen), 14, 5, 24);
    p->OnParamReply(UBytes(fourteen), 10, 0, 5);
    p->OnParamReply(UBytes(fourteen), 7, 7, 42);
    p->OnParamReply(UBytes(fourteen), 7, 7, 255);
    // Type 9 needs 29 bytes, type 33 has no row in the layout, and the three replies after it are
    // each one byte short.
    p->OnParamReply(UBytes(fourteen), 14, 9, 0);
    p->OnParamReply(UBytes(fourteen), 14, 33, 0);
    p->OnParamReply(UBytes(fourteen), 2, 32, 0);
    p->OnParamReply(UBytes(fourteen), 1, 98, 0);
    p->OnParamReply(UBytes(fourteen), 0, 97, 0);
    EXPECT_EQ(p->ConfigBlock, expected);

    // Type 32 fills three bytes; block byte 685 stays.
    p->ConfigBlock[685] = 0x5A;
    // The fourth reply byte, FF, must be dropped, or it would replace the 5A at 685.
    p->OnParamReply(UBytes(QByteArray::fromHex("0F0503FF")), 4, 32, 0);
    EXPECT_EQ(Span(p->ConfigBlock.data() + 682, 4), QByteArray::fromHex("0F05035A"));

    // The group number is one byte, the group count half the device's value.
    p->OnParamReply(UBytes(QByteArray::fromHex("0377")), 2, 97, 0);
    EXPECT_EQ(p->ConfigBlock[715], 3);
    // The count arrives low byte first and is halved with the remainder dropped: 0500 is 5 and is
    // kept as 2. FFFF gives 7FFF, so the halving is unsigned.
    const std::pair<const char*, int> counts[] = {{"0500", 2}, {"0000", 0}, {"0200", 1}, {"0400", 2}, {"FFFF", 0x7FFF}};
    for (const auto& [reply, kept] : counts) {
        p->OnParamReply(UBytes(QByteArray::fromHex(reply)), 2, 98, 0);
        EXPECT_EQ(GetLe16(p->ConfigBlock.data() + 716), kept) << reply;
    }

    // Serial number and radio range go into the main identity record.
    ExpectIdentityReplies(*p, engine);
    // Low byte first this is 0x2710, or 10000. Type 17 has no row in the block's layout; its value
    // goes to the engine's identity record.
    const QByteArray n = QByteArray::fromHex("10270000");
    p->OnParamReply(UBytes(n), 4, 17, 0);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 10000u);

    // The own address is the channel block's word at 24.
    p->Channels().SetOwnAddress(4000);
    EXPECT_EQ(Span(p->ConfigBlock.data() + 686 + 24, 2), QByteArray::fromHex("A00F"));
    EXPECT_EQ(p->DeviceAddressText(), "4000");
}

TEST_F(XebPage, GroupsGoOutAsTheDeviceCountsThem)
{
    TVarskXeb* p = Page();
    ASSERT_NE(p, nullptr);
    struct Case
    {
        quint8 number;
        quint16 kept;
        QByteArray number97, count98;
    };
    const Case cases[] = {
        {3, 2, QByteArray::fromHex("0302"), QByteArray::fromHex("0400")},
        {3, 0, QByteArray::fromHex("0300"), QByteArray::fromHex("0000")},
        {1, 1, QByteArray::fromHex("0101"), QByteArray::fromHex("0200")},
    };
    // Clearing the queue for each case keeps the two requests at positions 0 and 1. With number 3
    // and kept count 2, type 97 sends 03 02 straight from the block, while type 98 doubles the
    // count to 4 and so undoes the halving done on reading.
    for (const Case& c : cases) {
        engine.ConfigQueue.Clear();
        p->ConfigBlock[715] = c.number;
        PutLe16(p->ConfigBlock.data() + 716, c.kept);
        ASSERT_TRUE(p->QueueRecordWrite(97));
        ASSERT_TRUE(p->QueueRecordWrite(98));
        ASSERT_EQ(engine.ConfigQueue.Count(), 2);
        EXPECT_EQ(RequestData(engine.ConfigQueue.At(0)), c.number97);
        EXPECT_EQ(RequestData(engine.ConfigQueue.At(1)), c.count98);
    }
    // The event settings go with the spare byte behind them.
    engine.ConfigQueue.Clear();
    p->ConfigBlock[682] = 7;
    ASSERT_TRUE(p->QueueRecordWrite(32));
    EXPECT_EQ(RequestData(engine.ConfigQueue.At(0)), QByteArray::fromHex("07000000"));
    engine.ConfigQueue.Clear();
}

TEST_F(XebPage, OutputsUnpackIntoTheWorkCopyAndBack)
{
    TVarskXeb* p = Page();
    ASSERT_NE(p, nullptr);
    // Six functions per output put function 1 of output 4 at 6 * 4 + 1 = 25. The record is a view
    // into the block, so the setters below change ConfigBlock itself.
    const PackedOutputFunctionRecord f = p->OutputFunction(4, 1);  // an indicator: record 25
    ASSERT_EQ(f.Data(), p->ConfigBlock.data() + 388 + 7 * 25);
    f.SetWorkTime(600);
    f.SetTimeOn(30);
    f.SetPeriod(40);
    f.SetType(22);
    f.SetEnabled(true);
    f.SetInverse(true);
    p->OutputWork[0] = 0xE0;
    p->UnpackOutput(4);
    EXPECT_EQ(p->OutputWork[0], 0xE3);  // bit 0, partition 1, the upper bits kept
    // The work copy holds one leading byte, then 14 bytes per function, so function 1 starts at
    // 15. The packed form in the block takes only 7.
    const OutputFunctionRecord w(p->OutputWork.data() + 1 + 14);
    EXPECT_EQ(w.Type(), 22);
    EXPECT_EQ(w.WorkTime(), 600);
    EXPECT_EQ(w.TimeOn(), 30);
    EXPECT_EQ(w.Period(), 40);
    EXPECT_EQ(w.Data()[13], 0x07);  // enabled, inverse, bit 2
    EXPECT_EQ(p->OutputWork[1 + 13], 0x04);  // a passive function
    // Changes to the work copy reach the block only through PackOutput.
    w.SetInverse(false);
    w.SetType(3);
    p->PackOutput(4);
    // Type and flags share this byte: the new type 3 and the enabled bit 0x40 remain, and the
    // inverse bit is gone. The work time below must survive the round trip unchanged.
    EXPECT_EQ(p->ConfigBlock[388 + 7 * 25 + 6], 0x40 | 3);
    EXPECT_EQ(GetLe16(p->ConfigBlock.data() + 388 + 7 * 25), 600);
    // Outputs run from 0 to 6 and functions from 0 to 5; one past either end gives a null record,
    // not a view of a neighbour.
    EXPECT_TRUE(p->OutputFunction(7, 0).IsNull());
    EXPECT_TRUE(p->OutputFunction(0, 6).IsNull());
}

TEST_F(XebPage, TreeAndOverlays)
{
    TVarskXeb* p = Page();
    ASSERT_NE(p, nullptr);
    QTreeWidget* tree = hosted.host.TreeView1();
    p->BuildTree(tree);
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{"Общая информация о приборе", "Системные настройки", "Каналы", "Входы", "Выходы",
                                 "Пользователи"}));
    const int kinds[] = {12, 8, 10, 10, 10, 10};
    const int images[] = {0, 1, 4, 8, 9, 10};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(NodeKind(tree->topLevelItem(i)), kinds[i]) << i;
        EXPECT_EQ(ImageIndex(tree->topLevelItem(i)), images[i]) << i;
    }
    // A fresh page: nothing in use, outputs without overlays.
    QTreeWidgetItem* inputs = tree->topLevelItem(3);
    QTreeWidgetItem* outputs = tree->topLevelItem(4);
    QTreeWidgetItem* users = tree->topLevelItem(5);
    ASSERT_EQ(inputs->childCount(), 5);
    ASSERT_EQ(outputs->childCount(), 7);
    ASSERT_EQ(users->childCount(), 24);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(OverlayIndex(inputs->child(i)), kInactiveOverlay);
    for (int o = 0; o < 7; ++o)
        EXPECT_EQ(OverlayIndex(outputs->child(o)), -1);
    for (int u = 0; u < 24; ++u)
        EXPECT_EQ(OverlayIndex(users->child(u)), kInactiveOverlay);
    // The number in brackets counts all outputs, while the indicators count from 1 again at the
    // third output.
    EXPECT_EQ(outputs->child(2)->text(0), "<3> Индикатор 1");
    EXPECT_EQ(outputs->child(6)->text(0), "<7> Индикатор 5");
    EXPECT_EQ(users->child(23)->text(0), "<24> Пользователь 24");
    EXPECT_EQ(tree->topLevelItem(2)->child(1)->text(0), "Тревожный канал");

    // A key marks a user in use, a keypad code alone does not.
    tree->clear();
    // Only the last of the six key bytes is set, so a test for a key that skipped it would leave
    // this user inactive.
    p->Key(4).SetByte(5, 1);
    UserRecord(p->User(5)).SetKeypadCode(1234);
    p->Input(3).SetEnabled(true);
    p->BuildTree(tree);
    // Clearing the tree deleted the old items, so the pointers taken before it must be fetched
    // again.
    users = tree->topLevelItem(5);
    inputs = tree->topLevelItem(3);
    EXPECT_EQ(OverlayIndex(users->child(4)), -1);
    EXPECT_EQ(OverlayIndex(users->child(5)), kInactiveOverlay);
    EXPECT_EQ(OverlayIndex(inputs->child(3)), -1);
    EXPECT_EQ(Span(p->ConfigBlock.data() + 52 + 14 * 4 + 6, 6), QByteArray::fromHex("000000000001"));

    // No node: nothing happens; list and information pages.
    tree->setCurrentItem(tree->topLevelItem(2));
    ASSERT_NE(hosted.host.ShownEditor(), nullptr);
    EXPECT_EQ(hosted.host.ShownEditor()->metaObject()->className(), QString("TListFrm"));
    // Called directly with no node, this must leave the editor opened by the selection above in
    // place.
    p->TreeChange(nullptr);
    EXPECT_NE(hosted.host.ShownEditor(), nullptr);
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(hosted.host.ShownEditor()->metaObject()->className(), QString("TInfoForm"));
}

TEST_F(XebPage, SingleWritesWaitForAnIdentifiedDevice)
{
    TVarskXeb* p = Page();
    ASSERT_NE(p, nullptr);
    QTreeWidget* tree = hosted.host.TreeView1();
    // The tree is built while input 2 is still disabled, so its node starts with the inactive
    // overlay and the last check can see it change.
    p->BuildTree(tree);
    // A configuration without a serial number (made offline, or a file with
    // serial 0) queues nothing, whatever the editor, and says so each time.
    int kept = 0;
    QObject::connect(&engine, &TSessionEngine::changeKeptOffline, [&] { ++kept; });
    engine.DeviceInfo.SetSerial(0);
    p->Input(2).SetEnabled(true);
    p->WriteInput(2, 0);
    p->WriteOutput(1, 0);
    p->WriteChannels(0, 0);
    p->WriteSystemSettings(0, 0);
    p->WriteUser(3, 0);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    // Five writes give five signals: the notice is repeated for each write, not given once per
    // session.
    EXPECT_EQ(kept, 5);
    EXPECT_TRUE(engine.ChangesUnsaved);
    // The overlay follows the input at once all the same.
    EXPECT_EQ(OverlayIndex(tree->topLevelItem(3)->child(2)), -1);
}
