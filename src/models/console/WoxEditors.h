#pragma once
// The partition console's editors.  Each edits one record of the console's
// block in place and stores it only in Apply, after every field has been
// checked: the system record (TSysWoxForm), a logical partition's name and
// chained partitions (TPartFormQab), one object device of a partition
// (TQabDevEdForm) and a user's keypad code (TAccessFormQab).

#include "pages/EditForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;

class TSysWoxForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TSysWoxForm(TCommForm* owner = nullptr);

    // The 8-byte system record.
    void BindRecord(QTreeWidgetItem* node, quint8* record);
    void Apply() override;
    void Revert() override;
    // A new object-device code entered with DevAccessCodeButton: stored by
    // the next Apply.
    void SetPendingCode(quint32 code);
    bool HasPendingCode() const { return pendingSet_; }

    QLineEdit* SenderEdit;
    QLineEdit* RetrEdit;
    QPushButton* AccessCodeWoxButton;
    QPushButton* DevAccessCodeButton;
    QPushButton* RemPasswordBut;
    QPushButton* IDButton;

private:
    QTreeWidgetItem* node_ = nullptr;
    quint8* record_ = nullptr;
    quint32 pendingCode_ = 0;
    bool pendingSet_ = false;
};

// The check list of the listed partitions (those with an object device):
// lines "<n> " + the name slot as stored, each carrying its partition index.
class TConsolePartitionList
{
public:
    // Fills the list with every listed partition except skip (-1: none),
    // ticking those whose bit is set in mask.
    static void Fill(QListWidget* list, const quint8* names, const quint8* records, int skip, quint16 mask);
    // The mask of the ticked partitions: partitions not listed (without an
    // object device) have their bit clear.
    static quint16 Collect(const QListWidget* list);
};

class TPartFormQab : public TEditForm
{
    Q_OBJECT
public:
    explicit TPartFormQab(TCommForm* owner = nullptr);

    // names: the 16 name slots; records: the 16 partition records.
    void BindPartition(QTreeWidgetItem* node, quint8* names, int partition, quint8* records);
    void Apply() override;
    void Revert() override;
    void CommonCheckBoxClick();

    QLineEdit* NameEdit;
    QCheckBox* CommonCheckBox;
    QLabel* ChainedLabel;
    QListWidget* ChainedList;

private:
    QTreeWidgetItem* node_ = nullptr;
    quint8* names_ = nullptr;
    quint8* records_ = nullptr;
    int partition_ = 0;
    bool binding_ = false;
};

class TQabDevEdForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TQabDevEdForm(TCommForm* owner = nullptr);

    // word: the device word (2 bytes) inside its partition record.
    void BindDevice(QTreeWidgetItem* node, quint8* word, int partition);
    void Apply() override;
    void Revert() override;
    void SpeedButton4Click();

    QLineEdit* SenderEdit;
    QToolButton* SpeedButton4;  // "Удалить прибор"
    QComboBox* PartCombo;

private:
    QTreeWidgetItem* node_ = nullptr;
    quint8* word_ = nullptr;
    int partition_ = 0;
};

class TAccessFormQab : public TEditForm
{
    Q_OBJECT
public:
    explicit TAccessFormQab(TCommForm* owner = nullptr);

    // codes: the 32 user code records; user 0-31; records and names: the
    // 16 partition records and name slots.
    void BindUser(QTreeWidgetItem* node, quint8* codes, int user, quint8* records, quint8* names);
    void Apply() override;
    void Revert() override;
    void ShowCodeState();
    void KodeEditChange();
    void SpeedButton4Click();

    QLabel* Label1;
    QLineEdit* KodeEdit;
    QToolButton* SpeedButton3;  // shows the code while held down
    QToolButton* SpeedButton4;  // removes the code
    QListWidget* ChainedList;

private:
    QTreeWidgetItem* node_ = nullptr;
    quint8* codes_ = nullptr;
    quint8* records_ = nullptr;
    quint8* names_ = nullptr;
    int user_ = 0;
    bool binding_ = false;
};
