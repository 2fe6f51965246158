// The window says what it holds: the title names the configuration and
// marks unsaved changes, actions that need a configuration wait for one, the
// status line tells how a transfer ended.

#include "window/WindowSupport.h"

#include "editors/InputEditBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

namespace {
QString StatusOf(UserWindow& w)
{
    return w.StatusText->text();
}

// Types a new name into the shown input editor, as a user does.
bool EditShownEditor(UserWindow& w)
{
    auto* editor = dynamic_cast<TInputEditBase*>(w.ShownEditor());
    if (!editor)
        return false;
    editor->NameEdit->setFocus();
    editor->NameEdit->selectAll();
    QTest::keyClicks(editor->NameEdit, "Door");
    for (QLineEdit* delay : {editor->DelayInEdit, editor->DelayOutEdit}) {
        delay->setFocus();
        delay->selectAll();
        QTest::keyClicks(delay, "10");
    }
    return WaitUntil([&] { return w.ActionOK->isEnabled(); });
}
}  // namespace

TEST_F(WindowFixture, TheTitleNamesTheFileAndMarksUnsavedChanges)
{
    UserWindow& w = Open();
    const QString plain = w.windowTitle();
    EXPECT_FALSE(plain.contains('*'));
    // A configuration made and saved, then opened again.
    w.Main.CreateDeviceItemClick(54);
    const QString file = dir.path() + "/Объект 12.vkf";
    ASSERT_TRUE(w.ExportFile(file));
    w.ActionCloseCfgAction->trigger();
    EXPECT_EQ(w.windowTitle(), plain);
    ASSERT_TRUE(w.ImportFile(file));
    EXPECT_EQ(w.windowTitle(), "Объект 12.vkf - " + plain);

    // A change applied: the mark.
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    ASSERT_TRUE(inputs && inputs->childCount() > 0);
    inputs->setExpanded(true);
    ClickNode(Tree(), inputs->child(1));
    ASSERT_TRUE(EditShownEditor(w));
    w.ActionOK->trigger();
    EXPECT_TRUE(w.Main.ChangesUnsaved) << w.Messages.join("|").toStdString() << w.Questions.join("|").toStdString();
    Spin(200);
    EXPECT_EQ(w.windowTitle(), "Объект 12.vkf * - " + plain);

    // Saved under another name: that name, no mark.
    const QString other = dir.path() + "/copy.VKF";
    ASSERT_TRUE(w.ExportFile(other));
    EXPECT_EQ(w.windowTitle(), "copy.VKF - " + plain);
    EXPECT_EQ(StatusOf(w), "Сохранено в файл copy.VKF.");

    // Closed: the title, the header and the actions that need a configuration.
    ASSERT_TRUE(w.ActionCloseCfgAction->isEnabled());
    w.ActionCloseCfgAction->trigger();
    EXPECT_EQ(w.windowTitle(), plain);
    EXPECT_TRUE(w.NamePanel->text().isEmpty());
    EXPECT_FALSE(w.ActionSaveToDevice->isEnabled());
    EXPECT_FALSE(w.ActionSaveToFile->isEnabled());
    EXPECT_FALSE(w.ActionCloseCfgAction->isEnabled());
    EXPECT_TRUE(w.ActionLoadFromDevice->isEnabled());
}

TEST_F(SimWindowFixture, TheStatusLineTellsHowATransferEnded)
{
    ASSERT_TRUE(Start(54));
    DialogWatcher watcher;
    UserWindow& w = OpenConnected<BoxWindow>();
    ASSERT_TRUE(Read());
    EXPECT_EQ(StatusOf(w), "Конфигурация прочитана из прибора.");
    // Read from a device: the title carries the device.
    EXPECT_TRUE(w.windowTitle().startsWith(w.NamePanel->text() + " - ")) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.NamePanel->text().contains("1234567"));

    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && !w.Main.IsBusy(); }, 60000));
    Spin(20);
    EXPECT_EQ(StatusOf(w), "Конфигурация записана в прибор.");

    // A device that does not answer: the status line says why.
    sim.Device.Faults.Silent = 1000;
    w.Main.ResponseTimeout = 60;
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && !w.Main.IsBusy(); }, 60000));
    Spin(20);
    EXPECT_TRUE(StatusOf(w).startsWith("Запись не выполнена")) << StatusOf(w).toStdString();
    ASSERT_FALSE(w.Messages.isEmpty());
    EXPECT_TRUE(StatusOf(w).contains(QString(w.Messages.last()).replace('\n', ' ').simplified()))
        << StatusOf(w).toStdString();

    // A port that cannot be opened: its error, not only "Ошибка".
    w.Main.SelectPort("COM9");
    EXPECT_EQ(w.ComStatePanel->text(), "Ошибка");
    EXPECT_TRUE(StatusOf(w).contains("COM9")) << StatusOf(w).toStdString();
}

// At the window's default size the status line's message takes the width it
// needs (all the room beside the link state when it needs more), the progress
// bar what is left, up to its usual width.
TEST_F(WindowFixture, TheStatusMessageIsNotCutByTheProgressBar)
{
    UserWindow& w = Open();
    ASSERT_EQ(w.size(), QSize(1000, 700));
    Spin(50);
    EXPECT_EQ(w.ProgressBar1->width(), TMainForm::kProgressWidth);
    w.Main.CreateDeviceItemClick(54);
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    ASSERT_TRUE(inputs && inputs->childCount() > 0);
    inputs->setExpanded(true);
    ClickNode(Tree(), inputs->child(0));
    ASSERT_TRUE(EditShownEditor(w));
    w.ActionOK->trigger();
    ASSERT_EQ(StatusOf(w), "Изменение внесено только в конфигурацию. Запишите её командой «Записать в прибор».");
    Spin(50);
    EXPECT_EQ(w.size(), QSize(1000, 700));
    // Shown whole; the log has the whole reason.
    EXPECT_LE(w.StatusText->sizeHint().width(), w.StatusText->width());
    EXPECT_TRUE(WaitUntil([&] {
        return w.Memo1->toPlainText().contains("Изменение внесено в конфигурацию, в прибор не записано: "
                                               "конфигурация не прочитана из прибора. Запишите её командой "
                                               "«Записать в прибор».");
    }));
    const int needed = w.StatusText->fontMetrics().horizontalAdvance(StatusOf(w));
    const int room = w.StatusText->width() + w.ProgressBar1->width();
    EXPECT_GE(w.StatusText->contentsRect().width(), std::min(needed, room - 1));
    EXPECT_EQ(w.ProgressBar1->width(), std::clamp(room - w.StatusText->sizeHint().width(), 0, TMainForm::kProgressWidth));
    EXPECT_LE(w.StatusText->geometry().right(), w.ProgressBar1->geometry().left());
    EXPECT_LE(w.StatusText->mapTo(&w, QPoint(w.StatusText->width(), 0)).x(), w.width());

    // A short message: the bar has its width again.
    w.ShowStatus("Сохранено в файл 1.vkf.");
    Spin(50);
    EXPECT_EQ(w.ProgressBar1->width(), TMainForm::kProgressWidth);
    EXPECT_GE(w.StatusText->width(), w.StatusText->sizeHint().width());
}
