#pragma once
// TListFrm: the list page of a group node (node kind 10): a header and the
// texts of the node's children; clicking a line selects that child.

#include "pages/EditForm.h"

class QLabel;
class QListWidget;
class TPageHost;

class TListFrm : public TEditForm
{
    Q_OBJECT
public:
    explicit TListFrm(TCommForm* owner = nullptr);

    // What the page does when it opens the list for a node: the header
    // " Список '" + node text + "'", one line per child in tree order, and
    // the host's ListClick as the lines' click handler.
    void ListNode(QTreeWidgetItem* node, TPageHost* host);
    // Opens the list page of a group node in the page's host.
    static TListFrm* Show(TCommForm* page, QTreeWidgetItem* node);

    QLabel* Label1;
    QListWidget* ListBox1;

private:
    QMetaObject::Connection click_;
};
