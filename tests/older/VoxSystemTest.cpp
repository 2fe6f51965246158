// The RS-485 variant's own system settings editor and its buttons against
// the simulated device on a pseudo-terminal: the remote-control permission
// of type 48, the device clock read and written, the remote access code (never
// in the log in clear), a cancelled login that leaves nothing queued; and the
// bulk load over the receiver link that reads again exactly what was dropped.

#include "OlderRoad.h"
#include "models/older/OlderVariants.h"
#include "models/older/TimeFormVox.h"
#include "support/LaidOut.h"
#include "support/ReceiverFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {
// Opens the editor after a full load from the simulated device, works it through its widgets and
// judges the result by the frames sent, the device's records and the log. OpenSystem comes first
// in the serial tests: it runs the load, selects the tree node and empties both logs, so that
// later checks see just the test's own exchange. After a click a test waits for the engine to go
// idle before it reads anything. The last fixture has its own host and tree and compares the
// requests that follow a bulk load with a list of dropped records.
struct VoxSystem : OlderRoad
{
    explicit VoxSystem(int code = 48) : OlderRoad(code) {}

    TTimeFormVox* OpenSystem()
    {
        engine.ActionLoadFromDeviceExecute();
        // A load that does not end in time, or that leaves a page of another class, gives nullptr,
        // so a caller has to assert the form before using it.
        if (!WaitIdle(60000) || !dynamic_cast<TVarskVox*>(engine.CurrentPage()))
            return nullptr;
        host.Panel()->show();
        tree->setCurrentItem(Top("Системные настройки"));
        // Its buttons are clicked as a user clicks them: once the editor
        // is on screen at its size.
        auto* form = dynamic_cast<TTimeFormVox*>(host.ShownEditor());
        if (!form || !WaitLaidOut(form))
            return nullptr;
        // Emptied after the load, so that exact comparisons of Requests() are not filled with its
        // reads.
        sim.Device.ClearLog();
        log.clear();
        return form;
    }
    // Looks within one log line at a time: a text split over two lines is not found.
    bool LogHas(const QString& text) const
    {
        for (const QString& l : log)
            if (l.contains(text))
                return true;
        return false;
    }
};

struct VoxSystem22 : VoxSystem
{
    VoxSystem22() : VoxSystem(22) {}
};

// Returns a copy with bit 0 of byte 6 set or cleared and the other bits kept: 0x05 becomes 0x04
// when off. The record must have at least seven bytes.
QByteArray ChannelsWithRemoteBit(const QByteArray& channels, bool on)
{
    QByteArray b = channels;
    b[6] = char(on ? (b[6] | 1) : (b[6] & ~1));
    return b;
}
}  // namespace

TEST_F(VoxSystem, TheRemoteControlBoxOfType48WritesItsBit)
{
    // The bit is set before the load, because the editor shows what was loaded.
    sim.Device.SetRecord(9, 0, ChannelsWithRemoteBit(sim.Device.Record(9, 0), true));
    sim.Device.SetSerial(0x01020304);
    TTimeFormVox* form = OpenSystem();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->RemoteCheckBox->isVisibleTo(form));
    EXPECT_TRUE(form->RemoteCheckBox->isChecked());
    EXPECT_TRUE(form->RemoteCheckBox->isEnabled());
    EXPECT_TRUE(form->PasswordBut->isEnabled());
    const QByteArray channels = sim.Device.Record(9, 0);
    // Clicked near the left edge, on the box itself: a check box wider than its text does not
    // react to a click in its empty part.
    QTest::mouseClick(form->RemoteCheckBox, Qt::LeftButton, {}, QPoint(5, form->RemoteCheckBox->height() / 2));
    EXPECT_FALSE(form->RemoteCheckBox->isChecked());
    ASSERT_TRUE(form->Modified);
    form->Apply();
    ASSERT_TRUE(WaitIdle());
    // The whole list is compared, so a missing, extra or reordered request fails too. Both record
    // 9 and record 32 are written by one Apply.
    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "i0", "r17.0", "w9.0", "w32.0"}));
    EXPECT_EQ(sim.Device.Record(9, 0), ChannelsWithRemoteBit(channels, false));
    // Revert shows the stored state again.
    form->RemoteCheckBox->setChecked(true);
    // The box was checked without an Apply, so Revert has to take the cleared bit from the record
    // written above.
    form->Revert();
    EXPECT_FALSE(form->RemoteCheckBox->isChecked());
}

TEST_F(VoxSystem22, WithoutTheBoxTheRemoteBitIsLeftAlone)
{
    sim.Device.SetRecord(9, 0, ChannelsWithRemoteBit(sim.Device.Record(9, 0), true));
    TTimeFormVox* form = OpenSystem();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->RemoteCheckBox->isVisibleTo(form));
    const QByteArray channels = sim.Device.Record(9, 0);
    // This change is found again in byte 1 of record 32 below. It proves that Apply did write, so
    // the unchanged record 9 is not just the result of nothing being sent.
    form->NumRepeatUpDown->setValue(7);
    form->Apply();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(sim.Device.Record(9, 0), channels);
    EXPECT_EQ(ByteAt(sim.Device.Record(32, 0), 1), 7);
}

TEST_F(VoxSystem, TheClockIsReadAndWrittenWithItsDifferenceShown)
{
    TTimeFormVox* form = OpenSystem();
    ASSERT_NE(form, nullptr);
    // Both clocks stand still at a fixed time.
    const QDateTime fixed(QDate(2031, 5, 7), QTime(10, 20, 30));
    // With both clocks fixed the difference is exactly ClockOffsetSecs, however long the exchange
    // takes.
    engine.Now = [fixed] { return fixed; };
    sim.Device.Now = [fixed] { return fixed; };
    struct Case
    {
        // Seconds: 36 * 3600 is a day and a half and is shown in words, while minus and plus 1800
        // both show 0:30:00, without a sign.
        qint64 offset;
        const char* shown;
    } cases[] = {{36 * 3600, "более суток"}, {-30 * 60, "0:30:00"}, {30 * 60, "0:30:00"}};
    for (const Case& c : cases) {
        sim.Device.ClockOffsetSecs = c.offset;
        sim.Device.ClearLog();
        QTest::mouseClick(form->ReadTimeButton, Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Tokens(Requests()), QStringList({"L", "r25.0"}));
        EXPECT_EQ(form->DeltaEdit->text(), c.shown);
        // The handler set for this exchange has to be gone after it, or it would still be there
        // when the next queue runs empty.
        EXPECT_FALSE(engine.OnQueueEmpty);
    }
    // Written at the fixed time: seconds, minutes, hours, 0, day, month, year.
    sim.Device.ClockOffsetSecs = 5000;
    // The offset of 5000 seconds is 1 h 23 min 20 s, so the zero difference expected below can
    // only come from the write.
    sim.Device.ClearLog();
    QTest::mouseClick(form->SetTimeButton, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    // The write is followed by a second login and a read, which brings the difference field up to
    // date.
    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "w25.0", "L", "r25.0"}));
    // The data starts after five bytes of the frame: 1e 14 0a is 30 s, 20 min, 10 h, then 00, and
    // 07 05 1f is day 7, month 5, year 31 counted from 2000.
    EXPECT_EQ(Requests()[1].mid(5, 7), QByteArray::fromHex("1e140a0007051f"));
    EXPECT_EQ(form->DeltaEdit->text(), "0:00:00");
    EXPECT_FALSE(engine.OnQueueEmpty);
}

TEST_F(VoxSystem, TheRemoteCodeGoesAsTypeFiftyFiveAndNeverInClearInTheLog)
{
    TTimeFormVox* form = OpenSystem();
    ASSERT_NE(form, nullptr);
    // The hook is static and so shared with other tests; the original is kept here and put back at
    // the end.
    const auto dialog = TCommForm::AskRemoteCode;
    TCommForm::AskRemoteCode = [] { return std::optional<QString>(QString("123456789")); };
    QTest::mouseClick(form->PasswordBut, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Tokens(Requests()), QStringList({"L", "w55.0"}));
    // 123456789 is 0x075BCD15, sent with the low byte first.
    EXPECT_EQ(Requests()[1].mid(5, 4), QByteArray::fromHex("15cd5b07"));
    EXPECT_EQ(GetLe32(UBytes(sim.Device.Record(55, 0))), 123456789u);
    // An empty log would let the two checks for absent text pass without proving anything.
    EXPECT_FALSE(log.isEmpty());
    EXPECT_FALSE(LogHas("15 CD 5B 07")) << log.join('\n').toStdString();
    // 777 is 0x0309, so these are its four bytes as a login would carry them.
    EXPECT_FALSE(LogHas("09 03 00 00")) << "the access code 777";
    EXPECT_TRUE(LogHas("** ** ** **"));
    EXPECT_FALSE(engine.OnQueueEmpty);
    // Cancel sends nothing.
    sim.Device.ClearLog();
    TCommForm::AskRemoteCode = [] { return std::optional<QString>(); };
    QTest::mouseClick(form->PasswordBut, Qt::LeftButton);
    // Nothing is expected to start, so there is no exchange to wait for; events run for a while to
    // let an unwanted request show itself.
    Spin(50);
    EXPECT_TRUE(sim.Device.Frames.isEmpty());
    TCommForm::AskRemoteCode = dialog;
}

TEST_F(VoxSystem, ACancelledLoginLeavesNothingQueued)
{
    TTimeFormVox* form = OpenSystem();
    ASSERT_NE(form, nullptr);
    const auto dialog = TCommForm::AskRemoteCode;
    TCommForm::AskRemoteCode = [] { return std::optional<QString>(QString("123456789")); };
    for (QPushButton* button : {form->ReadTimeButton, form->SetTimeButton, form->PasswordBut}) {
        engine.AccessCode = 0;  // the code is asked for again, and the user cancels
        // One prompt is answered with no code in each round, so every button meets its own
        // cancelled login.
        ui.AccessCodes = {std::nullopt};
        sim.Device.ClearLog();
        QTest::mouseClick(button, Qt::LeftButton);
        Spin(50);
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty()) << button->text().toStdString();
        EXPECT_FALSE(engine.OnQueueEmpty) << button->text().toStdString();
        EXPECT_EQ(engine.IdleFlag(), 1);
        EXPECT_TRUE(sim.Device.Frames.isEmpty()) << button->text().toStdString();
    }
    TCommForm::AskRemoteCode = dialog;
}

TEST_F(VoxSystem, OffTheSerialPortTheRemoteControlsAreOff)
{
    ASSERT_NE(OpenSystem(), nullptr);
    const QString port = engine.PortName;
    engine.PortName = "IP";  // as the connection bar leaves it for the receiver link
    // Going to another node and back shows the editor again, and it is then that the changed port
    // name takes effect. The form is fetched anew afterwards.
    tree->setCurrentItem(Top("Входы"));
    tree->setCurrentItem(Top("Системные настройки"));
    auto* form = dynamic_cast<TTimeFormVox*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->PasswordBut->isEnabled());
    EXPECT_FALSE(form->RemoteCheckBox->isEnabled());
    // The identifier button does not depend on the port, so the editor as a whole is not disabled.
    EXPECT_TRUE(form->IDButton->isEnabled());
    engine.PortName = port;
}

// ---- over the receiver link -------------------------------------------------------------------

namespace {
struct VoxIpRoad : ReceiverFixture
{
    THeadlessHost host;
    QTreeWidget* tree = host.TreeView1();

    VoxIpRoad() : ReceiverFixture(48)
    {
        // The host is made known before the pages are registered and before a load can create one
        // that needs it.
        TCommForm::DefaultHost = &host;
        RegisterOlderPages();
        engine.NetSendWait = 0;
        // The tree is emptied first, so a rebuild does not double its nodes; with no suitable page
        // it stays empty.
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
        };
    }
    // The exchange is stopped before its page is removed, and the static host pointer is cleared
    // because the host dies with this fixture.
    ~VoxIpRoad() override
    {
        engine.ActionStopExecute();
        engine.SetPage(nullptr);
        TCommForm::DefaultHost = nullptr;
    }
};
}  // namespace

TEST_F(VoxIpRoad, TheBulkLoadReadsAgainExactlyWhatWasDropped)
{
    TDeviceSimulator& device = object->Device;
    device.SetModel(SimModelFor(48));
    // Records with differing contents let the comparisons below notice one stored in the wrong
    // place.
    FillDistinctive(device, 16);
    // Each key holds the type in the high byte and the index in the low one: (6 << 8) | 7 is 1543
    // and stands for record 6.7.
    object->DropInBulk = {(6 << 8) | 7, (0 << 8) | 3, (9 << 8) | 0, (12 << 8) | 5};
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(60000));
    auto* page = dynamic_cast<TVarskVox*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    const QStringList read = Tokens(Requests());
    const int bulk = int(read.indexOf("r96.0"));
    ASSERT_GE(bulk, 0) << read.join(' ').toStdString();
    // Whatever follows the bulk request is a repeated read. It is sorted as text, which puts r12.5
    // before r6.7, so the order of the repeats does not matter here.
    QStringList again = read.mid(bulk + 1);
    again.sort();
    EXPECT_EQ(again, QStringList({"r0.3", "r12.5", "r6.7", "r9.0"})) << read.join(' ').toStdString();
    EXPECT_FALSE(engine.RereadMode);
    for (const auto& [type, index] : {std::pair{6, 7}, {0, 3}, {9, 0}, {12, 5}})
        EXPECT_TRUE(page->Received(type, index)) << type << "." << index;
    // Being marked as received is not enough: the contents of two of the repeated records are
    // compared with the device's as well.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(page->Record(OpUserName, 7)), 17).left(16),
              device.Record(6, 7).left(16));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(page->ChannelPeriods()), 8), device.Record(9, 0));
    EXPECT_TRUE(LogHas("Завершено дочитывание непринятых параметров"));
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
    ASSERT_GT(tree->topLevelItemCount(), 0);
}
