// The standard dialogs the window opens speak Russian: the question box's
// buttons, the file dialogs' labels and buttons, the input dialog and the
// context menu of a text field.

#include "app/window/Application.h"
#include "window/WindowSupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

namespace {
// True when a Latin letter is left after the key names are taken out. "Назад (Alt+Left)" becomes
// "Назад (+)" and passes, while "Delete" is still found, because only whole words are removed.
bool HasLatin(const QString& text)
{
    // Key names in shortcuts ("Alt+Left") are the keyboard's own.
    QString t = text;
    t.remove(QRegularExpression("\\b(Alt|Ctrl|Shift|Left|Right|Up|Down|Del|Ins|Esc)\\b"));
    return t.contains(QRegularExpression("[A-Za-z]"));
}

// Drops the mnemonic marks, so "&Да" compares equal to "Да". The text is taken by value because
// remove changes it in place.
QString Plain(QString text)
{
    return text.remove('&');
}

// Runs show (which opens a modal dialog) and hands the dialog to look before
// rejecting it.
void WithModal(const std::function<void()>& show, const std::function<void(QWidget*)>& look)
{
    // Set before look is called, so a later tick of the repeating timer returns at once and look
    // runs a single time. It is declared before the timer and so outlives it.
    bool looked = false;
    // show does not return until its dialog is closed, so the dialog has to be handled from a
    // timer that ticks in the dialog's event loop. It keeps ticking until a modal widget is there,
    // however long the dialog takes to open.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || looked)
            return;
        looked = true;
        Spin(50);
        look(modal);
        // The message box must be tried first: it is a QDialog too, and the second branch would
        // end it with Rejected instead of the answer No.
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->done(QMessageBox::No);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    timer.start();
    show();
    // Without this, a call that opened no dialog would leave look unrun and go unnoticed.
    EXPECT_TRUE(looked);
}

// Every visible label, button and tool tip of a dialog.
QStringList VisibleTexts(QWidget* dialog)
{
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        // A button whose text begins with a dot, such as "...", has no words to check, but its
        // tool tip is still collected. Mnemonic marks are kept, so callers compare with texts like
        // "&Открыть".
        if (!button->text().isEmpty() && !button->text().startsWith('.'))
            texts << button->text();
        if (!button->toolTip().isEmpty())
            texts << button->toolTip();
    }
    return texts;
}
}  // namespace

TEST_F(WindowFixture, TheQuestionBoxAnswersDaAndNetAndTheErrorPromptNamesItsButton)
{
    ASSERT_TRUE(InstallStandardDialogTexts());
    UserWindow& w = Open();
    QStringList buttons;
    QString text;
    const QString prompt = TEditForm::CorrectOrRevertText("Ошибка параметра 'Имя':\nслишком длинное");
    // The qualified name calls TMainForm's own function even where UserWindow overrides it, so
    // that a real message box opens.
    WithModal([&] { w.TMainForm::AskYesNo(prompt); },
              [&](QWidget* modal) {
                  auto* box = qobject_cast<QMessageBox*>(modal);
                  // A failed ASSERT leaves only this lambda; WithModal goes on and closes the
                  // dialog, so the test does not hang.
                  ASSERT_TRUE(box);
                  text = box->text();
                  for (QAbstractButton* b : box->buttons())
                      buttons << Plain(b->text());
              });
    // Together with the two checks below, the count shows that there are no other buttons.
    EXPECT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons.contains("Да"));
    EXPECT_TRUE(buttons.contains("Нет"));
    // The prompt names the buttons the user sees.
    EXPECT_TRUE(text.contains("кнопку 'Да'"));
    EXPECT_TRUE(text.contains("кнопку 'Нет'"));

    // The information box and the host's three-way question.
    QStringList more;
    WithModal([&] { w.TMainForm::ShowMessage("Готово"); },
              [&](QWidget* modal) {
                  for (QAbstractButton* b : qobject_cast<QMessageBox*>(modal)->buttons())
                      more << Plain(b->text());
              });
    WithModal([&] { w.ActionApplyCloseExecute(); },
              [&](QWidget* modal) {
                  for (QAbstractButton* b : qobject_cast<QMessageBox*>(modal)->buttons())
                      more << Plain(b->text());
              });
    // Both lists are sorted, so the order of the buttons does not matter. The information box
    // gives "ОК" and the question gives the other three.
    more.sort();
    QStringList expected{"ОК", "Да", "Нет", "Отмена"};
    expected.sort();
    EXPECT_EQ(more, expected);
}

TEST_F(WindowFixture, TheFileDialogsAndTheInputDialogHaveNoEnglishText)
{
    ASSERT_TRUE(InstallStandardDialogTexts());
    UserWindow& w = Open();
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save ? "save" : "open");
        QStringList texts;
        WithModal([&] { save ? w.AskSaveFile() : w.AskOpenFile(); },
                  [&](QWidget* modal) {
                      ASSERT_TRUE(qobject_cast<QFileDialog*>(modal));
                      texts = VisibleTexts(modal);
                  });
        // An empty list would pass the Latin check below without testing anything.
        EXPECT_GE(texts.size(), 5);
        for (const QString& t : texts)
            EXPECT_FALSE(HasLatin(t)) << t.toStdString();
        EXPECT_TRUE(texts.contains(save ? "&Сохранить" : "&Открыть"));
        EXPECT_TRUE(texts.contains("Отмена"));
        EXPECT_TRUE(texts.contains("&Имя файла:"));
    }

    QStringList texts;
    WithModal([&] { w.AskText("Введите код:", false); }, [&](QWidget* modal) { texts = VisibleTexts(modal); });
    EXPECT_TRUE(texts.contains("ОК"));
    EXPECT_TRUE(texts.contains("Отмена"));
    for (const QString& t : texts)
        EXPECT_FALSE(HasLatin(t)) << t.toStdString();
}

TEST_F(WindowFixture, TheFileDialogShowsDatesInRussianWhateverTheSystemSpeaks)
{
    // The locale in use, as the program sets it before its application
    // object (the test programs do the same): Russian month names and dates.
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    // The system locale is checked as well as the default one. In 5 March the day and the month
    // differ, so a month-first format would give another text.
    EXPECT_EQ(QLocale::system().standaloneMonthName(12), "декабрь");
    EXPECT_EQ(QLocale::system().toString(QDate(2025, 3, 5), QLocale::ShortFormat), "05.03.2025");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile file(dir.filePath("Объект.vkf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // The file is closed first so that the written byte reaches the disk, then opened again
        // because setFileTime needs an open file. Append keeps the content, and as nothing more is
        // written, the set time is not replaced by the current one.
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2025, 3, 5), QTime(10, 20)), QFileDevice::FileModificationTime));
    }
    UserWindow& w = Open();
    QString shown;
    WithModal([&] { w.AskOpenFile(); },
              [&](QWidget* modal) {
                  auto* dialog = qobject_cast<QFileDialog*>(modal);
                  ASSERT_TRUE(dialog);
                  // The detail view is the one with a date column; its tree view is found below by
                  // the object name Qt gives it.
                  dialog->setViewMode(QFileDialog::Detail);
                  dialog->setDirectory(dir.path());
                  auto* view = dialog->findChild<QTreeView*>("treeView");
                  ASSERT_TRUE(view);
                  // The file model fills in the background, so the row is looked for again and
                  // again until it is there and its date is not empty.
                  ASSERT_TRUE(WaitUntil([&] {
                      const QModelIndex root = view->rootIndex();
                      for (int r = 0; r < view->model()->rowCount(root); ++r)
                          if (view->model()->index(r, 0, root).data().toString() == "Объект.vkf") {
                              // Column 3 of the file model is the modification date, after name,
                              // size and type.
                              shown = view->model()->index(r, 3, root).data().toString();
                              return !shown.isEmpty();
                          }
                      return false;
                  }));
              });
    // Only the beginning is compared, because the time follows the date.
    EXPECT_TRUE(shown.startsWith("05.03.2025")) << shown.toStdString();
    EXPECT_FALSE(HasLatin(shown)) << shown.toStdString();
}

TEST(StandardTexts, TheContextMenuOfATextFieldIsRussian)
{
    ASSERT_TRUE(InstallStandardDialogTexts());
    QLineEdit edit;
    edit.setText("abc");
    edit.show();
    // The caller owns the menu. It is declared after the field and so destroyed before it, which
    // keeps the field from deleting a child menu a second time.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    int items = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        ++items;
        // An action's text may carry its shortcut after a tab. Only the part before it is checked,
        // since the letter C in "Ctrl+C" would count as Latin.
        EXPECT_FALSE(HasLatin(a->text().section('\t', 0, 0))) << a->text().toStdString();
    }
    EXPECT_GE(items, 6);
}
