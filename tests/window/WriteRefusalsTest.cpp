// Writes the device takes only in part, through the real window against the
// simulated device: a whole write goes on past the records refused and ends
// naming them, leaving the configuration marked as not all in the device;
// a whole write started while an editor holds a change is reported as the
// whole write it is; the write after an editor's OK says what went in and
// what did not.  The status line shows each of these texts whole at the
// window's usual size; the log holds every record with the device's answer.

#include "editors/AccessEditForm.h"
#include "models/large/editors/SystemEditors.h"
#include "protocol/Request.h"
#include "window/FamilyWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
const QString kWriting = "Запись конфигурации в прибор...";
const QString kWritten = "Конфигурация записана в прибор.";

struct WriteRefusals : FamilyWindowFixture
{
    // The requests of record writes the device got, as "type:index".
    QStringList Writes()
    {
        QStringList writes;
        for (const QByteArray& r : sim.Device.Requests())
            if (r.size() > 4 && quint8(r[2]) == CmdWriteParam)
                writes << QString::number(quint8(r[3])) + ":" + QString::number(quint8(r[4]));
        return writes;
    }
    bool Logged(const QString& text)
    {
        return WaitUntil([&] { return form->Memo1->toPlainText().contains(text); }, 2000);
    }
    // The status line's message is shown whole: the label has the width its
    // text asks for, inside the window.
    void ExpectStatusShownWhole()
    {
        QLabel* label = form->StatusText;
        Spin(30);
        EXPECT_EQ(form->size(), QSize(1000, 700));
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        EXPECT_LE(label->mapTo(form.get(), QPoint(label->width(), 0)).x(), form->width());
    }
    // "Записать в прибор", until the write has ended.
    void WriteAll()
    {
        form->ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return Idle() && form->StatusText->text() != kWriting; }, 60000));
        Spin(30);
    }
    bool Marked() { return form->windowTitle().contains(" * - "); }
    void Select(const QString& text)
    {
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, text);
        ASSERT_NE(node, nullptr) << text.toStdString();
        ClickNode(Tree(), node);
        ASSERT_TRUE(WaitUntil([&] { return Idle() && form->ShownEditor(); }, 20000));
        Spin(30);
    }
};
}  // namespace

// Each family's whole write with one record refused: the write goes on to
// its last record, says which record the device did not take, and the
// configuration stays marked; written again with the record taken, it is
// the plain success and the mark goes.
TEST_F(WriteRefusals, AWholeWriteGoesOnPastARefusedRecordAndNamesIt)
{
    const struct
    {
        quint16 type;
        quint8 refusedType;
        quint8 refusedIndex;
        const char* status;  // the record as the status line names it
        const char* logged;  // and as the log does
    } cases[] = {
        {70, 5, 4, "«Конф. кода доступа»[4]", "«Конф. кода доступа» (тип 5, индекс 4)"},
        {67, 9, 0, "«Системная конф.»[0]", "«Системная конф.» (тип 9, индекс 0)"},
        {7, 7, 3, "«Конф. функции выхода»[3]", "«Конф. функции выхода» (тип 7, индекс 3)"},
        {34, 0, 1, "«Конфигурация входа»[1]", "«Конфигурация входа» (тип 0, индекс 1)"},
        {60, 7, 2, "«Конф. функции выхода»[2]", "«Конф. функции выхода» (тип 7, индекс 2)"},
        {55, 49, 2, "«Код доступа»[2]", "«Код доступа» (тип 49, индекс 2)"},
        {46, 87, 0, "«Конф. роутера»[0]", "«Конф. роутера» (тип 87, индекс 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(StartFamily(c.type));
        DialogWatcher dialogs;
        UserWindow& w = OpenConnected();
        w.Answers.assign(5, true);
        ASSERT_TRUE(Read());
        ASSERT_FALSE(Marked()) << w.windowTitle().toStdString();

        sim.Device.RefusedWrites.insert(quint16(c.refusedType << 8 | c.refusedIndex), TDeviceSimulator::AnswerRefused);
        sim.Device.ClearLog();
        w.Messages.clear();
        ASSERT_NO_FATAL_FAILURE(WriteAll());
        const QString refused = QString::number(c.refusedType) + ":" + QString::number(c.refusedIndex);
        const QStringList writes = Writes();
        ASSERT_TRUE(writes.contains(refused)) << writes.join(' ').toStdString();
        // Records after the refused one went to the device too.
        EXPECT_LT(writes.indexOf(refused), writes.size() - 1) << writes.join(' ').toStdString();
        EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();
        EXPECT_EQ(w.StatusText->text(), "Конфигурация записана в прибор не полностью. Прибор не принял: " +
                                             QString::fromUtf8(c.status) + ".");
        EXPECT_TRUE(Logged("Конфигурация записана в прибор не полностью. Прибор не принял: " +
                           QString::fromUtf8(c.logged) + " — «Неверный формат команды»."));
        ExpectStatusShownWhole();
        EXPECT_TRUE(w.Main.ChangesUnsaved);
        ASSERT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << w.windowTitle().toStdString();

        sim.Device.RefusedWrites.clear();
        ASSERT_NO_FATAL_FAILURE(WriteAll());
        EXPECT_EQ(w.StatusText->text(), kWritten);
        EXPECT_FALSE(w.Main.ChangesUnsaved);
        ASSERT_TRUE(WaitUntil([&] { return !Marked(); }, 2000)) << w.windowTitle().toStdString();
        form.reset();
        sim.Stop();
    }
}

// Many records refused: the status line names as many of the first three as
// it shows whole and counts the rest; the log names every one of them.
TEST_F(WriteRefusals, ManyRefusedRecordsAreCountedOnTheStatusLineAndAllLogged)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    for (const auto& [type, index] : {std::pair{5, 4}, {6, 5}, {31, 6}, {14, 0}, {15, 1}})
        sim.Device.RefusedWrites.insert(quint16(type << 8 | index), TDeviceSimulator::AnswerRefused);
    ASSERT_NO_FATAL_FAILURE(WriteAll());
    const QString status = w.StatusText->text();
    EXPECT_TRUE(status.startsWith("Конфигурация записана в прибор не полностью. Прибор не принял: «Конф. кода "
                                  "доступа»[4]"))
        << status.toStdString();
    EXPECT_TRUE(status.endsWith(" и ещё 2.") || status.endsWith(" и ещё 3.") || status.endsWith(" и ещё 4."))
        << status.toStdString();
    ExpectStatusShownWhole();
    EXPECT_TRUE(Logged("Конфигурация записана в прибор не полностью. Прибор не принял: "
                       "«Конф. кода доступа» (тип 5, индекс 4) — «Неверный формат команды»; "
                       "«Наименование кода доступа» (тип 6, индекс 5) — «Неверный формат команды»; "
                       "«Права для клавиатуры» (тип 31, индекс 6) — «Неверный формат команды»; "
                       "«Конф. таймера» (тип 14, индекс 0) — «Неверный формат команды»; "
                       "«Конф. быстрой постановки» (тип 15, индекс 1) — «Неверный формат команды»."));
    EXPECT_TRUE(w.Main.ChangesUnsaved);
}

// "Записать в прибор" while the system editor holds a changed period (no
// OK): the change goes with the whole write, and the run is reported as the
// whole write, refusals and all; nothing is said of a single change.
TEST_F(WriteRefusals, AWholeWriteWithAnEditorsChangeIsReportedAsTheWholeWrite)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    const auto changePeriod = [&](const char* seconds) {
        ASSERT_NO_FATAL_FAILURE(Select("Системные настройки"));
        auto* editor = qobject_cast<TLargeSystemForm*>(w.ShownEditor());
        ASSERT_NE(editor, nullptr);
        editor->Edit1->setFocus();
        editor->Edit1->selectAll();
        QTest::keyClicks(editor->Edit1, seconds);
        ASSERT_TRUE(WaitUntil([&] { return editor->Modified; }, 2000));
        ASSERT_TRUE(WaitUntil([&] { return Marked(); }, 2000));
    };
    const QString change = "Изменение";  // how a single write's end begins

    sim.Device.RefusedWrites.insert(5 << 8 | 4, TDeviceSimulator::AnswerRefused);
    ASSERT_NO_FATAL_FAILURE(changePeriod("77"));
    w.Memo1->clear();
    sim.Device.ClearLog();
    ASSERT_NO_FATAL_FAILURE(WriteAll());
    // The change's own guard goes first, each request once: the login
    // (access code 123456), the type code, the serial number, then the
    // system record (type 63).
    const QList<QByteArray> requests = sim.Device.Requests();
    ASSERT_GT(requests.size(), 4);
    EXPECT_EQ(requests.mid(0, 3), (QList<QByteArray>{QByteArray::fromHex("D0080400" "0040E20100"),
                                                     QByteArray::fromHex("D004070000"),
                                                     QByteArray::fromHex("D004021100")}));
    EXPECT_TRUE(requests[3].startsWith(QByteArray::fromHex("D00A013F00"))) << requests[3].toHex().toStdString();
    EXPECT_EQ(w.StatusText->text(),
              "Конфигурация записана в прибор не полностью. Прибор не принял: «Конф. кода доступа»[4].");
    ExpectStatusShownWhole();
    EXPECT_TRUE(Logged("Конфигурация записана в прибор не полностью. Прибор не принял: «Конф. кода доступа» "
                       "(тип 5, индекс 4) — «Неверный формат команды»."));
    EXPECT_FALSE(w.Memo1->toPlainText().contains(change)) << w.Memo1->toPlainText().toStdString();
    // The period reached the device (byte 2 of the system record).
    EXPECT_EQ(quint8(sim.Device.Record(63, 0).at(2)), 77);
    EXPECT_TRUE(w.Main.ChangesUnsaved);
    EXPECT_TRUE(Marked()) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();

    // Everything taken: the whole write's success, the mark gone.
    sim.Device.RefusedWrites.clear();
    ASSERT_NO_FATAL_FAILURE(changePeriod("78"));
    w.Memo1->clear();
    ASSERT_NO_FATAL_FAILURE(WriteAll());
    EXPECT_EQ(w.StatusText->text(), kWritten);
    EXPECT_FALSE(w.Memo1->toPlainText().contains(change)) << w.Memo1->toPlainText().toStdString();
    EXPECT_EQ(quint8(sim.Device.Record(63, 0).at(2)), 78);
    EXPECT_FALSE(w.Main.ChangesUnsaved);
    ASSERT_TRUE(WaitUntil([&] { return !Marked(); }, 2000)) << w.windowTitle().toStdString();
}

// A user's change (name, code record, keypad rights) whose code record the
// device refuses: the name and the rights went in and are named in the log,
// the code record is named on the status line; the change stays pending.
TEST_F(WriteRefusals, ASingleWriteTakenInPartSaysWhatWentInAndWhatDidNot)
{
    ASSERT_TRUE(StartFamily(70));
    // User 1 has an administrator's code (level 8, code 1234), so the user's
    // write is not refused for want of one.
    ASSERT_TRUE(sim.Device.SetRecord(5, 1, QByteArray::fromHex("0800D2040000000000000000" "0000")));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    TAccessEditFrm* editor = RenameFirstUser(w, Tree(), "Guard");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 2000));

    sim.Device.RefusedWrites.insert(5 << 8 | 1, TDeviceSimulator::AnswerRefused);
    sim.Device.ClearLog();
    w.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle() && w.StatusText->text() != "Запись изменения в прибор..."; }, 20000));
    Spin(30);
    EXPECT_EQ(Writes(), (QStringList{"6:1", "5:1", "31:1"}));
    EXPECT_EQ(w.StatusText->text(),
              "Изменение записано в прибор не полностью. Прибор не принял: «Конф. кода доступа»[1].");
    ExpectStatusShownWhole();
    EXPECT_TRUE(Logged("Изменение записано в прибор не полностью. Прибор принял: «Наименование кода доступа» "
                       "(тип 6, индекс 1), «Права для клавиатуры» (тип 31, индекс 1). Прибор не принял: "
                       "«Конф. кода доступа» (тип 5, индекс 1) — «Неверный формат команды». "
                       "Изменение осталось в конфигурации."));
    // The name is in the device.
    EXPECT_TRUE(sim.Device.Record(6, 1).startsWith("Guard"));
    EXPECT_TRUE(w.Main.ChangesUnsaved);
    ASSERT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << w.windowTitle().toStdString();
}

// A device that answers a write with the failure bit and the code 0 ("<ОК>")
// took it: a whole write and the write after an editor's OK end as written,
// the mark goes, and the log line keeps the device's answer.
TEST_F(WriteRefusals, AWriteAnsweredOkWithTheFailureBitIsWritten)
{
    ASSERT_TRUE(StartFamily(70));
    ASSERT_TRUE(sim.Device.SetRecord(5, 1, QByteArray::fromHex("0800D2040000000000000000" "0000")));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    w.Main.LogShown = true;
    ASSERT_TRUE(Read());
    sim.Device.RefusedWrites.insert(5 << 8 | 4, TDeviceSimulator::AnswerOk);
    sim.Device.RefusedWrites.insert(5 << 8 | 1, TDeviceSimulator::AnswerOk);

    ASSERT_NO_FATAL_FAILURE(WriteAll());
    EXPECT_TRUE(Writes().contains("5:4"));
    EXPECT_EQ(w.StatusText->text(), kWritten);
    EXPECT_TRUE(Logged("Запись параметра 'Конф. кода доступа'[4]...<ОК>"));
    EXPECT_FALSE(w.Main.ChangesUnsaved);
    EXPECT_FALSE(Marked()) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.Main.RefusedWrites().isEmpty());
    EXPECT_EQ(w.Main.FailedReplies, 0);

    TAccessEditFrm* editor = RenameFirstUser(w, Tree(), "Guard");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }, 2000));
    sim.Device.ClearLog();
    w.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle() && w.StatusText->text() != "Запись изменения в прибор..."; }, 20000));
    Spin(30);
    EXPECT_EQ(Writes(), (QStringList{"6:1", "5:1", "31:1"}));
    EXPECT_EQ(w.StatusText->text(), "Изменение записано в прибор.");
    EXPECT_FALSE(w.Memo1->toPlainText().contains("не принял")) << w.Memo1->toPlainText().toStdString();
    EXPECT_FALSE(w.Main.ChangesUnsaved);
    ASSERT_TRUE(WaitUntil([&] { return !Marked(); }, 2000)) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join('|').toStdString();
}
