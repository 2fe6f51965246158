/*
 * Lays its non-empty items out as a row of columns or as a vertical stack, whichever the width
 * allows. Arrange does the placing for both: heightForWidth runs it only to measure and
 * setGeometry runs it to move the items, so the height reported and the positions given come from
 * the same arithmetic. SideBySide makes the choice by comparing the room inside the margins with
 * that of sizeHint. Items that report isEmpty take no room but stay in the list. The layout owns
 * its items until takeAt hands one back.
 */
#include "pages/ColumnsLayout.h"

#include <QWidget>

#include <algorithm>

namespace {
int HeightAt(const QLayoutItem* item, int width)
{
    const int natural = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(natural, item->minimumSize().height());
}

int Clamp(int width, const QLayoutItem* item)
{
    // std::clamp needs an upper bound no lower than the lower one, so the maximum is raised to the
    // minimum when an item reports them crossed; the minimum wins then.
    return std::clamp(width, item->minimumSize().width(), std::max(item->minimumSize().width(), item->maximumSize().width()));
}
}  // namespace

TColumnsLayout::TColumnsLayout(QWidget* parent) : QLayout(parent) {}

TColumnsLayout::~TColumnsLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TColumnsLayout::addItem(QLayoutItem* item)
{
    items_ << item;
    invalidate();
}

void TColumnsLayout::AddLayout(QLayout* layout)
{
    addChildLayout(layout);
    addItem(layout);
}

int TColumnsLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* TColumnsLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* TColumnsLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

QSize TColumnsLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return QSize(width + std::max(0, shown - 1) * std::max(0, spacing()) + m.left() + m.right(),
                 height + m.top() + m.bottom());
}

QSize TColumnsLayout::minimumSize() const
{
    // As narrow as the widest column (stacked); the height is what the
    // columns need side by side, the least they ever take.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

Qt::Orientations TColumnsLayout::expandingDirections() const
{
    Qt::Orientations directions;
    for (const QLayoutItem* item : items_)
        directions |= item->expandingDirections();
    return directions;
}

bool TColumnsLayout::SideBySide(int width) const
{
    const QMargins m = contentsMargins();
    const int hint = sizeHint().width() - m.left() - m.right();
    return width - m.left() - m.right() >= hint;
}

int TColumnsLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const QRect inner(0, 0, width - m.left() - m.right(), 0);
    return Arrange(inner, false) + m.top() + m.bottom();
}

void TColumnsLayout::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle first, because contentsRect() is worked out from it.
    QLayout::setGeometry(rect);
    Arrange(contentsRect(), true);
}

int TColumnsLayout::Arrange(const QRect& inner, bool apply) const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            shown << item;
    if (shown.isEmpty())
        return 0;
    const int gap = std::max(0, spacing());
    const QMargins m = contentsMargins();
    // SideBySide expects the outer width, so the margins already taken off inner are added back.
    if (SideBySide(inner.width() + m.left() + m.right())) {
        // Each column its own width, the room left shared evenly.
        int hints = 0;
        for (const QLayoutItem* item : shown)
            hints += item->sizeHint().width();
        const int extra = std::max(0, inner.width() - hints - gap * int(shown.size() - 1));
        QList<int> widths;
        int height = 0;
        for (int i = 0; i < shown.size(); ++i) {
            // The remainder goes out one pixel at a time from the left: 11 spare pixels over 3
            // columns give 4, 4 and 3.
            const int share = extra / int(shown.size()) + (i < extra % int(shown.size()) ? 1 : 0);
            widths << Clamp(shown[i]->sizeHint().width() + share, shown[i]);
            height = std::max(height, HeightAt(shown[i], widths.last()));
        }
        if (apply) {
            // Columns stretch to the rectangle only when placed; a measuring call reports the
            // height the content needs.
            height = std::max(height, inner.height());
            int x = inner.x();
            for (int i = 0; i < shown.size(); ++i) {
                const int h = std::min(height, std::max(shown[i]->minimumSize().height(), shown[i]->maximumSize().height()));
                shown[i]->setGeometry(QRect(x, inner.y(), widths[i], h));
                x += widths[i] + gap;
            }
        }
        return height;
    }
    // One under another, each the full width.
    int y = inner.y();
    for (int i = 0; i < shown.size(); ++i) {
        const int width = Clamp(inner.width(), shown[i]);
        const int height = HeightAt(shown[i], width);
        if (apply)
            shown[i]->setGeometry(QRect(inner.x(), y, width, height));
        // No gap follows the last item, so the total holds one gap fewer than there are items.
        y += height + (i + 1 < shown.size() ? gap : 0);
    }
    return y - inner.y();
}
