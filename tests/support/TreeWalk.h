#pragma once
// Walking the configuration tree the way the window's tests visit every node:
// by a node's place in the whole tree (top to bottom, open or closed groups
// alike) and by the path of captions that names it in a failure.

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// The node at that place in the whole tree, or null past its end.
inline QTreeWidgetItem* NodeAtIndex(QTreeWidget* tree, int index)
{
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i)
        if (i == index)
            return *it;
    return nullptr;
}

// "Входы/<1> Вход 1": the captions from the top-level node down.
inline QString NodePath(QTreeWidgetItem* node)
{
    QString path = node->text(0);
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        path = p->text(0) + "/" + path;
    return path;
}
