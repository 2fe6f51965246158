#pragma once
// The right-hand place where an editor is shown: a scroll area, so that a
// small window scrolls the editor instead of crushing its fields.  The
// editor fills the visible part and is never made smaller than its layout's
// minimum; beyond that the area scrolls.  In a large window it keeps a width
// a person reads at a glance (ComfortableWidth, or its minimum when that is
// more) at the left, instead of running its fields across the screen.

#include <QScrollArea>

class QVBoxLayout;

class TEditorArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit TEditorArea(QWidget* parent = nullptr);
    // Puts a widget into the area (it becomes a child of the area's page)
    // and scrolls the area back to its top.  The widget shown before stays
    // where it is: its owner hides and frees it.
    void Host(QWidget* widget);
    // The page inside the scroll area that carries the hosted widgets.
    QWidget* Page() const { return page_; }

    static constexpr int ComfortableWidth = 800;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* page_;
    QVBoxLayout* layout_;
    void LimitWidth();
};
