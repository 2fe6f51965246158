// The small radio panel page without a device: the image's layout, reply
// storage, the tree and the output work area.

#include "SmallRadioSupport.h"
#include "app/engine/ModelTable.h"
#include "pages/EditForm.h"

#include <memory>

namespace {
struct XarPage : TPanelPage<TSmallRadioPage>
{
    XarPage() : TPanelPage(RegisterSmallRadioPages, 32) {}
};
}  // namespace

TEST(XarLayout, TheBlockAndItsRecords)
{
    const TConfigLayout& l = XarModel().Layout;
    EXPECT_EQ(l.ImageSize, 451);
    ASSERT_NO_FATAL_FAILURE(ExpectLayoutRows(
        l, {{0, 5, 10, 2, 10}, {5, 12, 6, 52, 6}, {7, 42, 7, 124, 7}, {32, 1, 3, 418, 4}, {9, 1, 29, 422, 29}}));
    // One behind the other, up to the end of the block.
    EXPECT_EQ(l.Find(0)->End(), 52);
    EXPECT_EQ(l.Find(5)->End(), 124);
    EXPECT_EQ(l.Find(7)->End(), 418);
    EXPECT_EQ(l.Find(9)->End(), 451);
    EXPECT_EQ(TModelTable::ClassForCode(32), "TVarskXar");
    EXPECT_EQ(SimModelFor(32).size(), 5);
}

TEST_F(XarPage, DefaultsAndReplies)
{
    TSmallRadioPage* p = Page();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->metaObject()->className(), "TVarskXar");
    const DeviceInfoRecord& info = engine.DeviceInfo;
    EXPECT_EQ(info.InputCount(), 5);
    EXPECT_EQ(info.OutputCount(), 7);
    EXPECT_EQ(info.UserCount(), 12);
    EXPECT_EQ(info.PartitionCount(), 0);
    EXPECT_EQ(info.FunctionsPerOutput(), 6);

    // A type-0 reply changes exactly its ten bytes.
    const QByteArray ten = QByteArray::fromHex("0102030405060708090A");
    const std::vector<quint8> before = p->ConfigBlock;
    p->OnParamReply(UBytes(ten), 10, 0, 4);
    for (int i = 0; i < 451; ++i)
        EXPECT_EQ(p->ConfigBlock[size_t(i)], i >= 42 && i < 52 ? ByteAt(ten, i - 42) : before[size_t(i)]) << i;

    // Short replies are refused, indexes outside the tables store nothing.
    const std::vector<quint8> stored = p->ConfigBlock;
    p->OnParamReply(UBytes(ten), 9, 0, 0);
    p->OnParamReply(UBytes(ten), 10, 0, 5);
    p->OnParamReply(UBytes(ten), 6, 5, 12);
    p->OnParamReply(UBytes(ten), 7, 7, 42);
    p->OnParamReply(UBytes(ten), 5, 5, 0);
    p->OnParamReply(UBytes(ten), 10, 9, 0);
    p->OnParamReply(UBytes(ten), 10, 33, 0);
    p->OnParamReply(UBytes(ten), 2, 32, 0);
    EXPECT_EQ(p->ConfigBlock, stored);

    // Type 32 fills three bytes; the fourth block byte stays.
    const QByteArray four = QByteArray::fromHex("0F05037F");
    p->OnParamReply(UBytes(four), 4, 32, 0);
    EXPECT_EQ(p->ConfigBlock[418], 0x0F);
    EXPECT_EQ(p->ConfigBlock[420], 0x03);
    EXPECT_EQ(p->ConfigBlock[421], 0);

    // Serial number and radio range go into the main identity record.
    ExpectIdentityReplies(*p, engine);

    // The own address is the channel block's word at 24.
    p->Channels().SetOwnAddress(4000);
    EXPECT_EQ(p->DeviceAddressText(), "4000");
}

TEST_F(XarPage, OutputsUnpackIntoTheWorkAreaAndBack)
{
    TSmallRadioPage* p = Page();
    ASSERT_NE(p, nullptr);
    const PackedOutputFunctionRecord f = p->OutputFunction(2, 1);  // record 13
    ASSERT_EQ(f.Data(), p->ConfigBlock.data() + 124 + 7 * 13);
    f.SetWorkTime(600);
    f.SetTimeOn(30);
    f.SetPeriod(40);
    f.SetType(22);
    f.SetEnabled(true);
    f.SetInverse(true);
    p->UnpackOutput(2);
    const OutputFunctionRecord w(p->OutputWork.data() + 1 + 14);
    EXPECT_EQ(w.Type(), 22);
    EXPECT_EQ(w.WorkTime(), 600);
    EXPECT_EQ(w.TimeOn(), 30);
    EXPECT_EQ(w.Period(), 40);
    EXPECT_TRUE(w.Enabled());
    EXPECT_TRUE(w.Inverse());
    w.SetInverse(false);
    w.SetType(3);
    p->PackOutput(2);
    EXPECT_EQ(p->ConfigBlock[124 + 7 * 13 + 6], 0x40 | 3);
    EXPECT_EQ(GetLe16(p->ConfigBlock.data() + 124 + 7 * 13), 600);
    EXPECT_TRUE(p->OutputFunction(7, 0).IsNull());
    EXPECT_TRUE(p->OutputFunction(0, 6).IsNull());
}

TEST_F(XarPage, TreeOverlaysFollowTheRecords)
{
    TSmallRadioPage* p = Page();
    ASSERT_NE(p, nullptr);
    p->Input(3).SetEnabled(true);
    p->Key(4).SetByte(5, 1);
    QTreeWidget* tree = hosted.host.TreeView1();
    p->BuildTree(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 6);
    QTreeWidgetItem* inputs = tree->topLevelItem(3);
    EXPECT_EQ(inputs->text(0), "Входы");
    EXPECT_EQ(OverlayIndex(inputs->child(3)), -1);
    EXPECT_EQ(OverlayIndex(inputs->child(2)), kInactiveOverlay);
    QTreeWidgetItem* users = tree->topLevelItem(5);
    EXPECT_EQ(OverlayIndex(users->child(4)), -1);
    EXPECT_EQ(OverlayIndex(users->child(5)), kInactiveOverlay);
    EXPECT_EQ(StateIndex(users->child(5)), 5);
    QTreeWidgetItem* channels = tree->topLevelItem(2);
    EXPECT_EQ(ImageIndex(channels), 4);
    EXPECT_EQ(NodeKind(channels->child(1)), KindChannel);
    EXPECT_EQ(StateIndex(channels->child(1)), 1);

    // An input switched off by a write follows in the tree.
    p->Input(3).SetEnabled(false);
    p->WriteInput(3, 0);
    EXPECT_EQ(OverlayIndex(inputs->child(3)), kInactiveOverlay);

    // The list page of a group and the information page.
    tree->setCurrentItem(channels);
    ASSERT_NE(hosted.host.ShownEditor(), nullptr);
    EXPECT_EQ(hosted.host.ShownEditor()->metaObject()->className(), QString("TListFrm"));
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(hosted.host.ShownEditor()->metaObject()->className(), QString("TInfoForm"));
    p->TreeChange(nullptr);
    EXPECT_EQ(hosted.host.ShownEditor(), nullptr);
}
