// The firmware chooser: the recursive scan, the filter by the device's
// hardware numbers, the model names, the selection and OK; and the update
// page opening it.

#include "app/engine/SessionEngine.h"
#include "firmware/BootFileBuilder.h"
#include "firmware/FormProgFrm.h"
#include "firmware/OpenFirmwareForm.h"
#include "support/ScriptedUi.h"
#include "support/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Builds a folder tree in which each file tests one rule of the scan: endings in mixed case, a
// valid image under another ending, a link back to a parent folder and a cut file with the right
// ending.
struct Chooser : ::testing::Test
{
    QTemporaryDir dir;
    QString root;

    Chooser()
    {
        root = dir.path();
        QDir(root).mkpath("sub/deeper");
        Put("a.BSK", 9, 1, 3, 0x1A05);
        Put("sub/b.bsk", 9, 1, 7, 0x0102);
        Put("sub/deeper/c.Bsk", 9, 2, 1, 0x0001);
        // The contents equal those of a.BSK, so only the name can keep this file out of the list.
        Put("x.bin", 9, 1, 3, 0x1A05);
        // The link points back to its own grandparent folder. A scan that followed it would list
        // b.bsk and c.Bsk again.
        QFile::link(root + "/sub", root + "/sub/deeper/loop");
        TBootFileSpec broken;
        WriteFile(root + "/broken.bsk", BuildBootFile(broken).left(25));
    }
    // Only the head's values vary; the compatibility lists stay at their defaults. So b.bsk, with
    // last number 7, is not covered by its own hardware list of 3 and 4, and the chooser is still
    // expected to show it.
    void Put(const QString& name, quint8 first, quint16 middle, quint8 last, quint16 sw)
    {
        TBootFileSpec s;
        s.HardwareFirst = first;
        s.HardwareMiddle = middle;
        s.HardwareLast = last;
        s.Software = sw;
        EXPECT_TRUE(WriteFile(root + "/" + name, BuildBootFile(s)));
    }
    // Joins the five columns, which are name, model, hardware version, software version and
    // folder, and sorts the rows so that the comparison does not depend on the order in the view.
    static QStringList Rows(const TOpenFirmwareForm& form)
    {
        QStringList rows;
        for (int i = 0; i < form.ListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = form.ListView->topLevelItem(i);
            rows << r->text(0) + "|" + r->text(1) + "|" + r->text(2) + "|" + r->text(3) + "|" + r->text(4);
        }
        rows.sort();
        return rows;
    }
    TOpenFirmwareForm* Opened(TOpenFirmwareForm& form, quint8 first, quint16 middle)
    {
        form.DeviceFirst = first;
        form.DeviceMiddle = middle;
        form.DirEdit->setText(root);
        // Despite its name, the box restricts the list when ticked and shows every valid file when
        // not. A first number of 0 stands for an unknown device, for which there is nothing to
        // filter by.
        form.ShowAllCheckBox->setChecked(first != 0);
        form.ScanFolder(root, true);
        return &form;
    }
};
}  // namespace

// Device 9.1 matches a.BSK and b.bsk by the first two hardware numbers; the last one, 3 or 7,
// plays no part. c.Bsk is 9.2 and appears only once the filter is off.
TEST_F(Chooser, ListsTheDevicesFilesInEveryFolderAndAllOnceUnticked)
{
    TOpenFirmwareForm form;
    Opened(form, 9, 1);
    const QString sub = root + "/sub";
    EXPECT_EQ(Rows(form), (QStringList{"a.BSK|Varsk Qim|9.1.3|1.10.0.5|" + root,
                                       "b.bsk|Varsk Qim|9.1.7|0.1.0.2|" + sub}));
    // Unticked: every valid file, the loop through the link not followed.
    QTest::mouseClick(form.ShowAllCheckBox, Qt::LeftButton, {}, QPoint(5, form.ShowAllCheckBox->height() / 2));
    EXPECT_FALSE(form.ShowAllCheckBox->isChecked());
    EXPECT_EQ(Rows(form), (QStringList{"a.BSK|Varsk Qim|9.1.3|1.10.0.5|" + root,
                                       "b.bsk|Varsk Qim|9.1.7|0.1.0.2|" + sub,
                                       "c.Bsk|Varsk Qel|9.2.1|0.0.0.1|" + sub + "/deeper"}));
}

TEST_F(Chooser, RescansWhenTheFolderIsConfirmedNotWhileTyping)
{
    TOpenFirmwareForm form;
    Opened(form, 9, 1);
    ASSERT_EQ(form.ListView->topLevelItemCount(), 2);
    form.DirEdit->setFocus();
    // Selecting the old text lets the typed path replace it and not be added to it.
    form.DirEdit->selectAll();
    QTest::keyClicks(form.DirEdit, root + "/sub");
    EXPECT_EQ(form.ListView->topLevelItemCount(), 2);
    QTest::keyClick(form.DirEdit, Qt::Key_Return);
    // Below sub lie b.bsk and, one folder deeper, c.Bsk. The filter for 9.1 still applies to the
    // new scan and leaves one row.
    EXPECT_EQ(form.ListView->topLevelItemCount(), 1);
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(0), "b.bsk");
}

TEST_F(Chooser, SelectionOkAndDoubleClick)
{
    TOpenFirmwareForm form;
    Opened(form, 9, 1);
    // OK without a row closes the window with no file.
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    // Accepted does not mean that a file was chosen, so a caller has to look at the path as well.
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_TRUE(form.SelectedFilePath().isEmpty());
    // Clears the result, so that the Accepted checked at the end can only come from the double
    // click.
    form.setResult(0);

    form.show();
    // The row's rectangle is used for mouse clicks below, so the window must be shown and laid out
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTreeWidgetItem* row = form.ListView->topLevelItem(0);
    const QRect rect = form.ListView->visualItemRect(row);
    QTest::mouseClick(form.ListView->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(form.FileEdit->text(), row->text(0));
    const QString chosen = row->text(4) + "/" + row->text(0);
    EXPECT_EQ(form.SelectedFilePath(), chosen);

    // A file that has gone gives nothing.
    QFile::rename(chosen, chosen + ".gone");
    EXPECT_TRUE(form.SelectedFilePath().isEmpty());
    QFile::rename(chosen + ".gone", chosen);

    QTest::mouseDClick(form.ListView->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

// The three rows are the valid files of the whole tree; x.bin and the cut broken.bsk stay out even
// without the filter.
TEST_F(Chooser, DeviceWithoutHardwareVersionOpensUnticked)
{
    TOpenFirmwareForm form;
    Opened(form, 0, 0);
    EXPECT_FALSE(form.ShowAllCheckBox->isChecked());
    EXPECT_EQ(form.ListView->topLevelItemCount(), 3);
}

// The name depends on the first two hardware numbers, and a pair without a name gives a dash. The
// space at the end of the second name belongs to the expected text.
TEST(ChooserTexts, ModelNames)
{
    EXPECT_EQ(TOpenFirmwareForm::ModelName(9, 1), "Varsk Qim");
    EXPECT_EQ(TOpenFirmwareForm::ModelName(9, 25), "Varsk Vek ");
    EXPECT_EQ(TOpenFirmwareForm::ModelName(9, 87), "Hyz GSM");
    EXPECT_EQ(TOpenFirmwareForm::ModelName(9, 68), "Varsk Vek Радио");
    EXPECT_EQ(TOpenFirmwareForm::ModelName(9, 123), "-");
    EXPECT_EQ(TOpenFirmwareForm::ModelName(9, 7), "-");
    EXPECT_EQ(TOpenFirmwareForm::ModelName(0, 0), "-");
}

// The version may stand inside other text. A number counts only when a dot follows it: "9" gives 0
// and 0, and "9.1" gives 9 and 0. Numbers too large for their type keep their low bits, so 300
// becomes 44 and 70000 becomes 4464.
TEST(ChooserTexts, HardwareVersionWord)
{
    struct Case
    {
        const char* text;
        quint8 first;
        quint16 middle;
    };
    const Case cases[] = {
        {"9.1.3", 9, 1},
        {"Версия 9.1.3 от 2020", 9, 1},
        {"HW 9.12.3", 9, 12},
        {"", 0, 0},
        {"9", 0, 0},
        {"9.1", 9, 0},
        {"x.y.z", 0, 0},
        {"300.70000.1", 300 & 0xFF, 70000 & 0xFFFF},
    };
    for (const Case& c : cases) {
        const auto [first, middle] = TFormProgFrm::HardwareVersionWord(QString::fromUtf8(c.text));
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(middle, c.middle) << c.text;
    }
}

TEST_F(Chooser, ThePageOpensTheChooserAndLoadsTheChosenFile)
{
    TSessionEngine engine;
    TScriptedUi ui;
    engine.SetUi(&ui);
    // Stops the engine's own timer, so that no watchdog tick interferes while the dialog runs its
    // event loop.
    engine.Timer2.stop();
    QString folder = root;
    TFormProgFrm page(engine, folder);
    // Set beforehand to show that choosing a file switches the software check on again.
    page.Dialogue.SoftwareCheckOff = true;
    QString picked;
    // The click on OpenList returns only after the modal chooser has closed. The steps inside it
    // must therefore be queued first, to run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<TOpenFirmwareForm*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        // No hardware version is known: every file is listed.
        EXPECT_FALSE(chooser->ShowAllCheckBox->isChecked());
        for (int i = 0; i < chooser->ListView->topLevelItemCount(); ++i)
            if (chooser->ListView->topLevelItem(i)->text(0) == "b.bsk")
                chooser->ListView->setCurrentItem(chooser->ListView->topLevelItem(i));
        picked = chooser->SelectedFilePath();
        // Setting the text from code changes the folder to be remembered but leaves the selected
        // row alone. The page still loads the file picked above, and folder, which the page was
        // given at its construction, takes the new value.
        chooser->DirEdit->setText(root + "/sub");
        QTest::mouseClick(chooser->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(page.OpenList, Qt::LeftButton);
    EXPECT_EQ(picked, root + "/sub/b.bsk");
    EXPECT_EQ(folder, root + "/sub");
    EXPECT_EQ(page.FileNameEdit->text(), picked);
    EXPECT_FALSE(page.Dialogue.SoftwareCheckOff);
    // Two rows stand for the two entries of the file's hardware list, which shows that the file
    // was really loaded and not just named.
    EXPECT_EQ(page.CLMemo->count(), 2);
    EXPECT_TRUE(ui.Messages.isEmpty());

    // OK with no row chosen: the window closes, nothing is loaded, the folder
    // is kept and the open dialog is left with no file name.
    bool closed = false;
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<TOpenFirmwareForm*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        chooser->ListView->clearSelection();
        chooser->DirEdit->setText(root + "/sub/deeper");
        QTest::mouseClick(chooser->Button2, Qt::LeftButton);
        closed = !chooser->isVisible();
        // If OK failed to close the window, the modal loop would never end and the test would
        // hang. The state is noted first, so the failure is still reported.
        if (!closed)
            chooser->reject();
    });
    QTest::mouseClick(page.OpenList, Qt::LeftButton);
    EXPECT_TRUE(closed);
    EXPECT_EQ(folder, root + "/sub/deeper");
    EXPECT_EQ(page.FileNameEdit->text(), picked);
    EXPECT_EQ(page.CLMemo->count(), 2);
    EXPECT_TRUE(page.Dialogue.DialogFileName.isEmpty());
    EXPECT_TRUE(ui.Messages.isEmpty());
}

// Return in "Папка" goes to the folder typed there as leaving the field does,
// and leaves the chooser open; the folder opens selected, so that a folder
// typed at the next opening replaces it.
TEST_F(Chooser, ReturnInTheFolderGoesThereAndATypedFolderReplacesTheLastOne)
{
    TSessionEngine engine;
    TScriptedUi ui;
    engine.SetUi(&ui);
    engine.Timer2.stop();
    QString folder = root;
    TFormProgFrm page(engine, folder);
    struct Seen
    {
        bool focused = false;
        bool openAfterReturn = false;
        QString text;
        QStringList files;
    };
    // The path is copied into the queued step, but seen is held by reference and filled later. It
    // must live until the click on OpenList has returned.
    const auto typeFolder = [](const QString& typed, Seen& seen) {
        QTimer::singleShot(0, [typed, &seen] {
            auto* chooser = qobject_cast<TOpenFirmwareForm*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            // The focus widget is reliable only while the window is active, and the keys below go
            // to whatever has the focus.
            ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
            seen.focused = QApplication::focusWidget() == chooser->DirEdit;
            // Typing goes to the focused widget and not directly to DirEdit, so the test fails if
            // the chooser opens with the focus elsewhere.
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            seen.openAfterReturn = chooser->isVisible();
            seen.text = chooser->DirEdit->text();
            for (int i = 0; i < chooser->ListView->topLevelItemCount(); ++i)
                seen.files << chooser->ListView->topLevelItem(i)->text(0);
            seen.files.sort();
            // Return should have left the chooser open, so it is closed here to end the modal
            // loop. If Return did close it, there is nothing left to click.
            if (chooser->isVisible())
                QTest::mouseClick(chooser->Button2, Qt::LeftButton);
        });
    };
    Seen first;
    typeFolder(root + "/sub", first);
    QTest::mouseClick(page.OpenList, Qt::LeftButton);
    EXPECT_TRUE(first.focused);
    EXPECT_TRUE(first.openAfterReturn);
    EXPECT_EQ(first.text, root + "/sub");
    EXPECT_EQ(first.files, (QStringList{"b.bsk", "c.Bsk"}));
    EXPECT_EQ(folder, root + "/sub");

    Seen second;
    typeFolder(root + "/sub/deeper", second);
    QTest::mouseClick(page.OpenList, Qt::LeftButton);
    EXPECT_TRUE(second.openAfterReturn);
    // The field opened with the folder of the first visit. An exact match shows that the typed
    // path replaced that text and was not appended to it.
    EXPECT_EQ(second.text, root + "/sub/deeper");
    EXPECT_EQ(second.files, QStringList{"c.Bsk"});
    EXPECT_EQ(folder, root + "/sub/deeper");
    EXPECT_TRUE(ui.Messages.isEmpty());
}
