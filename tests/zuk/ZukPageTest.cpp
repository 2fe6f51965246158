// The Zuk page without a device: the image layout, the storage of replies,
// the tree, the editors of the nodes and the key reply routing.

#include "ZukSupport.h"
#include "app/engine/ModelTable.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChanEditFrm.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InfoForm.h"
#include "editors/ListFrm.h"
#include "editors/OutputVyrEditForm.h"
#include "editors/SmallStatusForms.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QLineEdit>

namespace {
// The engine and its host come from a base class, so they exist before the members below are
// initialised and outlive the destructor's body. No serial number is set, so the page works
// offline unless a test sends one.
struct ZukPage : ::testing::Test, THostedEngine
{
    TVarskZuk* page = nullptr;
    QTreeWidget* tree = host.TreeView1();

    ZukPage()
    {
        // The page types must be registered before model 64 is created. If another page type came
        // out, the cast would leave page null, which is why the tests assert it first.
        RegisterZukPages();
        engine.CreateDeviceItemClick(64);
        page = dynamic_cast<TVarskZuk*>(engine.CurrentPage());
    }
    // Takes the page away while the engine and host are still alive; the base class is destroyed
    // only after this body.
    ~ZukPage() override { engine.SetPage(nullptr); }
    // Hands the bytes straight to the page's reply handler with their real length as the count, so
    // a test makes a reply short or long by the array it passes.
    void Reply(quint8 type, quint8 index, const QByteArray& data)
    {
        page->OnParamReply(UBytes(data), int(data.size()), type, index);
    }
    void Build()
    {
        // Clearing deletes the old items, so pointers to nodes taken before a rebuild must not be
        // used after it.
        tree->clear();
        page->BuildTree(tree);
    }
    // Compares the whole text of column 0 at the top level and gives null if nothing matches;
    // callers that go on to child() rely on the exact name.
    QTreeWidgetItem* Top(const QString& text) const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }
};
}  // namespace

TEST_F(ZukPage, TheImageLayout)
{
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ConfigBlock.size(), 500u);
    struct Row
    {
        quint8 type;
        int count, size, offset, wire;
    };
    // Offsets follow from count times size: type 42 fills 2 to 21, so the keys start at 22, and 24
    // keys of 6 bytes end at 166. Types 5 and 45 share one area, as do 9 and 63. Types 10 and 97
    // carry one byte more on the wire than the image keeps.
    const Row rows[] = {
        {42, 2, 10, 2, 10},   {5, 24, 6, 22, 6},   {45, 24, 6, 22, 6},   {7, 12, 7, 166, 7},
        {9, 1, 5, 256, 5},    {63, 1, 5, 256, 5},  {10, 2, 12, 261, 13}, {89, 2, 68, 285, 68},
        {90, 2, 22, 421, 22}, {99, 1, 22, 465, 22}, {64, 1, 6, 487, 6},  {94, 1, 4, 493, 4},
        {97, 1, 1, 497, 2},   {98, 1, 2, 498, 2},
    };
    for (const Row& r : rows) {
        const TRecordLayout* l = page->Layout()->Find(r.type);
        ASSERT_NE(l, nullptr) << int(r.type);
        EXPECT_EQ(l->Count, r.count) << int(r.type);
        EXPECT_EQ(l->Size, r.size) << int(r.type);
        EXPECT_EQ(l->Offset, r.offset) << int(r.type);
        EXPECT_EQ(l->BytesOnWire(), r.wire) << int(r.type);
    }
    // Defaults of the model.
    const DeviceInfoRecord& info = engine.DeviceInfo;
    EXPECT_EQ(info.InputCount(), 2);
    EXPECT_EQ(info.OutputCount(), 2);
    EXPECT_EQ(info.UserCount(), 24);
    EXPECT_EQ(info.FunctionsPerOutput(), 6);
    // The page holds its own copy of the identity record, which must start out equal to the
    // engine's.
    EXPECT_EQ(ZukBytes(page->DeviceInfo.Data(), 12), ZukBytes(info.Data(), 12));
}

TEST_F(ZukPage, RepliesStayInTheirTablesAndStoreOnlyWhatCame)
{
    ASSERT_NE(page, nullptr);
    const std::vector<quint8> zero(500, 0);
    // Indexes past the tables or negative as signed bytes; types the page
    // writes but never reads.
    Reply(42, 2, QByteArray(10, 'x'));
    // Tables count from 0, so 24 is the first index past the 24 keys.
    Reply(45, 24, QByteArray(6, 'x'));
    Reply(7, 12, QByteArray(7, 'x'));
    Reply(10, 2, QByteArray(13, 'x'));
    // Taken as a signed byte, 0xFF is -1 and would give offset 285 - 68 = 217, inside the image,
    // where it would overwrite other records unnoticed.
    Reply(89, 0xFF, QByteArray(68, 'x'));
    Reply(90, 0x80, QByteArray(22, 'x'));
    Reply(5, 0, QByteArray(6, 'x'));
    Reply(9, 0, QByteArray(29, 'x'));
    Reply(99, 1, QByteArray(22, 'x'));
    EXPECT_EQ(page->ConfigBlock, zero);

    // A long reply fills its record only; a short one only its own bytes.
    Reply(10, 1, QByteArray(13, '\x11'));
    // Record 1 of type 10 starts at 261 + 12 = 273 and ends at 284. The thirteenth byte would fall
    // on 285, the first byte of the type 89 records, so that one must stay 0.
    EXPECT_EQ(ZukBytes(page->ConfigBlock.data() + 273, 13), QByteArray(12, '\x11') + QByteArray(1, '\0'));
    Reply(89, 1, QByteArray(3, '\x22'));
    // Record 1 of type 89 starts at 285 + 68 = 353; the fourth byte was not in the reply and keeps
    // its value.
    EXPECT_EQ(ZukBytes(page->ConfigBlock.data() + 353, 4), QByteArray(3, '\x22') + QByteArray(1, '\0'));
    // The address is little-endian: 34 12 is 0x1234, shown in decimal as 4660.
    Reply(63, 0, QByteArray::fromHex("3412"));
    EXPECT_EQ(page->DeviceAddressText(), "4660");
    Reply(97, 0, QByteArray::fromHex("0509"));
    EXPECT_EQ(page->ConfigBlock[497], 5);
    // Only the first of the two bytes is kept. The 09 would otherwise land in 498, the low byte of
    // the group count.
    EXPECT_EQ(page->ConfigBlock[498], 0);

    // The group count: kept halved, written doubled.
    const struct
    {
        // Halving drops the remainder, so 7 is kept as 3; 0xFFFF shows that the count is handled
        // as unsigned.
        quint16 reply, kept;
    } groups[] = {{7, 3}, {8, 4}, {0xFFFF, 0x7FFF}};
    for (const auto& g : groups) {
        QByteArray data(2, '\0');
        PutLe16(UBytes(data), g.reply);
        Reply(98, 0, data);
        EXPECT_EQ(GetLe16(page->ConfigBlock.data() + 498), g.kept);
    }
    Reply(98, 0, QByteArray(1, '\x09'));  // too short for the count
    // Unlike the short type 89 reply, half a count is not stored at all, so the value from the
    // last loop pass remains.
    EXPECT_EQ(GetLe16(page->ConfigBlock.data() + 498), 0x7FFF);

    // The serial number goes to the session's identity record.
    Reply(17, 0, QByteArray::fromHex("04030201"));
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);
}

TEST_F(ZukPage, TreeOverlaysAndEveryNodesEditor)
{
    ASSERT_NE(page, nullptr);
    // The last byte of the first 10-byte input record; the second input stays zero and so gets the
    // inactive overlay.
    page->ConfigBlock[2 + 9] = 0x40;        // input 1 enabled
    // Offset 57 is the last byte of the key with index 5, so the check for a code has to look at
    // all six bytes and not just the first.
    page->ConfigBlock[22 + 6 * 5 + 5] = 1;  // user 6: one non-zero byte
    Build();
    EXPECT_EQ(OverlayIndex(Top("Входы")->child(0)), -1);
    EXPECT_EQ(OverlayIndex(Top("Входы")->child(1)), kInactiveOverlay);
    EXPECT_EQ(OverlayIndex(Top("Пользователи")->child(5)), -1);
    EXPECT_EQ(OverlayIndex(Top("Пользователи")->child(6)), kInactiveOverlay);
    EXPECT_TRUE(page->UserHasCode(5));
    EXPECT_FALSE(page->UserHasCode(6));
    // Index 24 is past the table; its bytes would be those at 166, which belong to the type 7
    // records.
    EXPECT_FALSE(page->UserHasCode(24));

    // From here on a change of the current item reaches the page, which opens the node's editor;
    // the tree is already built, so building it opens nothing.
    page->AttachTreeEvents();
    tree->setCurrentItem(Top("Общая информация о приборе"));
    EXPECT_NE(dynamic_cast<TInfoForm*>(host.ShownEditor()), nullptr);
    for (const QString& list : {"Каналы", "Входы", "Шлюзы", "Выходы", "Пользователи"}) {
        tree->setCurrentItem(Top(list));
        auto* form = dynamic_cast<TListFrm*>(host.ShownEditor());
        ASSERT_NE(form, nullptr) << list.toStdString();
        EXPECT_EQ(form->Label1->text(), " Список '" + list + "'");
        EXPECT_EQ(form->ListBox1->count(), Top(list)->childCount());
    }
    tree->setCurrentItem(Top("Выходы")->child(1));
    EXPECT_NE(dynamic_cast<TOutputsZukFormgsm*>(host.ShownEditor()), nullptr);
    tree->setCurrentItem(Top("Входы")->child(1));
    EXPECT_NE(dynamic_cast<TInputsFormZuk*>(host.ShownEditor()), nullptr);
    tree->setCurrentItem(Top("Системные настройки"));
    EXPECT_NE(dynamic_cast<TTimeFormZuk*>(host.ShownEditor()), nullptr);
    tree->setCurrentItem(Top("Шлюзы")->child(0));
    auto* gateway = dynamic_cast<TGatewayEditFrmVyr_gsm*>(host.ShownEditor());
    ASSERT_NE(gateway, nullptr);
    EXPECT_EQ(gateway->GatewayIndex, 0);
    tree->setCurrentItem(Top("Каналы")->child(2));
    auto* channel = dynamic_cast<TChanEditFrmZuk*>(host.ShownEditor());
    ASSERT_NE(channel, nullptr);
    // The position of the channel node picks the tab: child 2 opens the third one.
    EXPECT_EQ(channel->PageControl1->currentIndex(), 2);
    EXPECT_EQ(channel->RGateCBox->itemText(1), "Шлюз 2 (485)");
    tree->setCurrentItem(Top("Пользователи")->child(21));
    auto* user = dynamic_cast<TAcEditFrmZuk*>(host.ShownEditor());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->NameEdit->text(), "Пользователь 22 (ключ отметки)");

    // Offline (no serial number): applying changes the image, writes nothing.
    user->EKEdits[1]->setText("7F");
    user->EKEdit1Change();
    user->Apply();
    // User index 21 has its key at 22 + 126 = 148, so the second field, byte 1, is stored at 149.
    EXPECT_EQ(page->ConfigBlock[22 + 6 * 21 + 1], 0x7F);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(OverlayIndex(Top("Пользователи")->child(21)), -1);

    // A key read reaches only the shown Zuk user editor, six bytes exactly.
    QString shown;
    user->ShowMessage = [&](const QString& t) { shown = t; };
    const QByteArray key = QByteArray::fromHex("0102030405A6");
    // Five of the six bytes are announced, so the reply must be dropped without a message.
    page->OnKeyReply(UBytes(key), 5, 1, 0);
    EXPECT_TRUE(shown.isEmpty());
    page->OnKeyReply(UBytes(key), 6, 1, 0);
    // The message prints the key from the last byte to the first, while field 0 holds byte 0, so
    // A6 leads the text but sits in field 5.
    EXPECT_EQ(shown, "Cчитан и присвоен пользователю ключ: A60504030201");
    EXPECT_EQ(host.WaitWindowClosures, 1);
    EXPECT_EQ(user->EKEdits[0]->text(), "01");
    EXPECT_EQ(user->EKEdits[5]->text(), "A6");
    EXPECT_EQ(page->ConfigBlock[22 + 6 * 21], 0);  // only Apply stores
    tree->setCurrentItem(Top("Шлюзы"));
    page->OnKeyReply(UBytes(key), 6, 1, 0);
    // With a list shown instead of a user editor the reply is ignored, so the count of closed wait
    // windows stays at 1.
    EXPECT_EQ(host.WaitWindowClosures, 1);

    // No node: nothing opens.
    page->TreeChange(nullptr);
    // A null item leaves the editor of the previous node in place.
    EXPECT_NE(host.ShownEditor(), nullptr);
    page->DetachTreeEvents();
}

TEST(ZukModelTable, BothCodesMakeTheZukPage)
{
    RegisterZukPages();
    TSessionEngine engine;
    for (int code : {60, 64}) {
        // Declared after the engine, so the page is destroyed before the engine it was given.
        std::unique_ptr<TDevicePage> page(TModelTable::Create(code, &engine));
        EXPECT_NE(dynamic_cast<TVarskZuk*>(page.get()), nullptr) << code;
    }
}

TEST_F(ZukPage, TheStateViewsFirstNodeShowsTheLiveState)
{
    ASSERT_NE(page, nullptr);
    QTreeWidget* state = host.ControlView();
    QTreeWidgetItem* first = AddNode(state, nullptr, "Состояние", 0, 0);
    // Both nodes get the same zero values from AddNode, so those cannot tell the page which of
    // them is the state node.
    QTreeWidgetItem* second = AddNode(state, nullptr, "Другое", 0, 0);
    page->AttachTreeEvents();
    state->setCurrentItem(first);
    auto* panel = dynamic_cast<TStatistZukForm*>(host.ShownEditor());
    ASSERT_NE(panel, nullptr);
    // Records of 7 bytes or more reach it; shorter ones do not.
    const QByteArray record = QByteArray::fromHex("9600010203040506");
    const QString before = panel->OutV->text();
    // The same 8-byte array is announced as 6 bytes, so only the length can be the reason for the
    // refusal.
    page->OnStateReply(UBytes(record), 6, 4, 0);
    EXPECT_EQ(panel->OutV->text(), before);
    page->OnStateReply(UBytes(record), 8, 4, 0);
    EXPECT_NE(panel->OutV->text(), before);
    // A record updates the panel that is already open; it does not replace it with a new one.
    EXPECT_EQ(host.ShownEditor(), panel);
    state->setCurrentItem(second);
    EXPECT_EQ(host.ShownEditor(), nullptr);
    page->OnStateReply(UBytes(record), 8, 4, 0);  // no panel shown: nothing happens
    page->DetachTreeEvents();
}
