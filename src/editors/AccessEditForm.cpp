/*
 * Edits one user of an access table: the name, the keypad code with its level, arming types and
 * partitions, and the electronic key with its level, partition and action. BindUser copies the
 * record into the widgets. The handlers then change widgets and flags, and the record keeps its
 * old bytes until Apply has checked the input and stores it. Revert binds the same pointers again.
 * The six key fields are the working copy of the key in both modes: a code typed for a keypad on
 * the key interface is converted into them, and Apply reads the key from there when KeyEditTag is
 * set.
 */
#include "editors/AccessEditForm.h"

#include "editors/HexKeyEdits.h"

#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include "pages/SmallDialogs.h"
#include "pages/StoredValue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The one action offered with a room-access key level. It is item 0 of its list, so choosing such
// a level makes Apply store action 0.
const char* const kRoomEvent = "Формирование события";
constexpr quint64 kKeyMax = 0xFFFFFFFFFFFFull;  // six key bytes

QString KeyGroupCaption(bool active)
{
    return QString(" Электронный ключ, клавиатура типа Glim") + (active ? "(активен)" : "(отключен)");
}

QString CodeGroupCaption(bool active)
{
    return QString(" Выносной пульт (Quil,Zeph)") + (active ? "(активен)" : "(отключен)");
}

// Shows a number in a line edit whose design length may be too short for it:
// a stored value is shown whole, never cut.
void ShowWhole(QLineEdit* edit, int designLength, const QString& text)
{
    // The limit is set before the text because QLineEdit cuts text that exceeds it. A code of
    // 4294967295 raises a limit of 6 to 10, and the next user's 000123 brings it back to 6.
    edit->setMaxLength(std::max(designLength, int(text.size())));
    edit->setText(text);
}

QListWidgetItem* AddCheckItem(QListWidget* list, const QString& text, bool checked)
{
    // The item joins the list on construction, so setting its check state below already emits
    // itemChanged. A caller that fills a list with connected handlers has to hold updating_
    // meanwhile.
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

bool IsChecked(const QListWidget* list, int row)
{
    // A row the list does not have yields a null item and counts as unticked.
    const QListWidgetItem* item = list->item(row);
    return item && item->checkState() == Qt::Checked;
}

}  // namespace

QStringList TAccessEditFrm::AccessLevelNames()
{
    // The order is part of the data: item i stands for stored level i + 1. Items 0 and 1 are the
    // room-access levels that RebuildKeyActions tests for, so inserting or moving a name changes
    // what is stored.
    return {"Доступ помещ.1", "Доступ помещ.2", "Однокр. пользователь", "Пользователь",
            "Код тихой тревоги", "Мастер",         "Установщик",           "Администратор"};
}

TAccessEditFrm::TAccessEditFrm(TCommForm* owner) : TEditForm(owner)
{
    Tag = KindUser;
    HelpContext = 47;
    setWindowTitle("Коды доступа");

    Label3 = new QLabel("Наименование", this);
    NameEdit = new QLineEdit(this);
    NameEdit->setMaxLength(16);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText("Показать скрытые коды");
    SpeedButton2->setToolTip("Показать пароли, скрытые звездочками");

    GroupBox1 = new QGroupBox(" Выносной пульт (Quil,Zeph) ", this);
    Label4 = new QLabel("Пароль для ввода с пульта", GroupBox1);
    KodeEdit = new QLineEdit(GroupBox1);
    KodeEdit->setMaxLength(6);
    KodeEdit->setEchoMode(QLineEdit::Password);
    SpeedButton4 = new QToolButton(GroupBox1);
    SpeedButton4->setText("X");
    SpeedButton4->setToolTip("Удалить пароль");
    Label1 = new QLabel("Уровень доступа", GroupBox1);
    AccessLevel = new QComboBox(GroupBox1);
    AccessLevel->addItems(AccessLevelNames());
    AccessLevel->setCurrentIndex(0);
    Label8 = new QLabel("Возможные постановки", GroupBox1);
    CheckListBox1 = new QListWidget(GroupBox1);
    // These four rows are created once and stay. BindUser sets their ticks by row number, whereas
    // it clears and refills the partition list.
    for (int i = 1; i <= 4; ++i)
        AddCheckItem(CheckListBox1, "Тип постановки " + QString::number(i), false);
    Label9 = new QLabel("Доступные разделы", GroupBox1);
    CheckListBox2 = new QListWidget(GroupBox1);
    AddCheckItem(CheckListBox2, "Раздел 1", false);

    GroupBox2 = new QGroupBox("  Электронный ключ, клавиатура типа Glim  ", this);
    Label6 = new QLabel("Пароль ключа", GroupBox2);
    KeyEdits = MakeHexKeyEdits(GroupBox2, [this] { EKEdit1Change(); });
    EKEdit1 = KeyEdits[0];
    EKEdit2 = KeyEdits[1];
    EKEdit3 = KeyEdits[2];
    EKEdit4 = KeyEdits[3];
    EKEdit5 = KeyEdits[4];
    EKEdit6 = KeyEdits[5];
    SpeedButton1 = new QToolButton(GroupBox2);
    SpeedButton1->setText("X");
    SpeedButton1->setToolTip("Нажмите на эту кнопку, чтобы удалить код ключа");
    Label10 = new QLabel("Код доступа для ввода с пульта", GroupBox2);
    FakeKodeEdit = new QLineEdit("&&&&&&", GroupBox2);
    FakeKodeEdit->setMaxLength(6);
    FakeKodeEdit->setEchoMode(QLineEdit::Password);
    FakeKodeEdit->setToolTip("Окно для ввода кода доступа с клавиатуры");
    SpeedButton5 = new QToolButton(GroupBox2);
    SpeedButton5->setText("X");
    SpeedButton5->setToolTip("Нажмите на эту кнопку, чтобы удалить код доступа");
    Label5 = new QLabel("Действия при вводе ключа", GroupBox2);
    KeyAction = new QComboBox(GroupBox2);
    Label7 = new QLabel("Уровень доступа", GroupBox2);
    DallAccessLevel = new QComboBox(GroupBox2);
    DallAccessLevel->addItems(AccessLevelNames());
    Label2 = new QLabel("Раздел", GroupBox2);
    PartNamesCombo = new QComboBox(GroupBox2);
    PartNamesCombo->addItem("Раздел 1");
    ReadKeyButton = new QPushButton("Считать ключ", GroupBox2);
    ReadKeyButton->setToolTip("Запуск чтения кода электронного ключа");
    IsKeyCheckBox = new QCheckBox("К интерфейсу \"КЛЮЧ\" подключена клавиатура ", GroupBox2);

    // ---- layout ----------------------------------------------------------------
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(NameEdit, 1);
    nameRow->addWidget(SpeedButton2);
    auto* name = NewFormLayout();
    name->addRow(Label3, nameRow);

    auto* g1 = NewFormLayout(GroupBox1);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(KodeEdit, 1);
    codeRow->addWidget(SpeedButton4);
    g1->addRow(Label4, codeRow);
    g1->addRow(Label1, AccessLevel);
    // Two lists side by side, each under its own caption.
    auto* lists = new QGridLayout;
    lists->addWidget(Label8, 0, 0);
    lists->addWidget(Label9, 0, 1);
    lists->addWidget(CheckListBox1, 1, 0);
    lists->addWidget(CheckListBox2, 1, 1);
    g1->addRow(lists);

    auto* keyRow = new QHBoxLayout;
    for (QLineEdit* e : KeyEdits)
        keyRow->addWidget(e);
    keyRow->addWidget(SpeedButton1);
    keyRow->addWidget(FakeKodeEdit);
    keyRow->addWidget(SpeedButton5);
    keyRow->addStretch(1);
    // The key's caption or, with a keypad, the code's: one place for both.
    auto* keyCaption = new QWidget(GroupBox2);
    auto* keyCaptionRow = new QHBoxLayout(keyCaption);
    keyCaptionRow->setContentsMargins(0, 0, 0, 0);
    keyCaptionRow->addWidget(Label6);
    keyCaptionRow->addWidget(Label10);
    auto* g2 = NewFormLayout(GroupBox2);
    g2->addRow(keyCaption, keyRow);
    g2->addRow(Label7, DallAccessLevel);
    g2->addRow(Label2, PartNamesCombo);
    g2->addRow(Label5, KeyAction);
    g2->addRow(IsKeyCheckBox);
    auto* readRow = new QHBoxLayout;
    readRow->addStretch(1);
    readRow->addWidget(ReadKeyButton);
    g2->addRow(readRow);

    auto* top = new QVBoxLayout(this);
    top->addLayout(name);
    top->addWidget(GroupBox1);
    top->addWidget(GroupBox2);
    top->addStretch(1);

    // The form starts in key mode, with the keypad code widgets hidden. IsKeyCheckBoxClick swaps
    // the two sets later.
    Label10->hide();
    FakeKodeEdit->hide();
    SpeedButton5->hide();

    // ---- handlers --------------------------------------------------------------
    MakeDigitsOnly(KodeEdit);
    MakeDigitsOnly(FakeKodeEdit);
    // textEdited fires for typing and not for setText, so BindUser can fill the fields without
    // marking the form modified. For the same reason the clear buttons have to do the follow-up
    // work themselves.
    connect(NameEdit, &QLineEdit::textEdited, this, &TAccessEditFrm::NameEditChange);
    connect(KodeEdit, &QLineEdit::textEdited, this, &TAccessEditFrm::KodeEditChange);
    connect(AccessLevel, &QComboBox::activated, this, &TAccessEditFrm::AccessLevelClick);
    connect(KeyAction, &QComboBox::activated, this, &TAccessEditFrm::AccessLevelClick);
    // Unlike the activated signal of the combo boxes, itemChanged also fires when code sets a
    // tick. Without the updating_ test, filling the lists would look like user edits.
    for (QListWidget* list : {CheckListBox1, CheckListBox2})
        connect(list, &QListWidget::itemChanged, this, [this] {
            if (!updating_)
                AccessLevelClick();
        });
    connect(DallAccessLevel, &QComboBox::activated, this, &TAccessEditFrm::DallAccessLevelClick);
    connect(PartNamesCombo, &QComboBox::activated, this, [this] {
        PartNamesComboChange();
        // The actions follow the partition; a key action kept as the device
        // holds it stays kept.
        RebuildKeyActions(KeepsStoredChoice(KeyAction));
        Modified = true;
    });
    for (QLineEdit* e : KeyEdits)
        connect(e, &QLineEdit::editingFinished, this, &TAccessEditFrm::EKEdit6Exit);
    connect(FakeKodeEdit, &QLineEdit::textEdited, this, &TAccessEditFrm::FakeKodeEditChange);
    connect(IsKeyCheckBox, &QCheckBox::clicked, this, &TAccessEditFrm::IsKeyCheckBoxClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TAccessEditFrm::SpeedButton1Click);
    // Pressed and released are used instead of clicked, so the codes are readable just while the
    // button is held down.
    connect(SpeedButton2, &QToolButton::pressed, this, &TAccessEditFrm::SpeedButton2MouseDown);
    connect(SpeedButton2, &QToolButton::released, this, &TAccessEditFrm::SpeedButton2MouseUp);
    connect(SpeedButton4, &QToolButton::clicked, this, &TAccessEditFrm::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TAccessEditFrm::SpeedButton5Click);
    connect(ReadKeyButton, &QPushButton::clicked, this, &TAccessEditFrm::ReadKeyButtonClick);
}

TAccessEditFrm::~TAccessEditFrm() = default;

// ---- binding ---------------------------------------------------------------------

void TAccessEditFrm::BindUser(QTreeWidgetItem* node, quint8* userRecord, quint8* nameSlot,
                              const quint8* setTypeNames, const quint8* partitionNames, int partitionCount,
                              quint8* partitionMask, int userIndex, quint8* firstUserRecord, int userCount,
                              int userSlots)
{
    // The arguments are kept before the null test, so Revert after binding no record binds none
    // again.
    last_ = {node,           userRecord,    nameSlot,  setTypeNames,    partitionNames, partitionCount,
             partitionMask, userIndex,     firstUserRecord, userCount, userSlots};
    BoundRecord = userRecord;
    // Without a record the widgets keep their former contents. BoundRecord is null by now, which
    // turns Apply into a no-op.
    if (!userRecord)
        return;
    // Held until the end of the binding, because the ticks set below emit itemChanged.
    updating_ = true;

    UserIndex = userIndex;
    BoundNode = node;
    FirstUserRecord = firstUserRecord;
    BoundName = nameSlot;
    SetTypeNames = setTypeNames;
    PartitionNames = partitionNames;
    BoundMask = partitionMask;
    // The mask has 16 bits and the key partition 4: no more partitions than that.
    PartitionCount = partitionNames ? std::clamp(partitionCount, 0, 16) : 0;
    UserCount = std::max(userCount, 0);
    UserSlots = std::max(userSlots, 0);
    // These marks belong to the previous user's edits. Left set, they would make the next Apply
    // rewrite this user's key from the fields or report a partition change that did not happen.
    PartitionChoiceTag = 0;
    KeyEditTag = 0;
    fakeCodeInvalid_ = false;
    const UserRecord rec(userRecord);

    // Partitions.
    if (PartitionCount > 0) {
        FillPartitionCombo(PartNamesCombo, PartitionNames, PartitionCount);
        CheckListBox2->setEnabled(true);
    } else {
        PartNamesCombo->setEnabled(false);
        CheckListBox2->setEnabled(false);
    }

    // Name and key partition.
    QString name = BoundName ? NameSlot(BoundName).Raw() : QString();
    // Trailing blanks are dropped for display, while leading ones stay part of the name.
    while (name.endsWith(' '))
        name.chop(1);
    NameEdit->setText(name);
    // A key partition, a level or a key action that no item stands for is
    // shown as it is and kept until the user picks an item.  A panel without
    // a partition choice has the one partition; level 0, a new user's, shows
    // the first level, as the user is created with it.
    const int keyPartition = rec.KeyPartition();
    // With 4 partitions listed, a stored 2 selects item 2, while a stored 5 passes -1 and is kept
    // as it is. With no partition choice, item 0 is shown whatever the record holds.
    const bool listed = PartitionCount == 0 || keyPartition < ListedChoices(PartNamesCombo);
    ShowStoredChoice(PartNamesCombo, keyPartition, listed ? (PartitionCount > 0 ? keyPartition : 0) : -1);

    // Keypad code and its level.
    ShowWhole(KodeEdit, 6, QStringLiteral("%1").arg(rec.KeypadCode(), 6, 10, QLatin1Char('0')));
    // Levels count from 1 and items from 0: level 8 selects item 7, levels 0 and 1 both select
    // item 0, and level 9 passes -1 so that the stored value survives.
    const int codeLevel = rec.CodeLevel();
    ShowStoredChoice(AccessLevel, codeLevel, codeLevel <= 8 ? std::max(codeLevel - 1, 0) : -1, "1…8");

    // Partitions the code reaches.
    CheckListBox2->clear();
    if (PartitionCount > 0) {
        // Bit n stands for item n, so a mask of 0x0005 ticks the first and third partitions.
        // Without a mask nothing is ticked.
        const quint16 mask = BoundMask ? GetLe16(BoundMask) : 0;
        for (int n = 0; n < PartitionCount; ++n)
            AddCheckItem(CheckListBox2, NameSlot(const_cast<quint8*>(PartitionNames) + n * NameSlot::Size).Raw(),
                         (mask >> n) & 1);
    } else {
        AddCheckItem(CheckListBox2, "Раздел 1", true);
    }

    // Arming types the code may use (a set bit denies the type).
    for (int n = 0; n < 4; ++n)
        CheckListBox1->item(n)->setCheckState((rec.DeniedArmingTypes() >> n) & 1 ? Qt::Unchecked : Qt::Checked);

    // Key bytes.
    ShowKeyDigits(rec.KeyCode());

    // Key level and action.
    const int keyLevel = rec.KeyLevel();
    ShowStoredChoice(DallAccessLevel, keyLevel, keyLevel <= 8 ? std::max(keyLevel - 1, 0) : -1, "1…8");
    RebuildKeyActions(true);

    // The captions and the node state are derived from the fields, so this has to follow the
    // filling of the code and the key.
    RefreshCaptions();
    if (BoundNode)
        SetNodeActive(BoundNode, HasKey() || rec.KeypadCode() != 0);

    // An administrator's code reaches every partition.
    if (AccessLevel->currentIndex() == kAdministrator - 1)
        TickAllPartitions();

    // setChecked does not emit clicked, so the handler is called by hand to show the widgets of
    // the right mode. It also sets Modified, which is one reason that flag is cleared last.
    IsKeyCheckBox->setChecked(rec.KeypadOnKeyInterface());
    IsKeyCheckBoxClick();

    // In keypad mode the whole key is read as one decimal number. It can reach 15 digits, well
    // past the design length of 6.
    ShowWhole(FakeKodeEdit, 6, QString::number(rec.KeyCode()));

    updating_ = false;
    Modified = false;
}

void TAccessEditFrm::Revert()
{
    // Binding again reads the record afresh, which drops edits not yet applied and resets the
    // change marks. The pointers kept from the last binding must still be valid.
    const BindArgs a = last_;
    BindUser(a.node, a.record, a.name, a.setTypeNames, a.partitionNames, a.partitionCount, a.mask, a.userIndex,
             a.first, a.userCount, a.userSlots);
}

// ---- apply -----------------------------------------------------------------------------

int TAccessEditFrm::LastSearchedUser() const
{
    // UserSlots counts user 0 as well, so the last index is one less: 32 users in 32 slots are
    // searched up to 31. With no slots the result is -1 and the search loop does not run.
    return FirstUserRecord ? std::min(UserCount, UserSlots - 1) : 0;
}

void TAccessEditFrm::Apply()
{
    // All checks come before the first write, so refused input leaves the record, the name and the
    // mask as they were. This relies on ParamError not returning, since the lines after it use the
    // value just checked.
    if (!BoundRecord)
        return;
    const UserRecord rec(BoundRecord);

    // ---- validate everything first ----------------------------------------------------
    // A name of blanks is a name; only an empty one is refused.
    const QString name = NameEdit->text();
    if (name.isEmpty())
        ParamError(Label3->text(), "Наименование не может быть пустой строкой!");

    // This text stands for "unchanged": the stored code is then kept and the field is not parsed.
    const bool keepCode = KodeEdit->text() == "&&&&&&";
    quint32 code = rec.KeypadCode();
    if (!keepCode) {
        // An empty field means no code and gives 0. Leading zeros do not matter, so 000123 is 123.
        // The value is parsed in 64 bits so that 4294967296 is refused rather than wrapped to 0.
        const QString text = KodeEdit->text().trimmed();
        bool ok = true;
        const quint64 v = text.isEmpty() ? 0 : text.toULongLong(&ok);
        if (!ok || v > 0xFFFFFFFFull)
            ParamError(Label4->text(), "Пароль задается числом в диапазоне 0-4294967295!");
        code = quint32(v);
    }

    // Users 1 .. the user count, never past the page's last user record;
    // user 0 has no node and is not searched.
    if (code != 0) {
        // Code 0 means no code, so any number of users may have it and the search is skipped for
        // it.
        for (int j = 1; j <= LastSearchedUser(); ++j) {
            quint8* p = FirstUserRecord + j * UserRecord::Size;
            // The user's own record is recognised by index or by address. Otherwise applying an
            // unchanged code would report the user as its own duplicate.
            if (j == UserIndex || p == BoundRecord)
                continue;
            if (UserRecord(p).KeypadCode() == code)
                throw TEditError("Пароль: '" + KodeEdit->text() + "'  уже закреплен за пользователем <" +
                                 QString::number(j) + ">!\n");
        }
    }

    // Unless a key field was changed, the stored key is written back as it is and the fields are
    // not parsed.
    quint64 key = rec.KeyCode();
    if (KeyEditTag != 0) {
        key = 0;
        // The last field is the most significant byte, so the loop runs downwards and shifts. An
        // empty field counts as 00.
        for (int i = 5; i >= 0; --i) {
            const QString text = KeyEdits[size_t(i)]->text().trimmed();
            bool ok = true;
            const uint b = text.isEmpty() ? 0 : text.toUInt(&ok, 16);
            if (!ok || text.size() > 2)
                ParamError(Label6->text(), "Код ключа задается шестнадцатеричными числами 00-FF!");
            key = (key << 8) | b;
        }
    }
    // An invalid code never reaches the key fields, which still hold the last valid one. Without
    // this check that older value would be stored in silence.
    if (IsKeyCheckBox->isChecked() && fakeCodeInvalid_)
        ParamError(Label10->text(), "Код задается числом в диапазоне 0-" + QString::number(kKeyMax) + "!");

    // ---- store: every field as the editor shows it ----------------------------------------
    // (Whether the users keep an administrator is the page's to check when
    // it writes the user.)
    if (BoundName)
        NameSlot(BoundName).SetText(name);
    // The tree shows the trimmed name behind the user's number, while the name slot above receives
    // the text untrimmed.
    if (BoundNode)
        BoundNode->setText(0, NumberedText(StateIndex(BoundNode), name.trimmed()));
    rec.SetKeypadCode(code);
    if (!KeepsStoredChoice(AccessLevel))
        rec.SetCodeLevel(quint8(std::max(AccessLevel->currentIndex(), 0) + 1));
    // The record holds denials, so unticked rows become set bits: with types 1 and 3 unticked the
    // value is 5.
    quint8 denied = 0;
    for (int n = 0; n < 4; ++n)
        if (!IsChecked(CheckListBox1, n))
            denied |= quint8(1 << n);
    rec.SetDeniedArmingTypes(denied);
    if (BoundMask) {
        // The partitions the key partition list offers; higher bits stay.
        quint16 mask = GetLe16(BoundMask);
        // Just the listed partitions are rewritten. With 4 listed, the first and third ticked and
        // a stored mask of 0xFFF0, the result is 0xFFF5. The limit of 16 is the width of the mask.
        for (int n = 0; n < std::min({ListedChoices(PartNamesCombo), CheckListBox2->count(), 16}); ++n)
            mask = quint16(IsChecked(CheckListBox2, n) ? (mask | (1u << n)) : (mask & ~(1u << n)));
        PutLe16(BoundMask, mask);
    }
    rec.SetKeyCode(key);
    if (!KeepsStoredChoice(DallAccessLevel))
        rec.SetKeyLevel(quint8(std::max(DallAccessLevel->currentIndex(), 0) + 1));
    // Partition and action are stored as the item index itself, whereas both levels are stored as
    // index + 1. The lower bound of 0 covers a combo box with no selection.
    if (!KeepsStoredChoice(PartNamesCombo))
        rec.SetKeyPartition(quint8(std::max(PartNamesCombo->currentIndex(), 0)));
    if (!KeepsStoredChoice(KeyAction))
        rec.SetKeyAction(quint8(std::max(KeyAction->currentIndex(), 0)));
    rec.SetKeypadOnKeyInterface(IsKeyCheckBox->isChecked());

    RefreshCaptions();
    if (BoundNode)
        SetNodeActive(BoundNode, rec.KeyCode() != 0 || rec.KeypadCode() != 0);
    Modified = false;
    KeyEditTag = 0;

    // The mark is copied and cleared before the callbacks run, so a callback that binds the form
    // again neither loses this notification nor causes a second one.
    const int partitionChanged = PartitionChoiceTag;
    PartitionChoiceTag = 0;
    if (OnApplied)
        OnApplied(BoundNode ? StateIndex(BoundNode) : UserIndex, rec.KeyPartition());
    // The partition number passed here counts from 1, while OnApplied receives it counted from 0.
    if (partitionChanged != 0 && OnPartitionChanged)
        OnPartitionChanged(rec.KeyPartition() + 1);
}

// ---- the key read ------------------------------------------------------------------

void TAccessEditFrm::AssignReadKey(const quint8* key)
{
    if (!key)
        return;
    // The device's bytes come least significant first: 01 02 00 00 00 00 make 0x0201. In key mode
    // this is reported as 000000000201, in keypad mode as 513.
    quint64 value = 0;
    for (int i = 5; i >= 0; --i)
        value = (value << 8) | key[i];
    ShowKeyDigits(value);
    // The key is just shown so far. This mark makes the next Apply store it.
    KeyEditTag = 1;
    Modified = true;
    RefreshCaptions();
    if (IsKeyCheckBox->isChecked()) {
        ShowWhole(FakeKodeEdit, 6, QString::number(value));
        // ShowWhole does not trigger FakeKodeEditChange, so a mark left by an earlier invalid
        // entry has to be cleared here, or Apply would refuse the code just read.
        fakeCodeInvalid_ = false;
        Say("Cчитан и присвоен пользователю код доступа: " + QString::number(value));
    } else {
        QString digits;
        for (int i = 5; i >= 0; --i)
            digits += KeyEdits[size_t(i)]->text();
        Say("Cчитан и присвоен пользователю ключ с кодом: " + digits);
    }
}

void TAccessEditFrm::ReadKeyButtonClick()
{
    // A form without an owner falls back to the default host. With neither, the button does
    // nothing.
    TPageHost* host = Owner() ? Owner()->Host() : TCommForm::DefaultHost;
    if (!host)
        return;
    if (IsKeyCheckBox->isChecked())
        host->DoReadCodeClick();
    else
        host->ActionDoReadKeyExecute();
}

// ---- helpers -------------------------------------------------------------------------

void TAccessEditFrm::Say(const QString& text)
{
    // A ShowMessage handler takes precedence, then the session's message display. The plain
    // message box serves a form that has no session.
    if (ShowMessage)
        ShowMessage(text);
    else if (Main())
        Main()->Ui->ShowMessage(text);
    else
        QMessageBox::information(this, ApplicationTitle, text);
}

void TAccessEditFrm::ShowKeyDigits(quint64 key)
{
    // Field i shows byte i counted from the least significant, as two capital digits. For 0x0A1B
    // the first field shows 1B, the second 0A and the rest 00.
    for (int i = 0; i < 6; ++i)
        KeyEdits[size_t(i)]->setText(QStringLiteral("%1").arg(uint((key >> (8 * i)) & 0xFF), 2, 16, QLatin1Char('0')).toUpper());
}

bool TAccessEditFrm::HasKey()
{
    // This looks at the fields, not the record, so the captions follow edits that are not applied
    // yet.
    return HexKeyPresent(KeyEdits);
}

void TAccessEditFrm::RefreshCaptions()
{
    GroupBox2->setTitle(KeyGroupCaption(HasKey()));
    bool ok = false;
    // An empty field fails the conversion and 000000 gives zero, so both are captioned as
    // inactive.
    const quint64 code = KodeEdit->text().toULongLong(&ok);
    GroupBox1->setTitle(CodeGroupCaption(ok && code != 0));
}

QString TAccessEditFrm::ArmingTypeName(int partition, int type) const
{
    if (!SetTypeNames)
        return QString();
    // The names lie in groups of four, one group per partition. Partition 2 with type 1 is slot 9.
    // An index past the end is held to the last partition, and with no partitions the first group
    // is used.
    const int slot = std::clamp(partition, 0, std::max(PartitionCount, 1) - 1) * 4 + type;
    return NameSlot(const_cast<quint8*>(SetTypeNames) + slot * NameSlot::Size).Raw();
}

void TAccessEditFrm::RebuildKeyActions(bool keepStored)
{
    // Clearing and refilling move the current index, and the blocker keeps those passing changes
    // from any listener.
    const QSignalBlocker block(KeyAction);
    KeyAction->clear();
    // The selection is taken from the record, so an action picked but not yet applied is not
    // carried over a rebuild.
    const int stored = BoundRecord ? UserRecord(BoundRecord).KeyAction() : 0;
    // A level the list has no item for (the stored one kept) offers the
    // arming types, as every level past the room-access ones does.
    if (DallAccessLevel->currentIndex() < 2) {
        KeyAction->addItem(kRoomEvent);
        // A room-access key bound with another action than the event's keeps
        // it until the user chooses; choosing a room-access level stores 0.
        ShowStoredChoice(KeyAction, stored, keepStored && stored != 0 ? -1 : 0, "0");
        return;
    }
    // With the key partition kept beyond the list the names are the last
    // partition's, as for any partition the names do not reach.
    const int partition = std::max(PartNamesCombo->currentIndex(), 0);
    for (int t = 0; t < 4; ++t)
        KeyAction->addItem(ArmingTypeName(partition, t));
    ShowStoredChoice(KeyAction, stored, stored);
}

void TAccessEditFrm::TickAllPartitions()
{
    // The former value is restored instead of false, because BindUser calls this while its own
    // guard is on. From AccessLevelClick the guard is off, and without setting it here a tick
    // would re-enter that handler.
    const bool wasUpdating = updating_;
    updating_ = true;
    for (int n = 0; n < CheckListBox2->count(); ++n) {
        QListWidgetItem* item = CheckListBox2->item(n);
        if (item->checkState() != Qt::Checked)
            item->setCheckState(Qt::Checked);
    }
    updating_ = wasUpdating;
}

// ---- handlers --------------------------------------------------------------------------

void TAccessEditFrm::NameEditChange()
{
    Modified = true;
}

void TAccessEditFrm::KodeEditChange()
{
    RefreshCaptions();
    Modified = true;
}

void TAccessEditFrm::AccessLevelClick()
{
    // The check lists call this too, so a partition unticked for an administrator is ticked again
    // at once.
    if (AccessLevel->currentIndex() == kAdministrator - 1)
        TickAllPartitions();
    Modified = true;
}

void TAccessEditFrm::DallAccessLevelClick()
{
    // Moving between room-access and other levels swaps the single event for the four arming
    // types, so the list has to be rebuilt on a new choice.
    RebuildKeyActions();
    Modified = true;
}

void TAccessEditFrm::PartNamesComboChange()
{
    // Makes the next Apply call OnPartitionChanged after OnApplied.
    PartitionChoiceTag = 1;
    Modified = true;
}

void TAccessEditFrm::EKEdit1Change()
{
    KeyEditTag = 1;
    Modified = true;
}

void TAccessEditFrm::EKEdit6Exit()
{
    // The key caption is refreshed on leaving a field, not at each digit typed.
    RefreshCaptions();
}

void TAccessEditFrm::FakeKodeEditChange()
{
    const QString text = FakeKodeEdit->text().trimmed();
    bool ok = true;
    // The decimal code becomes the key: 255 puts FF in the first field and 00 in the others, and
    // an empty field gives a zero key. The largest value accepted is 281474976710655. Beyond it
    // the key fields stay untouched and the mark makes Apply refuse while keypad mode is on.
    const quint64 v = text.isEmpty() ? 0 : text.toULongLong(&ok);
    fakeCodeInvalid_ = !ok || v > kKeyMax;
    if (!fakeCodeInvalid_) {
        ShowKeyDigits(v);
        KeyEditTag = 1;
    }
    RefreshCaptions();
    Modified = true;
}

void TAccessEditFrm::IsKeyCheckBoxClick()
{
    // The mode is read from the check box itself, so the click and BindUser can share this method.
    // Switching changes what is visible and leaves the key value alone.
    const bool keypad = IsKeyCheckBox->isChecked();
    Label6->setVisible(!keypad);
    for (QLineEdit* e : KeyEdits)
        e->setVisible(!keypad);
    SpeedButton1->setVisible(!keypad);
    Label10->setVisible(keypad);
    FakeKodeEdit->setVisible(keypad);
    SpeedButton5->setVisible(keypad);
    if (keypad) {
        ReadKeyButton->setText("Считать код");
        ReadKeyButton->setToolTip("Запуск чтения кода, введенного на клавиатуре");
    } else {
        ReadKeyButton->setText("Считать ключ");
        ReadKeyButton->setToolTip("Запуск чтения кода электронного ключа");
    }
    Modified = true;
}

void TAccessEditFrm::SpeedButton1Click()
{
    for (QLineEdit* e : KeyEdits)
        e->setText("00");
    // Marks the zeros as an edit, so the next Apply overwrites the stored key with 0.
    KeyEditTag = 1;
    RefreshCaptions();
    Modified = true;
}

void TAccessEditFrm::SpeedButton5Click()
{
    FakeKodeEdit->setText(QString());
    // setText does not emit textEdited, so the handler is called directly. It turns the empty text
    // into a zero key.
    FakeKodeEditChange();
}

void TAccessEditFrm::SpeedButton4Click()
{
    // Apply reads the empty field as code 0, which removes the code.
    KodeEdit->setText(QString());
    RefreshCaptions();
    Modified = true;
}

void TAccessEditFrm::SpeedButton2MouseDown()
{
    for (QLineEdit* e : KeyEdits)
        e->setEchoMode(QLineEdit::Normal);
    FakeKodeEdit->setEchoMode(QLineEdit::Normal);
    KodeEdit->setEchoMode(QLineEdit::Normal);
}

void TAccessEditFrm::SpeedButton2MouseUp()
{
    // Restores the masking on release. The texts themselves are not touched, so showing the codes
    // does not count as an edit.
    for (QLineEdit* e : KeyEdits)
        e->setEchoMode(QLineEdit::Password);
    FakeKodeEdit->setEchoMode(QLineEdit::Password);
    KodeEdit->setEchoMode(QLineEdit::Password);
}
