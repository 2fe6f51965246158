// After a whole write the tree is built anew: the node that was selected is
// selected again, with its groups open, or its nearest ancestor when the new
// tree does not hold it.

#include "window/WindowSupport.h"

namespace {
QStringList PathOf(QTreeWidgetItem* node)
{
    QStringList path;
    for (; node; node = node->parent())
        path.prepend(node->text(0));
    return path;
}

bool AncestorsOpen(QTreeWidgetItem* node)
{
    for (QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
        if (!p->isExpanded())
            return false;
    return true;
}

// The node at the end of a path of rows, its groups opened step by step the
// way a user opens them (opening a group may fill it anew).
QTreeWidgetItem* OpenPath(QTreeWidget* tree, const QList<int>& rows)
{
    QTreeWidgetItem* node = nullptr;
    for (int row : rows) {
        if (node) {
            node->setExpanded(true);
            Spin(5);
        }
        const int n = node ? node->childCount() : tree->topLevelItemCount();
        if (n == 0)
            return node;
        QTreeWidgetItem* next = node ? node->child(std::min(row, n - 1)) : tree->topLevelItem(std::min(row, n - 1));
        node = next;
    }
    return node;
}
}  // namespace

struct SelectionAfterWrite : SimWindowFixture
{
    void Run(int type)
    {
        ASSERT_TRUE(Start(quint16(type)));
        UserWindow& w = OpenConnected();
        ASSERT_TRUE(Read());
        const int tops = Tree()->topLevelItemCount();
        ASSERT_GT(tops, 3);
        // Every group opened once by the user (some fill anew when opened),
        // then closed again, and nodes at every depth selected in turn.
        for (int i = 0; i < tops; ++i) {
            Tree()->topLevelItem(i)->setExpanded(true);
            Spin(5);
        }
        QList<QList<int>> paths = {{tops - 1}, {1, 2}, {2, 0, 1}, {3, 1, 0}};
        for (int i = 0; i < tops; ++i) {
            QTreeWidgetItem* top = Tree()->topLevelItem(i);
            for (int c = 0; c < top->childCount(); ++c)
                if (top->child(c)->childCount() > 0) {
                    paths << QList<int>{i, c, top->child(c)->childCount() - 1};
                    break;
                }
        }
        for (const QList<int>& rows : paths) {
            QTreeWidgetItem* node = OpenPath(Tree(), rows);
            ASSERT_NE(node, nullptr);
            const QStringList path = PathOf(node);
            SCOPED_TRACE(path.join(" / ").toStdString());
            ClickNode(Tree(), node);
            ASSERT_EQ(Tree()->currentItem(), node);
            // The groups on the way are closed again before the write.
            for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
                p->setExpanded(false);
            w.ActionSaveToDevice->trigger();
            ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && !w.Main.IsBusy(); }, 60000));
            Spin(20);
            QTreeWidgetItem* current = Tree()->currentItem();
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(PathOf(current), path);
            EXPECT_TRUE(AncestorsOpen(current));
            EXPECT_TRUE(current->isSelected());
            EXPECT_NE(w.ShownEditor(), nullptr);
        }
        EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
    }
};

TEST_F(SelectionAfterWrite, TheSelectedNodeIsSelectedAgainWithItsGroupsOpenType54)
{
    Run(54);
}

TEST_F(SelectionAfterWrite, TheSelectedNodeIsSelectedAgainWithItsGroupsOpenType70)
{
    Run(70);
}

TEST_F(WindowFixture, AfterARebuildANodeThatIsGoneGivesWayToItsNearestAncestor)
{
    UserWindow& w = Open();
    C1Trigger(w, 54);
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    ASSERT_NE(inputs, nullptr);
    inputs->setExpanded(true);
    QTreeWidgetItem* node = inputs->child(1);
    ClickNode(Tree(), node);
    // A node the page will not build again: its text and its kind are its own.
    node->setText(0, "<2> Нет такого");
    SetNodeKind(node, -7);
    inputs->setExpanded(false);
    w.RebuildTree();
    QTreeWidgetItem* current = Tree()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), "Входы");
    EXPECT_TRUE(current->isSelected());
}
