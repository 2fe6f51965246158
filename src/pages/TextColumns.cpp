/*
 * Measures header texts and cells and widens the columns that are too narrow for them. A full pass
 * over the columns runs when watching starts, when the list is shown, when its font or style
 * changes, when the model resets and when the section count changes. Inserted rows and changed
 * cells are measured on their own, which spares the rest of the list. A watch object ties these
 * events to the measuring; it connects to the model the list has when the watch is made, so the
 * model must be set before that.
 */
#include "pages/TextColumns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

namespace {
// The last column shown, in the order shown; -1 when none is.
int LastShownColumn(const QTreeView* list)
{
    // Walks positions on screen rather than logical numbers, because the user may have moved
    // columns.
    const QHeaderView* header = list->header();
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            return column;
    }
    return -1;
}

bool Widenable(const QTreeView* list, int column)
{
    return column >= 0 && column < list->header()->count() && !list->header()->isSectionHidden(column) &&
           column != LastShownColumn(list);
}

void Widen(QTreeView* list, int column, int needed)
{
    // The comparison makes this grow-only, so a width the user has enlarged is kept.
    if (Widenable(list, column) && list->columnWidth(column) < needed)
        list->setColumnWidth(column, needed);
}

// The width a cell's text, check box and picture need (the delegate's own
// measure, with the style's margins), with the tree's indentation in the
// first column.
int CellWidth(const QTreeView* list, const QModelIndex& index)
{
    int width = list->sizeHintForIndex(index).width();
    if (list->header()->visualIndex(index.column()) == 0) {
        // The size hint leaves out the indentation. In a decorated tree a node two levels below
        // the top counts 1 + 2 = 3 steps, so at 20 pixels a step 60 are added.
        int depth = list->rootIsDecorated() ? 1 : 0;
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            ++depth;
        width += depth * list->indentation();
    }
    return width;
}

void WidenCells(QTreeView* list, const QModelIndex& parent, int firstRow, int lastRow, int firstColumn,
                int lastColumn)
{
    const QAbstractItemModel* model = list->model();
    for (int column = firstColumn; column <= lastColumn; ++column) {
        if (!Widenable(list, column))
            continue;
        // The widest of the given rows is found first, so the column is resized at most once per
        // call.
        int needed = 0;
        for (int row = firstRow; row <= lastRow; ++row)
            needed = qMax(needed, CellWidth(list, model->index(row, column, parent)));
        Widen(list, column, needed);
    }
}

// Follows the list's model and header.  It lives as long as the header: a
// tree widget frees its header before its own model, whose last signals
// (while the list is being freed) then reach no watch.
class TTextColumnsWatch : public QObject
{
public:
    // The header is the parent and so frees the watch.
    explicit TTextColumnsWatch(QTreeView* list) : QObject(list->header()), list_(list)
    {
        setObjectName("TextColumnsWatch");
        list->installEventFilter(this);
        Watch(list->model());
        connect(list->header(), &QHeaderView::sectionCountChanged, this, [this] { WidenTextColumns(list_); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list_) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::FontChange:
            case QEvent::StyleChange:
                WidenTextColumns(list_);
                break;
            default:
                break;
            }
        }
        // The event is only observed; the base filter lets the list handle it as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView* list_;

    void Watch(QAbstractItemModel* model)
    {
        if (!model)
            return;
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    // An invalid corner gives no usable row or column, so such a signal is
                    // skipped.
                    if (topLeft.isValid() && bottomRight.isValid())
                        WidenCells(list_, topLeft.parent(), topLeft.row(), bottomRight.row(), topLeft.column(),
                                   bottomRight.column());
                });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
            // New rows are measured in every column of their parent, including children of nodes
            // that are still closed.
            const int columns = list_->model()->columnCount(parent);
            WidenCells(list_, parent, first, last, 0, columns - 1);
        });
        connect(model, &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation orientation, int first, int last) {
                    // For the vertical header, first and last are row numbers and must not be used
                    // as columns.
                    if (orientation != Qt::Horizontal)
                        return;
                    for (int column = first; column <= last; ++column)
                        Widen(list_, column, list_->header()->sectionSizeHint(column));
                });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { WidenTextColumns(list_); });
    }
};
}  // namespace

void WidenTextColumns(QTreeView* list)
{
    if (!list || !list->model())
        return;
    // The call goes through the base class because QTreeView declares its sizeHintForColumn
    // protected; the tree's own version still runs.
    const QAbstractItemView* view = list;
    for (int column = 0; column < list->header()->count(); ++column)
        if (Widenable(list, column))
            Widen(list, column, qMax(list->header()->sectionSizeHint(column), view->sizeHintForColumn(column)));
}

void KeepTextColumnsWhole(QTreeView* list)
{
    // The object name marks a list that is already watched, so a second call does nothing and
    // signals are not connected twice.
    if (!list || list->header()->findChild<QObject*>("TextColumnsWatch", Qt::FindDirectChildrenOnly))
        return;
    new TTextColumnsWatch(list);
    // The watch reacts only to later changes, so the present contents are measured here.
    WidenTextColumns(list);
}
