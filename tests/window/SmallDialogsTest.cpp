// The small dialogs, driven through their buttons: the identifier and code
// prompt, the remote code prompt and the about box; and the window's "О
// программе" that shows the about box.

#include "window/WindowSupport.h"

#include "pages/SmallDialogs.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The line break inside these texts counts: the recorded errors are compared as whole strings.
const QString kIdError = "Идентификатор системы должен быть числом\nв диапазоне '1-65535'!";
const QString kCodeError = "Код доступа должен быть числом\nв диапазоне '1-999999999'!";
}  // namespace

TEST(SmallDialogs, IdentifierAndCodePromptChecksBothNumbers)
{
    // Each refused row has just one number out of range, so the expected text also shows which
    // field was blamed. The accepted rows are the two ends of both ranges.
    struct Case
    {
        const char* id;
        const char* code;
        QString error;  // empty: accepted
    } cases[] = {{"100000", "5", kIdError}, {"0", "5", kIdError}, {"", "5", kIdError},
                 {"5", "", kCodeError},     {"5", "0", kCodeError}, {"5", "1000000000", kCodeError},
                 {"99999", "5", kIdError},  {"65536", "5", kIdError}, {"65535", "999999999", ""},
                 {"1", "1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.code);
        TUnitKyvEd dialog;
        QStringList errors;
        dialog.ShowError = [&](const QString& t) { errors << t; };
        // setText cuts its text to maxLength. At the normal width of 5, "100000" would become
        // "10000", which is in range, and the refusal would not be tested; the code's 9 digits
        // would likewise turn "1000000000" into "100000000".
        dialog.Edit1->setMaxLength(6);  // the edge values beyond the field's width
        dialog.Edit2->setMaxLength(10);
        dialog.Edit1->setText(c.id);
        dialog.Edit2->setText(c.code);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        EXPECT_EQ(errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        // A new QDialog's result is already Rejected, so for a refused row this shows that the
        // click did not accept the dialog; the error list above shows that the check ran.
        EXPECT_EQ(dialog.result(), c.error.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
    }
    // Only digits get into the fields.
    TUnitKyvEd dialog;
    dialog.Edit1->setFocus();
    // Keys are typed here because setText does not pass through a field's validator. The refused
    // characters drop out one by one and the digits around them stay.
    QTest::keyClicks(dialog.Edit1, "1a2-3");
    EXPECT_EQ(dialog.Edit1->text(), "123");
    EXPECT_EQ(dialog.Edit1->maxLength(), 5);
    EXPECT_EQ(dialog.Edit2->maxLength(), 9);
    EXPECT_EQ(dialog.windowTitle(), "Введите параметры");
}

TEST(SmallDialogs, RemoteCodePromptTakesOneToNineHundredNinetyNineMillion)
{
    for (const auto& [text, accepted] : std::vector<std::pair<QString, bool>>{
             {"1000000000", false}, {"abc", false}, {"", false}, {"0", false}, {"999999999", true}, {"1", true}}) {
        SCOPED_TRACE(text.toStdString());
        TUnitKyvEd2 dialog;
        QStringList errors;
        dialog.ShowError = [&](const QString& t) { errors << t; };
        dialog.Edit2->setMaxLength(10);
        dialog.Edit2->setText(text);
        QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), accepted ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(errors.size(), accepted ? 0 : 1);
        if (!accepted)
            EXPECT_EQ(errors[0], "Код удаленного доступа должен быть числом\nв диапазоне '1-999999999'!");
    }
    TUnitKyvEd2 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Введите код доступа");
    EXPECT_EQ(dialog.Edit2->echoMode(), QLineEdit::Password);
}

TEST_F(WindowFixture, AboutShowsTheVersionLineAndClosesWithOk)
{
    UserWindow& w = Open();
    QString version;
    // The timer is set before the trigger because the trigger blocks while the box is open; the
    // lambda then runs inside the box's own event loop.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        version = box->VersionLabel->text();
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == "ОК")
                QTest::mouseClick(b, Qt::LeftButton);
    });
    w.ActionAbout->trigger();  // returns when the box is closed
    // The expected date is taken from the running program's file, so the test holds whatever day
    // it was built.
    const QString date = QFileInfo(QApplication::applicationFilePath()).lastModified().toString("dd.MM.yy");
    EXPECT_EQ(version, "устройств. Версия 2.5.7 от " + date);
}
