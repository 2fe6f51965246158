// The mouse wheel over the fields of an editor or a dialog: a combo box or a
// spin box takes it only once it has the focus (a click or Tab).  Before
// that the wheel scrolls the editor and changes nothing.

#include "window/WindowSupport.h"

#include "connection/ProfPropForm.h"
#include "models/large/editors/SystemEditors.h"
#include "pages/EditorArea.h"
#include "support/Wheel.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

namespace {
QString Value(QWidget* field)
{
    if (auto* box = qobject_cast<QComboBox*>(field))
        return QString::number(box->currentIndex()) + " " + box->currentText();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        return spin->text();
    return QString();
}

// The way the wheel would change the field: away from the user (a larger
// number, the item above) where it can, else towards.
int ChangingNotch(QWidget* field)
{
    if (auto* box = qobject_cast<QComboBox*>(field))
        return box->currentIndex() > 0 ? 1 : -1;
    if (auto* spin = qobject_cast<QSpinBox*>(field))
        return spin->value() < spin->maximum() ? 1 : -1;
    return 1;
}

// The point inside the field that the pointer rests on: its text.
QPoint Inside(QWidget* field)
{
    return QPoint(field->width() / 3, field->height() / 2);
}
}  // namespace

TEST_F(WindowFixture, TheWheelOverAnUnfocusedFieldScrollsTheEditorAndChangesNothing)
{
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.resize(640, 300);
    auto* editor = qobject_cast<TLargeSystemForm*>(ShowNewNode(w, 70, "Системные настройки"));
    ASSERT_NE(editor, nullptr);
    QScrollArea* area = w.EditorArea;
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; })) << "the editor is not taller than its room";
    Spin(30);
    const QString title = w.windowTitle();
    const int boxes = watcher.closed;

    // "Период, С:", "Всего групп:", "Группа:" and the address, the pointer
    // resting on each in turn; no field was clicked.
    const QList<QWidget*> fields = {editor->RepeatPeriodUpDown, editor->NumGroupsComboBox, editor->AddAdrEdit,
                                    editor->AdrUpDown, editor->NumRepeatUpDown};
    for (QWidget* field : fields) {
        SCOPED_TRACE(field->objectName().toStdString() + " " + Value(field).toStdString());
        if (field != editor->RepeatPeriodUpDown && field != editor->NumGroupsComboBox && !field->isVisible())
            continue;
        ASSERT_TRUE(field->isVisible());
        const int notch = ChangingNotch(field);
        // The field in sight, and room for the area to scroll the wheel's way.
        const int top = field->mapTo(area->widget(), QPoint(0, 0)).y();
        bar->setValue(notch > 0 ? top : top + field->height() - area->viewport()->height());
        ASSERT_TRUE(notch > 0 ? bar->value() > 0 : bar->value() < bar->maximum()) << bar->value();
        ASSERT_TRUE(area->viewport()->rect().contains(field->mapTo(area->viewport(), Inside(field))));
        const int scrolled = bar->value();
        const QString before = Value(field);
        ASSERT_TRUE(TurnWheel(field, notch, Inside(field)));
        Spin(20);
        EXPECT_EQ(Value(field), before);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_FALSE(editor->Modified);
        if (notch > 0)
            EXPECT_LT(bar->value(), scrolled);
        else
            EXPECT_GT(bar->value(), scrolled);
    }
    EXPECT_EQ(watcher.closed, boxes);
    EXPECT_EQ(w.windowTitle(), title);

    // A click in the field gives it the focus: now the wheel is the field's.
    QSpinBox* period = editor->RepeatPeriodUpDown;
    area->ensureWidgetVisible(period);
    Spin(20);
    auto* text = period->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    QTest::mouseClick(text, Qt::LeftButton, {}, Inside(text));
    ASSERT_TRUE(period->hasFocus());
    const int value = period->value();
    const int scrolled = bar->value();
    ASSERT_TRUE(TurnWheel(period, 1, Inside(period)));
    EXPECT_EQ(period->value(), value + 1);
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(bar->value(), scrolled);
}

// A dialog's fields alike: an unfocused combo box (a plain one and one with
// a text field) keeps its value; reached with Tab it takes the wheel.
TEST_F(WindowFixture, TheWheelInADialogChangesOnlyTheFocusedField)
{
    UserWindow& w = Open();
    TProfPropForm dialog(&w, QString(), {"Прямое COM подключение"});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::mouseClick(dialog.NameEdit, Qt::LeftButton, {}, Inside(dialog.NameEdit));
    ASSERT_TRUE(dialog.NameEdit->hasFocus());
    dialog.COMListBox->addItems({"COM7", "COM8"});
    dialog.COMListBox->setCurrentIndex(1);
    for (QWidget* field : QList<QWidget*>{dialog.NetSelect, dialog.COMListBox}) {
        SCOPED_TRACE(Value(field).toStdString());
        const QString before = Value(field);
        ASSERT_TRUE(TurnWheel(field, -1, Inside(field)));
        ASSERT_TRUE(TurnWheel(field, 1, Inside(field)));
        EXPECT_EQ(Value(field), before);
        EXPECT_TRUE(dialog.NameEdit->hasFocus());
    }
    // Tab from the name reaches the connection kind.
    QTest::keyClick(dialog.NameEdit, Qt::Key_Tab);
    ASSERT_TRUE(dialog.NetSelect->hasFocus());
    const int kind = dialog.NetSelect->currentIndex();
    ASSERT_TRUE(TurnWheel(dialog.NetSelect, -1, Inside(dialog.NetSelect)));
    EXPECT_EQ(dialog.NetSelect->currentIndex(), kind + 1);
    dialog.reject();
}
