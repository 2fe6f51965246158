/*
 * Asks its owner, through callbacks, before a click or a navigation key may move the current node,
 * and tells it when a drag starts and ends. The guard sits in the input handlers, so a
 * setCurrentItem call from code does not pass it. A callback left unset permits the action.
 */
#include "app/window/ConfigTreeView.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TConfigTreeView::TConfigTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::IgnoreAction);
}

bool TConfigTreeView::Allow()
{
    return !Changing || Changing();
}

void TConfigTreeView::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // Empty space and the current node need no permission. A refused click never reaches the base
    // class, so the selection stays as it was.
    if (target && target != currentItem() && !Allow())
        return;
    QTreeWidget::mousePressEvent(event);
}

void TConfigTreeView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!Allow())
            return;
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void TConfigTreeView::startDrag(Qt::DropActions actions)
{
    if (!currentItem() || (CanDrag && !CanDrag(currentItem())))
        return;
    if (DragStarted)
        DragStarted();
    // The base call returns only once the drag is over, so DragStarted and DragEnded bracket it.
    QTreeWidget::startDrag(actions);
    if (DragEnded)
        DragEnded();
}

void TConfigTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Any node accepts the dragged one while it hovers; dropping changes nothing.
    QTreeWidget::dragMoveEvent(event);
    event->acceptProposedAction();
}

void TConfigTreeView::dropEvent(QDropEvent* event)
{
    event->ignore();
}
