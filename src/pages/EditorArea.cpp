#include "pages/EditorArea.h"

#include <QVBoxLayout>

TEditorArea::TEditorArea(QWidget* parent) : QScrollArea(parent), page_(new QWidget), layout_(new QVBoxLayout(page_))
{
    setObjectName("EditorArea");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    layout_->setContentsMargins(4, 4, 4, 4);
    setWidget(page_);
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
}
