#pragma once
// "Коды доступа": the editor of one user of a panel.  A user has two
// credentials: a code typed on a remote keypad (with its access level, the
// arming types it may use and the partitions it may reach) and an electronic
// key or the code of a keypad on the key interface (with its own level, one
// partition and the action the key performs).  The editor binds to the
// user's UserRecord, NameSlot and UserPartitionMask inside the page's image
// and changes them only in Apply, where every field it shows is stored as
// shown; bits it does not show are kept.

#include "pages/EditForm.h"

#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;

class TAccessEditFrm : public TEditForm
{
    Q_OBJECT
public:
    explicit TAccessEditFrm(TCommForm* owner = nullptr);
    ~TAccessEditFrm() override;

    // Binds the editor to one user and shows it.
    //   node            the user's tree node (may be null)
    //   userRecord      the user's 14-byte UserRecord
    //   nameSlot        the user's NameSlot
    //   setTypeNames    the page's arming-type names, four NameSlots per partition
    //   partitionNames  the page's partition NameSlots
    //   partitionCount  partitions of the page (0: a single-partition panel)
    //   partitionMask   the user's 16-bit UserPartitionMask
    //   userIndex       the user's own index among the page's users (its record's
    //                   index from firstUserRecord; the number the tree shows)
    //   firstUserRecord the page's first UserRecord (index 0)
    //   userCount       the users of the device (DeviceInfoRecord)
    //   userSlots       the UserRecords the page's image holds
    // The duplicate-code search looks at users 1 .. userCount (the records
    // after firstUserRecord), never past userSlots - 1.
    void BindUser(QTreeWidgetItem* node, quint8* userRecord, quint8* nameSlot, const quint8* setTypeNames,
                  const quint8* partitionNames, int partitionCount, quint8* partitionMask, int userIndex,
                  quint8* firstUserRecord, int userCount, int userSlots);
    void Apply() override;
    void Revert() override;
    // The device answered a key or keypad-code read: six key bytes, b0 least
    // significant.
    void AssignReadKey(const quint8* key);

    // The access levels, stored value = position + 1.
    static QStringList AccessLevelNames();
    static constexpr int kAdministrator = 8;

    // ---- state --------------------------------------------------------------
    int UserIndex = -1;
    QTreeWidgetItem* BoundNode = nullptr;
    quint8* BoundRecord = nullptr;
    quint8* FirstUserRecord = nullptr;
    quint8* BoundName = nullptr;
    const quint8* SetTypeNames = nullptr;
    const quint8* PartitionNames = nullptr;
    quint8* BoundMask = nullptr;
    std::array<QLineEdit*, 6> KeyEdits{};
    int PartitionCount = 0;
    int UserCount = 0;
    int UserSlots = 0;
    // 1 after a key edit changed (the key bytes are stored on Apply).
    int KeyEditTag = 0;

    // ---- components -----------------------------------------------------------
    QLabel* Label3;
    QLineEdit* NameEdit;
    QToolButton* SpeedButton2;
    QGroupBox* GroupBox1;
    QLabel* Label4;
    QLineEdit* KodeEdit;
    QToolButton* SpeedButton4;
    QLabel* Label1;
    QComboBox* AccessLevel;
    QLabel* Label8;
    QListWidget* CheckListBox1;
    QLabel* Label9;
    QListWidget* CheckListBox2;
    QGroupBox* GroupBox2;
    QLabel* Label6;
    QLineEdit* EKEdit1;
    QLineEdit* EKEdit2;
    QLineEdit* EKEdit3;
    QLineEdit* EKEdit4;
    QLineEdit* EKEdit5;
    QLineEdit* EKEdit6;
    QToolButton* SpeedButton1;
    QLabel* Label10;
    QLineEdit* FakeKodeEdit;
    QToolButton* SpeedButton5;
    QLabel* Label5;
    QComboBox* KeyAction;
    QLabel* Label7;
    QComboBox* DallAccessLevel;
    QLabel* Label2;
    QComboBox* PartNamesCombo;
    QPushButton* ReadKeyButton;
    QCheckBox* IsKeyCheckBox;

    // A message box; the owner's engine prompt by default.
    std::function<void(const QString&)> ShowMessage;

public slots:
    void NameEditChange();
    void KodeEditChange();
    void AccessLevelClick();
    void DallAccessLevelClick();
    void PartNamesComboChange();
    void EKEdit1Change();
    void EKEdit6Exit();
    void FakeKodeEditChange();
    void IsKeyCheckBoxClick();
    void SpeedButton1Click();
    void SpeedButton2MouseDown();
    void SpeedButton2MouseUp();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void ReadKeyButtonClick();

private:
    struct BindArgs
    {
        QTreeWidgetItem* node = nullptr;
        quint8* record = nullptr;
        quint8* name = nullptr;
        const quint8* setTypeNames = nullptr;
        const quint8* partitionNames = nullptr;
        int partitionCount = 0;
        quint8* mask = nullptr;
        int userIndex = -1;
        quint8* first = nullptr;
        int userCount = 0;
        int userSlots = 0;
    };
    bool HasKey();
    void RefreshCaptions();
    // keepStored: a room-access key's action other than the event's is shown
    // and kept as the device holds it (at bind), not replaced by the event.
    void RebuildKeyActions(bool keepStored = false);
    void ShowKeyDigits(quint64 key);
    void TickAllPartitions();
    int LastSearchedUser() const;
    QString ArmingTypeName(int partition, int type) const;
    void Say(const QString& text);

    BindArgs last_;
    bool updating_ = false;
    // FakeKodeEdit holds no number the six key bytes can carry.
    bool fakeCodeInvalid_ = false;
};
