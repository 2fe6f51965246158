// No key or code reaches the protocol log in the clear.  The real window
// with its log pane shown ("-DEBUG") against the simulated panel on a
// pseudo-terminal, and the session engine through the simulated receiver:
// a whole read, a key presented at the reader and a user's key written show
// every key and code byte as "**", in requests and replies.

#include "editors/AcEditFrmXar.h"
#include "editors/AccessEditForm.h"
#include "models/compact/ZukPage.h"
#include "models/smallradio/SmallRadioPage.h"
#include "pages/SmallDialogs.h"
#include "protocol/Cp1251.h"
#include "protocol/Request.h"
#include "support/PanelFixtures.h"
#include "support/ReceiverFixture.h"
#include "window/WindowSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// User u's key: E1 E2 E3 E4 E5 u; the key at the reader: D1 .. D6.  Runs of
// three of these bytes are met nowhere else in a log.
QByteArray UserKey(int u)
{
    return QByteArray::fromHex("E1E2E3E4E5") + char(u);
}
const QByteArray kReaderKey = QByteArray::fromHex("D1D2D3D4D5D6");
const QStringList kKeyRuns = {"E1 E2 E3", "E3 E4 E5", "D1 D2 D3", "D4 D5 D6"};

// The text holds none of the runs, and some key was masked in it.
void ExpectKeysHidden(const QString& log, const QStringList& runs)
{
    EXPECT_TRUE(log.contains("** ** ** ** ** **")) << log.toStdString();
    for (const QString& run : runs)
        EXPECT_FALSE(log.contains(run)) << run.toStdString() << "\n" << log.toStdString();
}

struct KeysOutOfLog : SimWindowFixture
{
    KeysOutOfLog()
    {
        DebugFlag = true;
        RegisterZukPages();
        RegisterSmallRadioPages();
    }
    ~KeysOutOfLog() override { DebugFlag = false; }
    // The log pane's text, once the pending lines are shown.
    QString Pane()
    {
        Spin(300);
        EXPECT_TRUE(form->Panel3->isVisible());
        return form->Memo1->toPlainText();
    }
    // The editor of user `row` (0-based), opened by a click on its row.
    TEditForm* OpenUser(int row)
    {
        QTreeWidgetItem* users = ChildNode(Tree(), nullptr, "Пользователи");
        if (!users || users->childCount() <= row)
            return nullptr;
        users->setExpanded(true);
        ClickNode(Tree(), users->child(row));
        return form->ShownEditor();
    }
    // The key at the reader taken with the editor's read button.
    bool ReadKeyAtTheReader(QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        return WaitUntil([&] { return form->ProgressForm.isNull(); }, 10000) &&
               WaitUntil([&] { return form->Main.IdleFlag() == 1 && !form->Main.IsBusy(); }, 5000);
    }
    bool ApplyWithOk()
    {
        if (!WaitUntil([&] { return form->ActionOK->isEnabled(); }))
            return false;
        form->ActionOK->trigger();
        return WaitUntil([&] { return form->Main.IdleFlag() == 1 && !form->Main.IsBusy(); }, 10000);
    }
};

// Types the two hex digits of each key byte into the six key fields, byte 0
// first.
void TypeKey(const THexKeyEdits& edits, const char* digits)
{
    for (int i = 0; i < 6; ++i) {
        QLineEdit* edit = edits[size_t(i)];
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(digits + 2 * i, 2));
    }
}
}  // namespace

// The Zuk reads its users' keys as type 45, writes them as type 5 of six
// bytes, and reads a key at the reader with command 14.
TEST_F(KeysOutOfLog, ZukKeysReadFromTheReaderAndWritten)
{
    ASSERT_TRUE(Start(64));
    for (int u = 0; u < 24; ++u)
        sim.Device.SetRecord(5, quint8(u), UserKey(u));
    sim.Device.KeyBytes = kReaderKey;
    OpenConnected();
    ASSERT_TRUE(Read());
    ASSERT_NE(dynamic_cast<TVarskZuk*>(form->Main.CurrentPage()), nullptr);
    ExpectKeysHidden(Pane(), kKeyRuns);

    auto* editor = dynamic_cast<TAcEditFrmZuk*>(OpenUser(3));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->ReadKeyButton, nullptr);
    ASSERT_TRUE(ReadKeyAtTheReader(editor->ReadKeyButton));
    EXPECT_EQ(editor->EKEdits[0]->text(), "D1");
    ASSERT_TRUE(ApplyWithOk());
    EXPECT_EQ(sim.Device.Record(5, 3), kReaderKey);
    const QString log = Pane();
    EXPECT_TRUE(log.contains("Чтение электронного ключа")) << log.toStdString();
    ExpectKeysHidden(log, kKeyRuns);
}

// The small radio panel writes a user's key as type 5 of six bytes.
TEST_F(KeysOutOfLog, SmallRadioKeyWritten)
{
    ASSERT_TRUE(Start(32));
    for (int u = 0; u < 12; ++u)
        sim.Device.SetRecord(5, quint8(u), UserKey(u));
    OpenConnected();
    ASSERT_TRUE(Read());
    auto* editor = dynamic_cast<TAcEditFrmXar*>(OpenUser(0));
    ASSERT_NE(editor, nullptr);
    TypeKey(editor->EKEdits, "C1C2C3C4C5C6");
    ASSERT_TRUE(ApplyWithOk());
    EXPECT_EQ(sim.Device.Record(5, 0), QByteArray::fromHex("C1C2C3C4C5C6"));
    ExpectKeysHidden(Pane(), kKeyRuns + QStringList{"C1 C2 C3", "C4 C5 C6"});
}

// The 8-input GSM panel: its 14-byte user records carry the keypad code and
// the key (every user's code its own); its SIM card's log line reads the
// access point only, even when the access point fills its field and the user
// and password follow it.
TEST_F(KeysOutOfLog, EightInputGsmUsersAndSimCards)
{
    ASSERT_TRUE(Start(69));
    for (int u = 0; u < 33; ++u)
        sim.Device.SetRecord(5, quint8(u),
                             QByteArray::fromHex("0808B1B2B3") + char(u) + UserKey(u) + QByteArray(2, '\0'));
    QByteArray name = ToCp1251("Охранник");
    name.resize(sim.Device.Record(6, 1).size() - 1, ' ');
    name += '\0';
    sim.Device.SetRecord(6, 1, name);
    const QString apn = "internet.example.apn.name.long.x";  // 32 characters, no NUL
    QByteArray sim0 = ToCp1251(apn) + ToCp1251("gprsuser");
    sim0.resize(50, '\0');
    sim0 += ToCp1251("secretpw");
    sim0.resize(68, '\0');
    sim.Device.SetRecord(89, 0, sim0);
    sim.Device.KeyBytes = kReaderKey;
    OpenConnected();
    ASSERT_TRUE(Read());
    QString log = Pane();
    ExpectKeysHidden(log, kKeyRuns + QStringList{"B1 B2 B3"});
    const QString marks(20, QChar(0x2116));
    EXPECT_TRUE(log.contains(marks + " SIM1:" + apn + "\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("gprsuser"));
    EXPECT_FALSE(log.contains("secretpw"));
    EXPECT_FALSE(log.contains("73 65 63 72"));  // "secr"

    auto* editor = dynamic_cast<TAccessEditFrm*>(OpenUser(0));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(ReadKeyAtTheReader(editor->ReadKeyButton));
    EXPECT_EQ(editor->EKEdit1->text(), "D1");
    ASSERT_TRUE(ApplyWithOk());
    EXPECT_EQ(sim.Device.Record(5, 1).mid(6, 6), kReaderKey);
    ExpectKeysHidden(Pane(), kKeyRuns + QStringList{"B1 B2 B3"});
}

// A SIM card answered one byte short, and one byte long: a size no device
// uses, so the record is hidden whole and no byte of its password shows.
TEST_F(KeysOutOfLog, ASimCardOfAnotherSizeShowsNoPasswordByte)
{
    ASSERT_TRUE(Start(69));
    QByteArray sim0 = ToCp1251("internet");
    sim0.resize(32, '\0');
    sim0 += ToCp1251("user");
    sim0.resize(50, '\0');
    sim0 += ToCp1251("secret1");
    sim0.resize(68, '\0');
    ASSERT_TRUE(sim.Device.SetRecord(89, 0, sim0));
    OpenConnected();
    const QStringList password = {"73 65 63", "65 63 72", "63 72 65", "72 65 74", "65 74 31"};
    for (const int size : {67, 69}) {
        SCOPED_TRACE(size);
        sim.Device.Faults.ReadLengths = {{quint16(89 << 8), size}};
        form->Memo1->clear();
        ASSERT_TRUE(Read());
        const QString log = Pane();
        EXPECT_TRUE(log.contains(QString("** ").repeated(size))) << log.toStdString();
        for (const QString& run : password)
            EXPECT_FALSE(log.contains(run)) << run.toStdString() << "\n" << log.toStdString();
    }
}

// Through the receiver the same records travel in network frames.
namespace {
struct ZukThroughTheReceiver : ReceiverFixture, TPanelHost
{
    ZukThroughTheReceiver() : ReceiverFixture(64), TPanelHost(RegisterZukPages) { engine.NetSendWait = 0; }
    ~ZukThroughTheReceiver() override
    {
        engine.ActionStopExecute();
        engine.SetPage(nullptr);
    }
};
}  // namespace

TEST_F(ZukThroughTheReceiver, KeysReadFromTheReaderAndWritten)
{
    TDeviceSimulator& device = object->Device;
    device.SetModel(SimModelFor(64));
    for (int u = 0; u < 24; ++u)
        device.SetRecord(5, quint8(u), UserKey(u));
    device.KeyBytes = kReaderKey;
    device.SetSerial(1234567);
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(60000));
    auto* page = dynamic_cast<TVarskZuk*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ConfigBlock[22 + 6 * 3], 0xE1);

    engine.QueueCommand(CmdReadKey, 1, 3);
    engine.SendNext();
    ASSERT_TRUE(WaitUntil([&] { return LogHas("Чтение электронного ключа"); }, 10000));
    ASSERT_TRUE(WaitIdle());

    std::copy(kReaderKey.begin(), kReaderKey.end(), page->ConfigBlock.begin() + 22 + 6 * 5);
    page->WriteUser(5, 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(device.Record(5, 5), kReaderKey);
    EXPECT_EQ(engine.FailedReplies, 0);
    ExpectKeysHidden(log.join('\n'), kKeyRuns);
}
