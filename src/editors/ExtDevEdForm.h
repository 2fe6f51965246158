#pragma once
// TExtDevEdForm: the editor of one piece of extra equipment or local keypad
// (node kind 9): whether it is active, its address and its partition.

#include "pages/EditForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidgetItem;

class TExtDevEdForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TExtDevEdForm(TCommForm* owner = nullptr);

    // node: the device's node; record: its 7-byte ExtDeviceRecord;
    // partitionCount: partitions to choose from (0 disables the choice;
    // clamped to 16); partitionNames: their name slots.
    void BindDevice(QTreeWidgetItem* node, quint8* record, int partitionCount, const quint8* partitionNames);
    void Apply() override;
    void Revert() override;

    // The address is a 16-bit field: 0-65535.  A larger number is refused
    // rather than cut to its low 16 bits.
    static constexpr int MaxAddress = 65535;

    QCheckBox* UsedCheckBox;
    QWidget* Panel1;
    QLineEdit* AdressEdit;
    QComboBox* PartNamesCombo;

private:
    QTreeWidgetItem* node_ = nullptr;
    quint8* record_ = nullptr;
    int count_ = 0;
    const quint8* names_ = nullptr;
};
