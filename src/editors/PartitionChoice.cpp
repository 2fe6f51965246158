/*
 * Shared start and end of editing a record with a partition choice: binding resets the change
 * mark, and finishing an Apply updates the tree node and then notifies the page.
 */
#include "editors/PartitionChoice.h"

#include "pages/EditForm.h"
#include "pages/TreeNodes.h"

#include <QComboBox>
#include <QPointer>

void BindPartitionChoice(TEditForm* form, QComboBox* combo, const quint8* names, int count)
{
    form->PartitionChoiceTag = 0;
    if (count > 0)
        TEditForm::FillPartitionCombo(combo, names, count);
    else
        combo->setEnabled(false);
}

int ChosenPartition(const QComboBox* combo)
{
    // An enabled combo with nothing selected also gives -1.
    return combo->isEnabled() ? combo->currentIndex() : -1;
}

void FinishApply(TEditForm* form, QTreeWidgetItem* node, bool active, int value, bool partitionStored, int partition)
{
    if (node)
        SetNodeActive(node, active);
    form->Modified = false;
    // The page may close the editor from its callback.
    const QPointer<TEditForm> alive(form);
    if (form->OnApplied)
        form->OnApplied(StateIndex(node), value);
    // The guard is tested before form is used again. Index 2 is reported as partition 3.
    if (alive && partitionStored && form->PartitionChoiceTag != 0 && form->OnPartitionChanged)
        form->OnPartitionChanged(partition + 1);
}
