// Writes the device takes only in part, through the real window against the
// simulated device: a whole write goes on past the records refused and ends
// naming them, leaving the configuration marked as not all in the device;
// a whole write started while an editor holds a change is reported as the
// whole write it is; the write after an editor's OK says what went in and
// what did not.  The status line shows each of these texts whole at the
// window's usual size, fitted anew when the window is resized; its hint and
// the log hold every record with the device's answer.

#include "editors/AccessEditForm.h"
#include "models/large/editors/SystemEditors.h"
#include "protocol/Request.h"
#include "window/FamilyWindow.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextDocument>
#include <QToolTip>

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
    // "Записать в прибор" with the device refusing these records (type,
    // index).
    void WriteAllRefusing(const QList<std::pair<int, int>>& records)
    {
        for (const auto& [type, index] : records)
            sim.Device.RefusedWrites.insert(quint16(type << 8 | index), TDeviceSimulator::AnswerRefused);
        WriteAll();
    }
    // Five records of users, a timer and a partition of the large series.
    const QList<std::pair<int, int>> fiveRecords = {{5, 4}, {6, 5}, {31, 6}, {14, 0}, {15, 1}};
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
// its last record, says which record the device did not take, naming it as
// the tree names its item (the hint and the log add its type and index), and
// the configuration stays marked; written again with the record taken, it is
// the plain success and the mark goes.
TEST_F(WriteRefusals, AWholeWriteGoesOnPastARefusedRecordAndNamesIt)
{
    const struct
    {
        quint16 type;
        quint8 refusedType;
        quint8 refusedIndex;
        const char* folder;  // the tree's folder of the record's item ("": none)
        const char* node;    // how its node begins
        const char* status;  // the record as the status line names it
        const char* logged;  // and as the hint and the log do
    } cases[] = {
        {70, 5, 4, "Пользователи", "<4> ", "пользователь <4> «Конф. кода доступа»",
         "пользователь <4> «Конф. кода доступа» (тип 5, индекс 4)"},
        {70, 60, 3, "Входы", "<4> ", "вход <4> «Конфигурация входа»", "вход <4> «Конфигурация входа» (тип 60, индекс 3)"},
        {67, 0, 3, "Входы", "<4> ", "вход <4> «Конфигурация входа»", "вход <4> «Конфигурация входа» (тип 0, индекс 3)"},
        {67, 9, 0, "", "", "«Системная конф.»[0]", "«Системная конф.» (тип 9, индекс 0)"},
        {68, 5, 2, "Пользователи", "Пользователь 3", "пользователь 3 «Конф. кода доступа»",
         "пользователь 3 «Конф. кода доступа» (тип 5, индекс 2)"},
        {7, 7, 3, "Выходы", "<1> ", "выход <1>, функция 4 «Конф. функции выхода»",
         "выход <1>, функция 4 «Конф. функции выхода» (тип 7, индекс 3)"},
        {34, 0, 1, "Входы", "<2> ", "вход <2> «Конфигурация входа»", "вход <2> «Конфигурация входа» (тип 0, индекс 1)"},
        {60, 7, 2, "Выходы", "<1> ", "выход <1>, функция 3 «Конф. функции выхода»",
         "выход <1>, функция 3 «Конф. функции выхода» (тип 7, индекс 2)"},
        {55, 28, 2, "Логические разделы", "<3> ", "раздел <3> «Конфигурация разделов»",
         "раздел <3> «Конфигурация разделов» (тип 28, индекс 2)"},
        {55, 49, 2, "Пользователи", "<3> ", "пользователь <3> «Код доступа»",
         "пользователь <3> «Код доступа» (тип 49, индекс 2)"},
        {46, 5, 1, "Пользователи", "<2> ", "пользователь <2> «Конф. кода доступа»",
         "пользователь <2> «Конф. кода доступа» (тип 5, индекс 1)"},
        {46, 87, 0, "", "", "«Конф. роутера»[0]", "«Конф. роутера» (тип 87, индекс 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2:%3").arg(c.type).arg(c.refusedType).arg(c.refusedIndex).toStdString());
        ASSERT_TRUE(StartFamily(c.type));
        DialogWatcher dialogs;
        UserWindow& w = OpenConnected();
        w.Answers.assign(5, true);
        ASSERT_TRUE(Read());
        ASSERT_FALSE(Marked()) << w.windowTitle().toStdString();
        // The item is there in the tree, as the line names it.
        if (*c.folder) {
            QTreeWidgetItem* folder = ChildNode(Tree(), nullptr, QString::fromUtf8(c.folder));
            ASSERT_NE(folder, nullptr);
            QStringList nodes;
            bool found = false;
            for (int i = 0; i < folder->childCount(); ++i) {
                nodes << folder->child(i)->text(0);
                found = found || nodes.last().startsWith(QString::fromUtf8(c.node));
            }
            EXPECT_TRUE(found) << nodes.join('|').toStdString();
        }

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
        const QString logged = "Конфигурация записана в прибор не полностью. Прибор не принял: " +
                               QString::fromUtf8(c.logged) + " — «Неверный формат команды».";
        EXPECT_EQ(w.StatusText->toolTip(), logged);
        EXPECT_TRUE(Logged(logged));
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
    ASSERT_NO_FATAL_FAILURE(WriteAllRefusing(fiveRecords));
    const QString status = w.StatusText->text();
    EXPECT_TRUE(status.startsWith("Конфигурация записана в прибор не полностью. Прибор не принял: пользователь <4> "
                                  "«Конф. кода доступа»"))
        << status.toStdString();
    EXPECT_TRUE(status.endsWith(" и ещё 2.") || status.endsWith(" и ещё 3.") || status.endsWith(" и ещё 4."))
        << status.toStdString();
    ExpectStatusShownWhole();
    EXPECT_TRUE(Logged("Конфигурация записана в прибор не полностью. Прибор не принял: "
                       "пользователь <4> «Конф. кода доступа» (тип 5, индекс 4) — «Неверный формат команды»; "
                       "пользователь <5> «Наименование кода доступа» (тип 6, индекс 5) — «Неверный формат команды»; "
                       "пользователь <6> «Права для клавиатуры» (тип 31, индекс 6) — «Неверный формат команды»; "
                       "таймер <1> «Конф. таймера» (тип 14, индекс 0) — «Неверный формат команды»; "
                       "раздел <2> «Конф. быстрой постановки» (тип 15, индекс 1) — «Неверный формат команды»."));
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
    EXPECT_EQ(w.StatusText->text(), "Конфигурация записана в прибор не полностью. Прибор не принял: пользователь <4> "
                                    "«Конф. кода доступа».");
    ExpectStatusShownWhole();
    EXPECT_TRUE(Logged("Конфигурация записана в прибор не полностью. Прибор не принял: пользователь <4> «Конф. кода "
                       "доступа» (тип 5, индекс 4) — «Неверный формат команды»."));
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
    ASSERT_TRUE(StartLargeWithAdministrator());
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
              "Изменение записано в прибор не полностью. Прибор не принял: пользователь <1> «Конф. кода доступа».");
    ExpectStatusShownWhole();
    EXPECT_TRUE(Logged("Изменение записано в прибор не полностью. Прибор принял: пользователь <1> «Наименование "
                       "кода доступа» (тип 6, индекс 1), пользователь <1> «Права для клавиатуры» (тип 31, индекс 1). "
                       "Прибор не принял: пользователь <1> «Конф. кода доступа» (тип 5, индекс 1) — «Неверный формат "
                       "команды». Изменение осталось в конфигурации."));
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
    ASSERT_TRUE(StartLargeWithAdministrator());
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

// Seven records refused: the line's hint holds every one of them, as the log
// does, and the hint is shown whole, in lines no wider than the hint.
TEST_F(WriteRefusals, TheHintOfTheStatusLineHoldsEveryRefusedRecordAndShowsThemWhole)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    ASSERT_NO_FATAL_FAILURE(WriteAllRefusing(fiveRecords + QList<std::pair<int, int>>{{60, 3}, {2, 2}}));
    const QStringList names = {
        "пользователь <4> «Конф. кода доступа» (тип 5, индекс 4)",
        "пользователь <5> «Наименование кода доступа» (тип 6, индекс 5)",
        "пользователь <6> «Права для клавиатуры» (тип 31, индекс 6)",
        "таймер <1> «Конф. таймера» (тип 14, индекс 0)",
        "раздел <2> «Конф. быстрой постановки» (тип 15, индекс 1)",
        "вход <4> «Конфигурация входа» (тип 60, индекс 3)",
        "вход <3> «Наименование входа» (тип 2, индекс 2)",
    };
    const QString hint = w.StatusText->toolTip();
    for (const QString& name : names)
        EXPECT_TRUE(hint.contains(name + " — «Неверный формат команды»")) << name.toStdString();

    // The hint as the pointer resting on the line shows it.
    const QPoint at = w.StatusText->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, w.StatusText->mapToGlobal(at));
    QApplication::sendEvent(w.StatusText, &help);
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 2000));
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    const QString text = shown.toPlainText().replace(QChar::LineSeparator, ' ').replace('\n', ' ');
    for (const QString& name : names)
        EXPECT_TRUE(text.contains(name)) << name.toStdString();
    QLabel* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "qtooltip_label" && widget->isVisible())
            tip = qobject_cast<QLabel*>(widget);
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->width(), kHintWidth);
    // As tall as its text at its width: no line is cut off.
    EXPECT_GE(tip->height(), tip->heightForWidth(tip->width()));
    QToolTip::hideText();
}

// The window made narrower and wider again: the status line is fitted anew
// each time, to the fullest form that shows whole, never cut in a word; the
// progress bar stays right of it, and keeps its width while a transfer
// shows on it.
TEST_F(WriteRefusals, TheStatusLineIsFittedAgainWhenTheWindowIsResized)
{
    ASSERT_TRUE(StartFamily(70));
    DialogWatcher dialogs;
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    ASSERT_NO_FATAL_FAILURE(WriteAllRefusing(fiveRecords));
    const QString head = "Конфигурация записана в прибор не полностью.";
    const QString wide = w.StatusText->text();
    const QString whole = w.StatusText->toolTip();
    ASSERT_TRUE(wide.startsWith(head)) << wide.toStdString();
    const auto expectFitted = [&](const QString& what) {
        SCOPED_TRACE(what.toStdString());
        Spin(50);
        QLabel* label = w.StatusText;
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        // A form of the message, whole: it ends where a form ends.
        EXPECT_TRUE(label->text().startsWith(head) && label->text().endsWith(".")) << label->text().toStdString();
        EXPECT_EQ(label->toolTip(), whole);
        EXPECT_LE(label->geometry().right(), w.ProgressBar1->geometry().left());
        EXPECT_LE(w.ProgressBar1->mapTo(&w, QPoint(w.ProgressBar1->width(), 0)).x(), w.width());
    };
    expectFitted("1000");

    w.resize(800, 700);
    expectFitted("800");
    // The text of the wide window would not have shown whole here.
    if (w.StatusText->fontMetrics().horizontalAdvance(wide) > w.StatusText->width() + w.ProgressBar1->width())
        EXPECT_NE(w.StatusText->text(), wide);
    w.resize(1000, 700);
    expectFitted("1000 again");
    EXPECT_EQ(w.StatusText->text(), wide);

    // A read the device does not answer: while it runs, the bar keeps its
    // width at either size.
    sim.Device.Faults.Silent = 1000;
    w.Answers.assign(3, true);  // the changes not all in the device may go
    w.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 0; }, 5000));
    for (const QSize& size : {QSize(800, 700), QSize(1000, 700)}) {
        w.resize(size);
        Spin(50);
        EXPECT_EQ(w.StatusText->text(), "Чтение конфигурации из прибора...");
        EXPECT_TRUE(w.ProgressBar1->isVisible());
        EXPECT_EQ(w.ProgressBar1->width(), TMainForm::kProgressWidth);
        EXPECT_LE(w.StatusText->geometry().right(), w.ProgressBar1->geometry().left());
        EXPECT_LE(w.ProgressBar1->mapTo(&w, QPoint(w.ProgressBar1->width(), 0)).x(), w.width());
    }
    w.ActionStop->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 10000));
}
