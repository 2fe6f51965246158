// The user editors of the compact panels, through their fields: names and
// roles, the code shown unsigned, keys stored whole and only when changed,
// duplicates refused by the GSM form naming the first user that holds them
// (the radio form takes them), the key interface mode of the GSM form and a
// key read taken over.

#include "CompactSupport.h"
#include "editors/AcEditFrmXeb.h"
#include "protocol/Records.h"
#include "support/Typing.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <array>
#include <memory>

namespace {
// A user table of count records and the tree nodes of its users.
struct UserTable
{
    explicit UserTable(int count) : bytes(size_t(14 * count), 0), count(count)
    {
        for (int u = 0; u < count; ++u)
            nodes.push_back(AddNode(&tree, nullptr, QString::number(u + 1), KindUser, 10, u));
    }
    UserRecord User(int u) { return UserRecord(bytes.data() + 14 * u); }
    QTreeWidget tree;
    std::vector<quint8> bytes;
    std::vector<QTreeWidgetItem*> nodes;
    int count;
};

// Types a key, most significant byte first, field by field.
void TypeKey(TAcEditXebBase& form, const QString& twelveDigits)
{
    for (int i = 0; i < 6; ++i)
        TypeInto(form.EKEdits[size_t(5 - i)], twelveDigits.mid(2 * i, 2));
}

template <class Form>
struct Bound
{
    UserTable table;
    Form form;
    std::vector<int> applied;
    Bound(int count, int user) : table(count)
    {
        form.OnApplied = [this](int index, int) { applied.push_back(index); };
        form.ShowMessage = [this](const QString& text) { messages << text; };
        Bind(user);
    }
    void Bind(int user) { form.BindUser(table.nodes[size_t(user)], table.bytes.data(), table.count); }
    QStringList messages;
};

QString ApplyError(TAcEditXebBase& form)
{
    try {
        form.Apply();
    } catch (const TEditError& e) {
        return e.Text;
    }
    return {};
}
}  // namespace

TEST(AcEditFrmXeb, NamesAndRolesByPosition)
{
    const std::tuple<int, int, QString> cases[] = {
        {24, 1, "Пользователь 1"},
        {24, 20, "Пользователь 20"},
        {24, 21, "Пользователь 21 (снятие-постановка 24х часовых зон)"},
        {24, 22, "Пользователь 22 (ключ отметки)"},
        {24, 23, "Пользователь 23 (администратор)"},
        {24, 24, "Пользователь 24 (администратор)"},
        {12, 9, "Пользователь 9 (снятие-постановка 24х часовых зон)"},
        {12, 10, "Пользователь 10 (ключ отметки)"},
        {12, 11, "Пользователь 11 (администратор)"},
        {12, 8, "Пользователь 8"},
    };
    for (const auto& [count, user, name] : cases) {
        Bound<TAcEditFrmXebGSM> b(count, user - 1);
        EXPECT_EQ(b.form.NameEdit->text(), name);
    }
    Bound<TAcEditFrmXeb> x(24, 22);
    EXPECT_EQ(x.form.NameEdit->text(), "Пользователь 23 (администратор)");
    EXPECT_EQ(x.form.objectName(), "AcEditFrmXeb");
    EXPECT_EQ(x.form.Tag, KindUser);
}

TEST(AcEditFrmXeb, CodeUnsignedKeyStoredWholeOnlyWhenChanged)
{
    Bound<TAcEditFrmXeb> b(24, 4);
    const UserRecord r = b.table.User(4);
    // A stored code above the signed range shows as the unsigned number.
    std::memcpy(r.Data(), QByteArray::fromHex("0102FFFFFFFF0102030405060D0E").constData(), 14);
    b.Bind(4);
    EXPECT_EQ(b.form.KodeEdit->text(), "4294967295");
    EXPECT_EQ(b.form.Label3->text(), "Код доступа (активен)");
    EXPECT_EQ(OverlayIndex(b.table.nodes[4]), -1);
    // A new code typed; the key untouched stays as stored.
    TypeInto(b.form.KodeEdit, "654321");
    EXPECT_TRUE(b.form.Modified);
    EXPECT_EQ(b.form.KeyEditTag, 0);
    b.form.Apply();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.Data()), 14),
              QByteArray::fromHex("0102F1FB09000102030405060D0E"));
    EXPECT_EQ(b.applied, std::vector<int>{4});
    EXPECT_FALSE(b.form.Modified);

    // A key typed field by field: EKEdit1 is byte 6.
    TypeKey(b.form, "A1B2C3D4E5F6");
    EXPECT_EQ(b.form.KeyEditTag, 1);
    b.form.Apply();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.Data() + 6), 6), QByteArray::fromHex("F6E5D4C3B2A1"));

    // A field that holds no number stores nothing of the key.
    b.form.EKEdits[2]->setText("G");
    b.form.EKEdit1Change();
    EXPECT_TRUE(ApplyError(b.form).startsWith("Ошибка параметра 'Пароль ключа'"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.Data() + 6), 6), QByteArray::fromHex("F6E5D4C3B2A1"));

    // Cleared code and key: the user is off; bytes 0-1 and 12-13 never change.
    b.Bind(4);
    b.form.SpeedButton1->click();
    b.form.SpeedButton4->click();
    b.form.Apply();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(r.Data()), 14),
              QByteArray::fromHex("010200000000000000000000" "0D0E"));
    EXPECT_EQ(b.form.Label3->text(), "Код доступа (отключен)");
    EXPECT_EQ(OverlayIndex(b.table.nodes[4]), kInactiveOverlay);

    // Letters are dropped from the code field.
    TypeInto(b.form.KodeEdit, "12a3");
    EXPECT_EQ(b.form.KodeEdit->text(), "123");
}

TEST(AcEditFrmXeb, TheGsmFormRefusesADuplicateCodeOrKeyNamingTheFirstUser)
{
    // Users 3 and 7 hold code 1111 and a key; user 10 is edited.
    Bound<TAcEditFrmXebGSM> b(12, 0);
    b.form.IsKeyCheckBox->setChecked(false);
    b.table.User(2).SetKeypadCode(1111);
    b.table.User(6).SetKeypadCode(1111);
    b.table.User(6).SetKeyCode(0x0000A1B2C3D4E5F6ull);
    b.table.User(8).SetKeyCode(0x0000A1B2C3D4E5F6ull);
    b.Bind(9);
    const std::vector<quint8> before = b.table.bytes;
    TypeInto(b.form.KodeEdit, "1111");
    EXPECT_EQ(ApplyError(b.form), "Данный код уже используется у 'Пользователя 3'");
    EXPECT_EQ(b.table.bytes, before);
    TypeInto(b.form.KodeEdit, "2222");
    TypeKey(b.form, "A1B2C3D4E5F6");
    EXPECT_EQ(ApplyError(b.form), "Данный ключ уже используется у 'Пользователя 7'");
    EXPECT_EQ(b.table.bytes, before);
    EXPECT_TRUE(b.applied.empty());
    // Code 0 and an empty key are never duplicates; a user's own values are not.
    b.form.SpeedButton4->click();
    b.form.SpeedButton1->click();
    EXPECT_EQ(ApplyError(b.form), "");
    b.Bind(2);
    TypeInto(b.form.KodeEdit, "1111");
    EXPECT_EQ(ApplyError(b.form), "Данный код уже используется у 'Пользователя 7'");
    b.Bind(6);
    EXPECT_EQ(ApplyError(b.form), "Данный код уже используется у 'Пользователя 3'");

    // User 9 already shares user 7's key: changing only its code is refused
    // too, as every apply looks at the key the boxes show.
    b.table.User(6).SetKeypadCode(0);
    b.Bind(8);
    const std::vector<quint8> shared = b.table.bytes;
    TypeInto(b.form.KodeEdit, "3333");
    EXPECT_EQ(b.form.KeyEditTag, 0);
    EXPECT_EQ(ApplyError(b.form), "Данный ключ уже используется у 'Пользователя 7'");
    EXPECT_EQ(b.table.bytes, shared);
}

TEST(AcEditFrmXeb, TheRadioFormTakesACodeOrKeyAnotherUserHolds)
{
    Bound<TAcEditFrmXeb> b(24, 0);
    b.table.User(2).SetKeypadCode(1111);
    b.table.User(6).SetKeyCode(0x0000A1B2C3D4E5F6ull);
    b.Bind(9);
    TypeInto(b.form.KodeEdit, "1111");
    TypeKey(b.form, "A1B2C3D4E5F6");
    EXPECT_EQ(ApplyError(b.form), "");
    EXPECT_EQ(b.table.User(9).KeypadCode(), 1111u);
    EXPECT_EQ(b.table.User(9).KeyCode(), 0x0000A1B2C3D4E5F6ull);
    EXPECT_EQ(b.applied, std::vector<int>{9});
}

TEST(AcEditFrmXebGSM, KeyInterfaceMode)
{
    Bound<TAcEditFrmXebGSM> b(12, 0);
    // Nothing set: the empty key and code 0 agree, the mode is on.
    EXPECT_TRUE(b.form.IsKeyCheckBox->isChecked());
    EXPECT_EQ(b.form.ReadKeyButton->text(), "Считать код пульта");
    EXPECT_FALSE(b.form.EKEdits[0]->isVisibleTo(&b.form));
    EXPECT_EQ(b.form.Label3->text(), "Код доступа (отключен)");
    // A typed code goes into the key, least significant byte in EKEdit1.
    TypeInto(b.form.KodeEdit, "123456");
    EXPECT_EQ(b.form.EKEdits[0]->text(), "40");
    EXPECT_EQ(b.form.EKEdits[1]->text(), "E2");
    EXPECT_EQ(b.form.EKEdits[2]->text(), "01");
    EXPECT_EQ(b.form.EKEdits[3]->text(), "00");
    EXPECT_EQ(b.form.EKEdits[5]->text(), "00");
    b.form.Apply();
    EXPECT_EQ(b.table.User(0).KeypadCode(), 123456u);
    EXPECT_EQ(b.table.User(0).KeyCode(), 123456u);

    // A user whose key differs from its code opens with the mode off.
    b.table.User(1).SetKeypadCode(5);
    b.table.User(1).SetKeyCode(0x1122);
    b.Bind(1);
    EXPECT_FALSE(b.form.IsKeyCheckBox->isChecked());
    EXPECT_EQ(b.form.ReadKeyButton->text(), "Считать электронный ключ");
    EXPECT_TRUE(b.form.EKEdits[0]->isVisibleTo(&b.form));
    // Switching asks first; No leaves the mode and the key as they were.
    THostedEngine hosted;
    RegisterCompactPages();
    hosted.engine.CreateDeviceItemClick(65);
    auto* page = dynamic_cast<TCommForm*>(hosted.engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    // The page owns its editors.
    auto* form = new TAcEditFrmXebGSM(page);
    form->BindUser(b.table.nodes[1], b.table.bytes.data(), b.table.count);
    hosted.ui.YesNo = {false, true};
    form->IsKeyCheckBox->click();
    ASSERT_EQ(hosted.ui.Questions.size(), 1);
    EXPECT_TRUE(hosted.ui.Questions.at(0).startsWith("Ранее с этим пользователем был связан код электронного ключа"));
    EXPECT_FALSE(form->IsKeyCheckBox->isChecked());
    EXPECT_EQ(form->KeyAsCodeText(), QString::number(0x1122));
    // Yes: the code replaces the key; the read button reads a keypad code.
    form->IsKeyCheckBox->click();
    EXPECT_TRUE(form->IsKeyCheckBox->isChecked());
    EXPECT_EQ(form->KeyAsCodeText(), "5");
    EXPECT_FALSE(form->EKEdits[0]->isVisibleTo(form));
    form->ReadKeyButton->click();
    EXPECT_EQ(hosted.host.CodeReads, 1);
    EXPECT_EQ(hosted.host.KeyReads, 0);
    form->Apply();
    EXPECT_EQ(b.table.User(1).KeyCode(), 5u);
    hosted.engine.SetPage(nullptr);
}

TEST(AcEditFrmXeb, AKeyReadIsShownAndStoredByTheNextApply)
{
    Bound<TAcEditFrmXeb> b(24, 3);
    const quint8 key[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0xF6};
    b.form.KeyReceived(key);
    EXPECT_EQ(b.form.EKEdits[0]->text(), "01");
    EXPECT_EQ(b.form.EKEdits[5]->text(), "F6");
    EXPECT_TRUE(b.form.Modified);
    EXPECT_EQ(b.messages, QStringList{"Cчитан и присвоен пользователю ключ: F60504030201"});
    EXPECT_EQ(b.table.User(3).KeyCode(), 0u);
    b.form.Apply();
    EXPECT_EQ(b.table.User(3).KeyCode(), 0xF60504030201ull);

    Bound<TAcEditFrmXebGSM> g(12, 3);
    ASSERT_TRUE(g.form.IsKeyCheckBox->isChecked());
    const quint8 code[6] = {0x40, 0xE2, 0x01, 0, 0, 0};
    g.form.KeyReceived(code);
    EXPECT_EQ(g.form.KodeEdit->text(), "123456");
    EXPECT_EQ(g.messages, QStringList{"Cчитан и присвоен пользователю код доступа: 123456"});
}
