#pragma once
// TPartForm: the editor of one partition (node kind 14): its name and, for a
// common partition, the partitions that influence its arming and disarming
// and the arming type it is armed by.

#include "pages/EditForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeWidgetItem;
class TFrame1;

class TPartForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TPartForm(TCommForm* owner = nullptr);

    // node: the partition's node; partitionIndex: its state index (0-based);
    // partitionCount: the count byte's low nibble + 1 (clamped to 16);
    // partitionNames: the page's partition name slots (17 bytes each), of
    // which the partition's own is edited; armingTypeNames: the four name
    // slots of this partition's arming types; records: the page's
    // PartitionRecord array.
    void BindPartition(QTreeWidgetItem* node, int partitionIndex, int partitionCount, quint8* partitionNames,
                       const quint8* armingTypeNames, quint8* records);
    void Apply() override;
    void Revert() override;

    // (partition index, common) after every Apply; installed by the page.
    std::function<void(int partition, bool common)> OnCommonChanged;

    QLineEdit* NameEdit;
    QCheckBox* CommonPartCBox;
    QWidget* CommonPanel;
    TFrame1* TFrame11;  // influencing arming
    TFrame1* Frame11;   // influencing disarming
    QComboBox* SettTypeComboBox;

    void CommonPartCBoxClick();

private:
    void FillCommon();
    quint8* Record() const;

    QTreeWidgetItem* node_ = nullptr;
    int partition_ = -1;
    int count_ = 0;
    quint8* names_ = nullptr;
    const quint8* armingNames_ = nullptr;
    quint8* records_ = nullptr;
};
