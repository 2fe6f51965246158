/*
 * Shows the captions of a tree node's direct children as a list and passes clicks on it to the
 * page host. Show creates the form, has the page display it and then fills it.
 */
#include "editors/ListFrm.h"

#include "pages/CommForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

TListFrm::TListFrm(TCommForm* owner) : TEditForm(owner), Label1(new QLabel), ListBox1(new QListWidget)
{
    setWindowTitle("Список");
    Tag = KindList;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListBox1);
}

void TListFrm::ListNode(QTreeWidgetItem* node, TPageHost* host)
{
    Label1->setText(" Список '" + (node ? node->text(0) : QString()) + "'");
    ListBox1->clear();
    // Without this, listing a second node would report each click twice. A null node gives an
    // empty list.
    disconnect(click_);
    if (host)
        click_ = connect(ListBox1, &QListWidget::itemClicked, this, [this, host] { host->ListClick(ListBox1); });
    for (int i = 0; node && i < node->childCount(); ++i)
        ListBox1->addItem(node->child(i)->text(0));
}

TListFrm* TListFrm::Show(TCommForm* page, QTreeWidgetItem* node)
{
    auto* form = new TListFrm(page);
    page->ShowEditor(form);
    form->ListNode(node, page->Host());
    return form;
}
