/*
 * Edits one user of a panel's user table: a numeric keypad code and a six-byte key, both held in
 * the same record. The base class binds a record by its index, shows it, and on Apply checks
 * everything before it writes anything. The compact radio panel's editor adds only its layout and
 * a button that shows the key. The GSM editor adds a mode in which the key fields carry the keypad
 * code; it joins the base's flow through BindMode, CodeEdited and ReadKeyClick, and keeps the two
 * values equal as the code is edited.
 */
#include "editors/AcEditFrmXeb.h"

#include "app/engine/EngineUi.h"
#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/FieldError.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {
constexpr int kKeyOffset = UserRecord::KeyOffset;

QToolButton* ToolButton(QWidget* parent, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}
}  // namespace

// Roles are counted from the end of the table. With 24 users, 24 and 23 are administrators, 22 is
// the mark key and 21 switches the 24-hour zones; the others get an empty text.
QString CompactUserRole(int user, int count)
{
    if (user == count || user == count - 1)
        return " (администратор)";
    if (user == count - 2)
        return " (ключ отметки)";
    if (user == count - 3)
        return " (снятие-постановка 24х часовых зон)";
    return {};
}

// ---- the shared editor ---------------------------------------------------------------

TAcEditXebBase::TAcEditXebBase(TCommForm* owner, const QString& codeCaption, const QString& keyCaption)
    : TEditForm(owner)
{
    Tag = KindUser;
    HelpContext = 47;
    NameEdit = new QLineEdit(this);
    NameEdit->setReadOnly(true);
    Label3 = new QLabel("Код доступа (отключен)", this);
    Label6 = new QLabel(keyCaption, this);
    // The callback marks the key as changed, which Apply needs before it stores the boxes.
    EKEdits = MakeHexKeyEdits(this, [this] { EKEdit1Change(); });
    SpeedButton1 = ToolButton(this, "X", "Удалить пароль");
    ReadKeyButton = new QPushButton("Считать ключ", this);
    Label1 = new QLabel(codeCaption, this);
    KodeEdit = new QLineEdit(this);
    KodeEdit->setObjectName("KodeEdit");
    KodeEdit->setMaxLength(6);
    KodeEdit->setEchoMode(QLineEdit::Password);
    KodeEdit->setMaximumWidth(KodeEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    MakeDigitsOnly(KodeEdit);
    SpeedButton3 = ToolButton(this, "*", "Показать пароль");
    SpeedButton4 = ToolButton(this, "X", "Удалить пароль");

    connect(SpeedButton1, &QToolButton::clicked, this, &TAcEditXebBase::SpeedButton1Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TAcEditXebBase::SpeedButton4Click);
    connect(SpeedButton3, &QToolButton::pressed, this, &TAcEditXebBase::SpeedButton3MouseDown);
    connect(SpeedButton3, &QToolButton::released, this, &TAcEditXebBase::SpeedButton3MouseUp);
    connect(ReadKeyButton, &QPushButton::clicked, this, [this] { ReadKeyClick(); });
    // textEdited fires for the user's typing but not for setText. Filling the box from a record
    // therefore sets no change mark, and code that calls setText for a real change must do these
    // two steps itself.
    connect(KodeEdit, &QLineEdit::textEdited, this, [this] {
        Modified = true;
        CodeEdited();
    });
    // Shown left to right from the most significant byte.
    setTabOrder(EKEdits[5], EKEdits[4]);
    setTabOrder(EKEdits[4], EKEdits[3]);
    setTabOrder(EKEdits[3], EKEdits[2]);
    setTabOrder(EKEdits[2], EKEdits[1]);
    setTabOrder(EKEdits[1], EKEdits[0]);
}

// The table has to hold count records and stay valid while bound, because Apply reads all of it
// for the duplicate checks and writes into it. An index outside the table leaves record_ null, and
// Apply then does nothing.
void TAcEditXebBase::BindUser(QTreeWidgetItem* node, quint8* table, int count)
{
    node_ = node;
    table_ = table;
    count_ = count;
    index_ = node ? StateIndex(node) : 0;
    record_ = table && index_ >= 0 && index_ < count ? table + UserRecord::Size * index_ : nullptr;
    if (!record_)
        return;
    NameEdit->setText("Пользователь " + QString::number(index_ + 1) + CompactUserRole(index_ + 1, count));
    // The code is a 32-bit unsigned number; the six-digit field widens for
    // a longer stored code rather than cut it.
    const QString code = QString::number(UserRecord(record_).KeypadCode());
    // The limit must be set before the text, as QLineEdit cuts text to its maximum length. A
    // stored 4294967295 widens the box to 10 characters; 1234 leaves it at 6.
    KodeEdit->setMaxLength(std::max<int>(6, int(code.size())));
    KodeEdit->setText(code);
    ShowHexKey(EKEdits, record_ + kKeyOffset);
    KeyEditTag = 0;
    ShowState();
    // Runs after both the code and the key are shown, because the GSM editor compares the two to
    // choose its mode. Modified is cleared after it for the same reason: binding is not an edit.
    BindMode();
    Modified = false;
}

// An empty box, or a number beyond 32 bits, reads as 0, which stands for no code.
quint32 TAcEditXebBase::CodeValue() const
{
    bool ok = false;
    const qulonglong v = KodeEdit->text().toULongLong(&ok);
    return ok && v <= 0xFFFFFFFFull ? quint32(v) : 0;
}

bool TAcEditXebBase::HasKey()
{
    return HexKeyPresent(EKEdits);
}

bool TAcEditXebBase::HasCode() const
{
    return CodeValue() != 0;
}

// Works from the boxes, so it gives the record's state only just after binding or applying. Either
// a key or a code is enough to make the user active.
void TAcEditXebBase::ShowState()
{
    const bool key = HasKey();
    const bool active = key || HasCode();
    Label3->setText(active ? "Код доступа (активен)" : "Код доступа (отключен)");
    if (node_)
        SetNodeActive(node_, active);
}

// All checks come before the first write, so a refused code or key leaves the record as it was.
void TAcEditXebBase::Apply()
{
    if (!record_)
        return;
    const quint32 code = CodeValue();
    // The key as the boxes show it.  The editor with the duplicate checks
    // reads them on every apply; the other only when a box changed.
    quint8 key[UserRecord::KeySize];
    // Starting from the stored key keeps the duplicate check meaningful when the boxes are not
    // read.
    std::memcpy(key, record_ + kKeyOffset, sizeof key);
    const bool keyChanged = KeyEditTag != 0;
    if ((keyChanged || uniqueCredentials_) && !ReadHexKey(EKEdits, key))
        RefuseField(BadHexKeyEdit(EKEdits), Label6->text(), "Код ключа задается шестнадцатеричными числами 00-FF!");
    // Users without a key share the same empty bytes, so such a key must not count as a duplicate.
    // The code check leaves out 0 for the same reason.
    bool anyKey = false;
    for (quint8 b : key)
        anyKey = anyKey || b != 0;
    // Compares with the stored table and skips the user's own record. If user 3 holds 1234 and
    // user 5 enters it, u = 2 matches and the message names user 3.
    for (int u = 0; u < count_ && code != 0 && uniqueCredentials_; ++u)
        if (u != index_ && UserRecord(table_ + UserRecord::Size * u).KeypadCode() == code)
            throw TEditError("Данный код уже используется у 'Пользователя " + QString::number(u + 1) + "'");
    for (int u = 0; u < count_ && anyKey && uniqueCredentials_; ++u)
        if (u != index_ && std::memcmp(table_ + UserRecord::Size * u + kKeyOffset, key, sizeof key) == 0)
            throw TEditError("Данный ключ уже используется у 'Пользователя " + QString::number(u + 1) + "'");
    // The key bytes are written only after a change, even when the boxes were read for the check;
    // the code is written on every apply.
    if (keyChanged)
        std::memcpy(record_ + kKeyOffset, key, sizeof key);
    UserRecord(record_).SetKeypadCode(code);
    ShowState();
    Modified = false;
    if (OnApplied)
        OnApplied(index_, 0);
}

// Binds the same table and index again, which reloads the boxes from the unchanged record.
void TAcEditXebBase::Revert()
{
    BindUser(node_, table_, count_);
}

void TAcEditXebBase::EKEdit1Change()
{
    KeyEditTag = 1;
    Modified = true;
}

void TAcEditXebBase::SpeedButton1Click()
{
    ClearHexKey(EKEdits);
    EKEdit1Change();
}

// setText does not emit textEdited, so the mark and the CodeEdited step are done here. In the GSM
// editor's keypad mode that step clears the key boxes along with the code.
void TAcEditXebBase::SpeedButton4Click()
{
    KodeEdit->setText("0");
    Modified = true;
    CodeEdited();
}

void TAcEditXebBase::SpeedButton3MouseDown()
{
    KodeEdit->setEchoMode(QLineEdit::Normal);
}

void TAcEditXebBase::SpeedButton3MouseUp()
{
    KodeEdit->setEchoMode(QLineEdit::Password);
}

// The general key read. The result does not come back from this call: the boxes are filled when
// KeyReceived is called with the bytes.
void TAcEditXebBase::ReadKeyClick()
{
    TPageHost* host = Owner() ? Owner()->Host() : TCommForm::DefaultHost;
    if (host)
        host->ActionDoReadKeyExecute();
}

// A replaced ShowMessage takes precedence; without it and without a session the text is dropped.
void TAcEditXebBase::Report(const QString& text)
{
    if (ShowMessage)
        ShowMessage(text);
    else if (Main() && Main()->Ui)
        Main()->Ui->ShowMessage(text);
}

// ---- the compact radio panel's editor ----------------------------------------------------

TAcEditFrmXeb::TAcEditFrmXeb(TCommForm* owner) : TAcEditXebBase(owner, "Пароль для ввода с пульта", "Пароль ключа")
{
    setObjectName("AcEditFrmXeb");
    // Two users of this panel may hold the same code or key, and Apply parses the key boxes only
    // after a change.
    uniqueCredentials_ = false;
    SpeedButton2 = ToolButton(this, "*", "Показать пароль");
    connect(SpeedButton2, &QToolButton::pressed, this, &TAcEditFrmXeb::Panel1MouseDown);
    connect(SpeedButton2, &QToolButton::released, this, &TAcEditFrmXeb::Panel1MouseUp);

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(Label6);
    for (int i = 5; i >= 0; --i)
        keyRow->addWidget(EKEdits[size_t(i)]);
    keyRow->addWidget(SpeedButton1);
    keyRow->addWidget(SpeedButton2);
    keyRow->addWidget(ReadKeyButton);
    keyRow->addStretch(1);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(Label1);
    codeRow->addWidget(KodeEdit);
    codeRow->addWidget(SpeedButton3);
    codeRow->addWidget(SpeedButton4);
    codeRow->addStretch(1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(NameEdit);
    top->addWidget(Label3);
    top->addLayout(keyRow);
    top->addLayout(codeRow);
    top->addStretch(1);
}

// Only the boxes change here; the record gets the key with the next Apply.
void TAcEditFrmXeb::KeyReceived(const quint8* key)
{
    if (!key)
        return;
    ShowHexKey(EKEdits, key);
    EKEdit1Change();
    Report("Cчитан и присвоен пользователю ключ: " + HexKeyDigits(EKEdits));
}

void TAcEditFrmXeb::Panel1MouseDown()
{
    SetHexKeyMasked(EKEdits, false);
}

void TAcEditFrmXeb::Panel1MouseUp()
{
    SetHexKeyMasked(EKEdits, true);
}

// ---- the GSM and small panels' editor ------------------------------------------------------

TAcEditFrmXebGSM::TAcEditFrmXebGSM(TCommForm* owner)
    : TAcEditXebBase(owner, "Код доступа для ввода с пульта", "Код электронного ключа")
{
    setObjectName("AcEditFrmXebGSM");
    Label4 = new QLabel(this);
    Label4->setWordWrap(true);
    IsKeyCheckBox = new QCheckBox("Пульт работает по интерфейсу \"КЛЮЧ\"", this);
    KodeEdit->setToolTip("Окно для ввода кода доступа с клавиатуры");
    for (QLineEdit* e : EKEdits)
        e->setToolTip("Окно для ввода кода ключа");
    SpeedButton1->setToolTip("Нажмите на эту кнопку, чтобы удалить ключ");
    SpeedButton4->setToolTip("Нажмите на эту кнопку, чтобы удалить код доступа");
    SpeedButton3->setText("Показать скрытые коды");
    SpeedButton3->setToolTip("Нажмите на эту кнопку, чтобы увидеть коды доступа");
    SpeedButton3->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ReadKeyButton->setToolTip("Нажмите на эту кнопку, чтобы запустить считывание кода");
    // Connected to clicked, not toggled, so the setChecked calls in BindMode and after a refused
    // question do not run the handler again.
    connect(IsKeyCheckBox, &QCheckBox::clicked, this, &TAcEditFrmXebGSM::IsKeyCheckBoxClick);
    // Showing the codes shows the key too.
    connect(SpeedButton3, &QToolButton::pressed, this, [this] { SetHexKeyMasked(EKEdits, false); });
    connect(SpeedButton3, &QToolButton::released, this, [this] { SetHexKeyMasked(EKEdits, true); });

    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(Label1);
    codeRow->addWidget(KodeEdit);
    codeRow->addWidget(SpeedButton4);
    codeRow->addStretch(1);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(Label6);
    for (int i = 5; i >= 0; --i)
        keyRow->addWidget(EKEdits[size_t(i)]);
    keyRow->addWidget(SpeedButton1);
    keyRow->addStretch(1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(NameEdit);
    top->addWidget(Label3);
    top->addWidget(Label4);
    top->addWidget(IsKeyCheckBox);
    top->addLayout(codeRow);
    top->addLayout(keyRow);
    top->addWidget(SpeedButton3);
    top->addWidget(ReadKeyButton);
    top->addStretch(1);
}

// Joins the boxes from byte 5 down to byte 0 and reads them as one hex number, given in decimal.
// Boxes 00 00 00 00 04 D2 give "1234"; text that is no hex number gives "0".
QString TAcEditFrmXebGSM::KeyAsCodeText() const
{
    QString digits;
    for (int i = 5; i >= 0; --i)
        digits += EKEdits[size_t(i)]->text();
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, 16);
    return QString::number(ok ? v : 0);
}

// The reverse of KeyAsCodeText: 1234 becomes "0000000004D2", whose first pair goes to box 5 and
// last pair, D2, to box 0. A code has at most 32 bits, so boxes 5 and 4 always get "00". The
// change mark makes Apply store these bytes as the key.
void TAcEditFrmXebGSM::CopyCodeToKey()
{
    const QString hex = QStringLiteral("%1").arg(qulonglong(CodeValue()), 12, 16, QLatin1Char('0')).toUpper();
    for (int i = 0; i < 6; ++i)
        EKEdits[size_t(5 - i)]->setText(hex.mid(2 * i, 2));
    EKEdit1Change();
}

void TAcEditFrmXebGSM::BindMode()
{
    // Checked without a question: the key fields carry the code.
    IsKeyCheckBox->setChecked(KeyAsCodeText() == KodeEdit->text());
    ShowMode();
}

// Hides the key boxes in keypad mode but does not empty them: they still hold the copy of the code
// that Apply reads.
void TAcEditFrmXebGSM::ShowMode()
{
    const bool keyInterface = IsKeyCheckBox->isChecked();
    ReadKeyButton->setText(keyInterface ? "Считать код пульта" : "Считать электронный ключ");
    Label4->setText(keyInterface ? "Выносной пульт работает по интерфейсу 'КЛЮЧ'. За пользователем может быть "
                                   "закреплен только код доступа выносного пульта"
                                 : "За пользователем может быть закреплен один код доступа выносного пульта и "
                                   "один электронный ключ");
    Label6->setVisible(!keyInterface);
    SpeedButton1->setVisible(!keyInterface);
    for (QLineEdit* e : EKEdits)
        e->setVisible(!keyInterface);
}

// Keeps the hidden key in step with each edit of the code, so Apply stores a matching pair.
void TAcEditFrmXebGSM::KodeEditChange()
{
    if (IsKeyCheckBox->isChecked())
        CopyCodeToKey();
}

void TAcEditFrmXebGSM::CodeEdited()
{
    KodeEditChange();
}

// The box has already switched when this runs. Turning the mode on overwrites the key, so the user
// is asked first unless the key already equals the code. Turning it off only brings the key boxes
// back, still holding the copied code.
void TAcEditFrmXebGSM::IsKeyCheckBoxClick()
{
    if (IsKeyCheckBox->isChecked() && KeyAsCodeText() != KodeEdit->text()) {
        // Without a session nobody can be asked, and that counts as a refusal.
        const bool yes = Main() && Main()->Ui &&
                         Main()->Ui->AskRiskyYesNo(
                             "Ранее с этим пользователем был связан код электронного ключа,\nпри переключении в "
                             "режим 'Пульт работает по интерфейсу <<КЛЮЧ>>'\nэтот код станет недействительным. "
                             "Все равно переключить режим\nввода? ");
        if (!yes) {
            // Nothing else was touched yet, so the labels and boxes still fit the old mode and
            // ShowMode is not needed.
            IsKeyCheckBox->setChecked(false);
            return;
        }
        CopyCodeToKey();
    }
    ShowMode();
}

// In keypad mode a different read is started, for the code of the keypad. Both kinds of result are
// handled by KeyReceived, which looks at the check box again when the bytes arrive.
void TAcEditFrmXebGSM::ReadKeyClick()
{
    if (!IsKeyCheckBox->isChecked()) {
        TAcEditXebBase::ReadKeyClick();
        return;
    }
    TPageHost* host = Owner() ? Owner()->Host() : TCommForm::DefaultHost;
    if (host)
        host->DoReadCodeClick();
}

void TAcEditFrmXebGSM::KeyReceived(const quint8* key)
{
    if (!key)
        return;
    if (!IsKeyCheckBox->isChecked()) {
        ShowHexKey(EKEdits, key);
        EKEdit1Change();
        Report("Cчитан и присвоен пользователю ключ с кодом: " + HexKeyDigits(EKEdits));
        return;
    }
    // The keypad's code: the six bytes read as one number (the last the most
    // significant).  A number the 32-bit code cannot hold changes nothing; a
    // code longer than the box widens it rather than being cut.
    quint64 value = 0;
    // Bytes D2 04 00 00 00 00 give hex 4D2, so 1234. A non-zero byte 4 or 5 puts the value beyond
    // 32 bits.
    for (int i = UserRecord::KeySize - 1; i >= 0; --i)
        value = value << 8 | key[i];
    const QString code = QString::number(value);
    // Tested before any box is filled, so a refused read leaves code, key and marks alone.
    if (value > 0xFFFFFFFFull) {
        Report("Считанный код " + code + " не может быть кодом доступа пульта");
        return;
    }
    ShowHexKey(EKEdits, key);
    EKEdit1Change();
    // Only ever widens the box here; the next BindUser sets the limit afresh. It has to come
    // before setText, which would cut the code.
    KodeEdit->setMaxLength(std::max(KodeEdit->maxLength(), int(code.size())));
    KodeEdit->setText(code);
    // setText does not trigger CodeEdited, so the key is matched to the code explicitly.
    CopyCodeToKey();
    Report("Cчитан и присвоен пользователю код доступа: " + KodeEdit->text());
}
