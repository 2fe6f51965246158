#pragma once
// TInputsFormXar: the editor of one 10-byte CompactInputRecord (the small
// radio panels and the compact panels).  The input's type, partition and
// name are fixed on these models and only shown.

#include "pages/EditForm.h"

#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

class TInputsFormXar : public TEditForm
{
    Q_OBJECT
public:
    explicit TInputsFormXar(TCommForm* owner = nullptr);

    // The 13 zone functions by code.
    static QStringList FunctionNames();

    void BindInput(QTreeWidgetItem* node, quint8* record, int index);
    // Checks the fields and stores them into the work copy; throws
    // TEditError with the first failing field's message, storing nothing.
    void CheckAndStore();
    void Apply() override;
    void Revert() override;

    QCheckBox* UseCheckBox;
    QWidget* Panel1;
    QLineEdit* NameEdit;
    QComboBox* PartNamesCombo;
    QLineEdit* Edit2;
    QComboBox* TypeComboBox;
    QComboBox* FuncComboBox;
    QLineEdit* SetDelayEdit;
    QLineEdit* ResetDelayEdit;
    QWidget* DelayPanel;
    QLineEdit* DelayInEdit;
    QLineEdit* DelayOutEdit;
    QLineEdit* TreshEdit;

public slots:
    void FuncComboBoxClick();
    void UseCheckBoxClick();

private:
    quint8* record_ = nullptr;
    QTreeWidgetItem* node_ = nullptr;
    int index_ = 0;
    std::array<quint8, 10> work_{};
};
