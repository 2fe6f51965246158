/*
 * Edits one user's six-byte key in six hex fields. BindUser keeps a pointer to the record and
 * fills the fields; typing, clearing or a key read by the device changes only the fields and marks
 * them, and Apply writes them back to the record. The active state in the label and the tree is
 * taken from the fields, not from the record. The three concrete editors only pass a variant to
 * the shared base, which builds the matching layout.
 */
#include "editors/AcEditFrmXar.h"

#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/FieldError.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/CompactRecords.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The parameter is moved into variant_, so the body must read variant_ and not variant.
TKeyEditBase::TKeyEditBase(TCommForm* owner, TKeyEditVariant variant) : TEditForm(owner), variant_(std::move(variant))
{
    Tag = KindUser;
    // Read-only: the name with its role may be longer than a typed name.
    NameEdit = new QLineEdit(this);
    NameEdit->setReadOnly(true);
    Label3 = new QLabel("Код доступа", this);
    Label6 = new QLabel("Пароль ключа", this);
    EKEdits = MakeHexKeyEdits(this, [this] { EKEdit1Change(); });
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText("X");
    SpeedButton1->setToolTip("Удалить пароль");
    // SpeedButton2 is kept as a QAbstractButton so that one pair of pressed and released
    // connections serves both button kinds.
    if (variant_.WideShowButton) {
        auto* button = new QPushButton("Показать скрытые коды", this);
        SpeedButton2 = button;
    } else {
        auto* button = new QToolButton(this);
        button->setText("*");
        button->setToolTip("Показать пароль");
        SpeedButton2 = button;
    }
    UsedCheckBox = new QCheckBox("Активен", this);
    UsedCheckBox->hide();

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(Label6);
    // Shown left to right from the most significant byte.
    for (int i = 5; i >= 0; --i)
        keyRow->addWidget(EKEdits[size_t(i)]);
    keyRow->addWidget(SpeedButton1);
    if (!variant_.WideShowButton)
        keyRow->addWidget(SpeedButton2);
    keyRow->addStretch(1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(NameEdit);
    top->addWidget(Label3);
    top->addLayout(keyRow);
    if (variant_.WideShowButton)
        top->addWidget(SpeedButton2);
    // Without ReadsKey the button is not created and ReadKeyButton stays null.
    if (variant_.ReadsKey) {
        ReadKeyButton = new QPushButton(variant_.ReadKeyText, this);
        ReadKeyButton->setToolTip("Нажмите на эту кнопку, чтобы запустить считывание кода");
        top->addWidget(ReadKeyButton);
        // The key read runs through the main window's wait window.
        connect(ReadKeyButton, &QPushButton::clicked, this, [this] {
            // The host is looked up at each click; an editor without an owner uses the default
            // host, and with no host the click does nothing.
            TPageHost* host = Owner() ? Owner()->Host() : TCommForm::DefaultHost;
            if (host)
                host->ActionDoReadKeyExecute();
        });
    }
    top->addStretch(1);
    // The tab order follows the display: byte 5 is leftmost, byte 0 last.
    setTabOrder(EKEdits[5], EKEdits[4]);
    setTabOrder(EKEdits[4], EKEdits[3]);
    setTabOrder(EKEdits[3], EKEdits[2]);
    setTabOrder(EKEdits[2], EKEdits[1]);
    setTabOrder(EKEdits[1], EKEdits[0]);

    connect(SpeedButton1, &QToolButton::clicked, this, &TKeyEditBase::SpeedButton1Click);
    connect(SpeedButton2, &QAbstractButton::pressed, this, &TKeyEditBase::Panel1MouseDown);
    connect(SpeedButton2, &QAbstractButton::released, this, &TKeyEditBase::Panel1MouseUp);
}

// Four users in a row have roles, counted from FirstRoleUser. With 21, user 21 switches the
// 24-hour zones, 22 is the mark key, 23 and 24 are administrators; with the default 9 these are
// users 9 to 12.
QString TKeyEditBase::UserName(int user) const
{
    QString name = variant_.NamePrefix + QString::number(user);
    switch (user - variant_.FirstRoleUser) {
    case 0: return name + " (снятие-постановка 24х часовых зон)";
    case 1: return name + " (ключ отметки)";
    case 2:
    case 3: return name + " (администратор)";
    default: return name;
    }
}

// The record is not copied: the pointer has to stay valid until the next bind, because Apply
// writes through it. A null record leaves the fields as they were and turns Apply into a no-op.
void TKeyEditBase::BindUser(QTreeWidgetItem* node, quint8* keyRecord)
{
    node_ = node;
    record_ = keyRecord;
    if (!keyRecord)
        return;
    NameEdit->setText(UserName(node ? StateIndex(node) + 1 : 1));
    KeyEditTag = 0;
    ShowHexKey(EKEdits, keyRecord);
    // Cleared again after the fields are filled, so that showing a stored key cannot count as a
    // change of it.
    KeyEditTag = 0;
    ShowKeyState();
    Modified = false;
}

// Must run after the fields are filled, since HasKey looks at them.
void TKeyEditBase::ShowKeyState()
{
    const bool active = HasKey();
    Label3->setText(active ? "Код доступа (активен)" : "Код доступа (отключен)");
    if (node_)
        SetNodeActive(node_, active);
}

bool TKeyEditBase::HasKey()
{
    return HexKeyPresent(EKEdits);
}

// An unmarked key is not written back, yet OnApplied is still called. It comes last, when the
// record and the tree already show the new state.
void TKeyEditBase::Apply()
{
    if (!record_)
        return;
    // All six fields are converted before any byte is stored.
    if (KeyEditTag != 0 && !ReadHexKey(EKEdits, record_))
        RefuseField(BadHexKeyEdit(EKEdits), Label6->text(), "Код ключа задается шестнадцатеричными числами 00-FF!");
    KeyEditTag = 0;
    ShowKeyState();
    Modified = false;
    if (OnApplied)
        OnApplied(node_ ? StateIndex(node_) : 0, 0);
}

// Edits live only in the fields until Apply, so binding the same record again discards them.
void TKeyEditBase::Revert()
{
    BindUser(node_, record_);
}

void TKeyEditBase::EKEdit1Change()
{
    KeyEditTag = 1;
    Modified = true;
}

// The record keeps the old key until Apply, so Revert can still bring it back.
void TKeyEditBase::SpeedButton1Click()
{
    ClearHexKey(EKEdits);
    EKEdit1Change();
}

// The key is readable only while the button is held down; Panel1MouseUp masks it again.
void TKeyEditBase::Panel1MouseDown()
{
    SetHexKeyMasked(EKEdits, false);
}

void TKeyEditBase::Panel1MouseUp()
{
    SetHexKeyMasked(EKEdits, true);
}

TAcEditFrmXar::TAcEditFrmXar(TCommForm* owner)
    : TKeyEditBase(owner, {.NamePrefix = "Пользователь ", .ReadsKey = false, .WideShowButton = false})
{
    setObjectName("AcEditFrmXar");
}

// FirstRoleUser is left at its default, so the roles start at user 9.
TAcEditFrmKyv::TAcEditFrmKyv(TCommForm* owner)
    : TKeyEditBase(owner, {.NamePrefix = "Польз-тель ", .ReadsKey = true, .WideShowButton = true})
{
    setObjectName("AcEditFrmKyv");
}

TAcEditFrmZuk::TAcEditFrmZuk(TCommForm* owner)
    : TKeyEditBase(owner, {.NamePrefix = "Пользователь ",
                           .ReadsKey = true,
                           .WideShowButton = false,
                           .FirstRoleUser = 21,
                           .ReadKeyText = "Считать ключ"})
{
    setObjectName("AcEditFrmZuk");
    HelpContext = 47;
}

// The message quotes the digits from the fields, so they are filled first. Marking the change by
// hand makes the next Apply store the key.
void TKeyEditBase::AssignReadKey(const quint8* key)
{
    if (!key)
        return;
    ShowHexKey(EKEdits, key);
    EKEdit1Change();
    const QString text = "Cчитан и присвоен пользователю ключ: " + HexKeyDigits(EKEdits);
    if (ShowMessage)
        ShowMessage(text);
    else if (Main())
        Main()->Ui->ShowMessage(text);
}
