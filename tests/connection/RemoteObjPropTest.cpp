/*
 * Exercises the dialog that edits one device of a network, in its two modes: a decimal network
 * number or a hardware address. The tests build the dialog with or without a list of numbers
 * already taken, fill its fields and call its handlers directly, or send key, mouse and focus
 * events where the event path itself matters. Refusals are read from the collected messages and
 * beeps, acceptance from the dialog's result.
 */
#include "ConnectionFixture.h"

#include "connection/RemoteObjProp.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QTest>

namespace {
using DeviceDialog = ConnectionFixture;

// Sends the character as event text with an unknown key code, so Cyrillic letters meet the field's
// own key filter, which setText would go around.
void Type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, c, Qt::NoModifier);
}
}  // namespace

// Each refused row spoils one value and leaves the others acceptable, so its message points to one
// check. A refusal beeps once, keeps the dialog open and, for a text field, selects the content so
// that typing replaces it.
TEST_F(DeviceDialog, ChecksInOrderWithTheirMessages)
{
    const QString badNumber =
        "Введен некорректный сетевой адрес прибора!\nАдрес должен быть числом в диапазоне: 1-99999.";
    struct Case
    {
        const char* number;
        const char* name;
        bool typeChosen;
        // The number the device already has, or 0 for none. It is exempt from the duplicate check:
        // with 5 and 7 taken, a device remembered as 5 may keep 5 but may not take 7.
        qint32 remembered;
        QString message;  // empty: accepted
        const char* focus;
    } cases[] = {
        {"0", "Прибор", true, 0, badNumber, "DevNumEdit"},
        {"", "Прибор", true, 0, badNumber, "DevNumEdit"},
        {"100000", "Прибор", true, 0, badNumber, "DevNumEdit"},
        {"1", "Прибор", true, 0, "", ""},
        {"99999", "Прибор", true, 0, "", ""},
        {"7", "Прибор", true, 5, "Сетевой адрес '7' уже зарегистрирован!", "DevNumEdit"},
        {"5", "Прибор", true, 5, "", ""},  // its own number
        {"12", "   ", true, 0, "Не указано наименование прибора!", "NameEdit"},
        {"12", "  Прибор  ", true, 0, "", ""},
        {"12", "Прибор", false, 0, "Не указан тип прибора!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Messages.clear();
        Beeps = 0;
        TRemoteObjProp dialog(nullptr, false, QStringList{"5", "7"});
        // findChild looks widgets up by object name, so the names used in the `focus` column are
        // assigned here.
        dialog.DevNumEdit->setObjectName("DevNumEdit");
        dialog.NameEdit->setObjectName("NameEdit");
        dialog.show();
        dialog.activateWindow();
        if (c.typeChosen)
            dialog.TypeComboBox->addItems({"Zuk GSM", "Xem"});
        dialog.TypeComboBox->setCurrentIndex(c.typeChosen ? 0 : -1);
        dialog.RememberedNumber = c.remembered;
        dialog.DevNumEdit->setMaxLength(6);  // the check holds beyond what the field takes
        dialog.DevNumEdit->setText(QString::fromUtf8(c.number));
        dialog.NameEdit->setText(QString::fromUtf8(c.name));
        dialog.Button1Click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
            EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        } else {
            EXPECT_EQ(Messages, QStringList{c.message});
            EXPECT_EQ(Kinds.last(), TBoxKind::Error);
            EXPECT_EQ(Beeps, 1);
            EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
            EXPECT_TRUE(dialog.isVisible());
            if (*c.focus) {
                QWidget* field = dialog.findChild<QWidget*>(c.focus);
                EXPECT_TRUE(field->hasFocus() || QApplication::focusWidget() == field || dialog.focusWidget() == field);
                // An empty field has nothing to select, hence the second condition; it serves the
                // row whose number is empty.
                EXPECT_TRUE(static_cast<QLineEdit*>(field)->hasSelectedText() ||
                            static_cast<QLineEdit*>(field)->text().isEmpty());
            }
        }
    }
}

TEST_F(DeviceDialog, WithoutARowListNoDuplicateCheck)
{
    TRemoteObjProp dialog(nullptr, false);
    dialog.TypeComboBox->addItem("Xem");
    dialog.TypeComboBox->setCurrentIndex(0);
    dialog.DevNumEdit->setText("7");
    dialog.NameEdit->setText("Семь");
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

// A name is proposed while the name field is empty: 12 fills in Прибор 12, and the later change to
// 13 leaves that name alone.
TEST_F(DeviceDialog, LeavingTheNumberNamesAnUnnamedDevice)
{
    TRemoteObjProp dialog(nullptr, false);
    dialog.DevNumEdit->setText("12");
    dialog.DevNumEditExit();
    EXPECT_EQ(dialog.NameEdit->text(), "Прибор 12");
    dialog.DevNumEdit->setText("13");
    dialog.DevNumEditExit();
    EXPECT_EQ(dialog.NameEdit->text(), "Прибор 12");

    // The focus leaving the field runs the same handler.
    TRemoteObjProp other(nullptr, false);
    other.show();
    other.activateWindow();
    other.DevNumEdit->setFocus();
    other.DevNumEdit->setText("40");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(other.DevNumEdit, &out);
    EXPECT_EQ(other.NameEdit->text(), "Прибор 40");
}

// The name filled in from the number is selected when the name field takes
// the focus, whether by a click or by Tab: what the user types replaces it.
// A name the user typed himself is left as it is.
TEST_F(DeviceDialog, TypingOverTheFilledInNameReplacesIt)
{
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "mouse" : "Tab");
        TRemoteObjProp dialog(nullptr, false);
        dialog.show();
        dialog.activateWindow();
        // hasFocus is false in a window that is not active, so the test waits for activation
        // before it clicks and types.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::mouseClick(dialog.DevNumEdit, Qt::LeftButton);
        ASSERT_TRUE(dialog.DevNumEdit->hasFocus());
        QTest::keyClicks(dialog.DevNumEdit, "5");
        if (byMouse)
            QTest::mouseClick(dialog.NameEdit, Qt::LeftButton, {}, dialog.NameEdit->rect().center());
        else
            QTest::keyClick(dialog.DevNumEdit, Qt::Key_Tab);
        ASSERT_TRUE(dialog.NameEdit->hasFocus());
        EXPECT_EQ(dialog.NameEdit->selectedText(), "Прибор 5");
        QTest::keyClicks(dialog.NameEdit, "Obj5");
        EXPECT_EQ(dialog.NameEdit->text(), "Obj5");

        // Back in the name field, the user's own name is not selected: a
        // click places the cursor and typing adds to it.
        QTest::mouseClick(dialog.DevNumEdit, Qt::LeftButton);
        // The click lands near the right edge, past the end of the short text, so the cursor goes
        // behind Obj5 and the typed letter is appended.
        QTest::mouseClick(dialog.NameEdit, Qt::LeftButton, {}, QPoint(dialog.NameEdit->width() - 3, 5));
        ASSERT_TRUE(dialog.NameEdit->hasFocus());
        EXPECT_FALSE(dialog.NameEdit->hasSelectedText());
        QTest::keyClicks(dialog.NameEdit, "a");
        EXPECT_EQ(dialog.NameEdit->text(), "Obj5a");
    }
}

TEST_F(DeviceDialog, NumberAndCodeFieldsTakeDigitsOnly)
{
    TRemoteObjProp dialog(nullptr, false);
    for (QLineEdit* edit : {dialog.DevNumEdit, dialog.CodeEdit, dialog.CifrEdit}) {
        Type(edit, "1a2Ж3");
        EXPECT_EQ(edit->text(), "123");
    }
    EXPECT_EQ(dialog.DevNumEdit->maxLength(), 5);
    EXPECT_EQ(dialog.CodeEdit->maxLength(), 6);
    EXPECT_EQ(dialog.CifrEdit->maxLength(), 9);
    EXPECT_EQ(dialog.NameEdit->maxLength(), 30);

    // The codes are not shown on the screen once typed.
    for (QLineEdit* edit : {dialog.CodeEdit, dialog.CifrEdit}) {
        edit->setText("123456");
        // Masking may alter displayText alone; text has to keep the digits, since the dialog still
        // needs the real code.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);  // the user moved on
        QCoreApplication::sendEvent(edit, &out);
        EXPECT_NE(edit->displayText(), "123456");
        EXPECT_EQ(edit->text(), "123456");
    }
}

TEST_F(DeviceDialog, AddressModeTakesHexDigitsAndRussianKeys)
{
    TRemoteObjProp dialog(nullptr, true);
    EXPECT_EQ(dialog.Label1->text(), "MAC адрес прибора *");
    EXPECT_TRUE(dialog.DevNumEdit->isHidden());
    EXPECT_FALSE(dialog.MACEdit->isHidden());
    const QString prefix = NetworkProfile::HardwareAddressPrefix();
    dialog.MACEdit->setText(prefix);
    // Position 9 lies right behind the prefix, where the six free digits begin.
    dialog.MACEdit->setCursorPosition(9);
    // Cyrillic letters count as the hex key in the same place on the keyboard: а gives F, ф gives
    // A, И gives B. The z is refused with a beep, and the last letter finds the six digits already
    // filled, which leaves FB:9A:B1 and no second beep.
    Type(dialog.MACEdit, "аb9zфИ1с");
    EXPECT_EQ(dialog.NumberText(), prefix + "FB:9A:B1");
    EXPECT_EQ(Beeps, 1);  // 'z'
    Type(dialog.MACEdit, "");
    // The address is not checked; the name and type are.
    dialog.NameEdit->setText("Модуль");
    dialog.TypeComboBox->addItem("RS485-Ethernet");
    dialog.TypeComboBox->setCurrentIndex(0);
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(DeviceDialog, DescriptionKeepsItsLineBreaksAndLength)
{
    TRemoteObjProp dialog(nullptr, false);
    // The memo holds plain \n while Description gives back \r\n; without the conversion both ways
    // an unchanged text would come back altered.
    dialog.SetDescription("первая\r\nвторая");
    EXPECT_EQ(dialog.DescrMemo->toPlainText(), "первая\nвторая");
    EXPECT_EQ(dialog.Description(), "первая\r\nвторая");
    // 200 characters placed in the memo come back as 128, so the limit also holds for text that
    // was not typed.
    dialog.DescrMemo->setPlainText(QString(200, 'x'));
    EXPECT_EQ(dialog.Description().size(), 128);
}
