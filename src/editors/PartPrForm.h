#pragma once
// TPartPrForm: the partitions overview (node kind 15): how many partitions
// the panel uses and which of them is the common partition.

#include "pages/EditForm.h"

class QLabel;
class TPageHost;
class TSessionEngine;
class QListWidget;
class QListWidgetItem;
class QSpinBox;

class TPartPrForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TPartPrForm(TCommForm* owner = nullptr);

    // countByte: the page's PartitionCountByte (low nibble count - 1, high
    // nibble the number of common partitions); records: the PartitionRecord
    // array; maxCount: the model's maximum number of partitions (clamped to
    // 1-16); names: the partition name slots.
    void BindPartitions(quint8* countByte, quint8* records, int maxCount, const quint8* names);
    void Apply() override;
    void Revert() override;

    // (new count), before the count byte changes; installed by the page.
    std::function<void(int count)> OnCountChanged;

    // Asks whether the partitions may become fewer (what belongs to the
    // removed ones moves to partition 1); when not, the overview shown in the
    // host takes its count back.
    static bool ConfirmFewer(TSessionEngine* main, TPageHost* host);

    QSpinBox* MaxPUpDown;  // with its edit field ("Всего разделов:")
    QListWidget* CheckListBox1;
    QLabel* Label2;  // the number of common partitions (hidden)

    void MaxPUpDownChangingEx(int value);

private:
    void FillList(int count);
    int ShownCount();
    void CheckListBox1ClickCheck(QListWidgetItem* item);

    quint8* countByte_ = nullptr;
    quint8* records_ = nullptr;
    const quint8* names_ = nullptr;
    bool filling_ = false;
};
