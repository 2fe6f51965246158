// The large-series pages' editors and single writes on an in-memory link:
// what each write queues, the refusals and moves of users and partitions,
// the state and key replies, the clock and the remote access code.

#include "pages/StoredValue.h"
#include "PageFixture.h"
#include "editors/AccessEditForm.h"
#include "editors/InputEditBase.h"
#include "editors/ListFrm.h"
#include "editors/OutputsFormBase.h"
#include "editors/PartPrForm.h"
#include "editors/ZoneFunctions.h"
#include "models/large/editors/ChannelEditors.h"
#include "models/large/editors/GprsEditors.h"
#include "models/large/editors/StatusForms.h"
#include "models/large/editors/SystemEditors.h"
#include "pages/TreeNodes.h"
#include "protocol/InputRecords.h"

#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Compared whole with the message shown, so the line breaks count as much as the words.
const QString kNoAdministrator = "Невозможно произвести запись конфигурации, так как\n"
                                 "нет ни одного активного кода доступа с уровнем\n"
                                 "администратора. Задайте хотя-бы один код и повторите\n"
                                 "попытку.";
// The spaces before the second and third line breaks belong to the compared text.
const QString kFewerPartitions = "Количество разделов уменьшилось. Входы, выходы, локальные\n"
                                 "приборы, таймеры, коды доступа удаляемых разделов будут \n"
                                 "перенаправлены на раздел 1. Нажмите 'Да' для продолжения \n"
                                 "или 'Нет' для отмены изменения списка разделов.";

// A test opens a page, edits its image or an editor, applies, and then compares the queued tokens.
// The page stays null until Open, so Rebuild and page calls must come after it.
struct Editing : PageFixture
{
    QTreeWidget* tree = host.TreeView1();
    TLargeSeriesPage* page = nullptr;

    // The access code is set in advance so that opening and writing ask for none. With code 0 a
    // clock read prompts first, as the last part of the first clock read test shows.
    Editing()
    {
        engine.AccessCode = 777;
        host.PresetsDir = dir.path() + "/presets";
    }

    // A page of the type code with its tree; serial 0 is a configuration
    // made offline.
    TLargeSeriesPage* Open(int code, quint32 serial = 0x01020304)
    {
        // The serial is set before the tree is built, and Reset comes last, so that whatever
        // building queued is not taken for the test's own writes. A test may call Open repeatedly,
        // and each call puts a new page in place.
        page = Make(code);
        engine.DeviceInfo.SetSerial(serial);
        Rebuild();
        Reset();
        return page;
    }
    void Rebuild()
    {
        // Clearing deletes the items, so node pointers taken before a rebuild are dead. Tests look
        // their nodes up again with Top.
        tree->clear();
        page->BuildTree(tree);
        SortTreeByState(tree);
    }
    // Forgets what was queued and sent.
    void Reset()
    {
        // Timer, queue, idle flag and written bytes go back together. A leftover in one of them
        // would let an earlier write pass for the next one, or keep the next one off the line.
        engine.StopResponseTimer();
        engine.ClearConfigQueue();
        engine.SetIdleFlag(1);
        TakeWritten();
    }
    // Returns whatever editor is shown after the selection. That may be the previous one, if the
    // node has no kind, or null, so callers cast the result and check it.
    TEditForm* Select(QTreeWidgetItem* node)
    {
        tree->setCurrentItem(node);
        return host.ShownEditor();
    }
    // Reads the queue without taking anything from it, so it can be called again after further
    // writes.
    QStringList Queued() const { return Tokens(engine.ConfigQueue); }
    // The three tokens that open a write session, put before the expected writes. Clock and remote
    // code requests have no such session and begin with L alone.
    static QStringList Session(QStringList writes) { return QStringList{"L", "i0", "r17.0"} + writes; }
};

QByteArray Bytes(std::initializer_list<int> values)
{
    // The values come as int so that bytes above 127, such as 0xCD, can be listed without a
    // narrowing error; the cast keeps their low eight bits.
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}
}  // namespace

// ---- single writes ------------------------------------------------------------------

TEST_F(Editing, ArmingTypeAndPartitionWrites)
{
    Open(70);
    page->WriteSetType(2, 1);
    EXPECT_EQ(Queued(), Session({"w12.6", "w13.6", "w15.1"}));

    // Partition 3 (index 2) is common: its record goes as type 27 index 0 and
    // the count byte announces a common partition.
    *page->PartitionCountByte() = 0x03;
    // The own index 2 comes back in the low bits of the fifth sent byte: 0x42 is 0x40 with 2.
    page->Partition(2).SetCommon(true);
    page->Partition(2).SetOwnIndex(2);
    Reset();
    // Partition 1 is applied, yet the record sent is that of the common partition 2. From
    // partition 1 itself only the name, w30.1, goes out.
    page->PartitionApplied(1, 0);
    EXPECT_EQ(Queued(), Session({"w30.1", "w27.0", "w28.0"}));
    EXPECT_EQ(ByteAt(Sent("w27.0", 5), 4), 0x42);
    // The low bits hold the number of partitions less one, so 0x03 means four. The common
    // partition adds 0x10, and the image changes along with the sent byte.
    EXPECT_EQ(*page->PartitionCountByte(), 0x13);
    EXPECT_EQ(Sent("w28.0", 1), Bytes({0x13}));

    // With no common partition left, the type 27 record drops out and the count byte loses 0x10
    // again, going from 0x13 back to 0x03.
    page->Partition(2).SetCommon(false);
    Reset();
    page->PartitionApplied(1, 0);
    EXPECT_EQ(Queued(), Session({"w30.1", "w28.0"}));
    EXPECT_EQ(*page->PartitionCountByte(), 0x03);

    // One partition: only the session.
    engine.DeviceInfo.SetPartitionCount(1);
    // The count here comes from the device identity, not from the count byte in the image, which
    // still says four. Both calls open their session and add no write to it.
    Reset();
    page->PartitionApplied(0, 0);
    page->PartitionsApplied(0, 0);
    EXPECT_EQ(Queued(), QStringList({"L", "i0", "r17.0", "L", "i0", "r17.0"}));
}

TEST_F(Editing, PartitionNameOfThe8InputRadioPageIsPaddedAlsoOffline)
{
    // Serial 0 queues nothing, so padding done only while sending would be missed there. The image
    // itself must hold the full 17 bytes in both passes.
    for (const quint32 serial : {0u, 5u}) {
        Open(57, serial);
        page->Name(30, 1).SetPlainText("Склад");
        page->PartitionApplied(1, 0);
        EXPECT_EQ(ImageBytes(page, 30, 1, 17), DeviceName("Склад"));
        EXPECT_EQ(Queued().isEmpty(), serial == 0);
    }
}

TEST_F(Editing, SystemAndGprsWritesByTypeCode)
{
    // The order within a list matters, since the whole queue is compared. Types 70 and 69 send the
    // same records 91, 92 and 101, but 70 puts w101.0 before the 92s and 69 after them.
    const QStringList groups = {"w63.0", "w97.0", "w98.0", "w64.0"};
    const QStringList vyrSim = {"w63.0", "w89.0", "w89.1", "w90.0", "w90.1"};
    const QStringList juxSim = {"w89.0", "w89.1", "w90.0", "w90.1"};
    struct Case
    {
        int code;
        QStringList system, gprs;
    } cases[] = {
        {70, groups, vyrSim + QStringList{"w91.0", "w91.1", "w101.0", "w92.0", "w92.1", "w63.0"}},
        {79, groups, vyrSim + QStringList{"w91.0", "w91.1", "w101.0", "w92.0", "w92.1", "w63.0"}},
        {59, groups, vyrSim + QStringList{"w63.0"}},
        {52, {"w63.0"}, vyrSim + QStringList{"w63.0"}},
        {50, {"w63.0"}, {}},
        {69, groups, juxSim + QStringList{"w91.0", "w91.1", "w92.0", "w92.1", "w101.0", "w63.0"}},
        {56, groups, juxSim + QStringList{"w63.0"}},
        {57, {"w63.0"}, {}},
    };
    // An empty gprs list does not mean an empty queue: types 50 and 57 still open the session and
    // send nothing more in it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Open(c.code);
        page->WriteSystemSettings(0, 0);
        EXPECT_EQ(Queued(), Session(c.system));
        // The system record is one byte longer on the 8-input models, so both the sent bytes and
        // the image are compared over that length.
        const int system = page->Model().Inputs == 8 ? 6 : 5;
        EXPECT_EQ(Sent("w63.0", system), ImageBytes(page, 63, 0, system));
        // The group count is not sent as stored: 2 in the image goes out as 4, low byte first.
        // Reset comes before the second write so that the first w98.0 is not the one examined.
        if (c.system.contains("w98.0")) {
            PutLe16(page->NetworkGroupCount(), 2);
            Reset();
            page->WriteSystemSettings(0, 0);
            EXPECT_EQ(Sent("w98.0", 2), Bytes({4, 0}));
        }
        Reset();
        page->GprsApplied(0, 0);
        EXPECT_EQ(Queued(), Session(c.gprs));
    }
}

TEST_F(Editing, AWriteWhileAnotherRunsPutsTheHeadOnTheLineOnce)
{
    Open(70);
    // The first write finds the line idle and sends the head at once. The head stays in the queue
    // while it is on the line, so the full session is still listed below.
    page->WriteTimer(0, 1);
    EXPECT_EQ(TakeWritten(), OnWire(engine.ConfigQueue.Head()));
    // The second write only appends. Nothing goes out again, and the two sessions stay whole and
    // in order, not merged into one.
    page->WriteTimer(1, 1);
    EXPECT_TRUE(TakeWritten().isEmpty());
    EXPECT_EQ(Queued(), Session({"w14.0"}) + Session({"w14.1"}));
}

// ---- users ------------------------------------------------------------------------------

TEST_F(Editing, AUserWriteRefusedWithoutAdministratorKeepsTheEdit)
{
    // The refusal must be the same offline and with a device, though an accepted write queues
    // something only with a device.
    for (const quint32 serial : {0u, 7u}) {
        SCOPED_TRACE(serial);
        Open(70, serial);
        // User 0 is an administrator, but the device wants one among users 1 and up.
        for (int u : {0, 3}) {
            // User 3 is thus the only administrator that counts. Lowering its level in the editor
            // leaves none, while user 0, still at level 8, does not help.
            page->User(u).SetCodeLevel(8);
            page->User(u).SetKeypadCode(1000 + u);
        }
        Rebuild();
        // User 0 has no node, so child 2 is user 3 and child 4, used further down, is user 5.
        auto* form = dynamic_cast<TAccessEditFrm*>(Select(Top("Пользователи")->child(2)));
        ASSERT_NE(form, nullptr);
        form->NameEdit->setText("Петров");
        form->NameEditChange();
        form->AccessLevel->setCurrentIndex(3);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice
        // only, so the test emits it. List index 3 is stored as level 4.
        Q_EMIT form->AccessLevel->activated(3);
        ui.Messages.clear();
        form->Apply();
        EXPECT_EQ(ui.Messages, QStringList{kNoAdministrator});
        EXPECT_GT(ui.Beeps, 0);
        EXPECT_TRUE(Queued().isEmpty());
        // The edit stays: in the image, in the editor and in the tree.
        EXPECT_EQ(page->User(3).CodeLevel(), 4);
        EXPECT_EQ(page->Name(6, 3).Text().trimmed(), "Петров");
        EXPECT_EQ(form->AccessLevel->currentIndex(), 3);
        EXPECT_EQ(form->NameEdit->text(), "Петров");
        EXPECT_EQ(Top("Пользователи")->child(2)->text(0), "<3> Петров");

        // A whole write takes the edit along.
        page->WriteAll();
        EXPECT_EQ(ByteAt(Sent("w5.3", 14), 0), 4);

        // With an administrator again, user writes go.
        Reset();
        // User 5 gets level 8 and a keypad code, which satisfies the rule again. The lowered user
        // 3 does not have to be restored.
        page->User(5).SetCodeLevel(8);
        page->User(5).SetKeypadCode(1005);
        auto* other = dynamic_cast<TAccessEditFrm*>(Select(Top("Пользователи")->child(4)));
        other->NameEdit->setText("Иванов");
        other->NameEditChange();
        other->Apply();
        // For one user the name (6) goes first, then the record (5), then the partition mask (31).
        // Offline the edit still reaches the image.
        EXPECT_EQ(Queued(), serial ? Session({"w6.5", "w5.5", "w31.5"}) : QStringList());
        EXPECT_EQ(page->Name(6, 5).Text(), "Иванов");
    }
}

TEST_F(Editing, AccessLevelNamesAndTheReadKeyButton)
{
    // Byte and bit point into the system record at the flag that chooses the name of the second
    // level. With -1 there is no such flag, and the name comes from the fixed list in both passes.
    struct Case
    {
        int code, byte, bit;
        bool window;  // "Считать ключ" reads through the main window
    } cases[] = {{70, 4, 7, false}, {69, 5, 1, true}, {50, -1, 0, true}, {57, -1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (const bool set : {false, true}) {
            Open(c.code);
            // The set pass has this bit alone and the clear pass every other bit: for type 70,
            // 0x80 and then 0x7F. Looking at a wrong bit fails in both. It must be written before
            // the editor is opened.
            if (c.byte >= 0)
                page->SystemRecord()[c.byte] = set ? quint8(1 << c.bit) : quint8(~(1 << c.bit));
            auto* form = dynamic_cast<TAccessEditFrm*>(Select(Top("Пользователи")->child(0)));
            ASSERT_NE(form, nullptr);
            const QString expected = c.byte < 0 ? TAccessEditFrm::AccessLevelNames()[1]
                                     : set      ? "Отметка на объекте"
                                                : "Доступ в помещение 2";
            EXPECT_EQ(form->AccessLevel->itemText(1), expected);
            EXPECT_EQ(form->DallAccessLevel->itemText(1), expected);
            EXPECT_TRUE(form->CheckListBox2->isEnabled());
            // The counters are zeroed for each pass, so the checks below prove that one way was
            // used once and the other not at all.
            host.KeyReads = host.CodeReads = 0;
            form->IsKeyCheckBox->setChecked(true);
            form->ReadKeyButton->click();
            EXPECT_EQ(host.KeyReads, c.window ? 1 : 0);
            EXPECT_EQ(host.CodeReads, c.window ? 0 : 1);
        }
    }
}

TEST_F(Editing, KeyReplyReachesTheShownAccessEditor)
{
    Open(69);
    page->User(5).SetKeyLevel(8);
    page->User(5).SetKeyCode(0x0102);
    const QByteArray key = Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    auto* form = dynamic_cast<TAccessEditFrm*>(Select(Top("Пользователи")->child(1)));
    ASSERT_NE(form, nullptr);
    // Five bytes are too short for a key: the wait window stays open and the editor unmodified.
    // The same buffer with length 6 is accepted.
    page->OnKeyReply(UBytes(key), 5, 1, 2);
    EXPECT_EQ(host.WaitWindowClosures, 0);
    EXPECT_FALSE(form->Modified);
    page->OnKeyReply(UBytes(key), 6, 1, 2);
    EXPECT_EQ(host.WaitWindowClosures, 1);
    EXPECT_TRUE(form->Modified);
    form->Apply();
    // The key is stored low byte first: 0x11, the first byte received, becomes the lowest.
    EXPECT_EQ(page->User(2).KeyCode(), 0x665544332211ull);

    // Another editor shown: the key goes nowhere.
    Select(Top("Системные настройки"));
    // No further closure is counted, so a reply without an access editor leaves the wait window
    // alone as well.
    page->OnKeyReply(UBytes(key), 6, 1, 2);
    EXPECT_EQ(host.WaitWindowClosures, 1);
}

// ---- partitions ---------------------------------------------------------------------------

struct PartitionCount : Editing
{
    TPartPrForm* form = nullptr;

    // Four partitions and records in partitions 2 to 4.
    void Prepare(quint32 serial)
    {
        // Partition numbers in the records count from 0, so after the cut to two partitions 0 and
        // 1 stay valid, and 2 and 3 must move to 0.
        Open(70, serial);
        *page->PartitionCountByte() = 0x03;
        // The partition is in the low half of the byte. 0x53 lies in partition 3 and should become
        // 0x50, with the upper half kept; 0x21 lies in partition 1 and should stay.
        page->ShortInput(5)[12] = 0x53;
        page->ShortInput(2)[12] = 0x21;
        *page->OutputPartitionByte(2) = 2;
        *page->OutputPartitionByte(1) = 1;
        page->Keypad(1).SetPartition(3);
        page->User(4).SetKeyPartition(3);
        // One bit per partition: 0x000F covers all four and should be cut to 0x0003. User 6's
        // 0x0008 has only a removed partition and ends up empty, not moved to the first.
        PutLe16(page->UserPartitionMask(4), 0x000F);
        PutLe16(page->UserPartitionMask(6), 0x0008);  // only the mask changes
        // User 7 already fits within two partitions, so it must be neither changed nor written.
        page->User(7).SetKeyPartition(1);
        PutLe16(page->UserPartitionMask(7), 0x0003);
        // User 0 keeps its full mask through the decrease and is not written either.
        PutLe16(page->UserPartitionMask(0), 0x000F);
        page->Timer(1).SetPartition(2);
        Rebuild();
        form = dynamic_cast<TPartPrForm*>(Select(Top("Разделы")));
        // A failed ASSERT leaves Prepare only, not the test that called it, so each test checks
        // the form again before using it.
        ASSERT_NE(form, nullptr);
        form->MaxPUpDown->setValue(2);
        form->Modified = true;
    }
};

TEST_F(PartitionCount, DecreaseMovesEveryRecordAndWritesEveryChangedUser)
{
    Prepare(0x0A0B0C0D);
    ASSERT_NE(form, nullptr);
    // The answer the page will get to its question; it has to be in place before Apply.
    ui.YesNo = {true};
    form->Apply();
    EXPECT_EQ(ui.Questions, QStringList{kFewerPartitions});
    EXPECT_EQ(page->ShortInput(5)[12], 0x50);
    EXPECT_EQ(page->ShortInput(2)[12], 0x21);
    EXPECT_EQ(*page->OutputPartitionByte(2), 0);
    EXPECT_EQ(*page->OutputPartitionByte(1), 1);
    EXPECT_EQ(page->Keypad(1).Partition(), 0);
    EXPECT_EQ(page->User(4).KeyPartition(), 0);
    EXPECT_EQ(GetLe16(page->UserPartitionMask(4)), 0x0003);
    EXPECT_EQ(GetLe16(page->UserPartitionMask(6)), 0x0000);
    EXPECT_EQ(GetLe16(page->UserPartitionMask(7)), 0x0003);
    EXPECT_EQ(GetLe16(page->UserPartitionMask(0)), 0x000F);
    EXPECT_EQ(page->Timer(1).Partition(), 0);
    EXPECT_EQ(*page->PartitionCountByte(), 0x01);
    // The moved records go in the first session and the smaller count in a second one after it, so
    // the count shrinks only once nothing points past it. User 6 is written for its mask alone.
    // The single L after w11.1 has no write of its own.
    EXPECT_EQ(Queued(), Session({"L", "w60.5", "L", "w29.2", "L", "w11.1", "L", "L", "w5.4", "w31.4", "L", "w5.6",
                                 "w31.6", "L", "w14.1"}) +
                            Session({"w28.0"}));
    // The tree follows the new count without a rebuild by the test.
    EXPECT_EQ(Top("Разделы")->childCount(), 2);
}

TEST_F(PartitionCount, OfflineDecreaseMovesWithoutWriting)
{
    // With serial 0 the image is moved in the same way, but neither the queue nor the line gets
    // anything.
    Prepare(0);
    ASSERT_NE(form, nullptr);
    ui.YesNo = {true};
    form->Apply();
    EXPECT_EQ(page->ShortInput(5)[12], 0x50);
    EXPECT_EQ(GetLe16(page->UserPartitionMask(6)), 0x0000);
    EXPECT_EQ(*page->PartitionCountByte(), 0x01);
    EXPECT_TRUE(Queued().isEmpty());
    EXPECT_TRUE(TakeWritten().isEmpty());
}

TEST_F(PartitionCount, AnsweringNoKeepsEverything)
{
    Prepare(0x0A0B0C0D);
    ASSERT_NE(form, nullptr);
    // A copy of the whole image, so a change to any record shows, not just to those that Prepare
    // filled in.
    const auto before = page->ConfigBlock;
    ui.YesNo = {false};
    form->Apply();
    EXPECT_EQ(ui.Questions.size(), 1);
    EXPECT_EQ(page->ConfigBlock, before);
    // The box returns from 2 to the stored count, 0x03 plus one, and the form is no longer
    // modified, so the refused decrease is not offered again.
    EXPECT_EQ(form->MaxPUpDown->value(), 4);
    EXPECT_FALSE(form->Modified);
    EXPECT_TRUE(Queued().isEmpty());
}

TEST_F(Editing, CommonPartitionIsOnlyOne)
{
    Open(50);
    *page->PartitionCountByte() = 0x03;
    // Two partitions are made common at once, a state the handler itself would not leave, to show
    // that it clears flags on both sides of the new one.
    page->Partition(0).SetCommon(true);
    page->Partition(3).SetCommon(true);
    page->OnCommonFlagChanged(1, true);
    EXPECT_FALSE(page->Partition(0).Common());
    EXPECT_TRUE(page->Partition(1).Common());
    EXPECT_FALSE(page->Partition(3).Common());
    // Switching the flag off for one partition must not touch the partition that holds it.
    page->OnCommonFlagChanged(2, false);
    EXPECT_TRUE(page->Partition(1).Common());
}

// ---- editors ---------------------------------------------------------------------------------

TEST_F(Editing, GroupNodeListsItsChildrenAndNodesOfNoKindKeepTheEditor)
{
    Open(50);
    auto* list = dynamic_cast<TListFrm*>(Select(Top("Входы")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ListBox1->count(), 16);
    EXPECT_EQ(list->ListBox1->item(2)->text(), Top("Входы")->child(2)->text(0));
    // A click on the list's line, as the mouse gives it: the list page is
    // replaced by the input's editor from inside its own click.
    host.Panel()->resize(400, 600);
    host.Panel()->show();
    const QRect line = list->ListBox1->visualItemRect(list->ListBox1->item(2));
    // The list page is replaced during this click, so nothing below may use the list pointer.
    QTest::mouseClick(list->ListBox1->viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_EQ(tree->currentItem(), Top("Входы")->child(2));
    TEditForm* input = host.ShownEditor();
    EXPECT_NE(dynamic_cast<TInputEditBase*>(input), nullptr);

    Top("Типы постановок")->setExpanded(true);
    QTreeWidgetItem* partition = Top("Типы постановок")->child(0);
    EXPECT_EQ(NodeKind(partition), KindNone);
    // The very same editor object stays; it is not closed and made anew.
    EXPECT_EQ(Select(partition), input);
}

TEST_F(Editing, OutputEditorFunctionListsByTypeCode)
{
    // Pairs of type code and list length. The 50 entries of type 50 matter further down, where a
    // stored type 60 lies beyond them.
    for (const auto& [code, types] : std::vector<std::pair<int, int>>{{54, 64}, {50, 50}, {57, 49}, {69, 49}, {70, 64}}) {
        SCOPED_TRACE(code);
        Open(code);
        auto* form = dynamic_cast<TOutputsFormBase*>(Select(Top("Выходы")->child(0)));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->TypeComboBox->count(), types);
    }
}

TEST_F(Editing, InputEditorOfThe8InputPages)
{
    Open(69);
    // The function is stored before the editor opens, because the list and its selection are made
    // from the image at that moment.
    ShortInputRecord(page->ShortInput(2)).SetFunction(17);
    auto* form = dynamic_cast<TInputEditBase*>(Select(Top("Входы")->child(2)));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ZoneUpDown->maximum(), 8);
    EXPECT_EQ(form->FuncComboBox->count(), 18);
    EXPECT_EQ(form->FuncComboBox->itemText(17), ActiveFireZoneName);
    EXPECT_EQ(form->FuncComboBox->currentIndex(), 17);
    // Revert binds again: the active fire zone stays listed and shown.
    form->FuncComboBox->setCurrentIndex(3);
    form->Revert();
    EXPECT_EQ(form->FuncComboBox->count(), 18);
    EXPECT_EQ(form->FuncComboBox->currentIndex(), 17);

    Open(57);
    form = dynamic_cast<TInputEditBase*>(Select(Top("Входы")->child(2)));
    ASSERT_NE(form, nullptr);
    // Both types have eight inputs, yet the highest zone number differs: 8 on type 69 and 16 on
    // type 57.
    EXPECT_EQ(form->ZoneUpDown->maximum(), 16);
    EXPECT_EQ(form->FuncComboBox->count(), 18);
}

TEST_F(Editing, ListsKeepAStoredValueTheyLack)
{
    Open(70);
    // A channel's gateway beyond the list is shown as it is and kept.
    page->ChannelSettings()[3] = 7;
    auto* channel = dynamic_cast<TLargeChannelForm*>(Select(Top("Каналы")->child(1)));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->AGateCBox->currentText(), "7 (вне списка)");
    // An edit elsewhere on the form, so that Apply really stores something. It sets bit 0 of byte
    // 5 and must leave the gateway in byte 3 alone.
    channel->AlertCUsedCheckBox->setChecked(true);
    channel->Apply();
    EXPECT_EQ(page->ChannelSettings()[3], 7);
    EXPECT_EQ(page->ChannelSettings()[5] & 1, 1);

    // A delivery mode beyond the list is shown as it is and kept.
    page->Record(PSmsDelivery)[1] = 0x3E;
    auto* gprs = dynamic_cast<TLargeGprsForm*>(Select(Top("Настройки GPRS")));
    ASSERT_NE(gprs, nullptr);
    EXPECT_EQ(gprs->SMS_GPRS_Mode->currentText(), "14 (вне списка)");
    gprs->Apply();
    EXPECT_EQ(page->Record(PSmsDelivery)[1], 0x3E);

    // A function type beyond the list of a radio page.
    Open(50);
    page->OutputFunction(1, 0).SetType(60);
    auto* output = dynamic_cast<TOutputsFormBase*>(Select(Top("Выходы")->child(1)));
    ASSERT_NE(output, nullptr);
    // This list shows no text for a value it lacks; it has no selection at all. Apply must not
    // take that -1 for a type while it stores the new work time.
    EXPECT_EQ(output->TypeComboBox->currentIndex(), -1);
    output->Worktime->setText("100");
    output->Apply();
    EXPECT_EQ(page->OutputFunction(1, 0).Type(), 60);
    EXPECT_EQ(page->OutputFunction(1, 0).WorkTime(), 100);
}

// ---- state view --------------------------------------------------------------------------------

TEST_F(Editing, StateRepliesReachTheStatusFormOfTheirLength)
{
    // The reply's length decides what is shown. Type 70 takes 58 bytes with voltages and 40
    // without, and drops 20; type 50 takes 26 but drops 27, and type 69 drops the 58 that type 70
    // takes.
    struct Case
    {
        int code, count;
        const char* form;
        QString shown;  // input 1's text; empty: dropped
    } cases[] = {
        {70, 58, "StatistQelForm_gsm", "Сработал (12.5 В)"},
        {70, 40, "StatistQelForm_gsm", "Сработал"},
        {70, 20, "StatistQelForm_gsm", ""},
        {50, 26, "StatistQelForm", "Сработал"},
        {50, 27, "StatistQelForm", ""},
        {69, 34, "StatistJuxForm_gsm", "Сработал (12.5 В)"},
        {69, 58, "StatistJuxForm_gsm", ""},
        {57, 34, "StatJuxRForm", "Сработал"},
    };
    // The two nodes are made once, are owned by the view and serve every case.
    QTreeWidget* view = host.ControlView();
    new QTreeWidgetItem(view, QStringList{"Состояние прибора"});
    new QTreeWidgetItem(view, QStringList{"Управление"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Open(c.code);
        page->SelectFirstStateNode();
        auto* form = dynamic_cast<TLargeStatusForm*>(host.ShownEditor());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), c.form);
        EXPECT_EQ(view->currentItem(), view->topLevelItem(0));
        QByteArray state(c.count, '\0');
        const int states = c.code == 70 ? 9 : 10;
        const int measures = c.code == 70 ? 25 : 18;
        // State 3 of the first input shows as "Сработал"; the other bytes stay zero.
        state[states] = 3;
        // Keeps the writes inside a short reply: 26 is not below 20, so the shortest case has no
        // voltage. Where it fits, 125 is in tenths and shows as 12.5 В.
        if (measures + 1 < c.count) {
            state[measures] = 1;
            state[measures + 1] = char(125);
        }
        page->OnStateReply(UBytes(state), c.count, 4, form->StateBlock());
        EXPECT_EQ(form->Inputs[0]->text(), c.shown);

        view->setCurrentItem(view->topLevelItem(1));
        // The second node has no editor, so the next reply finds no form to fill and must simply
        // pass.
        EXPECT_EQ(host.ShownEditor(), nullptr);
        // No status form: nothing takes the reply.
        page->OnStateReply(UBytes(state), c.count, 4, 130);
        view->setCurrentItem(view->topLevelItem(0));
        EXPECT_NE(dynamic_cast<TLargeStatusForm*>(host.ShownEditor()), nullptr);
        // Leaves no node current, so that the next case's selection of the first node is a change
        // again and opens a form for the new page.
        view->setCurrentItem(nullptr);
    }
}

// ---- clock and remote code ------------------------------------------------------------------------

TEST_F(Editing, FirstClockReadWhenTheSystemEditorOpens)
{
    // Types 50 and 57 read the clock even during a reread, type 70 only outside one, and type 69
    // not on opening at all.
    struct Case
    {
        int code;
        bool busy, reads;
    } cases[] = {{50, false, true}, {50, true, true}, {57, true, true}, {70, false, true}, {70, true, false},
                 {69, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Open(c.code);
        // Set between Open and Select, because the editor decides about the read as it opens.
        engine.RereadMode = c.busy;
        Select(Top("Системные настройки"));
        EXPECT_EQ(Queued(), c.reads ? QStringList({"L", "r25.0"}) : QStringList());
        engine.RereadMode = false;
        Select(nullptr);
    }
    // A configuration made offline: the device connected is read as well,
    // the access code asked for first.
    Open(50, 0);
    // Code 0 forces the prompt, which is answered with the prepared 777. The read is then queued
    // as usual, after exactly one prompt.
    engine.AccessCode = 0;
    ui.DefaultAccessCode = QString("777");
    Select(Top("Системные настройки"));
    EXPECT_EQ(Queued(), QStringList({"L", "r25.0"}));
    EXPECT_EQ(ui.AccessPrompts, 1);
}

TEST_F(Editing, TrafficCaptionBySoftwareVersion)
{
    for (const auto& [code, version, caption] :
         std::vector<std::tuple<int, QString, bool>>{{70, "12.8.0.1", true}, {70, "12.8.0.0", false},
                                                     {70, "12.7.0.1", false}, {70, "12.8", false},
                                                     {69, "12.8.0.1", false}}) {
        SCOPED_TRACE(version.toStdString());
        Open(code);
        const QByteArray text = version.toLatin1();
        // The version must be in place before the editor opens, since the caption is chosen then.
        engine.DeviceInfo.SetSoftwareVersion(UBytes(text), int(text.size()));
        auto* form = dynamic_cast<TLargeSystemForm*>(Select(Top("Системные настройки")));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->WinterSummerCheckBox->text() == "Экономия трафика", caption);
    }
}

TEST_F(Editing, ClockDifferenceShownInTheSystemEditor)
{
    Open(50);
    auto* form = dynamic_cast<TLargeSystemForm*>(Select(Top("Системные настройки")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Queued(), QStringList({"L", "r25.0"}));
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 20, 30));
    // A fixed time makes the differences exact however long the test takes.
    engine.Now = [now] { return now; };

    // Plays a finished clock reading: the encoded time is put where the reply would leave it, the
    // page is told that reading has ended, and the shown difference is returned.
    const auto device = [&](const QDateTime& t) {
        const auto bytes = DeviceTimeRecord::Encode(t);
        std::copy(bytes.begin(), bytes.end(), engine.DeviceTime.Bytes.begin());
        page->EndReadClock();
        return form->DeltaEdit->text();
    };
    // The difference has no sign: a device 30 seconds slow shows 0:00:30, and one 3725 seconds
    // fast shows 1:02:05, as 3600 + 120 + 5.
    EXPECT_EQ(device(now.addSecs(-30)), "0:00:30");
    EXPECT_EQ(device(now.addSecs(3725)), "1:02:05");
    EXPECT_EQ(device(now.addDays(-3)), "более суток");
    EXPECT_EQ(engine.IdleFlag(), 1);
    // Byte 5 is the month. An impossible date leaves the previous text standing and logs no time
    // error.
    engine.DeviceTime.Bytes[5] = 13;  // no month 13
    page->EndReadClock();
    EXPECT_EQ(form->DeltaEdit->text(), "более суток");
    EXPECT_FALSE(LogHas("Ошибка времени"));

    // The editor closed: nothing is shown.
    Select(Top("Текстовые описания"));
    device(now);
    EXPECT_FALSE(LogHas("Ошибка времени"));
}

TEST_F(Editing, SettingTheClockWritesTheComputersTime)
{
    // Type 69 reads no clock on opening, so the queue holds nothing but what the button adds.
    Open(69);
    auto* form = dynamic_cast<TLargeSystemForm*>(Select(Top("Системные настройки")));
    ASSERT_NE(form, nullptr);
    engine.Now = [] { return QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30)); };
    form->SetTimeButton->click();
    EXPECT_EQ(Queued(), QStringList({"L", "w25.0"}));
    // Seconds, minutes, hours, a zero, day, month, and the year less 2000.
    EXPECT_EQ(Sent("w25.0", 7), Bytes({30, 20, 10, 0, 15, 3, 26}));
    ASSERT_TRUE(engine.OnQueueEmpty);
    // The read back waits in the hook for the write to finish. Reset drops the queued write but
    // keeps the hook, which the test then calls itself.
    Reset();
    engine.OnQueueEmpty();
    EXPECT_EQ(Queued(), QStringList({"L", "r25.0"}));
    Reset();
    form->ReadTimeButton->click();
    EXPECT_EQ(Queued(), QStringList({"L", "r25.0"}));
}

TEST_F(Editing, RemoteCodeFromTheDialogOrTheSettings)
{
    // The dialog is a static member shared by every page. The replacement refers to locals of this
    // test, so the saved one must be put back before they go out of scope.
    const auto saved = TLargeSeriesPage::AskRemoteCode;
    std::optional<QString> answer;
    int asked = 0;
    TLargeSeriesPage::AskRemoteCode = [&] {
        ++asked;
        return answer;
    };
    Open(57);
    auto* form = dynamic_cast<TLargeSystemForm*>(Select(Top("Системные настройки")));
    ASSERT_NE(form, nullptr);
    struct Case
    {
        // 123456789 is 0x075BCD15 and 4242 is 0x1092, both sent low byte first in four bytes. Text
        // that is no number falls back to the setting, but a cancelled dialog sends nothing, even
        // with a usable setting.
        std::optional<QString> text;
        QString setting;
        QByteArray sent;  // empty: nothing queued
    } cases[] = {
        {QString("123456789"), "", Bytes({0x15, 0xCD, 0x5B, 0x07})},
        {std::nullopt, "4242", {}},
        {QString("код"), "4242", Bytes({0x92, 0x10, 0, 0})},
        {QString("код"), "", {}},
        {QString("код"), "нет", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        Reset();
        auto settings = OpenSettings();
        if (c.setting.isEmpty())
            settings->remove("Config/DefaultRemoteCode");
        else
            settings->setValue("Config/DefaultRemoteCode", c.setting);
        // The setting is flushed and the object released before the click, so that the page reads
        // the value just written.
        settings->sync();
        settings.reset();
        answer = c.text;
        form->PasswordBut->click();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(Queued().isEmpty());
        } else {
            EXPECT_EQ(Queued(), QStringList({"L", "w55.0"}));
            EXPECT_EQ(Sent("w55.0", 4), c.sent);
        }
    }
    // The dialog comes up once in every case, so the setting never replaces the question.
    EXPECT_EQ(asked, 5);
    TLargeSeriesPage::AskRemoteCode = saved;
}
