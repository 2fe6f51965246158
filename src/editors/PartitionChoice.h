#pragma once
// Steps that the editors with a partition choice share.

#include <QtGlobal>

class QComboBox;
class QTreeWidgetItem;
class TEditForm;

// Clears the choice's change mark; fills the choice with the trimmed names of
// count partitions, or disables it when count is 0.
void BindPartitionChoice(TEditForm* form, QComboBox* combo, const quint8* names, int count);

// The partition the enabled choice shows, or -1 (the record's partition is
// kept then).
int ChosenPartition(const QComboBox* combo);

// The end of a successful Apply: the node's overlay by the active flag,
// Modified cleared, OnApplied(node's state index, value), then, when the user
// chose the partition and it was stored, OnPartitionChanged(partition + 1).
void FinishApply(TEditForm* form, QTreeWidgetItem* node, bool active, int value, bool partitionStored,
                 int partition);
