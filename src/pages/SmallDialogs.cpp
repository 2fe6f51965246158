/*
 * Asks for access codes, shows the progress of a calibration or of a key or code read, and tells
 * the program's version. In the two dialogs that check their input, OK leads to a handler that
 * calls accept only for values in range; otherwise it reports through ShowError and the dialog
 * stays open. The progress dialog lives by its timer: SetMode chooses what is asked of the device,
 * each Tick queues a command and moves the bar, and closing ends in Finish, which stops the timer
 * and calls OnClosed.
 */
#include "pages/SmallDialogs.h"

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "pages/EditForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

const char* const kApplicationTitle = "Tovrin Fyx ПО - Конфигурирование объектового прибора";
// The message boxes read this when they open, so a changed title shows from the next box on.
QString ApplicationTitle = QString::fromUtf8(kApplicationTitle);

bool AskYesNoBox(QWidget* parent, const QString& text, bool risky)
{
    QMessageBox box(QMessageBox::Question, ApplicationTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Enter presses the default button, so a risky question needs a deliberate Yes.
    box.setDefaultButton(risky ? QMessageBox::No : QMessageBox::Yes);
    // Escape counts as No, the only button with a refusing role, so dismissing the box returns
    // false.
    return box.exec() == QMessageBox::Yes;
}

namespace {
void DefaultError(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, ApplicationTitle, text);
}

// The row has no parent yet; the addLayout call of each dialog takes ownership of it.
QHBoxLayout* Buttons(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    ok->setDefault(true);
    return row;
}
}  // namespace

// ---- TRegForm ---------------------------------------------------------------

TRegForm* TRegForm::Instance = nullptr;

TRegForm::TRegForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Введите код доступа");
    auto* label = new QLabel("Код доступа:", this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setMaxLength(6);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    OKButton = new QPushButton("ОК", this);
    CancelButton = new QPushButton("Отмена", this);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(PasswordEdit);
    layout->addLayout(Buttons(OKButton, CancelButton));
    label->setBuddy(PasswordEdit);
    PasswordEdit->setFocus();
    Instance = this;
}

TRegForm::~TRegForm()
{
    // A dialog made later has replaced the pointer, and destroying the older one must not clear
    // it.
    if (Instance == this)
        Instance = nullptr;
}

// ---- TUnitKyvEd ----------------------------------------------------------------

TUnitKyvEd::TUnitKyvEd(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Введите параметры");
    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(5);
    Edit2 = new QLineEdit(this);
    Edit2->setMaxLength(9);
    // The access code is not shown on the screen as it is typed.
    Edit2->setEchoMode(QLineEdit::Password);
    // The filter stops typed keys only; text can also be pasted, so Button1Click still parses and
    // checks both fields.
    TEditForm::MakeDigitsOnly(Edit1);
    TEditForm::MakeDigitsOnly(Edit2);
    Button1 = new QPushButton("ОК", this);
    Button2 = new QPushButton("Отмена", this);
    auto* warning = new QLabel("Внимание! Указание неправильного значения идентификатора системы приведет к "
                               "невозможности приема данных от данного прибора. ",
                               this);
    warning->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow("Идентификатор системы", Edit1);
    form->addRow("Код доступа (Пароль)", Edit2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(warning);
    layout->addLayout(Buttons(Button1, Button2));
    connect(Button1, &QPushButton::clicked, this, &TUnitKyvEd::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    ShowError = [this](const QString& t) { DefaultError(this, t); };
}

void TUnitKyvEd::Button1Click()
{
    bool ok = false;
    // An empty field becomes 1000000, which lies outside 1-65535, so it is refused by the same
    // range check and message as a wrong number. Five characters allow up to 99999: 65535 passes,
    // 70000 parses but is refused.
    const qint64 id = Edit1->text().isEmpty() ? 1000000 : Edit1->text().toLongLong(&ok);
    if (Edit1->text().isEmpty())
        ok = true;
    // The identifier goes on the wire as 16 bits.
    if (!ok || id < 1 || id > 65535) {
        QApplication::beep();
        ShowError("Идентификатор системы должен быть числом\nв диапазоне '1-65535'!");
        return;
    }
    // An empty code becomes 0, below the lowest allowed value, and is refused like any other code
    // out of range. Nine characters cannot exceed the upper limit.
    const qint64 code = Edit2->text().isEmpty() ? 0 : Edit2->text().toLongLong(&ok);
    if (Edit2->text().isEmpty())
        ok = true;
    if (!ok || code < 1 || code > 999999999) {
        QApplication::beep();
        ShowError("Код доступа должен быть числом\nв диапазоне '1-999999999'!");
        return;
    }
    accept();
}

// ---- TUnitKyvEd2 -----------------------------------------------------------------

TUnitKyvEd2::TUnitKyvEd2(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Введите код доступа");
    Edit2 = new QLineEdit(this);
    Edit2->setMaxLength(9);
    Edit2->setEchoMode(QLineEdit::Password);
    OKButton = new QPushButton("ОК", this);
    CancelButton = new QPushButton("Отмена", this);
    auto* form = new QFormLayout;
    form->addRow("Код удаленного доступа", Edit2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(Buttons(OKButton, CancelButton));
    connect(OKButton, &QPushButton::clicked, this, &TUnitKyvEd2::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ShowError = [this](const QString& t) { DefaultError(this, t); };
}

void TUnitKyvEd2::OKButtonClick()
{
    bool ok = false;
    // Spaces around the number are dropped, so " 123" is read as 123. Text that does not parse,
    // empty text included, becomes 1000000000, one above the limit, and so falls into the range
    // check below.
    qint64 code = Edit2->text().trimmed().toLongLong(&ok);
    if (!ok)
        code = 1000000000;
    if (code < 1 || code > 999999999) {
        QApplication::beep();
        ShowError("Код удаленного доступа должен быть числом\nв диапазоне '1-999999999'!");
        return;
    }
    accept();
}

// ---- TProgressForm ----------------------------------------------------------------

TProgressForm::TProgressForm(TSessionEngine* main, QWidget* owner) : QDialog(owner), main_(main)
{
    setWindowTitle("Прогресс");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Button1 = new QPushButton("Остановить", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);
    connect(&Timer1, &QTimer::timeout, this, &TProgressForm::Tick);
}

TProgressForm::~TProgressForm()
{
    // The engine is not deleted here: it belongs to someone else and must outlive the ticks that
    // use it.
    Timer1.stop();
}

void TProgressForm::SetMode(int mode, int userNumber)
{
    switch (mode) {
    case 0:
    case 2:
        setWindowTitle("Идет калибровка...");
        break;
    case 1:
        setWindowTitle("Приготовьтесь приложить ключ...");
        break;
    case 3:
        setWindowTitle("Приготовьтесь ввести код...");
        break;
    case 21:
        setWindowTitle("Приложите ключ...");
        // From here on 21 is the same as mode 1; only its title differs.
        mode = 1;
        break;
    // An unknown mode hides the dialog and returns early: mode_ and user_ keep their former values
    // and no session is begun.
    default:
        setWindowTitle("Подождите...");
        hide();
        return;
    }
    mode_ = mode;
    user_ = userNumber;
    main_->BeginSession();
}

void TProgressForm::Tick()
{
    switch (mode_) {
    case 0:
        main_->QueueCommand(CmdReadState, 4, 128);
        break;
    case 1:
    case 3:
        // Reads are not piled up when the device answers slowly: with two commands waiting a third
        // is added, with three this tick adds none. The bar moves on either way. Only the low 8
        // bits of the user number are passed.
        if (main_->ConfigQueue.Count() <= 2)
            main_->QueueCommand(CmdReadKey, 1, quint8(user_));
        break;
    case 2:
        main_->QueueCommand(CmdCalibrate, 0, 255);
        break;
    default:
        // Without a known mode the bar is filled and the ticking ends, but the dialog stays open.
        ProgressBar1->setValue(ProgressBar1->maximum());
        Timer1.stop();
        return;
    }
    // A handler set earlier for an emptied queue is dropped before the head is sent.
    main_->OnQueueEmpty = nullptr;
    // With a zero access code nothing is sent from here; the command stays queued and the tick
    // still counts. A TFrameError from the send is swallowed for the same reason, while other
    // exceptions pass through.
    if (main_->AccessCode != 0) {
        try {
            main_->SendQueueHead();
        } catch (const TFrameError&) {
        }
    }
    // The bar doubles as the time limit: its range is 0-100, so starting from 0 the hundredth tick
    // takes it from 99 to 100 and closes the dialog.
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    if (ProgressBar1->value() >= ProgressBar1->maximum()) {
        ProgressBar1->setValue(0);
        // Closing comes last because it leads to OnClosed, after which this method touches no
        // member.
        close();
    }
}

void TProgressForm::KeyNotRead()
{
    // Mode 21 was stored as 1, so it gets the key prompt too.
    setWindowTitle(mode_ == 1 ? "Приложите ключ к считывателю!" : "Введите код на клавиатуре!");
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // Closing a visible dialog makes QDialog call reject, and so done, before this point; Finish
    // may therefore run twice for one closing.
    if (event->isAccepted())
        Finish();
}

// Escape ends here, without a close event.
void TProgressForm::done(int result)
{
    // The base call goes first, so the result is already set when OnClosed runs.
    QDialog::done(result);
    Finish();
}

void TProgressForm::Finish()
{
    Timer1.stop();
    if (closed_)
        return;
    // Set before the callback, so that a handler which closes the dialog again does not get a
    // second call.
    closed_ = true;
    // A copy is called, so the handler may replace or clear OnClosed while it runs.
    if (auto closed = OnClosed)
        closed();
}

// ---- TAboutBox ------------------------------------------------------------------

QString TAboutBox::VersionLine()
{
    // The date shown is the executable file's modification time, so it changes whenever that file
    // is rewritten.
    const QDateTime modified = QFileInfo(QApplication::applicationFilePath()).lastModified();
    // The text starts in mid-sentence because it continues the label "приборов и" placed above it.
    return "устройств. Версия " + QString("2.5.7") + " от " + modified.toString("dd.MM.yy");
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("О программе");
    auto settings = OpenSettings();
    // The second argument is used only when the settings have no such key.
    const QString site = settings->value("Config/MakerSite", "https://www.tovrin.example").toString();
    const QString mail = settings->value("Config/MakerMail", "support@tovrin.example").toString();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Tovrin Fyx ПО", this));
    layout->addWidget(new QLabel("Конфигурирование", this));
    layout->addWidget(new QLabel("объектовых", this));
    layout->addWidget(new QLabel("приборов и", this));
    VersionLabel = new QLabel(VersionLine(), this);
    layout->addWidget(VersionLabel);
    auto* web = new QLabel("интернет: <a href=\"" + site + "\">" + site + "</a>", this);
    auto* email = new QLabel("e-mail: <a href=\"mailto:" + mail + "\">" + mail + "</a>", this);
    for (QLabel* l : {web, email}) {
        l->setTextFormat(Qt::RichText);
        // The labels open their links themselves, so no handler for a clicked link is connected.
        l->setOpenExternalLinks(true);
        layout->addWidget(l);
    }
    auto* ok = new QPushButton("ОК", this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}
