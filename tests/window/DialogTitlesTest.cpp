// The dialogs' message boxes carry the program's title, the host's when the
// program runs inside a host; the access-code prompt has its title and label.

#include "window/WindowSupport.h"

#include "connection/DialogHooks.h"
#include "models/large/editors/EditorSupport.h"
#include "pages/SmallDialogs.h"

#include <QLabel>
#include <QLineEdit>

TEST(DialogTitles, MessageBoxesCarryTheHostsTitle)
{
    const QString before = ApplicationTitle;
    ApplicationTitle = "Хост: конфигурирование";
    DialogWatcher watcher;
    ShowInfoBox(nullptr, "a");
    ShowErrorBox(nullptr, "b");
    AskYesNo(nullptr, "c");
    ShowPlainMessage(nullptr, "d");
    ApplicationTitle = before;
    EXPECT_EQ(watcher.titles, QStringList(4, "Хост: конфигурирование"));
}

TEST(DialogTitles, TheAccessCodePromptHasItsTitleAndLabel)
{
    TRegForm form;
    EXPECT_EQ(form.windowTitle(), "Введите код доступа");
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Код доступа:");
    EXPECT_EQ(labels[0]->buddy(), form.PasswordEdit);
    EXPECT_EQ(form.PasswordEdit->maxLength(), 6);
    EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);
}
