// Editors that replace themselves and trees rebuilt under an open editor: the
// window survives the user's clicks.

#include "window/WindowSupport.h"

#include "editors/InputEditBase.h"
#include "editors/ListFrm.h"
#include "editors/SetEditForm.h"

#include <QAction>

TEST_F(WindowFixture, ClickingARowOfAListPageOpensTheChildsEditor)
{
    for (const char* group : {"Входы", "Выходы", "Пользователи"}) {
        SCOPED_TRACE(group);
        UserWindow& w = Open();
        w.Main.CreateDeviceItemClick(54);
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, group);
        ASSERT_NE(node, nullptr);
        ClickNode(Tree(), node);
        auto* list = dynamic_cast<TListFrm*>(w.ShownEditor());
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->ListBox1->count(), 0);
        ClickRow(list->ListBox1, 0);
        Spin(20);
        EXPECT_EQ(Tree()->currentItem(), node->child(0));
        ASSERT_NE(w.ShownEditor(), nullptr);
        EXPECT_NE(dynamic_cast<TListFrm*>(w.ShownEditor()), list);
        EXPECT_TRUE(w.ShownEditor()->isVisible());
        form.reset();
    }
}

// A new configuration of the type with its arming types' group closed and
// its list page shown (the group is filled anew each time it opens).
struct ArmingTypesList : WindowFixture
{
    QTreeWidgetItem* types = nullptr;
    TListFrm* list = nullptr;
    void Show(UserWindow& w, int typeCode)
    {
        w.Main.CreateDeviceItemClick(typeCode);
        types = ChildNode(Tree(), nullptr, "Типы постановок");
        ASSERT_NE(types, nullptr);
        types->setExpanded(false);
        ClickNode(Tree(), types);
        list = dynamic_cast<TListFrm*>(w.ShownEditor());
        ASSERT_NE(list, nullptr);
    }
};

TEST_F(ArmingTypesList, ARowOfAGroupThatRefillsWhenOpenedOpensItsEditor)
{
    UserWindow& w = Open();
    ASSERT_NO_FATAL_FAILURE(Show(w, 57));
    ASSERT_GT(list->ListBox1->count(), 0);
    ClickRow(list->ListBox1, 0);
    Spin(20);
    // The group refilled under the click: the selection is a live node, the
    // group or the child of that text when the refilled group still has it.
    QTreeWidgetItem* current = Tree()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current == types || current->parent() == types);
    EXPECT_NE(w.ShownEditor(), nullptr);
}

TEST_F(ArmingTypesList, TheListPageFollowsAGroupRefilledWhenItOpens)
{
    // The group lists partition 0's types until it is opened; opening it
    // refills it with one group per partition.  The list page shown before
    // lists the refilled children, and its last row opens.
    UserWindow& w = Open();
    ASSERT_NO_FATAL_FAILURE(Show(w, 54));
    types->setExpanded(true);
    Spin(20);
    ASSERT_EQ(w.ShownEditor(), list);
    ASSERT_EQ(list->ListBox1->count(), types->childCount());
    for (int i = 0; i < types->childCount(); ++i)
        EXPECT_EQ(list->ListBox1->item(i)->text(), types->child(i)->text(0)) << i;
    const int last = list->ListBox1->count() - 1;
    ClickRow(list->ListBox1, last);
    Spin(20);
    EXPECT_EQ(Tree()->currentItem(), types->child(last));
}

TEST_F(WindowFixture, AListClickAsksBeforeLeavingAModifiedEditor)
{
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(54);
    QTreeWidgetItem* inputs = ChildNode(Tree(), nullptr, "Входы");
    ClickNode(Tree(), inputs);
    auto* list = dynamic_cast<TListFrm*>(w.ShownEditor());
    ASSERT_NE(list, nullptr);
    w.ShownEditor()->Modified = true;
    ClickRow(list->ListBox1, 1);
    Spin(20);
    EXPECT_EQ(w.Questions, QStringList{"Имеются несохраненные изменения конфигурации. Применить?"});
    EXPECT_EQ(Tree()->currentItem(), inputs->child(1));
}

TEST_F(SimWindowFixture, WritingWithAnArmingTypeEditorOpenKeepsTheWindowAlive)
{
    ASSERT_TRUE(Start(70));
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    ASSERT_GT(Tree()->topLevelItemCount(), 0);
    QTreeWidgetItem* types = ChildNode(Tree(), nullptr, "Типы постановок");
    ASSERT_NE(types, nullptr);
    types->setExpanded(true);
    ASSERT_GT(types->childCount(), 0);
    QTreeWidgetItem* first = types->child(0);
    first->setExpanded(true);
    QTreeWidgetItem* type = first->childCount() > 0 ? first->child(0) : first;
    ClickNode(Tree(), type);
    ASSERT_NE(dynamic_cast<TSetEditFrm*>(w.ShownEditor()), nullptr);
    w.ActionSaveToDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w.Main.IdleFlag() == 1 && !w.Main.IsBusy(); }, 60000));
    Spin(50);
    // Whatever editor is shown now is bound to a node of the tree as it is.
    const auto inTree = [&](QTreeWidgetItem* node) {
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if (*it == node)
                return true;
        return false;
    };
    // The rebuilt tree selects the node again: its editor is bound to it.
    auto* shown = dynamic_cast<TSetEditFrm*>(w.ShownEditor());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->BoundNode, Tree()->currentItem());
    EXPECT_TRUE(inTree(shown->BoundNode));
    // Collapsing and reopening the groups refills them: the node the editor
    // was bound to is gone, and so is the editor.  The type opened again
    // from the refilled group is applied to live nodes only.
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
        Tree()->topLevelItem(i)->setExpanded(false);
        Tree()->topLevelItem(i)->setExpanded(true);
    }
    Spin(20);
    EXPECT_EQ(w.ShownEditor(), nullptr);
    types = ChildNode(Tree(), nullptr, "Типы постановок");
    ASSERT_NE(types, nullptr);
    ASSERT_GT(types->childCount(), 0);
    first = types->child(0);
    first->setExpanded(true);
    ClickNode(Tree(), first->childCount() > 0 ? first->child(0) : first);
    auto* reopened = dynamic_cast<TSetEditFrm*>(w.ShownEditor());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(inTree(reopened->BoundNode));
    reopened->Modified = true;
    w.ActionOKExecute();
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
}
