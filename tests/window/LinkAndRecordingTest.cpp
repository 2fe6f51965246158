// The link watchdog and the programming-mode switch on a real port, closing a
// configuration, script recording and the device clock's difference text.

#include "window/WindowSupport.h"

#include "editors/InputEditBase.h"
#include "link/IOUnit.h"
#include "protocol/ScriptFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

// Each watchdog tick is made by calling Timer2Timer directly, so every change of state here
// follows from exactly one tick and not from real time passing.
TEST_F(SimWindowFixture, TheWatchdogReopensAFailedPortAndSwitchesToProgrammingMode)
{
    ASSERT_TRUE(Start(54));
    {
        // The port's path is wrong at first: the open fails.
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", dir.path() + "/no-such-port");
        settings->sync();
    }
    UserWindow& w = OpenConnected();
    ASSERT_EQ(w.Main.PortState, TLinkState::Error);
    w.Main.Timer2Timer();
    EXPECT_EQ(w.Main.PortState, TLinkState::Error);  // still wrong: tried again, failed again
    {
        // Only the stored path changes, and the window is not told. The next tick can open the
        // port only if it looks the path up again; sync() writes the entry out before that.
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", sim.SlavePath());
        settings->sync();
    }
    w.Main.Timer2Timer();
    ASSERT_EQ(w.Main.PortState, TLinkState::Open);
    EXPECT_EQ(w.Main.IOUnit->Baud(), 9600);

    // The firmware page's countdown at 10: the next tick re-opens the port at
    // the bootloader's speed; leaving the mode goes back to 9600 baud.
    w.Main.ProgrammingCountdown = 10;
    w.Main.Timer2Timer();
    EXPECT_TRUE(w.Main.ProgrammingMode);
    EXPECT_EQ(w.Main.IOUnit->Baud(), 38400);
    // The tick that switches the speed also counts: 10 is already 9 here, and the following tick
    // makes it 8.
    EXPECT_EQ(w.Main.ProgrammingCountdown, 9);
    w.Main.Timer2Timer();  // counts down, opens nothing again
    EXPECT_EQ(w.Main.ProgrammingCountdown, 8);
    w.Main.SetProgrammingMode(false);
    EXPECT_EQ(w.Main.IOUnit->Baud(), 9600);
    EXPECT_EQ(w.Main.PortState, TLinkState::Open);
}

TEST_F(WindowFixture, ClosingAConfigurationLeavesNothingOfIt)
{
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(57);
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    ClickNode(Tree(), inputs);
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion; a
    // plain pointer would be left dangling.
    QPointer<TEditForm> editor = w.ShownEditor();
    ASSERT_FALSE(editor.isNull());
    w.ActionCloseCfgAction->trigger();
    // A deletion put off to the event loop gets its chance before the pointer is checked.
    Spin(20);
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(w.ShownEditor(), nullptr);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(w.Main.CurrentPage(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !w.ActionSaveToFile->isEnabled(); }));
    // Nothing was edited since the configuration was created, so closing it must not ask about
    // losing changes.
    EXPECT_TRUE(w.Questions.isEmpty());
}

TEST_F(SimWindowFixture, ScriptRecordingKeepsTheRequestsOfAnAppliedEditor)
{
    ASSERT_TRUE(Start(70));
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    w.ActionBeginRecord->trigger();
    EXPECT_TRUE(w.RecordLabel->isVisibleTo(&w));
    EXPECT_TRUE(w.Main.Recording);
    EXPECT_TRUE(w.Main.ScriptQueue.IsEmpty());

    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    inputs->setExpanded(true);
    ClickNode(Tree(), inputs->child(1));
    auto* editor = dynamic_cast<TInputEditBase*>(w.ShownEditor());
    ASSERT_NE(editor, nullptr);
    editor->NameEdit->setFocus();
    editor->NameEdit->selectAll();
    QTest::keyClicks(editor->NameEdit, "Door");
    for (QLineEdit* delay : {editor->DelayInEdit, editor->DelayOutEdit}) {
        delay->setFocus();
        // With the old text selected, the typed 10 replaces it; otherwise a field holding 5 could
        // end up as 510 or 105.
        delay->selectAll();
        QTest::keyClicks(delay, "10");
    }
    // Triggering a disabled action does nothing, so the test waits until the edits have enabled
    // OK.
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }));
    w.ActionOK->trigger();
    // The requests are still being exchanged after the trigger returns. The queue is counted only
    // once the engine is idle, so that the label and the count agree.
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1; }, 10000));
    ASSERT_FALSE(w.Main.ScriptQueue.IsEmpty()) << w.Questions.join("|").toStdString();
    const int recorded = w.Main.ScriptQueue.Count();
    EXPECT_EQ(w.RecordLabel->text(), "Идет запись " + QString::number(recorded));

    w.ActionEndRecord->trigger();
    EXPECT_FALSE(w.Main.Recording);
    EXPECT_FALSE(w.RecordLabel->isVisibleTo(&w));
    QFile file(w.PlacesDir + "/record.sc");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The queue must outlive the end of the recording: the file is compared with it byte for byte.
    EXPECT_EQ(file.readAll(), SerializeScript(w.Main.ScriptQueue));
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
}

TEST(DeviceClock, TheDifferenceTextBelowADayAndFromADayOn)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0, 0));
    const auto text = [&](const QDateTime& device) {
        // The device time goes through the wire encoding first, so the text is built from the same
        // bytes a device would send. The fixed "now" keeps the result independent of the
        // computer's clock.
        DeviceTimeRecord r;
        const auto wire = DeviceTimeRecord::Encode(device);
        std::copy(wire.begin(), wire.end(), r.Bytes.begin());
        return TSessionEngine::ClockDifferenceText(r, now);
    };
    EXPECT_EQ(text(now), QString("0:00:00"));
    // 3661 s = 3600 + 60 + 1, one of each unit; the hours have no leading zero, the minutes and
    // seconds do.
    EXPECT_EQ(text(now.addSecs(-3661)), QString("1:01:01"));
    EXPECT_EQ(text(now.addSecs(3661)), QString("1:01:01"));  // ahead or behind alike
    // 86399 s is the last second given as a time; at exactly 86400 s the words take over.
    EXPECT_EQ(text(now.addSecs(-86399)), QString("23:59:59"));
    EXPECT_EQ(text(now.addSecs(-86400)), QString("более суток"));
    EXPECT_EQ(text(now.addDays(400)), QString("более суток"));
    EXPECT_EQ(TSessionEngine::ClockDifferenceText(DeviceTimeRecord{}, now), std::nullopt);  // no date
}
