/*
 * Keeps hosted widgets on one inner page that the scroll area resizes with the window. The page's
 * width cap is worked out again after each Host call and each layout request that reaches the
 * page, so it follows fields that grow, appear or vanish.
 */
#include "pages/EditorArea.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

TEditorArea::TEditorArea(QWidget* parent) : QScrollArea(parent), page_(new QWidget), layout_(new QVBoxLayout(page_))
{
    setObjectName("EditorArea");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    layout_->setContentsMargins(4, 4, 4, 4);
    setWidget(page_);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    page_->installEventFilter(this);
    LimitWidth();
}

void TEditorArea::LimitWidth()
{
    const int needed = page_->layout()->minimumSize().width();
    // A layout minimum of 950 raises the cap to 950; one of 600 leaves it at 800.
    page_->setMaximumWidth(std::max(ComfortableWidth, needed));
}

bool TEditorArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == page_ && event->type() == QEvent::LayoutRequest)
        LimitWidth();
    return QScrollArea::eventFilter(watched, event);
}

void TEditorArea::Host(QWidget* widget)
{
    if (!widget)
        return;
    if (widget->parentWidget() != page_)
        widget->setParent(page_);
    if (layout_->indexOf(widget) < 0)
        layout_->addWidget(widget);
    widget->setVisible(true);
    LimitWidth();
    // A widget put in opens at its top: the place the area was scrolled to
    // belonged to the widget shown before.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}
