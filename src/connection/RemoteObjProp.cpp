/*
 * Edits the fields of one device and closes on OK once the entered values pass its checks. The
 * mode given at construction decides whether the number is typed as digits or as a hardware
 * address; NumberText and SetNumberText hide that choice from the caller, who fills the fields,
 * sets RememberedNumber, runs the dialog and reads the fields back. An event filter on the edits
 * suggests a name from the number and turns keys of a Russian layout into hexadecimal digits.
 */
#include "connection/RemoteObjProp.h"

#include "pages/EditForm.h"
#include "connection/DialogHooks.h"
#include "connection/RemoteProfile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace {
// The input mask of a hardware address: the fixed prefix, then three octets.
QString MacMask()
{
    // In a Qt input mask letters such as A and H and digits such as 0 and 9 have a meaning, so the
    // prefix is escaped, apart from its colons: a prefix "0A:" would become "\0\A:". In the rest,
    // H demands a hexadecimal digit, > turns letters to upper case and the character after the
    // semicolon marks blanks.
    QString mask;
    for (const QChar c : NetworkProfile::HardwareAddressPrefix()) {
        if (c != ':')
            mask += '\\';
        mask += c;
    }
    return mask + ">HH:HH:HH;_";
}

// The hexadecimal digit a typed character stands for: 0-9, A-F, a-f and the
// Cyrillic letters on the same keys of a Russian layout; null otherwise.
QChar HexDigitOf(QChar c)
{
    // The letters stand in the order of the keys A to F, so the position gives the digit: "у" is
    // at 4, and 'A' + 4 is 'E'.
    static const QString cyrillic = QStringLiteral("фисвуа");
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
        return c;
    if (c >= 'a' && c <= 'f')
        return c.toUpper();
    const qsizetype at = cyrillic.indexOf(c.toLower());
    return at >= 0 ? QChar('A' + int(at)) : QChar();
}
}  // namespace

TRemoteObjProp::TRemoteObjProp(QWidget* owner, bool addressMode, std::optional<QStringList> numberTexts)
    : QDialog(owner), addressMode_(addressMode), numberTexts_(std::move(numberTexts))
{
    setWindowTitle("Свойства прибора");

    Label1 = new QLabel(addressMode ? "MAC адрес прибора *" : "Прибор*", this);
    DevNumEdit = new QLineEdit(this);
    DevNumEdit->setMaxLength(5);
    DevNumEdit->setToolTip("Сетевой адрес прибора");
    TEditForm::MakeDigitsOnly(DevNumEdit);
    DevNumEdit->installEventFilter(this);
    MACEdit = new QLineEdit(this);
    MACEdit->setInputMask(MacMask());
    MACEdit->installEventFilter(this);
    DevNumEdit->setVisible(!addressMode);
    MACEdit->setVisible(addressMode);

    NameEdit = new QLineEdit(this);
    NameEdit->setMaxLength(NetworkProfile::kNameWidth);
    NameEdit->setToolTip("Наименование прибора ");
    NameEdit->installEventFilter(this);
    CodeEdit = new QLineEdit(this);
    CodeEdit->setMaxLength(6);
    CodeEdit->setToolTip("Пароль, дающий право редактировать конфигурацию прибора");
    TEditForm::MakeDigitsOnly(CodeEdit);
    CifrEdit = new QLineEdit(this);
    // Nine digits reach 999999999 at most, which still fits a signed 32-bit number.
    CifrEdit->setMaxLength(9);
    CifrEdit->setToolTip("Код, дающий право на удаленное конфигурирование и управление");
    TEditForm::MakeDigitsOnly(CifrEdit);
    // Access codes are not left on the screen for onlookers: shown only while typed.
    CodeEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    CifrEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    TypeComboBox = new QComboBox(this);
    TypeComboBox->setToolTip("Тип прибора");
    DescrMemo = new QPlainTextEdit(this);
    DescrMemo->setToolTip("Дополнительное текстовое описание");
    // A line break counts as two characters: 120 letters with 5 line breaks make 130 and are cut.
    // SetDescription blocks signals, so the cut does not call this handler again.
    connect(DescrMemo, &QPlainTextEdit::textChanged, this, [this] {
        // At most 128 characters, counted as the profile stores them.
        if (Description().size() > kDescriptionLength)
            SetDescription(Description().left(kDescriptionLength));
    });

    std::tie(Button1, Button2) = MakeOkCancel(this);
    connect(Button1, &QPushButton::clicked, this, &TRemoteObjProp::Button1Click);

    auto* form = new QFormLayout;
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(DevNumEdit);
    numberRow->addWidget(MACEdit);
    form->addRow(Label1, numberRow);
    form->addRow("Наименование*", NameEdit);
    form->addRow("Код доступа", CodeEdit);
    form->addRow("Код удаленного доступа", CifrEdit);
    form->addRow("Тип прибора*", TypeComboBox);
    form->addRow("Дополнительная информация", DescrMemo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel("* - Поля, помеченные звездочкой, вводятся обязательно", this));
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// A hardware address keeps its colons, by which TRemEdForm::RowNumber tells it from a decimal
// number.
QString TRemoteObjProp::NumberText() const { return addressMode_ ? MACEdit->text() : DevNumEdit->text(); }

void TRemoteObjProp::SetNumberText(const QString& text)
{
    if (addressMode_)
        MACEdit->setText(text);
    else
        DevNumEdit->setText(text);
}

QString TRemoteObjProp::Description() const
{
    QString text = DescrMemo->toPlainText();
    text.replace('\n', "\r\n");
    return text;
}

void TRemoteObjProp::SetDescription(const QString& text)
{
    QString plain = text;
    plain.replace("\r\n", "\n");
    const QSignalBlocker block(DescrMemo);
    DescrMemo->setPlainText(plain);
    // Setting the text moves the cursor to the start; after a cut the user has to go on typing at
    // the end.
    DescrMemo->moveCursor(QTextCursor::End);
}

// A null field moves no focus. The callers return afterwards without accepting, so the dialog
// stays open for a correction.
void TRemoteObjProp::Refuse(QWidget* field, const QString& message, bool selectAll)
{
    if (field) {
        field->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(field); edit && selectAll)
            edit->selectAll();
    }
    Beep();
    ShowErrorBox(this, message);
}

void TRemoteObjProp::Button1Click()
{
    if (!addressMode_) {
        const QString text = DevNumEdit->text();
        const qint32 number = NetworkProfile::DecimalOrZero(text);
        if (number < 1 || number > 99999) {
            Refuse(DevNumEdit,
                   "Введен некорректный сетевой адрес прибора!\nАдрес должен быть числом в диапазоне: 1-99999.", true);
            return;
        }
        // The text is looked up when a list was given and the number differs from
        // RememberedNumber. Editing device 12 and leaving 12 passes although "12" is listed; a
        // change to a listed 15 is refused.
        if (numberTexts_ && number != RememberedNumber && numberTexts_->contains(text)) {
            Refuse(DevNumEdit, "Сетевой адрес '" + text + "' уже зарегистрирован!", true);
            return;
        }
    }
    if (NameEdit->text().trimmed().isEmpty()) {
        Refuse(NameEdit, "Не указано наименование прибора!", true);
        return;
    }
    if (TypeComboBox->currentIndex() < 0) {
        Refuse(nullptr, "Не указан тип прибора!", false);
        return;
    }
    accept();
}

// Suggests a name when the field is empty: number 12 gives "Прибор 12". setText clears the edit's
// modified flag, which NameStillFilled uses to notice typing.
void TRemoteObjProp::DevNumEditExit()
{
    if (NameEdit->text().isEmpty()) {
        NameEdit->setText("Прибор " + DevNumEdit->text());
        nameFilled_ = true;
    }
}

bool TRemoteObjProp::NameStillFilled() const
{
    // Typing into the field, or a text set for another device, ends it.
    return nameFilled_ && !NameEdit->isModified() && NameEdit->text() == "Прибор " + DevNumEdit->text();
}

bool TRemoteObjProp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DevNumEdit && event->type() == QEvent::FocusOut)
        DevNumEditExit();
    if (watched == NameEdit) {
        // The name filled in from the number is a suggestion: it is selected
        // when the field takes the focus, so what the user types replaces it.
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A focus gained by mouse is followed by the press that needs swallowing; after Tab
            // there is none, and a later click places the cursor as usual.
            selectOnPress_ = NameStillFilled() && reason == Qt::MouseFocusReason;
            if (NameStillFilled())
                NameEdit->selectAll();
        } else if (event->type() == QEvent::MouseButtonPress && selectOnPress_) {
            // The click that brought the focus would place the cursor and
            // drop the selection: it selects instead.
            selectOnPress_ = false;
            NameEdit->selectAll();
            return true;
        } else if (event->type() == QEvent::FocusOut) {
            selectOnPress_ = false;
        }
    }
    if (watched == MACEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without printable text, such as Backspace and the arrows, go on to the edit
        // unchanged.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const QChar digit = HexDigitOf(text.at(0));
            if (digit.isNull()) {
                Beep();
                return true;
            }
            if (digit != text.at(0)) {
                QKeyEvent mapped(QEvent::KeyPress, digit.isDigit() ? Qt::Key_0 + (digit.unicode() - '0')
                                                                   : Qt::Key_A + (digit.unicode() - 'A'),
                                 key->modifiers(), QString(digit));
                // The replacement passes through this filter again, but its text already equals
                // its digit, so it reaches the edit and no loop arises. A typed "ф" arrives there
                // as "A".
                QCoreApplication::sendEvent(MACEdit, &mapped);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
