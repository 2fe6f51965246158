#pragma once
// The user editors of the compact panels with 14-byte user records: the
// keypad code (bytes 2-5) and the six-byte electronic key (bytes 6-11) of one
// user, bound inside the page's user table.  TAcEditFrmXeb serves the compact
// radio panel; TAcEditFrmXebGSM the GSM and small panels, with a mode for a
// remote keypad on the key interface (the key then carries the code), which
// also refuses a code or a key that another user of the table already holds.

#include "editors/HexKeyEdits.h"
#include "pages/EditForm.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The role behind a user's name, by its number n (1-based) among count users:
// the last two administrators, then the mark key and the 24-hour zones' user.
QString CompactUserRole(int user, int count);

class TAcEditXebBase : public TEditForm
{
    Q_OBJECT
public:
    // table: the first user record of the page's table, count its users; the
    // node's state index selects the user.
    void BindUser(QTreeWidgetItem* node, quint8* table, int count);
    // Refuses a code or a key another user holds (where the form does);
    // stores the key (when a key field changed) and the code, then calls
    // OnApplied(user index, 0).
    void Apply() override;
    void Revert() override;
    // The six bytes of a key the device read: shown (stored by the next Apply)
    // and reported.
    virtual void KeyReceived(const quint8* key) = 0;

    int UserIndex() const { return index_; }
    // Whether a key (any non-zero field) or a code is set.
    bool HasKey();
    bool HasCode() const;
    // The code field as a number; 0 when it is none.
    quint32 CodeValue() const;

    QLineEdit* NameEdit;
    QLabel* Label3;
    QLabel* Label1;
    QLineEdit* KodeEdit;
    QLabel* Label6;
    THexKeyEdits EKEdits{};  // EKEdit1 (byte 6) .. EKEdit6 (byte 11)
    QToolButton* SpeedButton1;  // clears the key
    QToolButton* SpeedButton3;  // shows the code (and the key on the GSM form)
    QToolButton* SpeedButton4;  // clears the code
    QPushButton* ReadKeyButton;
    // The key-changed mark.
    int KeyEditTag = 0;
    // Shows a message; by default the session's message box.  Tests replace it.
    std::function<void(const QString&)> ShowMessage;

public slots:
    void EKEdit1Change();
    void SpeedButton1Click();
    void SpeedButton4Click();
    void SpeedButton3MouseDown();
    void SpeedButton3MouseUp();

protected:
    TAcEditXebBase(TCommForm* owner, const QString& codeCaption, const QString& keyCaption);
    void ShowState();
    void Report(const QString& text);
    // The GSM form derives its key-interface mode from the bound record.
    virtual void BindMode() {}
    virtual void ShowMode() {}
    virtual void CodeEdited() {}
    virtual void ReadKeyClick();

    // A code or a key opens for one user only.
    bool uniqueCredentials_ = true;
    QTreeWidgetItem* node_ = nullptr;
    quint8* table_ = nullptr;
    quint8* record_ = nullptr;
    int index_ = 0;
    int count_ = 0;
};

class TAcEditFrmXeb : public TAcEditXebBase
{
    Q_OBJECT
public:
    explicit TAcEditFrmXeb(TCommForm* owner = nullptr);
    void KeyReceived(const quint8* key) override;

    QToolButton* SpeedButton2;  // shows the key

public slots:
    void Panel1MouseDown();
    void Panel1MouseUp();
};

class TAcEditFrmXebGSM : public TAcEditXebBase
{
    Q_OBJECT
public:
    explicit TAcEditFrmXebGSM(TCommForm* owner = nullptr);
    void KeyReceived(const quint8* key) override;

    // The key fields read as one number (EKEdit6 most significant), as
    // decimal text.
    QString KeyAsCodeText() const;
    // Writes the code into the key fields (12 hexadecimal digits).
    void CopyCodeToKey();

    QLabel* Label4;
    QCheckBox* IsKeyCheckBox;

public slots:
    void IsKeyCheckBoxClick();
    void KodeEditChange();

protected:
    void BindMode() override;
    void ShowMode() override;
    void CodeEdited() override;
    void ReadKeyClick() override;
};
