// The right pane follows the selected node; F1 answers from a field as from
// the tree and opens the contents elsewhere; the firmware mode says what it
// is for.

#include "editors/InputEditBase.h"
#include "pages/EditorArea.h"
#include "support/LayoutCheck.h"
#include "window/WindowSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

namespace {
using LayoutCheck::NodeAtIndex;

// A click on a node; an editor left with changes lets go of them first
// (the guard that asks about them is not what is looked at here).
void Select(UserWindow& w, QTreeWidget* tree, QTreeWidgetItem* node)
{
    if (w.ShownEditor())
        w.ShownEditor()->Modified = false;
    ClickNode(tree, node);
}

QString ShownKind(UserWindow& w)
{
    Spin(5);
    return w.ShownEditor() ? QString(w.ShownEditor()->metaObject()->className()) : QString("-");
}
}  // namespace

TEST_F(WindowFixture, TheRightPaneShowsTheSelectedNodesEditorOrNothing)
{
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(54);
    Tree()->expandAll();
    QTreeWidgetItem* first = Tree()->topLevelItem(0);
    int compared = 0;
    for (int i = 1; QTreeWidgetItem* node = NodeAtIndex(Tree(), i); ++i) {
        if (!node->parent() || node->parent()->childCount() > 40)
            continue;  // the long groups stand for themselves with their first rows
        // Reached from the node above it...
        Select(w, Tree(), NodeAtIndex(Tree(), i - 1));
        Select(w, Tree(), NodeAtIndex(Tree(), i));
        if (Tree()->currentItem() != NodeAtIndex(Tree(), i))
            continue;  // the page moved the selection on (a group to its first row)
        const QString after = ShownKind(w);
        // ...and from a pane emptied first.
        Select(w, Tree(), first);
        w.ShowEditor(nullptr);
        Select(w, Tree(), NodeAtIndex(Tree(), i));
        EXPECT_EQ(after, ShownKind(w)) << NodeAtIndex(Tree(), i)->text(0).toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

TEST_F(WindowFixture, F1AnswersFromAFieldAndOpensTheContentsElsewhere)
{
    UserWindow& w = Open();
    QList<int> shown;
    w.ShowHelp = [&](int context) { shown << context; };
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Main.CreateDeviceItemClick(54);
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    inputs->setExpanded(true);
    ClickNode(Tree(), inputs->child(1));
    auto* editor = dynamic_cast<TInputEditBase*>(w.ShownEditor());
    ASSERT_TRUE(editor);
    Tree()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Tree()->hasFocus(); }));
    const int fromTree = w.HelpContextForFocus();
    EXPECT_NE(fromTree, 0);
    // F1 in the editor's field: the same topic.
    editor->NameEdit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return editor->NameEdit->hasFocus(); }));
    QTest::keyClick(editor->NameEdit, Qt::Key_F1);
    // Elsewhere in the window: the contents.
    w.SelectCombo->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return w.SelectCombo->hasFocus(); }));
    QTest::keyClick(w.SelectCombo, Qt::Key_F1);
    EXPECT_EQ(shown, (QList<int>{fromTree, 0}));
}

TEST_F(WindowFixture, TheFirmwareModeSaysWhatItIsFor)
{
    UserWindow& w = Open();
    w.SelectCombo->setCurrentIndex(1);
    w.SelectComboClick();
    Spin(20);
    EXPECT_EQ(w.PageControl1->currentWidget(), w.UpdTabSheet);
    ASSERT_EQ(w.TreeView2->topLevelItemCount(), 1);
    EXPECT_EQ(w.TreeView2->topLevelItem(0)->text(0), "Обновление программного обеспечения прибора");
    EXPECT_TRUE(w.TreeView2->isVisible());
    ASSERT_TRUE(w.FirmwarePage);
    EXPECT_TRUE(w.FirmwarePage->isVisible());
    EXPECT_TRUE(w.EditorArea->isAncestorOf(w.FirmwarePage));
    w.SelectCombo->setCurrentIndex(0);
    w.SelectComboClick();
    EXPECT_FALSE(w.FirmwarePage->isVisible());
}

TEST_F(WindowFixture, TheFirmwareModesLineIsReadWholeAt800x600)
{
    UserWindow& w = Open();
    w.resize(800, 600);
    w.SelectCombo->setCurrentIndex(1);
    w.SelectComboClick();
    Spin(30);
    QTreeWidget* tree = w.TreeView2;
    QTreeWidgetItem* line = tree->topLevelItem(0);
    ASSERT_TRUE(line);
    const QString text = line->text(0);
    // Longer than the pane is wide: it takes more than one line, each one
    // within the pane, and the whole text fits the rows it is given.
    ASSERT_GT(tree->fontMetrics().horizontalAdvance(text), tree->viewport()->width());
    const auto wholeTextFits = [&] {
        const QRect rect = tree->visualItemRect(line);
        const QRect needed =
            tree->fontMetrics().boundingRect(QRect(0, 0, rect.width() - 8, 1000), Qt::TextWordWrap, text);
        EXPECT_LE(rect.right(), tree->viewport()->width());
        EXPECT_GE(rect.height(), needed.height()) << tree->viewport()->width();
        return needed.height();
    };
    EXPECT_GE(wholeTextFits(), 2 * tree->fontMetrics().height());
    // Made narrower, it wraps again.
    auto* split = w.findChild<QSplitter*>();
    ASSERT_TRUE(split);
    split->setSizes({120, 680});
    Spin(30);
    wholeTextFits();
}
