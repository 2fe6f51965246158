// The device clock through the real window against the simulated device:
// the system settings editor reads it when it opens, "Синхронизировать"
// writes the computer's time, and a write the device refuses is said on
// screen and in the log instead of passing for a clock set.

#include "editors/TimeForm.h"
#include "models/large/editors/SystemEditors.h"
#include "window/FamilyWindow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Requests as the device gets them (channel to data), written out by hand:
// the login with the access code 123456 (40 E2 01 00), the clock read
// (type 25 index 0), the clock write of 2026-03-15 10:20:30 (seconds,
// minutes, hours, 0, day, month, year - 2000, then the pad byte).
const QByteArray kLogin = QByteArray::fromHex("D0080400" "0040E20100");
const QByteArray kClockRead = QByteArray::fromHex("D004021900");
const QByteArray kClockWrite = QByteArray::fromHex("D00C011900" "1E140A000F031A" "00");
const QDateTime kNow(QDate(2026, 3, 15), QTime(10, 20, 30));

struct ClockWindow : FamilyWindowFixture
{
    void OpenSystem()
    {
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, "Системные настройки");
        ASSERT_NE(node, nullptr);
        ClickNode(Tree(), node);
        ASSERT_NE(form->ShownEditor(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 20000));
    }
    // The shown system editor's clock difference and its "Синхронизировать".
    std::pair<QLineEdit*, QPushButton*> ClockFields()
    {
        if (auto* large = dynamic_cast<TLargeSystemForm*>(form->ShownEditor()))
            return {large->DeltaEdit, large->SetTimeButton};
        if (auto* older = dynamic_cast<TTimeForm*>(form->ShownEditor()))
            return {older->DeltaEdit, older->SetTimeButton};
        return {nullptr, nullptr};
    }
    QLineEdit* DeltaEdit() { return ClockFields().first; }
    QPushButton* SetTimeButton() { return ClockFields().second; }
    bool Logged(const QString& text)
    {
        return WaitUntil([&] { return form->Memo1->toPlainText().contains(text); }, 2000);
    }
};
}  // namespace

// A configuration made offline: opening its system settings reads the clock
// of the device connected at once on the radio pages, on the 16-input GSM
// page while nothing runs, never on the 8-input GSM page.  The access code
// is asked for as for any exchange.
TEST_F(ClockWindow, TheSystemEditorReadsTheClockWhenItOpensAlsoOffline)
{
    const struct
    {
        quint16 type;
        bool reads;
    } cases[] = {{50, true}, {57, true}, {70, true}, {69, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(StartFamily(c.type));
        DialogWatcher dialogs;
        UserWindow& w = OpenConnected();
        w.Main.CreateDeviceItemClick(c.type);
        Spin(30);
        ASSERT_EQ(w.Main.DeviceInfo.Serial(), 0u);
        sim.Device.ClearLog();
        ASSERT_NO_FATAL_FAILURE(OpenSystem());
        if (c.reads) {
            EXPECT_EQ(sim.Device.Requests(), (QList<QByteArray>{kLogin, kClockRead}));
            EXPECT_EQ(w.CodePrompts, 1);
            // The device's clock runs with the computer's.
            ASSERT_NE(DeltaEdit(), nullptr);
            EXPECT_TRUE(DeltaEdit()->text().startsWith("0:00:0")) << DeltaEdit()->text().toStdString();
        } else {
            EXPECT_TRUE(sim.Device.Requests().isEmpty());
            EXPECT_EQ(w.CodePrompts, 0);
        }
        form.reset();
        sim.Stop();
    }
}

// "Синхронизировать" on the large series and on the older panel: a write the
// device refuses says so with the device's answer, on screen and in the
// log, and the clock read that follows shows the clock as it stayed; a
// write it takes says nothing of a failure and shows the clock set.
TEST_F(ClockWindow, ARefusedClockWriteIsSaidWithTheDevicesAnswer)
{
    const struct
    {
        quint16 type;
        QList<QByteArray> opening;  // what opening the editor asks
    } cases[] = {{50, {kLogin, kClockRead}}, {7, {}}};
    const QString refused = "Время прибора не записано: прибор ответил «Неверный формат команды».";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(StartFamily(c.type));
        sim.Device.ClockOffsetSecs = 0;  // the computer's time
        DialogWatcher dialogs;
        UserWindow& w = OpenConnected();
        ASSERT_TRUE(Read());
        sim.Device.ClearLog();
        ASSERT_NO_FATAL_FAILURE(OpenSystem());
        EXPECT_EQ(sim.Device.Requests(), c.opening);
        ASSERT_NE(SetTimeButton(), nullptr);
        w.Main.Now = [] { return kNow; };

        sim.Device.RefusedWrites.insert(25 << 8 | 0, TDeviceSimulator::AnswerRefused);
        sim.Device.ClearLog();
        w.Messages.clear();
        QTest::mouseClick(SetTimeButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Idle() && sim.Device.Requests().size() >= 4; }, 20000));
        Spin(30);
        EXPECT_EQ(sim.Device.Requests(), (QList<QByteArray>{kLogin, kClockWrite, kLogin, kClockRead}));
        EXPECT_EQ(w.Messages, QStringList{refused});
        EXPECT_TRUE(Logged(refused));
        EXPECT_FALSE(w.Memo1->toPlainText().contains("Записано текущее время"));
        // The device kept its own clock, far from the time that was sent.
        EXPECT_EQ(DeltaEdit()->text(), "более суток");

        sim.Device.RefusedWrites.clear();
        sim.Device.ClearLog();
        w.Messages.clear();
        QTest::mouseClick(SetTimeButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Idle() && sim.Device.Requests().size() >= 4; }, 20000));
        Spin(30);
        EXPECT_EQ(sim.Device.Requests(), (QList<QByteArray>{kLogin, kClockWrite, kLogin, kClockRead}));
        EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
        EXPECT_TRUE(DeltaEdit()->text().startsWith("0:00:0")) << DeltaEdit()->text().toStdString();
        form.reset();
        sim.Stop();
    }
}
