/*
 * Checks how one user's access record travels from the configuration image into the access
 * editor's widgets and back. The fixture builds a page with six users and an editor. A test then
 * seeds record bytes, calls Bind to show them, imitates the user's edits and runs Apply through
 * ApplyError, which turns a thrown TEditError into text. Results are read back from the image, the
 * tree node and the two callback logs. Seeding has to come before Bind, because Bind fills the
 * widgets from the records.
 */
#include "AccessOutputsPage.h"

#include "editors/AccessEditForm.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/Cp1251.h"
#include "support/Typing.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace editors_test;

namespace {
struct AccessEditorTest : ::testing::Test, TEditorPage
{
    QTreeWidgetItem* root = nullptr;
    // User 0 has no node, so user u sits at position u - 1: userNodes[1] belongs to user 2.
    std::vector<QTreeWidgetItem*> userNodes;  // users 1 .. kUsers - 1
    TAccessEditFrm* editor = nullptr;
    // Pairs of user index and zero-based key partition, one for each Apply that succeeded; a
    // refused Apply must leave the list as it was.
    std::vector<std::pair<int, int>> applied;
    std::vector<int> partitionChanges;

    AccessEditorTest()
    {
        // Bind passes this count to the editor along with kUsers, the number of records the image
        // really has. A test can raise it to make the two disagree.
        engine.DeviceInfo.SetUserCount(kUsers);
        root = AddNode(host.TreeView1(), nullptr, "Пользователи", KindList, 10);
        for (int u = 1; u < kUsers; ++u)
            userNodes.push_back(AddNode(host.TreeView1(), root, NumberedText(u, "Пользователь"), KindUser, 10, u));
        editor = new TAccessEditFrm(page.get());
        page->ShowEditor(editor);
        editor->OnApplied = [this](int index, int partition) { applied.emplace_back(index, partition); };
        editor->OnPartitionChanged = [this](int partition) { partitionChanges.push_back(partition); };
    }

    // The returned object is a view on the image bytes, not a copy of them: setting a field on the
    // temporary changes what the next Bind shows, and reading one after Apply shows what was
    // stored.
    UserRecord User(int u) { return UserRecord(Rec(Users, u)); }

    // Without a node the user's own entry under the root is used, so u must then be at least 1. A
    // test passes a node to bind the same user elsewhere in the tree, or a partitionCount of 0 for
    // a panel without partitions.
    void Bind(int u, QTreeWidgetItem* node = nullptr, int partitionCount = kPartitions)
    {
        editor->BindUser(node ? node : userNodes[size_t(u - 1)], Rec(Users, u), Rec(UserNames, u), Rec(SetTypeNames),
                         Rec(PartitionNames), partitionCount, Rec(Masks, u), u, Rec(Users, 0),
                         engine.DeviceInfo.UserCount(), kUsers);
    }

    // Joins the key edits in their order on screen, lowest byte first. The digits therefore read
    // in record order, the reverse of the usual way to write the number: 0xA1B2 gives
    // B2A100000000.
    QString KeyDigits()
    {
        QString out;
        for (QLineEdit* e : editor->KeyEdits)
            out += e->text();
        return out;
    }
};
}  // namespace

TEST_F(AccessEditorTest, BindShowsTheRecord)
{
    const UserRecord u = User(2);
    u.SetCodeLevel(4);
    u.SetKeyLevel(3);
    u.SetKeypadCode(1234);
    u.SetKeyCode(0x0000000000A1B2ull);
    // The record holds the denied types while the list ticks the allowed ones. Bits 0 and 2 set
    // here must show rows 0 and 2 clear and row 1 ticked.
    u.SetDeniedArmingTypes(0b0101);
    u.SetKeyAction(2);
    u.SetKeyPartition(1);
    // Unlike the arming types, the partition mask is shown directly: 0b1010 ticks rows 1 and 3.
    PutLe16(Rec(Masks, 2), 0b1010);
    Bind(2);

    EXPECT_EQ(editor->NameEdit->text(), "Пользователь 2");
    // Short codes are padded with zeros to six digits for display; only the number is stored.
    EXPECT_EQ(editor->KodeEdit->text(), "001234");
    // The lists start at level 1, so a stored level n is row n - 1: code level 4 is row 3 and key
    // level 3 is row 2.
    EXPECT_EQ(editor->AccessLevel->currentText(), "Пользователь");
    EXPECT_EQ(editor->DallAccessLevel->currentText(), "Однокр. пользователь");
    EXPECT_EQ(KeyDigits(), "B2A100000000");  // byte 6 in EKEdit1
    EXPECT_EQ(editor->FakeKodeEdit->text(), "41394");
    EXPECT_FALSE(Ticked(editor->CheckListBox1, 0));
    EXPECT_TRUE(Ticked(editor->CheckListBox1, 1));
    EXPECT_FALSE(Ticked(editor->CheckListBox2, 0));
    EXPECT_TRUE(Ticked(editor->CheckListBox2, 1));
    EXPECT_EQ(editor->CheckListBox2->count(), kPartitions);
    EXPECT_EQ(editor->PartNamesCombo->currentText(), "Раздел 2");
    // The key actions are the arming types of the key partition.
    ASSERT_EQ(editor->KeyAction->count(), 4);
    // Each partition has four arming types in a row. Key partition 1 starts at name 1 * 4 + 0 = 4,
    // which the page named "Пост2.1". The name is trimmed because slots are padded with blanks.
    EXPECT_EQ(editor->KeyAction->itemText(0).trimmed(), "Пост2.1");
    EXPECT_EQ(editor->KeyAction->currentIndex(), 2);
    EXPECT_EQ(editor->GroupBox1->title(), " Выносной пульт (Quil,Zeph)(активен)");
    EXPECT_EQ(editor->GroupBox2->title(), " Электронный ключ, клавиатура типа Glim(активен)");
    EXPECT_EQ(OverlayIndex(userNodes[1]), -1);
    EXPECT_FALSE(editor->Modified);
}

TEST_F(AccessEditorTest, UserWithoutKeyOrCodeIsInactive)
{
    Bind(3);
    EXPECT_EQ(editor->GroupBox1->title(), " Выносной пульт (Quil,Zeph)(отключен)");
    EXPECT_EQ(editor->GroupBox2->title(), " Электронный ключ, клавиатура типа Glim(отключен)");
    EXPECT_EQ(OverlayIndex(userNodes[2]), kInactiveOverlay);
    // Level 0 shows the first level; room levels offer only the event.
    EXPECT_EQ(editor->AccessLevel->currentIndex(), 0);
    ASSERT_EQ(editor->KeyAction->count(), 1);
    EXPECT_EQ(editor->KeyAction->itemText(0), "Формирование события");
}

// Copies raw record bytes so that a whole record can be compared at once, which also catches a
// change to a byte no accessor was asked about. The default length is one user record.
QByteArray RecordBytes(const quint8* p, int n = UserRecord::Size)
{
    return QByteArray(reinterpret_cast<const char*>(p), n);
}

TEST_F(AccessEditorTest, ANewUserIsAppliedAsShown)
{
    // A new configuration's user: all zeros.  The editor shows level 1
    // ("Доступ помещ.1") for the code and the key, and OK stores level 1.
    std::fill_n(Rec(Users, 3), UserRecord::Size, 0);
    Bind(3);
    EXPECT_EQ(editor->AccessLevel->currentText(), "Доступ помещ.1");
    EXPECT_EQ(editor->DallAccessLevel->currentText(), "Доступ помещ.1");
    EXPECT_EQ(editor->PartNamesCombo->currentText(), "Раздел 1");
    EXPECT_EQ(ApplyError(*editor), "");
    // Only the two level bytes differ from the zeroed record: byte 0 is the code level and byte 1
    // the key level. Everything else shown for a new user stores as zero.
    EXPECT_EQ(RecordBytes(Rec(Users, 3)), QByteArray::fromHex("0101000000000000000000000000"));
    // The name as shown, blank-padded to 16 with a NUL; the mask as shown.
    EXPECT_EQ(RecordBytes(Rec(UserNames, 3), 17), ToCp1251("Пользователь 3  ") + QByteArray(1, '\0'));
    EXPECT_EQ(RecordBytes(Rec(Masks, 3), 2), QByteArray::fromHex("0000"));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(3, 0));
}

TEST_F(AccessEditorTest, ApplyWithoutEditStoresWhatIsShown)
{
    // Values the lists have no item for: a new user's key level 0, a key
    // action beside a room level, a key partition beyond the partitions, an
    // administrator whose mask lacks partitions; spare bits set.
    const UserRecord u = User(4);
    u.SetCodeLevel(TAccessEditFrm::kAdministrator);
    u.SetKeyLevel(0);
    // Above the signed 32-bit range, so a signed conversion on the way to the widget or back would
    // spoil it.
    u.SetKeypadCode(4000000000u);
    u.SetKeyCode(0xFEDCBA987654ull);
    u.SetKeyAction(3);
    u.SetKeyPartition(9);
    Rec(Users, 4)[12] |= 0xC0;
    Rec(Users, 4)[13] |= 0xE0;
    PutLe16(Rec(Masks, 4), 0xF001);

    Bind(4);
    EXPECT_EQ(editor->KodeEdit->text(), "4000000000");
    EXPECT_EQ(editor->FakeKodeEdit->text(), "280223976814164");  // unsigned, never 0
    EXPECT_TRUE(Ticked(editor->CheckListBox2, 3));             // the administrator reaches all
    EXPECT_EQ(editor->DallAccessLevel->currentIndex(), 0);
    // The action and the partition as the device holds them, marked.
    EXPECT_EQ(editor->KeyAction->currentText(), "3 (вне списка)");
    EXPECT_TRUE(KeepsStoredChoice(editor->KeyAction));
    EXPECT_EQ(editor->PartNamesCombo->currentText(), "9 (вне списка)");
    EXPECT_TRUE(KeepsStoredChoice(editor->PartNamesCombo));
    // No edit was made between Bind and this Apply, so each difference in the bytes below comes
    // from showing and storing alone.
    EXPECT_EQ(ApplyError(*editor), "");
    // Level 8, key level 1, the code and key kept, action 3 and key
    // partition 9 kept; bits 6-7 of byte 12 and 5-7 of byte 13 kept.
    EXPECT_EQ(RecordBytes(Rec(Users, 4)), QByteArray::fromHex("080100286bee547698badcfef0e9"));
    // Every partition shown ticked, the bits above them as they were.
    EXPECT_EQ(GetLe16(Rec(Masks, 4)), 0xF00F);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(4, 9));
    // Binding and applying must not count as a partition change; only a choice made in the list is
    // announced.
    EXPECT_TRUE(partitionChanges.empty());
    EXPECT_EQ(userNodes[3]->text(0), "<4> Пользователь 4");
}

TEST_F(AccessEditorTest, TypedValuesAreStored)
{
    User(1).SetCodeLevel(TAccessEditFrm::kAdministrator);  // an administrator stays
    User(1).SetKeypadCode(999);
    Bind(2);
    Type(editor->NameEdit, "Охрана");
    Type(editor->KodeEdit, "123456");
    Pick(editor->AccessLevel, 5);  // "Мастер"
    Tick(editor->CheckListBox1, 2, false);
    Tick(editor->CheckListBox2, 0, true);
    Tick(editor->CheckListBox2, 2, true);
    // The order of these picks matters. The key level must leave the room levels first, and the
    // partition must be chosen next, because both decide what the action list holds. Only then
    // does row 1 mean the second arming type of partition 3.
    Pick(editor->DallAccessLevel, 3);  // "Пользователь"
    Pick(editor->PartNamesCombo, 2);
    ASSERT_EQ(editor->KeyAction->count(), 4);
    EXPECT_EQ(editor->KeyAction->itemText(1).trimmed(), "Пост3.2");
    Pick(editor->KeyAction, 1);
    // Covers both letter cases, single digits and an empty edit. The empty one counts as 0 and "7"
    // as 07, so with the first edit as the lowest byte the key becomes 0x070000FF2A01.
    const char* digits[6] = {"01", "2A", "fF", "0", "", "7"};
    for (int i = 0; i < 6; ++i)
        Type(editor->KeyEdits[size_t(i)], digits[i]);
    editor->IsKeyCheckBox->click();
    EXPECT_TRUE(editor->Modified);

    EXPECT_EQ(ApplyError(*editor), "");
    const UserRecord u = User(2);
    EXPECT_EQ(NameSlot(Rec(UserNames, 2)).Raw(), "Охрана          ");
    EXPECT_EQ(u.KeypadCode(), 123456u);
    EXPECT_EQ(u.CodeLevel(), 6);
    // Only row 2 was unticked, so only bit 2 is denied.
    EXPECT_EQ(u.DeniedArmingTypes(), 0b0100);
    EXPECT_EQ(GetLe16(Rec(Masks, 2)), 0b0101);
    EXPECT_EQ(u.KeyLevel(), 4);
    EXPECT_EQ(u.KeyPartition(), 2);
    EXPECT_EQ(u.KeyAction(), 1);
    EXPECT_EQ(u.KeyCode(), 0x070000FF2A01ull);
    EXPECT_TRUE(u.KeypadOnKeyInterface());
    EXPECT_EQ(userNodes[1]->text(0), "<2> Охрана");
    EXPECT_EQ(OverlayIndex(userNodes[1]), -1);
    EXPECT_FALSE(editor->Modified);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(2, 2));
    // The announced number counts from one: choosing row 2 reports 3, while the record and
    // OnApplied carry 2.
    EXPECT_EQ(partitionChanges, std::vector<int>{3});
}

TEST_F(AccessEditorTest, InvalidValuesGiveTheirMessageAndChangeNothing)
{
    // The duplicate case types this code as "004321". The match is made on the number, yet the
    // message quotes the text as typed.
    User(1).SetKeypadCode(4321);
    User(2).SetKeypadCode(1111);
    struct Case
    {
        const char* what;
        std::function<void(TAccessEditFrm*)> edit;
        QString message;
    };
    const std::vector<Case> cases = {
        {"empty name", [](TAccessEditFrm* e) { TypeInto(e->NameEdit, ""); },
         "Ошибка параметра 'Наименование':\nНаименование не может быть пустой строкой!"},
        {"duplicate code", [](TAccessEditFrm* e) { Type(e->KodeEdit, "004321"); },
         "Пароль: '004321'  уже закреплен за пользователем <1>!\n"},
        {"key digits", [](TAccessEditFrm* e) { Type(e->EKEdit3, "G1"); },
         "Ошибка параметра 'Пароль ключа':\nКод ключа задается шестнадцатеричными числами 00-FF!"},
        {"code too large", [](TAccessEditFrm* e) {
             // QLineEdit cuts text to its maximum length, so the limit is raised to let eleven
             // digits through to the range check in Apply.
             e->KodeEdit->setMaxLength(11);
             Type(e->KodeEdit, "99999999999");
         },
         "Ошибка параметра 'Пароль для ввода с пульта':\nПароль задается числом в диапазоне 0-4294967295!"},
        {"keypad code too large", [](TAccessEditFrm* e) {
             // Switches the key group to the keypad code, so that FakeKodeEdit is the edit in use.
             // The limit tested is six bytes, 2^48 - 1 = 281474976710655.
             e->IsKeyCheckBox->click();
             e->FakeKodeEdit->setMaxLength(15);
             Type(e->FakeKodeEdit, "999999999999999");
         },
         "Ошибка параметра 'Код доступа для ввода с пульта':\nКод задается числом в диапазоне 0-281474976710655!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Binding again drops the bad value left by the previous case, so each case has a single
        // invalid field.
        Bind(2);
        Type(editor->NameEdit, "Новое имя");  // a valid edit stored before nothing else
        Pick(editor->AccessLevel, 6);
        c.edit(editor);
        // Taken after the edits and before Apply. The pending name and level are valid, so an
        // Apply that stored them before reaching the bad field would show up as a changed image.
        const std::vector<quint8> before = Image();
        EXPECT_EQ(ApplyError(*editor), c.message);
        EXPECT_EQ(Image(), before);
        EXPECT_TRUE(editor->Modified);
        EXPECT_TRUE(applied.empty());
        EXPECT_EQ(userNodes[1]->text(0), "<2> Пользователь");
    }
}

TEST_F(AccessEditorTest, DuplicateSearchUsesTheUsersOwnIndexUnderAPartitionGroup)
{
    // A partition's user group lists users 3 and 5 only: user 5 is the
    // second sibling there, but the search and the message use its own index.
    QTreeWidgetItem* partition = AddNode(host.TreeView1(), nullptr, "Раздел 1", KindPartition, 15, 0);
    QTreeWidgetItem* group = AddNode(host.TreeView1(), partition, "Пользователи", KindList, 10);
    AddNode(host.TreeView1(), group, NumberedText(3, "Пользователь 3"), KindUser, 10, 3);
    // The last argument is the user's own index, 5, while the node's row in this group is 1.
    // Taking the row for the index would compare the user with the wrong records and number the
    // node wrongly.
    QTreeWidgetItem* five = AddNode(host.TreeView1(), group, NumberedText(5, "Пользователь 5"), KindUser, 10, 5);
    User(1).SetKeypadCode(777);
    User(4).SetKeypadCode(555);
    User(5).SetKeypadCode(888);  // its own code is no duplicate of itself
    Bind(5, five);
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(five->text(0), "<5> Пользователь 5");
    Type(editor->KodeEdit, "777");
    EXPECT_EQ(ApplyError(*editor), "Пароль: '777'  уже закреплен за пользователем <1>!\n");
    Type(editor->KodeEdit, "555");
    EXPECT_EQ(ApplyError(*editor), "Пароль: '555'  уже закреплен за пользователем <4>!\n");
    // Code 0 is no code and never a duplicate.
    User(1).SetKeypadCode(0);
    // An empty edit counts as code 0. User 1 now holds 0 as well, so this Apply succeeds only if
    // zeros are left out of the comparison.
    Type(editor->KodeEdit, "");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(User(5).KeypadCode(), 0u);
}

TEST_F(AccessEditorTest, UserCountOfTheDeviceIsClampedToThePage)
{
    // Far more users than the six records in the image. Without the clamp the duplicate search
    // would read past the Users table into the tables behind it.
    engine.DeviceInfo.SetUserCount(250);
    // User 5 is the last one in the image, so finding this code shows that the clamp does not cut
    // the search short either.
    User(5).SetKeypadCode(31337);
    Bind(1);
    Type(editor->KodeEdit, "31337");
    EXPECT_EQ(ApplyError(*editor), "Пароль: '31337'  уже закреплен за пользователем <5>!\n");
    // A code nobody has makes the search run through its whole range and end without a match.
    Type(editor->KodeEdit, "12");
    EXPECT_EQ(ApplyError(*editor), "");
}

TEST_F(AccessEditorTest, ANameOfBlanksIsAName)
{
    Bind(2);
    TypeInto(editor->NameEdit, "   ");
    EXPECT_EQ(ApplyError(*editor), "");
    // Blanks alone are accepted where an empty text is refused. The slot is filled to its 16
    // characters, and the node label drops them again.
    EXPECT_EQ(NameSlot(Rec(UserNames, 2)).Raw(), QString(16, ' '));
    EXPECT_EQ(userNodes[1]->text(0), "<2> ");
}

TEST_F(AccessEditorTest, UserZeroIsNotSearchedForDuplicates)
{
    // User 0 has no node: its code is nobody's duplicate.
    User(0).SetKeypadCode(4242);
    User(1).SetKeypadCode(1111);
    Bind(2);
    TypeInto(editor->KodeEdit, "1111");
    EXPECT_EQ(ApplyError(*editor), "Пароль: '1111'  уже закреплен за пользователем <1>!\n");
    TypeInto(editor->KodeEdit, "4242");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(User(2).KeypadCode(), 4242u);
}

// Taking the level from the last administrator is refused by the page when
// it writes the user, not by the editor: the editor stores what it shows.
TEST_F(AccessEditorTest, TheEditorStoresALevelTakenFromTheLastAdministrator)
{
    User(2).SetCodeLevel(TAccessEditFrm::kAdministrator);
    User(2).SetKeypadCode(1000);
    Bind(2);
    Pick(editor->AccessLevel, 3);
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(User(2).CodeLevel(), 4);
    Bind(2);
    // The other way to lose the last administrator's access: this button clears the keypad code,
    // which is then stored as 0.
    editor->SpeedButton4->click();
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(User(2).KeypadCode(), 0u);
}

TEST_F(AccessEditorTest, AdministratorReachesEveryPartition)
{
    User(1).SetCodeLevel(TAccessEditFrm::kAdministrator);
    User(1).SetKeypadCode(5);
    Bind(2);
    Pick(editor->AccessLevel, TAccessEditFrm::kAdministrator - 1);
    for (int p = 0; p < kPartitions; ++p)
        EXPECT_TRUE(Ticked(editor->CheckListBox2, p));
    // While the administrator level is chosen, a tick taken away comes straight back, so the
    // stored mask has all four partition bits, 0x000F.
    Tick(editor->CheckListBox2, 1, false);
    EXPECT_TRUE(Ticked(editor->CheckListBox2, 1));
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(GetLe16(Rec(Masks, 2)), 0x000F);
    EXPECT_EQ(User(2).CodeLevel(), TAccessEditFrm::kAdministrator);
}

TEST_F(AccessEditorTest, RoomLevelsStoreTheEventAction)
{
    User(2).SetKeyLevel(4);
    User(2).SetKeyAction(3);
    Bind(2);
    EXPECT_EQ(editor->KeyAction->count(), 4);
    // Row 1 is key level 2, a room level. Picking it rebuilds the action list with the event
    // alone, so the old action 3 is stored as 0. Merely binding a record with such a mismatch
    // keeps the stored action instead.
    Pick(editor->DallAccessLevel, 1);
    ASSERT_EQ(editor->KeyAction->count(), 1);
    EXPECT_EQ(editor->KeyAction->currentText(), "Формирование события");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(User(2).KeyAction(), 0);
    EXPECT_EQ(User(2).KeyLevel(), 2);
}

TEST_F(AccessEditorTest, KeypadCodeOnTheKeyInterface)
{
    Bind(2);
    editor->IsKeyCheckBox->click();
    EXPECT_EQ(editor->ReadKeyButton->text(), "Считать код");
    // isHidden tells whether the widget itself was hidden; isVisible would also depend on its
    // parents being on screen.
    EXPECT_FALSE(editor->FakeKodeEdit->isHidden());
    EXPECT_TRUE(editor->EKEdit1->isHidden());
    Type(editor->FakeKodeEdit, "654321");  // 0x09FBF1
    // The decimal code and the key edits show the same six bytes: 654321 is 0x09FBF1, so the
    // lowest byte F1 comes first.
    EXPECT_EQ(KeyDigits(), "F1FB09000000");
    EXPECT_EQ(editor->GroupBox2->title(), " Электронный ключ, клавиатура типа Glim(активен)");
    // The same button asks for a code or a key depending on the check box, hence the two counters.
    editor->ReadKeyButton->click();
    EXPECT_EQ(host.CodeReads, 1);
    EXPECT_EQ(host.KeyReads, 0);
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(User(2).KeyCode(), 654321u);

    // Deleting the keypad code clears the key bytes.
    editor->SpeedButton5->click();
    EXPECT_EQ(KeyDigits(), "000000000000");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(User(2).KeyCode(), 0u);
}

TEST_F(AccessEditorTest, ReadKeysAreAssignedAndAnnounced)
{
    const quint8 key[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    Bind(2);
    editor->ReadKeyButton->click();
    EXPECT_EQ(host.KeyReads, 1);
    // The button click only asks the host to read. The test delivers the answer itself, with the
    // lowest byte first, and the message prints the number highest byte first.
    editor->AssignReadKey(key);
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Messages[0], "Cчитан и присвоен пользователю ключ с кодом: 665544332211");
    EXPECT_TRUE(ui.Messages[0].startsWith('C'));  // a Latin capital
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(User(2).KeyCode(), 0x665544332211ull);
    EXPECT_EQ(Rec(Users, 2)[6], 0x11);

    Bind(3);
    editor->IsKeyCheckBox->click();
    // Lowest byte first again: 0x39 and 0x30 make 0x3039, which is 12345. With the check box on,
    // the bytes are announced and shown as a decimal code.
    const quint8 code[6] = {0x39, 0x30, 0, 0, 0, 0};
    editor->AssignReadKey(code);
    ASSERT_EQ(ui.Messages.size(), 2);
    EXPECT_EQ(ui.Messages[1], "Cчитан и присвоен пользователю код доступа: 12345");
    EXPECT_EQ(editor->FakeKodeEdit->text(), "12345");
}

TEST_F(AccessEditorTest, RevertRestoresTheShownValues)
{
    User(2).SetKeypadCode(42);
    User(2).SetCodeLevel(4);
    Bind(2);
    // Apply may rewrite values that the lists cannot show, such as a key level 0 becoming 1. Doing
    // that before the snapshot leaves the final comparison to test Revert alone.
    EXPECT_EQ(ApplyError(*editor), "");  // the record as the editor stores it
    const std::vector<quint8> before = Image();
    Bind(2);
    Type(editor->NameEdit, "Другое");
    Type(editor->KodeEdit, "9");
    Pick(editor->AccessLevel, 1);
    Type(editor->EKEdit2, "AB");
    editor->IsKeyCheckBox->click();
    editor->Revert();
    EXPECT_EQ(editor->NameEdit->text(), "Пользователь 2");
    EXPECT_EQ(editor->KodeEdit->text(), "000042");
    EXPECT_EQ(editor->AccessLevel->currentIndex(), 3);
    EXPECT_EQ(editor->EKEdit2->text(), "00");
    EXPECT_FALSE(editor->IsKeyCheckBox->isChecked());
    EXPECT_FALSE(editor->Modified);
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Image(), before);
}

TEST_F(AccessEditorTest, SinglePartitionPanel)
{
    // Partitions 2 and 3, neither of which this panel shows. Their bits must survive when the
    // ticked partition 1 adds bit 0, so 0x0006 becomes 0x0007.
    PutLe16(Rec(Masks, 2), 0x0006);
    User(2).SetKeyPartition(3);
    // A partition count of 0 stands for a panel without partitions: the editor shows a single
    // fixed "Раздел 1". The stored key partition 3 is replaced by 0, not kept as an entry outside
    // the list.
    Bind(2, nullptr, 0);
    EXPECT_FALSE(editor->PartNamesCombo->isEnabled());
    EXPECT_FALSE(editor->CheckListBox2->isEnabled());
    ASSERT_EQ(editor->CheckListBox2->count(), 1);
    EXPECT_EQ(editor->CheckListBox2->item(0)->text(), "Раздел 1");
    EXPECT_TRUE(Ticked(editor->CheckListBox2, 0));
    EXPECT_EQ(editor->PartNamesCombo->currentText(), "Раздел 1");
    Type(editor->KodeEdit, "2468");
    EXPECT_EQ(ApplyError(*editor), "");
    // Shown: partition 1 for the code and the key.
    EXPECT_EQ(GetLe16(Rec(Masks, 2)), 0x0007);
    EXPECT_EQ(User(2).KeyPartition(), 0);
    EXPECT_EQ(User(2).KeypadCode(), 2468u);
}

TEST_F(AccessEditorTest, KeyEditsTakeHexDigitsOnly)
{
    Bind(2);
    editor->EKEdit1->clear();
    // Real key events pass through the edit's input check one character at a time, so "z" and "q"
    // are dropped and "9" stays. The setText in Type goes round that check, which is how another
    // test gets "G1" as far as Apply.
    QTest::keyClicks(editor->EKEdit1, "z9q");
    EXPECT_EQ(editor->EKEdit1->text(), "9");
    editor->KodeEdit->clear();
    QTest::keyClicks(editor->KodeEdit, "1a2");
    EXPECT_EQ(editor->KodeEdit->text(), "12");
}
