#pragma once
// The user editors of one user's six-byte KeyRecord (an electronic key or
// code; all zero: none): TAcEditFrmXar and TAcEditFrmKyv of the small radio
// panels and TAcEditFrmZuk of the Zuk GSM panel.  They differ in the user's
// name prefix and roles, the layout of the show-keys button and the key read
// (TKeyEditVariant).

#include "editors/HexKeyEdits.h"
#include "pages/EditForm.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

struct TKeyEditVariant
{
    QString NamePrefix;       // "Пользователь " / "Польз-тель "
    bool ReadsKey = false;    // ReadKeyButton and AssignReadKey
    bool WideShowButton = false;  // "Показать скрытые коды" under the fields
    int FirstRoleUser = 9;    // the user number of the first of the four roles
    QString ReadKeyText = "Считать электронный ключ";
};

class TKeyEditBase : public TEditForm
{
    Q_OBJECT
public:
    // The user's name and role for user number n (1-based).
    QString UserName(int user) const;

    void BindUser(QTreeWidgetItem* node, quint8* keyRecord);
    // Stores the key (all six fields, or nothing when one is no number)
    // when a field changed, then calls OnApplied(node state index, 0).
    void Apply() override;
    void Revert() override;
    // Whether any key field holds a non-zero value (zero fields read "00").
    bool HasKey();

    QLineEdit* NameEdit;
    QLabel* Label3;
    QLabel* Label6;
    THexKeyEdits EKEdits{};  // byte 0 first: EKEdit1 .. EKEdit6
    QToolButton* SpeedButton1;
    QAbstractButton* SpeedButton2;
    QCheckBox* UsedCheckBox;
    QPushButton* ReadKeyButton = nullptr;
    // The key-changed mark.
    int KeyEditTag = 0;

    // A key the device read: shown in the fields (the record changes with the
    // next Apply) and reported.
    void AssignReadKey(const quint8* key);
    // Shows the report; by default the session's message box.  Tests replace it.
    std::function<void(const QString&)> ShowMessage;

public slots:
    void EKEdit1Change();
    void SpeedButton1Click();
    void Panel1MouseDown();
    void Panel1MouseUp();

protected:
    TKeyEditBase(TCommForm* owner, TKeyEditVariant variant);
    void ShowKeyState();

    TKeyEditVariant variant_;
    QTreeWidgetItem* node_ = nullptr;
    quint8* record_ = nullptr;
};

class TAcEditFrmXar : public TKeyEditBase
{
    Q_OBJECT
public:
    explicit TAcEditFrmXar(TCommForm* owner = nullptr);
};

class TAcEditFrmKyv : public TKeyEditBase
{
    Q_OBJECT
public:
    explicit TAcEditFrmKyv(TCommForm* owner = nullptr);
};

// The Zuk GSM panel's 24 users; the last four have roles.
class TAcEditFrmZuk : public TKeyEditBase
{
    Q_OBJECT
public:
    explicit TAcEditFrmZuk(TCommForm* owner = nullptr);
    // The six bytes of a key read (command 14 reply), byte 0 first.
    void KeyReceived(const quint8* key) { AssignReadKey(key); }
    bool HasCode() { return HasKey(); }
};
