// The batch page's controls: the object list from Objects.txt, the actions
// enabled as the list allows, the script tabs and a refused script file.

#include "app/engine/SessionEngine.h"
#include "batch/BatchForm.h"
#include "batch/BatchRunner.h"
#include "support/ScriptedUi.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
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
