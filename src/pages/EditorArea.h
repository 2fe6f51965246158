#pragma once
// The right-hand place where an editor is shown: a scroll area, so that a
// small window scrolls the editor instead of crushing its fields.  The
// editor fills the visible part and is never made smaller than its layout's
// minimum; beyond that the area scrolls.

#include <QScrollArea>

class QVBoxLayout;

class TEditorArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit TEditorArea(QWidget* parent = nullptr);
    // Puts a widget into the area (it becomes a child of the area's page).
    // The widget shown before stays where it is: its owner hides and frees it.
    void Host(QWidget* widget);
    // The page inside the scroll area that carries the hosted widgets.
    QWidget* Page() const { return page_; }

private:
    QWidget* page_;
    QVBoxLayout* layout_;
};
