// The batch page's controls: the object list from Objects.txt, the actions
// enabled as the list allows, the script tabs and a refused script file.

#include "app/engine/SessionEngine.h"
#include "batch/BatchForm.h"
#include "batch/BatchRunner.h"
#include "support/ScriptedUi.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A page's engine with scripted answers and a folder of its own.
struct BatchPage : ::testing::Test
{
    QTemporaryDir dir;
    TSessionEngine engine;
    TScriptedUi ui;
    BatchPage()
    {
        engine.Timer2.stop();
        engine.SetUi(&ui);
    }
};
}  // namespace

TEST(BatchForm, ObjectListAndActions)
{
    QTemporaryDir dir;
    TSessionEngine engine;
    engine.Timer2.stop();
    TScriptedUi ui;
    engine.SetUi(&ui);
    {
        TBatchForm form(engine, dir.path());
        form.show();
        EXPECT_EQ(form.ObjectsListBox->count(), 0);
        EXPECT_FALSE(form.ActionGoAll->isEnabled());
        EXPECT_FALSE(form.ActionDelObject->isEnabled());
        ui.Texts = {QString("12"), QString("838"), std::nullopt};
        form.ActionAddObject->trigger();
        form.ActionAddObject->trigger();
        form.ActionAddObject->trigger();  // cancelled
        EXPECT_EQ(ui.Prompts.value(0), "Введите идентификатор объекта");
        ASSERT_EQ(form.ObjectsListBox->count(), 2);
        EXPECT_TRUE(form.ActionGoAll->isEnabled());
        QTest::mouseClick(form.ObjectsListBox->viewport(), Qt::LeftButton, {},
                          form.ObjectsListBox->visualItemRect(form.ObjectsListBox->item(0)).center());
        ASSERT_EQ(form.ObjectsListBox->currentRow(), 0);
        EXPECT_EQ(form.Runner->CurrentObject(), 12);
        EXPECT_TRUE(form.ActionDelObject->isEnabled());
        form.ActionDelObject->trigger();
        ASSERT_EQ(form.ObjectsListBox->count(), 1);
        EXPECT_EQ(form.ObjectsListBox->item(0)->text(), "838");
    }
    // Closing the page kept the list; a new page loads it.
    QFile f(dir.filePath("Objects.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "838\r\n");
    TBatchForm again(engine, dir.path());
    EXPECT_EQ(again.ObjectsListBox->count(), 1);
}

TEST(BatchForm, ScriptTabs)
{
    QTemporaryDir dir;
    TSessionEngine engine;
    engine.Timer2.stop();
    TScriptedUi ui;
    engine.SetUi(&ui);
    TBatchForm form(engine, dir.path());
    const QString good = dir.filePath("good.sc"), bad = dir.filePath("bad.sc"), saved = dir.filePath("saved.sc");
    WriteFile(good, "x\n0\nD004021100\nD00601200001AB\r\nD004030100\r\n");
    WriteFile(bad, "x\n0\nD004021100\nABC\n");
    QString next = good;
    form.AskScriptFile = [&](bool) { return next; };
    form.ActionLoadFile->trigger();
    ASSERT_EQ(form.CommandList->count(), 3);
    EXPECT_EQ(form.CommandList->item(0)->text(), "Чтение параметра 'Серийный номер объектового' [0]");
    EXPECT_EQ(form.CommandList->item(2)->text(), "Инициализация прибора: -Субкоманда:1");
    // The write script: the write and the initialisation; not the read.
    ASSERT_EQ(form.WriteCommandList->count(), 2);
    EXPECT_EQ(form.WriteCommandList->item(0)->text(), "Запись параметра 'Конф. посылки событий' [0]");
    EXPECT_EQ(form.WriteCommandList->item(1)->text(), "Инициализация прибора: -Субкоманда:1");

    // A bad file is refused with its line and changes nothing.
    next = bad;
    form.ActionLoadFile->trigger();
    EXPECT_EQ(ui.Messages.value(0).left(9), "Строка 4:");
    EXPECT_EQ(form.CommandList->count(), 3);

    next = saved;
    form.ActionSaveFile->trigger();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("\nD004021100\r\nD00601200001AB\r\nD004030100\r\n"));

    form.ActionClearAll->trigger();
    EXPECT_EQ(form.CommandList->count(), 0);
    EXPECT_EQ(form.WriteCommandList->count(), 0);
}

// A long list (200,000 object numbers, over a megabyte) is plain numbers: it
// loads whole and is written back as it was when the page is hidden.
TEST_F(BatchPage, ALongObjectListLoadsAndIsKeptOverHideAndShow)
{
    const QString file = dir.filePath("Objects.txt");
    // Every object number in turn, over and over.
    const auto number = [](int i) {
        const int n = i % 8190;
        return n < 4095 ? n + 1 : 10001 + (n - 4095);
    };
    QByteArray bytes;
    constexpr int kCount = 200000;
    for (int i = 0; i < kCount; ++i)
        bytes += QByteArray::number(number(i)) + "\r\n";
    ASSERT_GT(bytes.size(), 1024 * 1024);
    WriteFile(file, bytes);
    TBatchForm form(engine, dir.path());
    form.show();
    ASSERT_EQ(form.ObjectsListBox->count(), kCount);
    EXPECT_EQ(form.ObjectsListBox->item(kCount - 1)->text(), QString::number(number(kCount - 1)));
    EXPECT_FALSE(form.ObjectsFileLabel->isVisibleTo(&form));
    EXPECT_TRUE(form.ActionGoAll->isEnabled());
    form.hide();
    EXPECT_EQ(ReadFile(file), bytes);
    form.show();
    EXPECT_EQ(form.ObjectsListBox->count(), kCount);
    form.hide();
    EXPECT_EQ(ReadFile(file), bytes);
}

// An object list the page cannot read is said so on the page, naming the
// file, and is never written over: not when the page is hidden, not when it
// closes, not after the list on the page was changed.
TEST_F(BatchPage, AnObjectListThatCannotBeReadIsReportedAndLeftAsItWas)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
        bool unreadable;
    };
    QByteArray tooLarge;
    while (tooLarge.size() <= 4 * 1024 * 1024)
        tooLarge += "1234\r\n";
    const std::vector<Case> cases = {
        {"too large", tooLarge, "файл слишком велик", false},
        {"binary", QByteArray("12\r\n\0\x01\x02\r\n34\r\n", 13), "в строке 2 управляющие символы", false},
        {"no code page letter", "12\r\n3\x98" "4\r\n", "в строке 2 управляющие символы", false},
        {"a bare CR inside", "12\r\n3\r4\r\n", "в строке 2 управляющие символы", false},
        {"unreadable", "12\r\n34\r\n", "не удалось открыть файл", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner of the file reads it whatever its permissions say.
        if (c.unreadable && geteuid() == 0)
            continue;
        QTemporaryDir folder;
        const QString file = folder.filePath("Objects.txt");
        WriteFile(file, c.bytes);
        if (c.unreadable)
            ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
        {
            TBatchForm form(engine, folder.path());
            form.show();
            EXPECT_EQ(form.ObjectsListBox->count(), 0);
            ASSERT_TRUE(form.ObjectsFileLabel->isVisible());
            const QString text = form.ObjectsFileLabel->text();
            EXPECT_TRUE(text.startsWith("Список объектов не загружен из файла «" + QDir::toNativeSeparators(file) + "»: " +
                                        QString::fromUtf8(c.reason)))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith("Файл оставлен как был; изменения списка в него не записываются.")) << text.toStdString();
            form.hide();
            form.show();
            ui.Texts = {QString("12")};
            form.ActionAddObject->trigger();
            EXPECT_EQ(form.ObjectsListBox->count(), 1);
            form.hide();
        }
        if (c.unreadable)
            ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(ReadFile(file), c.bytes);
    }
    // A folder in the file's place cannot be read either; it stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Objects.txt"));
    {
        TBatchForm form(engine, dir.path());
        form.show();
        EXPECT_TRUE(form.ObjectsFileLabel->text().contains("не удалось открыть файл")) << form.ObjectsFileLabel->text().toStdString();
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("Objects.txt")).isDir());
}

// A script file with no script in it (empty, a single line, the title
// alone) is refused with the reason, as a bad line is; the script on the
// page stays.  The header lines alone load as an empty script.
TEST_F(BatchPage, AScriptFileWithNoScriptIsRefusedAndTheLoadedOneStays)
{
    TBatchForm form(engine, dir.path());
    QString next = dir.filePath("good.sc");
    WriteFile(next, "x\n0\nD004021100\nD00601200001AB\r\n");
    form.AskScriptFile = [&](bool) { return next; };
    form.ActionLoadFile->trigger();
    ASSERT_EQ(form.CommandList->count(), 2);
    ASSERT_EQ(form.WriteCommandList->count(), 1);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } refused[] = {
        {"empty.sc", QByteArray(), "Файл скрипта пуст"},
        {"line.sc", "D00601200001AB", "Строка 2: нет второй строки заголовка скрипта"},
        {"title.sc", "x\r\n", "Строка 2: нет второй строки заголовка скрипта"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ui.Messages.clear();
        next = dir.filePath(c.name);
        WriteFile(next, c.bytes);
        form.ActionLoadFile->trigger();
        EXPECT_EQ(ui.Messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(form.CommandList->count(), 2);
        EXPECT_EQ(form.WriteCommandList->count(), 1);
        EXPECT_EQ(form.Runner->Script.Count(), 2);
    }
    ui.Messages.clear();
    next = dir.filePath("empty-script.sc");
    WriteFile(next, "x\n0\n");
    form.ActionLoadFile->trigger();
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_EQ(form.CommandList->count(), 0);
    EXPECT_EQ(form.WriteCommandList->count(), 0);
}
