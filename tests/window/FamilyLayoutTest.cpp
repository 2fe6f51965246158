// The window at 800×600 with every editor of the other families in turn: the
// older panels and the measuring panel, the small radio panel, the relays,
// the Ethernet module, the compact panels and the partition console.  No
// control is squeezed below its minimum and no two overlap; at 640×480 the
// editor host scrolls instead.  With FYX_SCREENSHOT_DIR set (e.g. under
// xvfb-run) one picture of each kind of editor is saved.

#include "app/engine/ModelTable.h"
#include "app/window/Application.h"
#include "pages/EditorArea.h"
#include "support/LayoutCheck.h"
#include "window/WindowSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QScrollBar>
#include <QSet>

namespace {

// Every check box of the editor clicked and every choice of its lists taken
// in turn, as the user gives them: rows that appear then get their room too.
void ExpectComposedWhateverIsChosen(UserWindow& w, TEditForm* editor, const QString& what)
{
    const bool small = w.height() < 600;
    const auto look = [&](const QString& after) {
        Spin(5);
        if (w.ShownEditor() != editor)
            return;
        LayoutCheck::WaitForLayout(w.EditorArea, editor, !small);
        LayoutCheck::ExpectEditorComposed(w.EditorArea, editor, what + " after " + after);
        if (!small)
            LayoutCheck::ExpectFitsThePaneWidth(w.EditorArea, editor, what + " after " + after);
        LayoutCheck::ExpectFieldsAligned(editor, what + " after " + after);
    };
    QList<QPointer<QCheckBox>> boxes;
    for (QCheckBox* box : editor->findChildren<QCheckBox*>())
        boxes << box;
    for (const QPointer<QCheckBox>& box : boxes) {
        if (!box || !box->isVisible() || !box->isEnabled() || w.ShownEditor() != editor)
            continue;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        look("'" + box->text() + "' clicked");
    }
    QList<QPointer<QComboBox>> lists;
    for (QComboBox* list : editor->findChildren<QComboBox*>())
        lists << list;
    for (const QPointer<QComboBox>& list : lists) {
        for (int i = 0; i < 12 && list && list->isVisible() && list->isEnabled() && w.ShownEditor() == editor; ++i) {
            const int before = list->currentIndex();
            QTest::keyClick(list, i == 0 ? Qt::Key_Home : Qt::Key_Down);
            if (i > 0 && list && list->currentIndex() == before)
                break;
            look(list ? "'" + list->currentText() + "' chosen" : "a choice");
        }
    }
}


struct AllPagesWindow : WindowFixture
{
    AllPagesWindow() { RegisterAllPages(); }
};

struct FamilyLayout : AllPagesWindow, ::testing::WithParamInterface<std::tuple<int, QSize>>
{
};

// A new configuration of the type, every node of its tree clicked in turn.
TEST_P(FamilyLayout, EveryEditorIsComposed)
{
    const auto [code, size] = GetParam();
    ASSERT_TRUE(TModelTable::IsRegistered(TModelTable::ClassForCode(code))) << code;
    InstallStandardDialogTexts();
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.resize(size);
    Spin(30);
    w.Main.CreateDeviceItemClick(code);
    ASSERT_GT(Tree()->topLevelItemCount(), 0);
    const bool small = size.height() < 600;
    int editors = 0;
    QSet<QString> pictured;
    LayoutCheck::ClickEveryNode(Tree(), [&](QTreeWidgetItem* node) {
        TEditForm* editor = w.ShownEditor();
        if (!editor)
            return;
        ++editors;
        Spin(20);
        LayoutCheck::WaitForLayout(w.EditorArea, editor, !small);
        const QString path = LayoutCheck::NodePath(node);
        const QString kind = LayoutCheck::EditorKind(editor, node);
        const QString what = QString::number(code) + " " + path + " (" + kind + ")";
        LayoutCheck::ExpectEditorComposed(w.EditorArea, editor, what);
        // Taller or wider than the room: the host scrolls to show the rest.
        QWidget* room = w.EditorArea->viewport();
        if (editor->minimumSizeHint().height() > room->height()) {
            EXPECT_GT(w.EditorArea->verticalScrollBar()->maximum(), 0) << what.toStdString();
        }
        if (editor->minimumSizeHint().width() > room->width()) {
            EXPECT_GT(w.EditorArea->horizontalScrollBar()->maximum(), 0) << what.toStdString();
        }
        // At 800×600 every editor fits the pane's width: nothing to scroll
        // sideways for.
        if (!small)
            LayoutCheck::ExpectFitsThePaneWidth(w.EditorArea, editor, what);
        // The fields of one column of captions start at one x.
        LayoutCheck::ExpectFieldsAligned(editor, what);
        if (!pictured.contains(kind)) {
            pictured.insert(kind);
            if (!small)
                LayoutCheck::Screenshot(&w, QString::number(code) + "-" + path);
            ExpectComposedWhateverIsChosen(w, editor, what);
            if (!small && w.ShownEditor() == editor)
                LayoutCheck::Screenshot(&w, QString::number(code) + "-" + path + "-chosen");
        }
        if (auto* shown = w.ShownEditor())
            shown->Modified = false;
    });
    EXPECT_GT(editors, 0);
    w.Main.ChangesUnsaved = false;
}

std::string Name(const ::testing::TestParamInfo<FamilyLayout::ParamType>& info)
{
    const auto [code, size] = info.param;
    return "type" + std::to_string(code) + "_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The older panels (5, 11, 7, 27, 47, 9, 29, 22, 23, 48, 26), the measuring
// panel (14, 21), the small radio panel (32), the relays (39, 41, 42, 46),
// the Ethernet module (51), the compact radio (65), compact GSM (67, 73),
// small GSM (61, 68) and small radio (63) panels, Zuk (60, 64), the
// partition console (55) and the Kyv radio panel (34).
INSTANTIATE_TEST_SUITE_P(At800x600, FamilyLayout,
                         ::testing::Combine(::testing::Values(5, 11, 7, 27, 47, 9, 29, 22, 23, 48, 26, 14, 21, 32,
                                                              39, 41, 42, 46, 51, 65, 67, 73, 61, 68, 63, 60, 64, 55, 34),
                                            ::testing::Values(QSize(800, 600), QSize(640, 480))),
                         Name);

// The input editor of the older panels and the measuring panel: the common
// fields and the guard or measuring block below them share one caption
// column, so every field starts at the same place.
TEST_F(AllPagesWindow, TheOlderInputEditorsFieldsStartInOneColumn)
{
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.resize(800, 600);
    for (const auto& [code, kind] : {std::pair<int, QString>{7, "Охранный"}, {14, "Измерительный"}}) {
        SCOPED_TRACE(code);
        w.Main.CreateDeviceItemClick(code);
        QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
        ASSERT_TRUE(inputs);
        inputs->setExpanded(true);
        ClickNode(Tree(), inputs->child(0));
        Spin(20);
        TEditForm* editor = w.ShownEditor();
        ASSERT_TRUE(editor);
        QCheckBox* use = nullptr;
        for (QCheckBox* box : editor->findChildren<QCheckBox*>())
            if (box->text() == "Активный")
                use = box;
        ASSERT_TRUE(use);
        if (!use->isChecked())
            QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(4, use->height() / 2));
        QComboBox* type = nullptr;
        for (QComboBox* list : editor->findChildren<QComboBox*>())
            if (list->isVisible() && list->findText(kind) >= 0)
                type = list;
        ASSERT_TRUE(type);
        type->setFocus();
        for (int i = 0; i < type->count() && type->currentText() != kind; ++i)
            QTest::keyClick(type, Qt::Key_Down);
        ASSERT_EQ(type->currentText(), kind);
        Spin(20);
        QMap<int, QString> columns;
        int fields = 0;
        for (QFormLayout* form : editor->findChildren<QFormLayout*>())
            for (int row = 0; row < form->rowCount(); ++row) {
                QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
                QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
                if (label && field && label->widget() && field->widget() && field->widget()->isVisible()) {
                    ++fields;
                    columns[field->widget()->mapTo(editor, QPoint(0, 0)).x()] +=
                        (qobject_cast<QLabel*>(label->widget()) ? qobject_cast<QLabel*>(label->widget())->text() : QString()) + "; ";
                }
            }
        EXPECT_GE(fields, 6);
        EXPECT_EQ(columns.size(), 1) << QStringList(columns.values()).join(" | ").toStdString();
        LayoutCheck::ExpectEditorComposed(w.EditorArea, editor, QString::number(code) + " input 1");
        w.Main.ChangesUnsaved = false;
        editor->Modified = false;
    }
}

}  // namespace
