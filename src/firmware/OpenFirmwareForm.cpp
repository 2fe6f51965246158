/*
 * Builds the chooser window and fills its list by walking a folder tree. The folder text goes from
 * DirEdit through ScanFolder to ScanLevel, which has ReadFileHeader parse a file's head into
 * LastHead and turns an accepted head into a row. DeviceFirst and DeviceMiddle are compared during
 * the scan, so the caller sets them before it; the constructor scans nothing. The rows are the
 * only store: file name in column 0 and folder in column 4, from which SelectedFilePath puts the
 * path together after the window closes.
 */
#include "firmware/OpenFirmwareForm.h"

#include "pages/TextColumns.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
struct ModelRow
{
    int Key;
    const char* Name;
};
// The model names by hardware first number and middle number (two digits).
const ModelRow FirmwareModelNames[] = {
    {901, "Varsk Qim"}, {902, "Varsk Qel"}, {903, "Varsk Yek"}, {904, "Varsk Jyx"},
    {905, "Varsk Zav"}, {906, "Varsk Vek"}, {908, "Varsk Yek"}, {909, "Varsk Vox"},
    {910, "Varsk Xod"}, {912, "Varsk Xar"}, {914, "Varsk Kyv"}, {915, "Varsk Zun"},
    {916, "Varsk Qir"}, {917, "Varsk Yux"}, {919, "Varsk Vek"}, {920, "Varsk Xar"},
    {921, "Varsk Kez"}, {922, "Varsk-Vaq 485"}, {923, "Varsk Vek"}, {924, "Xeb"},
    {925, "Varsk Vek "}, {926, "Jaq"}, {942, "Xeb"}, {944, "Jaq GSM"},
    {948, "Vyr"}, {949, "Vyr-440"}, {950, "Vyr-GSM"}, {952, "Varsk Jyx"},
    {959, "Xeb Радио"}, {963, "Jux"}, {964, "Jux-440"}, {965, "Jux-GSM"},
    {966, "Jux"}, {967, "Vyr-160"}, {968, "Varsk Vek Радио"}, {969, "Varsk Vek Радио"},
    {970, "Zuk-GSM"}, {971, "Wyv-GSM"}, {972, "Xeb-160 Радио"}, {976, "Zuk-GSM"},
    {978, "Dyx"}, {979, "Wyv-GSM V2"}, {986, "Xeb-GSM V2"}, {987, "Hyz GSM"},
};
}  // namespace

TOpenFirmwareForm::TOpenFirmwareForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Выберите файл с прошивкой");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(760, 420);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Папка", this));
    DirEdit = new QLineEdit(this);
    DirEdit->setMaxLength(255);
    top->addWidget(DirEdit, 1);
    DirBrowse = new QToolButton(this);
    DirBrowse->setText("...");
    top->addWidget(DirBrowse);
    ShowAllCheckBox = new QCheckBox("Показывать только совместимые прошивки", this);
    ShowAllCheckBox->setChecked(true);
    top->addWidget(ShowAllCheckBox);
    layout->addLayout(top);

    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({"Имя файла", "Тип прибора", "Аппаратная версия ", "Программная версия", "Папка"});
    ListView->setColumnWidth(0, 200);
    ListView->setColumnWidth(1, 120);
    ListView->setColumnWidth(2, 120);
    ListView->setColumnWidth(3, 150);
    ListView->header()->setStretchLastSection(true);
    KeepTextColumnsWhole(ListView);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setStyleSheet("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }");
    layout->addWidget(ListView, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("  Файл:", this));
    FileEdit = new QLineEdit(this);
    bottom->addWidget(FileEdit, 1);
    Button2 = new QPushButton("ОК", this);
    // As the default button it would also answer Return pressed in the folder field, which is why
    // eventFilter takes that key first.
    Button2->setDefault(true);
    Button1 = new QPushButton("Отмена", this);
    bottom->addWidget(Button2);
    bottom->addWidget(Button1);
    layout->addLayout(bottom);

    // The list is rebuilt when a folder is chosen or confirmed, not while
    // its name is being typed.  Return in the folder confirms it as leaving
    // the field does; it does not close the window.
    connect(DirEdit, &QLineEdit::editingFinished, this, &TOpenFirmwareForm::DirEditConfirmed);
    DirEdit->installEventFilter(this);
    connect(DirBrowse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), DirEdit->text());
        // A cancelled folder dialog returns an empty string; the present folder and list stay.
        if (folder.isEmpty())
            return;
        // setText clears the field's modified flag and does not emit editingFinished, so the scan
        // is started by hand, and leaving the field later does not repeat it.
        DirEdit->setText(QDir::toNativeSeparators(folder));
        DirEditChange();
    });
    // clicked comes from the user's action and not from setChecked, so code that sets the box has
    // to start a scan itself.
    connect(ShowAllCheckBox, &QCheckBox::clicked, this, [this] { ShowAllCheckBoxClick(); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewSelectItem(); });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TOpenFirmwareForm::~TOpenFirmwareForm()
{
    // The field loses its focus as the window goes: nothing is confirmed then.
    DirEdit->removeEventFilter(this);
    disconnect(DirEdit, nullptr, this, nullptr);
}

// The modified flag makes one edit cause one scan. Return after typing scans and clears the flag;
// when the focus then leaves, editingFinished arrives with the flag clear and nothing is read
// again.
void TOpenFirmwareForm::DirEditConfirmed()
{
    if (!DirEdit->isModified())
        return;
    DirEdit->setModified(false);
    DirEditChange();
}

bool TOpenFirmwareForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DirEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true keeps the key from both the line edit and the dialog, whose default
            // button would otherwise accept the window.
            DirEditConfirmed();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOpenFirmwareForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The folder opens selected: a folder typed then replaces it.
    DirEdit->setFocus();
    DirEdit->selectAll();
}

QString TOpenFirmwareForm::ModelName(quint8 first, quint16 middle)
{
    // The middle number is padded to two digits to match the table: 9 and 1 give "901", while 9
    // and 22 give "922". The largest input, 255 and 65535, gives 25565535, which still fits an
    // int. A key missing from the table ends in "-".
    const QString key = QString::number(first) + QStringLiteral("%1").arg(middle, 2, 10, QLatin1Char('0'));
    bool ok = false;
    const int value = key.toInt(&ok);
    if (ok)
        for (const ModelRow& row : FirmwareModelNames)
            if (row.Key == value)
                return QString::fromUtf8(row.Name);
    return QStringLiteral("-");
}

// A file that cannot be opened or whose head does not parse is refused even with acceptAll.
// LastHead is replaced before the hardware comparison, so after false it may hold the head of a
// file that was not listed. The comparison takes the first and middle numbers and leaves
// HardwareLast out.
bool TOpenFirmwareForm::ReadFileHeader(const QString& path, quint8 first, quint16 middle, bool acceptAll)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto head = BootFileHeader::Parse(file.read(BootFileHeader::Size), file.size());
    if (!head)
        return false;
    LastHead = head;
    if (acceptAll)
        return true;
    return head->HardwareFirst == first && head->HardwareMiddle == middle;
}

void TOpenFirmwareForm::ScanFolder(const QString& folder, bool clearFirst)
{
    // Clearing is done here and not in ScanLevel, because the recursion adds the rows of the
    // subfolders to the same list.
    if (clearFirst)
        ListView->clear();
    ScanLevel(folder);
}

void TOpenFirmwareForm::ScanLevel(const QString& folder)
{
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // Symbolic links are not followed: a link back up the tree would
        // never end.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            ScanLevel(folder + QDir::separator() + entry.fileName());
            continue;
        }
        // The suffix is what follows the last dot, compared in upper case: "a.bsk" passes,
        // "a.bsk.zip" does not.
        if (!entry.isFile() || entry.suffix().toUpper() != QStringLiteral("BSK"))
            continue;
        // The box works opposite to its name: checked means compatible files only, so its state is
        // negated to give acceptAll.
        if (!ReadFileHeader(entry.filePath(), DeviceFirst, DeviceMiddle, !ShowAllCheckBox->isChecked()))
            continue;
        // LastHead is filled whenever ReadFileHeader returns true. The reference is good for this
        // round only, as the next file read overwrites it.
        const BootFileHeader& h = *LastHead;
        // Creating the item with the tree as parent appends it and gives the tree ownership;
        // clear() deletes it.
        auto* row = new QTreeWidgetItem(ListView);
        row->setText(0, entry.fileName());
        row->setText(1, ModelName(h.HardwareFirst, h.HardwareMiddle));
        row->setText(2, HardwareVersionText(h.HardwareFirst, h.HardwareMiddle, h.HardwareLast));
        row->setText(3, SoftwareVersionText(h.SoftwareVersion));
        row->setText(4, folder);
    }
}

// The file is looked up at the time of the call, so one removed since the scan gives an empty
// path, as does a list without a selection.
QString TOpenFirmwareForm::SelectedFilePath() const
{
    const QList<QTreeWidgetItem*> rows = ListView->selectedItems();
    if (rows.isEmpty())
        return {};
    const QString path = rows.first()->text(4) + QDir::separator() + rows.first()->text(0);
    return QFileInfo(path).isFile() ? path : QString();
}

void TOpenFirmwareForm::DirEditChange()
{
    ScanFolder(DirEdit->text(), true);
}

// Files refused by the filter are not kept anywhere, so a changed filter means reading the folder
// again.
void TOpenFirmwareForm::ShowAllCheckBoxClick()
{
    ScanFolder(DirEdit->text(), true);
}

void TOpenFirmwareForm::ListViewSelectItem()
{
    const QList<QTreeWidgetItem*> rows = ListView->selectedItems();
    // The field merely shows the name, since SelectedFilePath reads the row. When the selection
    // goes away the last name stays.
    if (!rows.isEmpty())
        FileEdit->setText(rows.first()->text(0));
}

void TOpenFirmwareForm::ListViewDblClick()
{
    ButtonOkClick();
}

void TOpenFirmwareForm::ButtonOkClick()
{
    // OK closes the window whether or not a row is chosen: without one the
    // caller loads nothing but keeps the folder.
    accept();
}
