// Every exchange ends with its own report, and no exchange cuts another
// short.  A whole write that ends with "Системные настройки" selected on
// the large radio panels, whose system editor reads the device clock when
// it opens: the tree built anew selects the node again, the
// transfer's own end stays on the status line, and nothing more goes to the
// device (the clock read is not started there, so nothing is left half
// done).  A clock read asked for while the write after an editor's OK runs
// goes behind that write: both end, each request goes out once.

#include "window/FamilyWindow.h"

#include "models/large/editors/SystemEditors.h"
#include "protocol/Request.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
const QByteArray kClockRead = QByteArray::fromHex("D004021900");

struct TransferEnd : FamilyWindowFixture
{
    void SelectSystem()
    {
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, "Системные настройки");
        ASSERT_NE(node, nullptr);
        ClickNode(Tree(), node);
        ASSERT_NE(form->ShownEditor(), nullptr);
        // Its own clock read runs to its end.
        ASSERT_TRUE(WaitUntil([&] { return Idle() && form->StatusText->text() == "Время прибора прочитано."; },
                              20000))
            << form->StatusText->text().toStdString();
    }
    // No request went out twice: none was left unanswered and sent again.
    void ExpectEachRequestOnce()
    {
        const QList<QByteArray> requests = sim.Device.Requests();
        for (int i = 1; i < requests.size(); ++i)
            EXPECT_NE(requests[i], requests[i - 1]) << i << " " << requests[i].toHex().toStdString();
        EXPECT_FALSE(form->Memo1->toPlainText().contains("Таймаут")) << form->Memo1->toPlainText().toStdString();
    }
};
}  // namespace

TEST_F(TransferEnd, TheWholeWritesEndStandsAndNothingFollowsIt)
{
    const struct
    {
        quint16 type;
        int refused;  // the record the device refuses (type << 8 | index), or -1
        const char* ended;
    } cases[] = {
        {50, -1, "Конфигурация записана в прибор."},
        {57, 63 << 8, "Конфигурация записана в прибор не полностью. Прибор не принял: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(StartFamily(c.type));
        DialogWatcher dialogs;
        UserWindow& w = OpenConnected();
        w.Main.LogShown = true;
        ASSERT_TRUE(Read());
        ASSERT_NO_FATAL_FAILURE(SelectSystem());

        // A request left without its answer would be sent again well within
        // the wait below.
        w.Main.ResponseTimeout = 1000;
        if (c.refused >= 0)
            sim.Device.RefusedWrites.insert(quint16(c.refused), TDeviceSimulator::AnswerRefused);
        sim.Device.ClearLog();
        w.Memo1->clear();
        w.ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return Idle() && w.StatusText->text() != "Запись конфигурации в прибор..."; },
                              60000));
        const int sent = int(sim.Device.Requests().size());
        Spin(2500);
        EXPECT_TRUE(w.StatusText->text().startsWith(QString::fromUtf8(c.ended))) << w.StatusText->text().toStdString();
        EXPECT_TRUE(Idle());
        EXPECT_FALSE(w.Main.ResponseTimerActive());
        // The node is selected again with its editor; the device got nothing
        // after the transfer's last request, and no request twice.
        ASSERT_NE(Tree()->currentItem(), nullptr);
        EXPECT_EQ(Tree()->currentItem()->text(0), "Системные настройки");
        EXPECT_NE(w.ShownEditor(), nullptr);
        const QList<QByteArray> requests = sim.Device.Requests();
        EXPECT_EQ(requests.size(), sent);
        EXPECT_FALSE(requests.contains(kClockRead));
        ExpectEachRequestOnce();
        EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();
        form.reset();
        sim.Stop();
    }
}

// An import that ends with "Системные настройки" selected opens its editor
// again as a click would: the device connected has its clock read at once
// (only a whole write's end keeps the node from starting an exchange of its
// own).
TEST_F(TransferEnd, AnImportThatSelectsTheSystemSettingsAgainReadsTheClock)
{
    ASSERT_TRUE(StartFamily(50));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    ASSERT_NO_FATAL_FAILURE(SelectSystem());
    const QString file = dir.path() + "/system.vkf";
    ASSERT_TRUE(w.ExportFile(file));
    w.AskOpenFile = [file] { return file; };
    sim.Device.ClearLog();
    w.StatusText->clear();
    w.ActionLoadFromFile->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle() && w.StatusText->text() == "Время прибора прочитано."; }, 20000))
        << w.StatusText->text().toStdString();
    ASSERT_NE(Tree()->currentItem(), nullptr);
    EXPECT_EQ(Tree()->currentItem()->text(0), "Системные настройки");
    const QList<QByteArray> requests = sim.Device.Requests();
    EXPECT_EQ(requests.count(kClockRead), 1);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last(), kClockRead);
}

// The change applied with OK, or left pending and applied by the clock
// read's own session start: either way the change's write goes first, the
// clock read behind it, each request once, and both end.
TEST_F(TransferEnd, AClockReadAskedForDuringAChangesWriteGoesBehindIt)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "pending");
        ASSERT_TRUE(StartFamily(50));
        DialogWatcher dialogs;
        UserWindow& w = OpenConnected();
        w.Main.LogShown = true;
        ASSERT_TRUE(Read());
        ASSERT_NO_FATAL_FAILURE(SelectSystem());
        auto* editor = qobject_cast<TLargeSystemForm*>(w.ShownEditor());
        ASSERT_NE(editor, nullptr);
        editor->DeltaEdit->clear();
        editor->Edit1->setFocus();
        editor->Edit1->selectAll();
        QTest::keyClicks(editor->Edit1, "77");
        ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 2000));

        sim.Device.ClearLog();
        w.Main.ResponseTimeout = 1000;
        // With OK, the clock read is asked for while the change's first
        // request is on the line.
        if (ok) {
            w.ActionOK->trigger();
            ASSERT_TRUE(w.Main.SingleWriteRuns());
        }
        QTest::mouseClick(editor->ReadTimeButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Idle() && !w.Main.SingleWriteRuns(); }, 20000));
        Spin(2500);
        // The change went in; the clock was read after it.
        EXPECT_EQ(quint8(sim.Device.Record(63, 0).at(2)), 77);
        const QList<QByteArray> requests = sim.Device.Requests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_TRUE(requests.first().startsWith(QByteArray::fromHex("D0080400"))) << requests.first().toHex().toStdString();
        EXPECT_EQ(requests.last(), kClockRead);
        ExpectEachRequestOnce();
        EXPECT_EQ(w.StatusText->text(), "Изменение записано в прибор.");
        EXPECT_FALSE(editor->DeltaEdit->text().isEmpty());
        EXPECT_FALSE(w.Main.ChangesUnsaved);

        // The next whole write is reported as the whole write it is.
        w.Memo1->clear();
        w.ActionSaveToDevice->trigger();
        ASSERT_TRUE(
            WaitUntil([&] { return Idle() && w.StatusText->text() != "Запись конфигурации в прибор..."; }, 60000));
        EXPECT_EQ(w.StatusText->text(), "Конфигурация записана в прибор.");
        EXPECT_FALSE(w.Memo1->toPlainText().contains("Изменение")) << w.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();
        form.reset();
        sim.Stop();
    }
}
