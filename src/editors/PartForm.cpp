/*
 * Edits one partition in place: BindPartition keeps pointers into the page's name slots and
 * records and fills the controls, Apply writes the controls back through those pointers, and
 * Revert binds again from the same memory. The page's buffers must therefore outlive the binding.
 * The two mask frames and the arming type matter only while the common box is checked; FillCommon
 * loads them from the record, either at binding or when the user checks the box.
 */
#include "editors/PartForm.h"

#include "editors/PartListEd.h"
#include "editors/ZoneFunctions.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"
#include "pages/StoredValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

TPartForm::TPartForm(TCommForm* owner)
    : TEditForm(owner),
      NameEdit(new QLineEdit),
      CommonPartCBox(new QCheckBox("Общий раздел")),
      CommonPanel(new QWidget),
      TFrame11(new TFrame1),
      Frame11(new TFrame1),
      SettTypeComboBox(new QComboBox)
{
    setWindowTitle("Разделы");
    Tag = KindPartition;
    NameEdit->setMaxLength(NameSlot::Width);

    auto* grid = new QGridLayout(CommonPanel);
    grid->addWidget(new QLabel("Влияющие на постановку"), 0, 0);
    grid->addWidget(new QLabel("Влияющие на снятие"), 0, 1);
    grid->addWidget(TFrame11, 1, 0);
    grid->addWidget(Frame11, 1, 1);
    grid->addWidget(new QLabel("Тип постановки"), 2, 0);
    grid->addWidget(SettTypeComboBox, 3, 0);

    auto* form = TEditForm::NewFormLayout();
    form->addRow("Наименование", NameEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(CommonPartCBox);
    layout->addWidget(CommonPanel);
    layout->addStretch();
    CommonPanel->setVisible(false);

    WatchChanges(this);
    TFrame11->OnChange = [this] { Modified = true; };
    Frame11->OnChange = [this] { Modified = true; };
    connect(CommonPartCBox, &QCheckBox::clicked, this, &TPartForm::CommonPartCBoxClick);
}

quint8* TPartForm::Record() const
{
    // Null here means nothing is bound. Callers test records_ first, because PartitionRecord is a
    // view that reads and writes the page's bytes directly.
    return records_ ? records_ + partition_ * PartitionRecord::Size : nullptr;
}

void TPartForm::BindPartition(QTreeWidgetItem* node, int partitionIndex, int partitionCount, quint8* partitionNames,
                              const quint8* armingTypeNames, quint8* records)
{
    node_ = node;
    partition_ = partitionIndex;
    count_ = std::clamp(partitionCount, 0, 16);
    names_ = partitionNames;
    armingNames_ = armingTypeNames;
    // An index outside 0-15 drops the records, which turns Apply and FillCommon into no-ops and
    // leaves the name empty.
    records_ = partitionIndex >= 0 && partitionIndex < 16 ? records : nullptr;

    NameEdit->setText(names_ && records_ ? TrimRight(NameSlot(names_ + partition_ * NameSlot::Size).Raw()) : QString());
    SettTypeComboBox->clear();
    // The four types must be listed before FillCommon runs, since it compares the stored type with
    // the number of listed choices.
    for (int t = 0; t < 4; ++t)
        SettTypeComboBox->addItem(ArmingTypeName(armingNames_, 0, t, 1));
    const bool common = records_ && PartitionRecord(Record()).Common();
    CommonPartCBox->setChecked(common);
    // For a partition that is not common the frames keep what they showed before; Apply ignores
    // them, and checking the box refills them.
    CommonPanel->setVisible(common);
    if (common)
        FillCommon();
    Modified = false;
}

void TPartForm::FillCommon()
{
    if (!records_)
        return;
    const PartitionRecord rec(Record());
    TFrame11->Fill(names_, count_, rec.ArmMask(), partition_);
    Frame11->Fill(names_, count_, rec.DisarmMask(), partition_);
    // With four types listed, a stored 2 selects row 2, while a stored 7 is passed with -1 as a
    // value that has no row.
    ShowStoredChoice(SettTypeComboBox, rec.ArmingType(),
                     rec.ArmingType() < ListedChoices(SettTypeComboBox) ? rec.ArmingType() : -1);
}

void TPartForm::CommonPartCBoxClick()
{
    CommonPanel->setVisible(CommonPartCBox->isChecked());
    // The lists are read from the record again, so clearing and rechecking the box before Apply
    // discards list edits that were not applied.
    if (CommonPartCBox->isChecked())
        FillCommon();
    Modified = true;
}

void TPartForm::Apply()
{
    if (!records_)
        return;
    const bool common = CommonPartCBox->isChecked();
    if (names_) {
        NameSlot(names_ + partition_ * NameSlot::Size).SetText(NameEdit->text());
        SetNodeText(node_, StateIndex(node_), NameEdit->text());
    }
    const PartitionRecord rec(Record());
    if (common) {
        quint16 arm = 0, disarm = 0;
        TFrame11->Store(&arm);
        Frame11->Store(&disarm);
        // A stored type outside the list survives if the user left it alone; otherwise the row is
        // the type, and no selection counts as 0.
        if (!KeepsStoredChoice(SettTypeComboBox))
            rec.SetArmingType(quint8(std::max(0, SettTypeComboBox->currentIndex())));
        rec.SetCommon(true);
        rec.SetArmMask(arm);
        rec.SetDisarmMask(disarm);
        rec.SetOwnIndex(quint8(partition_));
    } else {
        // Clearing the box wipes the whole record, both masks and the arming type included, so
        // making the partition common again later starts from zeros.
        std::fill_n(rec.Data(), PartitionRecord::Size, quint8(0));
    }
    // The page's callback may destroy this form, so members are touched afterwards only if the
    // guard still holds.
    const QPointer<TPartForm> self(this);
    if (OnCommonChanged)
        OnCommonChanged(partition_, common);
    if (!self)
        return;
    Modified = false;
    if (OnApplied)
        OnApplied(StateIndex(node_), 0);
}

void TPartForm::Revert()
{
    BindPartition(node_, partition_, count_, names_, armingNames_, records_);
}
