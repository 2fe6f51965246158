// Questions whose Yes can lose work (changes not yet saved, partitions taken
// away) come up in the window's own question box with No as the default
// button: an installer who presses Enter loses nothing.  Other questions keep
// Yes as their default.

#include "editors/PartPrForm.h"
#include "window/WindowSupport.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
// Every question goes through the window's own box.
struct QuestionBoxWindow : UserWindow
{
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return TMainForm::AskYesNo(text);
    }
};

// Answers each question box that opens with Enter, as a hurried user does,
// after noting its text and its default button.
struct EnterPresser
{
    QTimer timer;
    QStringList texts;
    QList<QMessageBox::StandardButton> defaults;
    EnterPresser()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            defaults << box->standardButton(box->defaultButton());
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer.start();
    }
};

const char* const kLoseChanges = "Изменения конфигурации не записаны в прибор и не сохранены в файл.\n"
                                 "Они будут потеряны. Продолжить?";
}  // namespace

TEST_F(WindowFixture, QuestionsThatCanLoseWorkAnswerNoOnEnter)
{
    auto& w = Open<QuestionBoxWindow>();
    w.Main.CreateDeviceItemClick(50);
    ClickNode(Tree(), ChildNode(Tree(), nullptr, "Разделы"));
    auto* partitions = dynamic_cast<TPartPrForm*>(w.ShownEditor());
    ASSERT_NE(partitions, nullptr);
    const int count = partitions->MaxPUpDown->value();

    // One partition more, applied: asks nothing, the change is unsaved.
    partitions->MaxPUpDown->setFocus();
    QTest::keyClick(partitions->MaxPUpDown, Qt::Key_Up);
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }));
    w.ActionOK->trigger();
    ASSERT_TRUE(w.Main.ChangesUnsaved);
    ASSERT_TRUE(w.Questions.isEmpty()) << w.Questions.join('|').toStdString();

    EnterPresser enter;
    // Taking it away again asks; Enter keeps the partition.
    partitions = dynamic_cast<TPartPrForm*>(w.ShownEditor());
    ASSERT_NE(partitions, nullptr);
    partitions->MaxPUpDown->setFocus();
    QTest::keyClick(partitions->MaxPUpDown, Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return w.ActionOK->isEnabled(); }));
    w.ActionOK->trigger();
    ASSERT_EQ(enter.texts.size(), 1);
    EXPECT_TRUE(enter.texts[0].startsWith("Количество разделов уменьшилось.")) << enter.texts[0].toStdString();
    EXPECT_EQ(enter.defaults[0], QMessageBox::No);
    partitions = dynamic_cast<TPartPrForm*>(w.ShownEditor());
    ASSERT_NE(partitions, nullptr);
    EXPECT_EQ(partitions->MaxPUpDown->value(), count + 1);

    // Another configuration asked for: Enter keeps the changed one.
    C1Trigger(w, 57);
    ASSERT_EQ(enter.texts.size(), 2);
    EXPECT_EQ(enter.texts[1], kLoseChanges);
    EXPECT_EQ(enter.defaults[1], QMessageBox::No);
    EXPECT_EQ(w.Main.CurrentPage()->TypeCode, 50);
    EXPECT_TRUE(w.Main.ChangesUnsaved);

    // A configuration read only in part: Enter neither saves it nor writes it
    // into the device, and the window says the write did not happen.
    w.Main.ReadIncomplete = true;
    const QString file = dir.path() + "/part.vkf";
    EXPECT_FALSE(w.ExportFile(file));
    ASSERT_EQ(enter.texts.size(), 3);
    EXPECT_EQ(enter.texts[2], "Конфигурация прочитана из прибора не полностью.\nВсё равно сохранить её?");
    EXPECT_EQ(enter.defaults[2], QMessageBox::No);
    EXPECT_FALSE(QFile::exists(file));
    w.ActionSaveToDevice->trigger();
    ASSERT_EQ(enter.texts.size(), 4);
    EXPECT_EQ(enter.texts[3], "Конфигурация прочитана из прибора не полностью.\nВсё равно записать её в прибор?");
    EXPECT_EQ(enter.defaults[3], QMessageBox::No);
    EXPECT_EQ(w.Main.IdleFlag(), 1);
    EXPECT_TRUE(w.StatusText->text().startsWith("Запись не выполнена")) << w.StatusText->text().toStdString();
    w.Main.ReadIncomplete = false;

    // A question that loses nothing keeps Yes as its default.
    EXPECT_TRUE(w.AskYesNo("Продолжить?"));  // Enter answered Yes
    ASSERT_EQ(enter.texts.size(), 5);
    EXPECT_EQ(enter.defaults[4], QMessageBox::Yes);
}
