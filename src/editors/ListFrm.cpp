#include "editors/ListFrm.h"

#include "pages/CommForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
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
    disconnect(click_);
    if (host)
        click_ = connect(ListBox1, &QListWidget::itemClicked, this, [this, host] {
            // The click may open the group (and so refill it) on its way to
            // the child: the lines stay as they are under the click.
            clicking_ = true;
            host->ListClick(ListBox1);
            clicking_ = false;
        });
    for (int i = 0; node && i < node->childCount(); ++i)
        ListBox1->addItem(node->child(i)->text(0));
    // A group the page fills anew when it opens (the arming types) must not
    // keep listing the children it had before: the lines are the node's
    // children again once the page has refilled it.  The page's own handler
    // was connected first, so it has run by then.
    disconnect(expanded_);
    if (host && host->TreeView1() && node)
        expanded_ = connect(host->TreeView1(), &QTreeWidget::itemExpanded, this,
                            [this, node, host](QTreeWidgetItem* opened) {
                                if (opened == node && !clicking_)
                                    ListNode(node, host);
                            });
}

TListFrm* TListFrm::Show(TCommForm* page, QTreeWidgetItem* node)
{
    auto* form = new TListFrm(page);
    page->ShowEditor(form);
    form->ListNode(node, page->Host());
    return form;
}
