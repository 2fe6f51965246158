#pragma once
// The configuration tree: a tree view whose user moves to another node pass
// a guard first (unsaved changes, a running transfer), and whose nodes can be
// dragged only within their own group.

#include <QTreeWidget>
#include <functional>

class TConfigTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TConfigTreeView(QWidget* parent = nullptr);
    // Asked before the user moves the selection to another node; false keeps it.
    std::function<bool()> Changing;
    // Asked before a drag starts.
    std::function<bool(QTreeWidgetItem*)> CanDrag;
    std::function<void()> DragStarted;
    std::function<void()> DragEnded;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool Allow();
};
