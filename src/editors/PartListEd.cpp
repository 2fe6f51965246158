/*
 * Turns a 16-bit mask into a list and back. Fill offers the partitions in the combo and lists
 * those whose bit is set, "+" and "-" change the list, and Store builds a new mask from the rows.
 * Between Fill and Store the list itself is the only state of the mask, so a bit without a row is
 * lost.
 */
#include "editors/PartListEd.h"

#include "protocol/Records.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int kMaxPartitions = 16;  // bits of the mask
}

TFrame1::TFrame1(QWidget* parent)
    : QWidget(parent),
      ComboBox1(new QComboBox(this)),
      ListBox1(new QListWidget(this)),
      ActionAddItem(new QAction("+", this)),
      ActionRemoveItem(new QAction("-", this)),
      addButton_(new QToolButton(this)),
      removeButton_(new QToolButton(this))
{
    ActionAddItem->setToolTip("Добавить раздел в список");
    ActionRemoveItem->setToolTip("Удалить раздел из списка");
    addButton_->setDefaultAction(ActionAddItem);
    removeButton_->setDefaultAction(ActionRemoveItem);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(ComboBox1, 0, 0);
    grid->addWidget(addButton_, 0, 1);
    grid->addWidget(ListBox1, 1, 0);
    grid->addWidget(removeButton_, 1, 1, Qt::AlignTop);
    connect(ActionAddItem, &QAction::triggered, this, &TFrame1::ActionAddItemExecute);
    connect(ActionRemoveItem, &QAction::triggered, this, &TFrame1::ActionRemoveItemExecute);
    // The buttons depend on the combo's choice and on the list's current row and selection. The
    // last two can change separately, hence both list signals.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFrame1::UpdateActions);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFrame1::UpdateActions);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TFrame1::UpdateActions);
    UpdateActions();
}

void TFrame1::Fill(const quint8* names, int count, quint16 mask, int ownIndex)
{
    OwnIndex = ownIndex;
    ComboBox1->clear();
    ListBox1->clear();
    count = std::clamp(count, 0, kMaxPartitions);
    for (int i = 0; names && i < count; ++i) {
        // The partition cannot influence itself. With count 4, mask 0b1010 and ownIndex 1, the
        // combo offers 0, 2 and 3, the list holds 3, and Store gives 0b1000.
        if (i == ownIndex)
            continue;
        const QString text =
            NameSlot(const_cast<quint8*>(names) + i * NameSlot::Size).Text() + "  (" + QString::number(i + 1) + ")";
        // The index travels as item data because rows stop matching indices once the own partition
        // is skipped.
        ComboBox1->addItem(text, i);
        if (mask & (1u << i)) {
            auto* item = new QListWidgetItem(text, ListBox1);
            item->setData(Qt::UserRole, i);
        }
    }
    // An empty combo gets -1, which disables "+" in UpdateActions.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    UpdateActions();
}

void TFrame1::Store(quint16* mask) const
{
    quint16 m = 0;
    for (int row = 0; row < ListBox1->count(); ++row) {
        const int i = ListBox1->item(row)->data(Qt::UserRole).toInt();
        // Keeps the shift within the mask's 16 bits; rows with other indices add nothing.
        if (i >= 0 && i < kMaxPartitions)
            m |= quint16(1u << i);
    }
    *mask = m;
}

void TFrame1::ActionAddItemExecute()
{
    const int current = ComboBox1->currentIndex();
    if (current < 0)
        return;
    const int partition = ComboBox1->itemData(current).toInt();
    bool listed = false;
    // A partition is listed at most once; a repeated "+" adds no row but still reports a change.
    for (int row = 0; row < ListBox1->count(); ++row)
        listed = listed || ListBox1->item(row)->data(Qt::UserRole).toInt() == partition;
    if (!listed) {
        auto* item = new QListWidgetItem(ComboBox1->itemText(current), ListBox1);
        item->setData(Qt::UserRole, partition);
    }
    if (OnChange)
        OnChange();
}

void TFrame1::ActionRemoveItemExecute()
{
    QListWidgetItem* item = ListBox1->currentItem();
    // A list can have a current item that is not selected; "-" needs both, as UpdateActions does.
    if (!item || !item->isSelected())
        return;
    // Deleting a QListWidgetItem also takes it out of its list.
    delete item;
    UpdateActions();
    if (OnChange)
        OnChange();
}

void TFrame1::UpdateActions()
{
    ActionAddItem->setEnabled(ComboBox1->currentIndex() >= 0);
    QListWidgetItem* item = ListBox1->currentItem();
    ActionRemoveItem->setEnabled(item && item->isSelected());
}
