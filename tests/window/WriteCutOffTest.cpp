// A write cut off by a device that goes in the middle of it, through the
// real window against the simulated device: the device is unplugged (its
// line goes) or hangs (its line stays, nothing answers) after part of the
// records went in.  The box says what it always says; the status line says
// besides that the write was cut off, how many records the device took and
// the first it did not, named as the tree names it; the configuration stays
// marked; and the watchdog's tries of the gone port leave that on the line,
// the port's error joining its hint.

#include "editors/AccessEditForm.h"
#include "protocol/Request.h"
#include "window/FamilyWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>

namespace {
const QString kNoAnswer = "Нет ответа от прибора. Сеанс связи будет завершен!";

struct WriteCutOff : FamilyWindowFixture
{
    bool Marked() { return form->windowTitle().contains(" * - "); }
    bool IsRecordWrite(const QByteArray& request)
    {
        return request.size() >= 5 && (quint8(request[2]) == CmdWriteParam || quint8(request[2]) == CmdWriteList);
    }
    // The records among the first n requests, each once.
    int RecordsIn(const QList<QByteArray>& requests, int n)
    {
        QSet<QByteArray> records;
        for (int i = 0; i < n && i < requests.size(); ++i)
            if (IsRecordWrite(requests[i]))
                records.insert(requests[i].mid(2, 3));
        return int(records.size());
    }
    // Where the write of this record comes among the requests; -1: nowhere.
    int PlaceOf(const QList<QByteArray>& requests, quint8 type, quint8 index)
    {
        for (int i = 0; i < requests.size(); ++i)
            if (IsRecordWrite(requests[i]) && quint8(requests[i][3]) == type && quint8(requests[i][4]) == index)
                return i;
        return -1;
    }
    // The first user renamed and applied with OK, until the write has ended.
    void RenameAndApply(const QString& name)
    {
        ASSERT_NE(RenameFirstUser(*form, Tree(), name), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return form->ActionOK->isEnabled(); }, 2000));
        form->ActionOK->trigger();
        ASSERT_TRUE(
            WaitUntil([&] { return Idle() && form->StatusText->text() != "Запись изменения в прибор..."; }, 30000));
        Spin(50);
    }
    void WriteAll()
    {
        form->ActionSaveToDevice->trigger();
        ASSERT_TRUE(
            WaitUntil([&] { return Idle() && form->StatusText->text() != "Запись конфигурации в прибор..."; }, 60000));
        Spin(50);
    }
};
}  // namespace

// Type 70, a whole write and an editor's write, each cut off once by an
// unplugged device and once by one that hangs, a record after the first
// taken: the line names how far the write got; the mark stays.  The
// unplugged device's port is tried again by the watchdog: the line keeps
// the write's end, the hint shows it and the port's error.
TEST_F(WriteCutOff, TheEndSaysHowFarTheWriteGotAndTheWatchdogLeavesIt)
{
    const struct
    {
        bool whole;
        bool lineGoes;
        quint8 type;
        quint8 index;
        const char* status;  // the record cut at, as the status line names it
        const char* logged;  // and as the hint and the log do
    } cases[] = {
        {true, true, 5, 4, "пользователь <4> «Конф. кода доступа»",
         "пользователь <4> «Конф. кода доступа» (тип 5, индекс 4)"},
        {true, false, 60, 3, "вход <4> «Конфигурация входа»", "вход <4> «Конфигурация входа» (тип 60, индекс 3)"},
        {false, true, 5, 1, "пользователь <1> «Конф. кода доступа»",
         "пользователь <1> «Конф. кода доступа» (тип 5, индекс 1)"},
        {false, false, 5, 1, "пользователь <1> «Конф. кода доступа»",
         "пользователь <1> «Конф. кода доступа» (тип 5, индекс 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3:%4")
                         .arg(c.whole ? "whole" : "single", c.lineGoes ? "unplugged" : "hung")
                         .arg(c.type)
                         .arg(c.index)
                         .toStdString());
        ASSERT_TRUE(StartLargeWithAdministrator());
        DialogWatcher dialogs;
        UserWindow& w = OpenConnected();
        w.Main.LogShown = true;
        ASSERT_TRUE(Read());
        ASSERT_FALSE(Marked());
        // The write once whole, to see where the record comes in it.
        sim.Device.ClearLog();
        if (c.whole)
            ASSERT_NO_FATAL_FAILURE(WriteAll());
        else
            ASSERT_NO_FATAL_FAILURE(RenameAndApply("First"));
        ASSERT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();
        ASSERT_FALSE(Marked());
        const QList<QByteArray> whole = sim.Device.Requests();
        const int at = PlaceOf(whole, c.type, c.index);
        ASSERT_GT(at, 0);
        const int taken = RecordsIn(whole, at);
        ASSERT_GT(taken, 0);

        // Again, the device going as that record's request comes.
        sim.Device.ClearLog();
        w.Memo1->clear();
        w.Main.ResponseTimeout = 200;
        sim.VanishAfter(at, c.lineGoes);
        if (c.whole)
            ASSERT_NO_FATAL_FAILURE(WriteAll());
        else
            ASSERT_NO_FATAL_FAILURE(RenameAndApply("Second"));
        const QList<QByteArray> sent = sim.Device.Requests();
        ASSERT_GT(sent.size(), at);
        EXPECT_EQ(sent[at].mid(2, 3), whole[at].mid(2, 3));
        EXPECT_EQ(sim.IsRunning(), !c.lineGoes);
        EXPECT_EQ(w.Messages, QStringList{kNoAnswer});

        const QString head = c.whole ? "Запись конфигурации прервана: прибор принял "
                                     : "Запись изменения прервана: прибор принял ";
        const QString count = head + QString::fromUtf8(c.whole ? "%1 записей" : "%1 запись").arg(taken);
        const QString status = count + ", первая не принятая — " + QString::fromUtf8(c.status) + ".";
        const QString logged = count + ", первая не принятая — " + QString::fromUtf8(c.logged) + ". " + kNoAnswer +
                               (c.whole ? "" : " Изменение осталось в конфигурации.");
        const QString shown = w.StatusText->text();
        EXPECT_TRUE(shown == status || shown == status + " " + kNoAnswer) << shown.toStdString();
        EXPECT_EQ(w.StatusText->toolTip(), shown == logged ? QString() : logged);
        EXPECT_TRUE(WaitUntil([&] { return w.Memo1->toPlainText().contains(logged); }, 2000))
            << w.Memo1->toPlainText().toStdString();
        EXPECT_TRUE(w.Main.ChangesUnsaved);
        EXPECT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << w.windowTitle().toStdString();

        if (c.lineGoes) {
            // The watchdog tries the gone port (its device node is not there
            // any more; pointed at a path that is none, as a freed
            // pseudo-terminal's number may be another test's by now).
            {
                auto settings = OpenSettings();
                TSerialPortList::Add(*settings, "COM1", dir.path() + "/unplugged");
                settings->sync();
            }
            const QString gone = "Ошибка порта: COM1, CreateFile, такого порта нет в системе";
            const QString hint = w.StatusText->toolTip().isEmpty() ? shown : w.StatusText->toolTip();
            w.Main.Timer2.setInterval(20);
            w.Main.Timer2.start();
            const int tries = int(w.Memo1->toPlainText().count("Проверяем доступность порта связи"));
            // Each try, and the line in between.
            bool kept = true;
            ASSERT_TRUE(WaitUntil(
                [&] {
                    kept = kept && w.StatusText->text() == shown;
                    return w.Memo1->toPlainText().count("Проверяем доступность порта связи") >= tries + 3;
                },
                10000));
            w.Main.Timer2.stop();
            EXPECT_TRUE(kept);
            EXPECT_EQ(w.Main.LastPortError, gone);
            EXPECT_EQ(w.Main.PortState, TLinkState::Error);
            EXPECT_EQ(w.StatusText->text(), shown);
            EXPECT_EQ(w.StatusText->toolTip(), hint + "\n" + gone);
            EXPECT_EQ(w.ComStatePanel->toolTip(), gone);
            EXPECT_TRUE(Marked());
        }
        form.reset();
        sim.Stop();
        sim.VanishAfter(-1);
    }
}
