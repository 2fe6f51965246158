/*
 * Builds the firmware update page and keeps its widgets in step with the TBootDialogue it owns.
 * The constructor wires both directions: the dialogue's hooks lead to the page's file dialog,
 * notice and initialisation, and the engine's boot data is passed on to the dialogue. The widgets
 * hold no state of their own that matters; UpdateView copies everything from the dialogue whenever
 * it signals a change, when the link state changes, and on a timer. Choosing a file runs through
 * OpenListClick, which remembers the folder and has the dialogue load the choice.
 */
#include "firmware/FormProgFrm.h"

#include "app/engine/SessionEngine.h"
#include "firmware/DeviceInit.h"
#include "firmware/OpenFirmwareForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

extern QString ApplicationTitle;


TFormProgFrm::TFormProgFrm(TSessionEngine& main, QString& firmwareDir, QWidget* parent)
    : QWidget(parent), Main(main), FirmwareDir(firmwareDir), Dialogue(main)
{
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel("Файл программы:", this));
    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setReadOnly(true);
    fileRow->addWidget(FileNameEdit, 1);
    OpenList = new QToolButton(this);
    OpenList->setText("...");
    fileRow->addWidget(OpenList);
    layout->addLayout(fileRow);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton("Старт", this);
    Button1 = new QPushButton("Стоп", this);
    BitBtn2 = new QPushButton("Инициализация", this);
    Button2 = new QPushButton("Обновить через TFTP сервер", this);
    Button2->setVisible(false);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("Совместимые аппаратные версии:", this), 0, 0);
    lists->addWidget(new QLabel("Совместимые программные версии:", this), 0, 1);
    CLMemo = new QListWidget(this);
    SCLMemo = new QListWidget(this);
    // The boxes sort their own items, and the dialogue delivers its texts in the same order.
    // UpdateView compares the two in order, so a differing sort would make it refill the lists on
    // every pass.
    CLMemo->setSortingEnabled(true);
    SCLMemo->setSortingEnabled(true);
    lists->addWidget(CLMemo, 1, 0);
    lists->addWidget(SCLMemo, 1, 1);
    layout->addLayout(lists, 1);

    Label8 = new QLabel("Проверка версии отключена!", this);
    Label8->setStyleSheet("color: red;");
    Label8->setVisible(false);
    layout->addWidget(Label8);

    Label1 = new QLabel(Dialogue.Label1Text, this);
    layout->addWidget(Label1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);

    auto* pages = new QHBoxLayout;
    pages->addWidget(new QLabel("Страница запрошенная:", this));
    Label2 = new QLabel("0/0", this);
    pages->addWidget(Label2);
    pages->addSpacing(24);
    pages->addWidget(new QLabel("Страница полученная:", this));
    Label7 = new QLabel("0", this);
    pages->addWidget(Label7);
    pages->addSpacing(24);
    Shape1 = new QLabel(this);
    Shape1->setFixedSize(16, 16);
    pages->addWidget(Shape1);
    pages->addStretch(1);
    layout->addLayout(pages);

    connect(OpenList, &QToolButton::clicked, this, &TFormProgFrm::OpenListClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormProgFrm::ActionProgramExecute);
    connect(Button1, &QPushButton::clicked, this, &TFormProgFrm::ActionProgramStop);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormProgFrm::ActionInitExecute);
    connect(Button2, &QPushButton::clicked, this, &TFormProgFrm::Button2Click);

    Dialogue.AskBootFile = [this] { return OpenDialog1(); };
    Dialogue.ShowNotice = [this](const QString& text) { ShowNotice(text); };
    Dialogue.CloseNotice = [this] { CloseNotice(); };
    Dialogue.RunInitialisation = [this] { ActionInitExecute(); };
    // The buffer is passed on by reference because the dialogue removes the complete frames from
    // its front and leaves an incomplete one for the next call.
    Main.BootDataHook = [this](TIOUnit* sender, QByteArray& buffer) { Dialogue.OnBootData(sender, buffer); };
    // Lets the engine put up the power-on text itself, through the same notice that the dialogue
    // uses and closes.
    Main.ShowBootNotice = [this] { ShowNotice(QString::fromUtf8(TShowMsgFrm::kPowerOnText)); };

    connect(&Dialogue, &TBootDialogue::changed, this, &TFormProgFrm::UpdateView);
    connect(&Main, &TSessionEngine::linkStateChanged, this, &TFormProgFrm::UpdateView);
    // The buttons follow the programming mode, which the watchdog switches.
    update_.setInterval(250);
    connect(&update_, &QTimer::timeout, this, &TFormProgFrm::UpdateView);
    update_.start();
    // Fills the widgets at once, so the buttons have their proper enabled state before the first
    // signal or tick.
    UpdateView();
}

TFormProgFrm::~TFormProgFrm()
{
    // The notice is a top-level window without a parent and would otherwise stay on screen after
    // the page is gone.
    TShowMsgFrm::CloseNotice();
}

// An empty result means cancelled, as the dialogue's AskBootFile hook expects. The last chosen
// name is preselected when there is one.
QString TFormProgFrm::OpenDialog1()
{
    QFileDialog dialog(this, "Выберите исходный файл с программой");
    dialog.setNameFilter("Загрузочные файлы (*.bsk *.BSK)");
    dialog.setDefaultSuffix("BSK");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!Dialogue.DialogFileName.isEmpty())
        dialog.selectFile(Dialogue.DialogFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Takes the first two numbers from the second blank-separated word, or from the whole text when it
// has no blank. "ABC 9.1.3 x" is cut to "9.1.3" and gives {9, 1}. The middle number is read only
// when a second dot follows it, so "9.1" gives {9, 0}. A text without a dot gives {0, 0}, and a
// part that is no number counts as 0.
std::pair<quint8, quint16> TFormProgFrm::HardwareVersionWord(const QString& hardwareText)
{
    QString word = hardwareText;
    const qsizetype blank = word.indexOf(' ');
    if (blank >= 0) {
        word = word.mid(blank + 1);
        const qsizetype next = word.indexOf(' ');
        if (next >= 0)
            word = word.left(next);
    }
    quint8 first = 0;
    quint16 middle = 0;
    const qsizetype dot = word.indexOf('.');
    if (dot >= 0) {
        first = quint8(word.left(dot).toInt());
        const QString rest = word.mid(dot + 1);
        const qsizetype second = rest.indexOf('.');
        if (second >= 0)
            middle = quint16(rest.left(second).toInt());
    }
    return {first, middle};
}

void TFormProgFrm::OpenListClick()
{
    const auto [first, middle] = HardwareVersionWord(Main.DeviceInfo.HardwareVersion());
    // Starts as the current folder, so a ChooseFirmware hook that does not write to it leaves the
    // folder unchanged.
    QString folder = FirmwareDir;
    QString path;
    // The hook, when set, replaces the chooser window. It differs on cancel: an empty path from
    // the hook still stores the folder and clears the dialog file name, while a cancelled window
    // returns early and changes nothing.
    if (ChooseFirmware) {
        path = ChooseFirmware(FirmwareDir, first, middle, &folder);
    } else {
        TOpenFirmwareForm chooser(window());
        chooser.DeviceFirst = first;
        chooser.DeviceMiddle = middle;
        chooser.DirEdit->setText(FirmwareDir);
        if (!Dialogue.FileName.isEmpty())
            chooser.FileEdit->setText(QFileInfo(Dialogue.FileName).fileName());
        // A first number of 0 is what HardwareVersionWord gives when it finds no version, so the
        // box starts ticked only when one was read from the device's text.
        chooser.ShowAllCheckBox->setChecked(first != 0);
        chooser.ScanFolder(FirmwareDir, true);
        if (chooser.exec() != QDialog::Accepted)
            return;
        path = chooser.SelectedFilePath();
        folder = chooser.DirEdit->text();
    }
    // The folder is kept and the choice becomes the open dialog's file name,
    // even when no file was chosen; only a chosen file is loaded.
    FirmwareDir = folder;
    Dialogue.DialogFileName = path;
    if (path.isEmpty())
        return;
    Dialogue.LoadBootFile();
    // Choosing a file turns the software check back on, even when the load failed and the earlier
    // image is still in place.
    Dialogue.SoftwareCheckOff = false;
    UpdateView();
}

void TFormProgFrm::ActionInitExecute()
{
    // The button is disabled while no action is set, but the dialogue's RunInitialisation hook
    // also leads here, so the test is still needed.
    if (InitAction)
        InitAction();
}

void TFormProgFrm::ShowNotice(const QString& text)
{
    TShowMsgFrm::ShowNotice(text);
}

void TFormProgFrm::CloseNotice()
{
    TShowMsgFrm::CloseNotice();
}

// Runs about four times a second besides the signals, so it must be cheap and give the same result
// when repeated. It only reads the dialogue and writes to widgets.
void TFormProgFrm::UpdateView()
{
    const TBootDialogue& d = Dialogue;
    // Before a load sets a caption the page keeps the title it has.
    if (!d.Caption.isEmpty())
        setWindowTitle(d.Caption);
    FileNameEdit->setText(d.FileName);
    const QStringList hw = d.CompatibleHardwareTexts();
    const QStringList sw = d.CompatibleSoftwareTexts();
    const auto texts = [](QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    };
    // Refilling only on a difference keeps the user's selection and scroll position, which clear
    // would otherwise drop on every timer tick.
    if (texts(CLMemo) != hw) {
        CLMemo->clear();
        CLMemo->addItems(hw);
    }
    if (texts(SCLMemo) != sw) {
        SCLMemo->clear();
        SCLMemo->addItems(sw);
    }
    Label8->setVisible(d.SoftwareCheckOff);
    Label1->setText(d.Label1Text);
    // A maximum of 0 would turn the bar into a busy indicator.
    ProgressBar1->setRange(0, qMax(1, d.ProgressMaximum));
    // QProgressBar ignores a value outside its range, so the position is capped: 12 of 10 shows as
    // full. With a maximum of 0 the value is 0 in a range of 0 to 1, an empty bar.
    ProgressBar1->setValue(qMin(d.ProgressPosition, d.ProgressMaximum));
    Label2->setText(d.Label2Text());
    Label7->setText(d.Label7Text());
    Shape1->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray; border-radius: 8px;")
                              .arg(d.ShapeGreen ? "#20c020" : "#f0e020"));
    // Start and stop follow the dialogue's view of programming mode, which can change without any
    // click on this page; the periodic call picks that up.
    BitBtn1->setEnabled(d.ActionStartUpdate());
    Button1->setEnabled(d.ActionStopUpdate());
    // Needs both the dialogue's consent and an action to run, since a click without one would do
    // nothing.
    BitBtn2->setEnabled(d.ActionInitUpdate() && InitAction != nullptr);
}
