/*
 * Edits one device record: an active flag, a 16-bit address and a partition. BindDevice keeps its
 * arguments so that Revert can replay them, fills the controls and marks the tree node. Apply
 * checks the address before its first store, writes the record and leaves the closing steps to
 * FinishApply.
 */
#include "editors/ExtDevEdForm.h"

#include "editors/PartitionChoice.h"
#include "pages/FieldError.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

TExtDevEdForm::TExtDevEdForm(TCommForm* owner)
    : TEditForm(owner),
      UsedCheckBox(new QCheckBox("Прибор активен")),
      Panel1(new QWidget),
      AdressEdit(new QLineEdit),
      PartNamesCombo(new QComboBox)
{
    setWindowTitle("Дополнительное оборудование");
    Tag = KindExtDevice;
    HelpContext = 43;
    AdressEdit->setMaxLength(5);
    MakeDigitsOnly(AdressEdit);
    auto* form = TEditForm::NewFormLayout(Panel1);
    form->addRow("Адрес", AdressEdit);
    form->addRow("Раздел", PartNamesCombo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(UsedCheckBox);
    layout->addWidget(Panel1);
    layout->addStretch();
    WatchChanges(this);
    // The toggled signal stays silent when setChecked does not change the state, so BindDevice
    // sets the panel's visibility itself as well.
    connect(UsedCheckBox, &QCheckBox::toggled, Panel1, &QWidget::setVisible);
    // The activated signal comes from a user's pick and not from setCurrentIndex, so binding does
    // not set the tag.
    connect(PartNamesCombo, &QComboBox::activated, this, [this] { PartitionChoiceTag = 1; });
}

void TExtDevEdForm::BindDevice(QTreeWidgetItem* node, quint8* record, int partitionCount,
                               const quint8* partitionNames)
{
    node_ = node;
    record_ = record;
    count_ = std::clamp(partitionCount, 0, 16);
    names_ = partitionNames;
    BindPartitionChoice(this, PartNamesCombo, names_, count_);
    const ExtDeviceRecord rec(record);
    AdressEdit->setText(record ? QString::number(rec.Address()) : QString());
    UsedCheckBox->setChecked(record && rec.Active());
    Panel1->setVisible(UsedCheckBox->isChecked());
    // A stored partition beyond the list shows as no selection.
    PartNamesCombo->setCurrentIndex(record && rec.Partition() < PartNamesCombo->count() ? rec.Partition() : -1);
    if (node_ && record)
        SetNodeActive(node_, rec.Active());
    Modified = false;
}

void TExtDevEdForm::Apply()
{
    if (!record_)
        return;
    const ExtDeviceRecord rec(record_);
    const bool active = UsedCheckBox->isChecked();
    int partition = rec.Partition();
    bool partitionStored = false;
    {
        // The address and partition are stored, active or not.
        qint64 address = 0;
        // An empty field skips the check and is stored as 0, while 65536 is refused. The check
        // applies to an inactive device too, although its panel is hidden.
        if (!AdressEdit->text().isEmpty() && (!ReadNumber(AdressEdit, &address) || address > MaxAddress))
            RefuseField(AdressEdit, "Адрес",
                        "Значение параметра должно находиться в пределах 0-" + QString::number(MaxAddress) + "!");
        rec.SetAddress(quint16(address));
        // A negative result means no choice: the stored partition stays and partitionStored
        // remains false.
        if (const int chosen = ChosenPartition(PartNamesCombo); chosen >= 0) {
            partition = chosen;
            rec.SetPartition(quint8(partition));
            partitionStored = true;
        }
    }
    rec.SetActive(active);
    FinishApply(this, node_, active, partition, partitionStored, partition);
}

void TExtDevEdForm::Revert()
{
    BindDevice(node_, record_, count_, names_);
}
