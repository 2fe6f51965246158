// Hints of the items of the trees and lists show in the program's style and
// for its display time, as the widgets' own hints do.

#include "window/WindowSupport.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QStackedWidget>
#include <QToolTip>

namespace {
struct ShownHint
{
    QString Text;
    QWidget* Widget = nullptr;
    QRect Rect;
    int Msecs = -1;
    int Count = 0;
};

// Records what the window's hint style hands to the tool tip, and shows it.
struct HintRecorder
{
    ShownHint Last;
    decltype(ShowHintText) Saved = ShowHintText;
    HintRecorder()
    {
        ShowHintText = [this](const QPoint& pos, const QString& text, QWidget* widget, const QRect& rect, int msecs) {
            Last = {text, widget, rect, msecs, Last.Count + 1};
            Saved(pos, text, widget, rect, msecs);
        };
    }
    ~HintRecorder() { ShowHintText = Saved; }
};

void AskForHint(QAbstractItemView* view, const QPoint& at)
{
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
}
}  // namespace

TEST_F(WindowFixture, ATreeItemsHintIsShownInTheProgramsStyleForTenSeconds)
{
    UserWindow& w = Open();
    // The firmware mode's tree: its one line carries a hint.
    w.SelectCombo->setCurrentIndex(1);
    w.SelectComboClick();
    QTreeWidget* tree = w.TreeView2;
    ASSERT_TRUE(tree->isVisible());
    QTreeWidgetItem* item = tree->topLevelItem(0);
    ASSERT_NE(item, nullptr);
    const QString hint = item->toolTip(0);
    ASSERT_FALSE(hint.isEmpty());

    HintRecorder recorder;
    const QRect rect = tree->visualItemRect(item);
    AskForHint(tree, rect.center());
    EXPECT_EQ(recorder.Last.Count, 1);
    EXPECT_EQ(recorder.Last.Msecs, 10000);
    EXPECT_EQ(recorder.Last.Widget, tree->viewport());
    EXPECT_EQ(recorder.Last.Rect, rect);
    // Whole, in lines that fit the hint's width.
    EXPECT_EQ(QString(recorder.Last.Text).replace("<br>", " "), "<p>" + hint.toHtmlEscaped() + "</p>");
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_TRUE(QToolTip::text().replace("<br>", " ").contains(hint.toHtmlEscaped()));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0xC0, 0xDC, 0xC0));
    QToolTip::hideText();

    // Below the last item there is no item and no hint of the program's.
    recorder.Last = {};
    AskForHint(tree, QPoint(rect.center().x(), tree->viewport()->height() - 2));
    EXPECT_EQ(recorder.Last.Count, 0);
}

TEST_F(WindowFixture, AConfigurationTreeNodesHintFollowsTheStyleToo)
{
    UserWindow& w = Open();
    C1Trigger(w, 54);
    QTreeWidgetItem* node = Tree()->topLevelItem(0);
    ASSERT_NE(node, nullptr);
    node->setToolTip(0, "Подсказка узла & <его> текст");
    HintRecorder recorder;
    AskForHint(Tree(), Tree()->visualItemRect(node).center());
    EXPECT_EQ(recorder.Last.Count, 1);
    EXPECT_EQ(recorder.Last.Msecs, 10000);
    EXPECT_EQ(QString(recorder.Last.Text).replace("<br>", " "), "<p>Подсказка узла &amp; &lt;его&gt; текст</p>");
    QToolTip::hideText();
}
