/*
 * Keeps the statistics of remote objects in a file for each relay and shows them in two forms.
 * TRemStatForm loads the file into the page's TStatisticList when bound, shows that list, and
 * saves it when destroyed, so the page has to outlive the form. Its read actions go through the
 * page's RequestStatistics with a continuation that redraws the rows, while its remove actions
 * change the list directly. TStatForm is a plain dialog for one object, filled in two parts from a
 * list row and a 10-byte block.
 */
#include "models/relay/RelayStatistics.h"

#include "app/engine/SessionEngine.h"
#include "connection/DialogHooks.h"
#include "models/relay/RelayDialogs.h"
#include "models/relay/RelayLists.h"
#include "models/relay/RelayPage.h"
#include "pages/TextColumns.h"
#include "protocol/Bytes.h"
#include "protocol/WholeFile.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr char kSignature[4] = {'Q', 'P', 'S', 'T'};
constexpr int kRecordSize = 6;

// Levels are stored with 40 added so that a byte can hold negative ones: 0 is shown as -40 and 100
// as 60.
QString Level(quint8 byte)
{
    return QString::number(int(byte) - 40);
}
}  // namespace

// ---- the statistics file ---------------------------------------------------------------

QString TVarskQop::StatisticsFolder;

// A folder set in StatisticsFolder is used as it stands. Otherwise a subfolder of the user's data
// location is taken, or of the program's own folder if the system names no such location. Serial
// number 1234 gives a file called RStat_1234.dat.
QString TVarskQop::StatisticsFile(quint32 serial)
{
    QString folder = StatisticsFolder;
    if (folder.isEmpty()) {
        // Beside the places folder.
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (folder.isEmpty())
            folder = QCoreApplication::applicationDirPath();
        folder += "/VarskFyx";
    }
    return folder + "/RStat_" + QString::number(serial) + ".dat";
}

// Writes a 4-byte signature, the entry count as 32 bits little-endian, and then 6 bytes for each
// entry, so two entries make a file of 20 bytes. LoadStatistics relies on this layout.
bool TVarskQop::SaveStatistics(const QString& fileName)
{
    QByteArray bytes(kSignature, 4);
    bytes.resize(8);
    PutLe32(UBytes(bytes) + 4, quint32(TStatisticList.size()));
    for (const auto& [address, entry] : TStatisticList)
        bytes.append(reinterpret_cast<const char*>(entry.data()), kRecordSize);
    // QSaveFile puts the data in place only on commit, so a failed write leaves the earlier file
    // as it was. A failure is signalled by a beep and the result.
    QSaveFile file(fileName);
    if (!OpenWholeFile(file) || file.write(bytes) != bytes.size() || !file.commit()) {
        main_->Ui->Beep();
        return false;
    }
    return true;
}

bool TVarskQop::LoadStatistics(const QString& fileName)
{
    // A relay without a file yet is no error: the list stays as it is and the result is true.
    if (!QFile::exists(fileName))
        return true;
    QFile file(fileName);
    // Read whole (a list of at most 4096 addresses, twice over, is the
    // longest file taken) and checked before the list changes.  The
    // signature is read and not compared; the file must hold at least the
    // records its count gives, and whatever follows them is not read.
    const qint64 limit = 8 + qint64(kRecordSize) * 4096 * 2;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.size() <= limit)
        bytes = file.readAll();
    const auto* b = reinterpret_cast<const quint8*>(bytes.constData());
    if (bytes.size() < 8) {
        main_->Ui->Beep();
        return false;
    }
    const qint32 count = qint32(GetLe32(b + 4));
    // Worked out in 64 bits so that a huge count can't wrap round and pass. A count of 3 needs at
    // least 26 bytes.
    if (bytes.size() < 8 + qint64(count) * kRecordSize) {
        main_->Ui->Beep();
        return false;
    }
    // A count of 0 or less holds no record: the list is left empty.
    StoreRemoteStatistics(b + 8, std::max(count, 0), true);
    return true;
}

// ---- TStatForm ------------------------------------------------------------------------------

TStatForm::TStatForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Статистика объекта");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    layout->addLayout(form);
    setLayout(layout);
    // Adds a caption with its value label, which shows a dash until ShowRow or ShowBlock fills it.
    const auto row = [&](const QString& caption, bool bold = false) {
        auto* label = new QLabel(caption, this);
        if (bold)
            label->setStyleSheet("font-weight: bold; color: #008000;");
        auto* value = new QLabel("-", this);
        form->addRow(label, value);
        return value;
    };
    AdrLabel = row("Адрес объекта: ", true);
    InterfaceLabel = row("Тип интерфейса:  ");
    TelemLabel = row("Передача телеметрии:  ");
    TrassLabel = row("Трассировка:  ");
    TimeoutLabel = row("Таймаут, мин.:  ");
    NumTOLabel = row("Таймаутов в день:  ");
    ActLabel = row("Активность, пакетов/час:  ");
    PerLabel = row("Последняя пауза, мин.:  ");
    SignLevLabel = row("Уровень сигнала, дБ:  ");
    NoiseLevLabel = row("Уровень шума, дБ:  ");
    MaxLevLabel = row("Макс. уровень, дБ:  ");
    MinLevLabel = row("Мин. уровень, дБ:  ");
    LevelTrLabel = row("Порог мин. уровня, дБ:  ");
    HasOutLevLabel = row("Выход за порог уровня:  ");
    auto* close = new QPushButton("Закрыть", this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignCenter);
}

// Fills the six settings that the object list already shows, taken by column number; changing the
// column order of that list would put values under the wrong captions here. The remaining labels
// wait for ShowBlock.
void TStatForm::ShowRow(const QTreeWidgetItem* row)
{
    // Anything but a plus sign, an empty cell included, reads as forbidden.
    const auto allowed = [](const QString& flag) { return flag == "+" ? "Разрешена" : "Запрещена"; };
    AdrLabel->setText(TRelayListForm::Sub(row, 0));
    InterfaceLabel->setText(TRelayListForm::Sub(row, 1));
    TelemLabel->setText(allowed(TRelayListForm::Sub(row, 2)));
    TrassLabel->setText(allowed(TRelayListForm::Sub(row, 3)));
    TimeoutLabel->setText(TRelayListForm::Sub(row, 4));
    LevelTrLabel->setText(TRelayListForm::Sub(row, 5));
}

// Fills the eight measured values. Bytes 2, 3, 6 and 7 are levels and go through Level, bytes 4, 5
// and 8 are plain numbers, and bit 4 of byte 1 tells whether the level went past its threshold.
// Bytes 0 and 9 are not shown.
void TStatForm::ShowBlock(const std::array<quint8, 10>& block)
{
    SignLevLabel->setText(Level(block[2]));
    NoiseLevLabel->setText(Level(block[3]));
    ActLabel->setText(QString::number(block[4]));
    PerLabel->setText(QString::number(block[5]));
    MaxLevLabel->setText(Level(block[6]));
    MinLevLabel->setText(Level(block[7]));
    NumTOLabel->setText(QString::number(block[8]));
    HasOutLevLabel->setText((block[1] & 0x10) ? "Есть" : "Отсутствуют");
}

// ---- TRemStatForm ----------------------------------------------------------------------------

std::function<std::optional<QString>()> TRemStatForm::AskAddress = []() -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), "Запрос статистики удаленного объекта",
                                               "Введите сетевой адрес объекта, статистику которого нужно запросить:",
                                               QLineEdit::Normal, QString(), &ok);
    // Cancelling gives no value and ends the request quietly, while confirming an empty field
    // returns an empty text, which the caller answers with the range message.
    if (!ok)
        return std::nullopt;
    return text;
};

TRemStatForm::TRemStatForm(TCommForm* owner) : TEditForm(owner)
{
    Tag = RelayKindStatistics;
    setWindowTitle("Статистика уд. объектов");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Reading on the first bar, removing on the second: both fit beside the tree.
    ToolBar = NewButtonBar(this);
    layout->addWidget(ToolBar);
    RemoveBar = NewButtonBar(this);
    layout->addWidget(RemoveBar);
    ListView1 = new QTreeWidget(this);
    SetUpReportList(ListView1);
    ListView1->setColumnCount(6);
    ListView1->setHeaderLabels({"№", "Адрес", "Уровень", "Активность", "Шум", ""});
    const int widths[] = {30, 45, 90, 90, 90};
    for (int i = 0; i < 5; ++i)
        ListView1->setColumnWidth(i, widths[i]);
    for (int i : {1, 3, 4})
        ListView1->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    ListView1->header()->setStretchLastSection(true);
    KeepTextColumnsWhole(ListView1);
    layout->addWidget(ListView1);

    const auto action = [this](const QString& text, const QString& hint, void (TRemStatForm::*slot)()) {
        auto* a = new QAction(text, this);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ActionAdd = action("Прочитать статистику объекта", "Прочитать статистику объекта", &TRemStatForm::ActionAddExecute);
    ActionAddList =
        action("Прочитать всю статистику", "Прочитать всю статистику", &TRemStatForm::ActionAddListExecute);
    ActionRemove = action("Убрать статистику", "Убрать указанную статистику ", &TRemStatForm::ActionRemoveExecute);
    ActionRemoveAll = action("Убрать всю статистику", "Убрать всю статистику", &TRemStatForm::ActionRemoveAllExecute);
    ToolBar->addAction(ActionAdd);
    QAction* whole = ToolBar->addAction("Получить весь список");
    whole->setToolTip("Получить всю имеющуюся статистику");
    // The button has a shorter caption than ActionAddList but triggers that action, so both run
    // the same slot.
    connect(whole, &QAction::triggered, ActionAddList, &QAction::trigger);
    RemoveBar->addAction(ActionRemove);
    RemoveBar->addAction(ActionRemoveAll);
    auto* line = new QAction(this);
    line->setSeparator(true);
    ListView1->addActions({ActionAdd, ActionAddList, line, ActionRemove, ActionRemoveAll});
    // Nothing is selected at first; from here on the action follows the selection.
    ActionRemove->setEnabled(false);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this,
            [this] { ActionRemove->setEnabled(!ListView1->selectedItems().isEmpty()); });
}

// Changes to the list reach the file only here. A form that was never bound to a page has no file
// name and saves nothing.
TRemStatForm::~TRemStatForm()
{
    if (page_ && !file_.isEmpty())
        page_->SaveStatistics(file_);
}

// A file that loads replaces the page's whole list; a missing or rejected one leaves the list as
// it was. The rows are drawn in each case, and a null page gives an empty table.
void TRemStatForm::BindPage(TVarskQop* page)
{
    page_ = page;
    if (page_) {
        // Each relay keeps its own file, named by its serial number.
        file_ = TVarskQop::StatisticsFile(page_->Main()->DeviceInfo.Serial());
        page_->LoadStatistics(file_);
    }
    ShowList();
}

// Rebuilds the rows from the page's list and restores the selection by position, not by address.
// After the second of three rows is removed, the former third row is selected, so repeated
// removals work down the list. If the last row was removed, nothing is selected.
void TRemStatForm::ShowList()
{
    const auto selected = ListView1->selectedItems();
    const int position = selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    if (page_)
        for (const auto& [address, entry] : page_->TStatisticList) {
            auto* row = new QTreeWidgetItem(ListView1);
            // The new row already belongs to the tree and is counted, so numbering starts at 1.
            row->setText(0, QString::number(ListView1->topLevelItemCount()));
            row->setText(1, QString::number(GetLe16(entry.data()) & 0xFFF));
            row->setText(2, Level(entry[2]));
            row->setText(3, QString::number(entry[3]));
            row->setText(4, Level(entry[4]));
            for (int i : {1, 3, 4})
                row->setTextAlignment(i, Qt::AlignCenter);
        }
    if (position >= 0 && position < ListView1->topLevelItemCount()) {
        ListView1->setCurrentItem(ListView1->topLevelItem(position));
        ListView1->topLevelItem(position)->setSelected(true);
    }
    ListView1->setUpdatesEnabled(true);
    // Set directly as well, so that the action matches the rebuilt list without relying on a
    // selection signal.
    ActionRemove->setEnabled(!ListView1->selectedItems().isEmpty());
}

std::function<void()> TRemStatForm::Continuation()
{
    // The reply may come after the page was left: then it only goes to the
    // relay page's list, which the next opening shows.
    const QPointer<TRemStatForm> self(this);
    return [self] {
        if (self && !self->isHidden())
            self->ShowList();
    };
}

void TRemStatForm::ActionAddExecute()
{
    const auto text = AskAddress();
    if (!text || !page_)
        return;
    // A text that is not an address would ask for address 0, whose answer
    // empties the list.
    qint64 address = 0;
    // The limit of 4095 is also the largest address that fits the 12 bits used in a statistics
    // record. The check comes before the number is narrowed to int.
    if (!TRelayPropDialog::ParseInteger(*text, &address) || address < 1 || address > 4095) {
        ShowErrorBox(this, "Значение адреса объекта должно находиться в диапазоне: 1-4095!");
        return;
    }
    // Parameter 1 goes with a single address; the whole list is asked for below with address 0 and
    // parameter 3. The table is redrawn by the continuation, not here.
    page_->RequestStatistics(int(address), 1, true, Continuation(), 1);
}

void TRemStatForm::ActionAddListExecute()
{
    if (page_)
        page_->RequestStatistics(0, 1, true, Continuation(), 3);
}

// Finds the entry by the address shown in column 1, which ShowList masks in the same way as
// StoreRemoteStatistics masks the list's key. Only the first selected row is removed, and nothing
// is sent to the device.
void TRemStatForm::ActionRemoveExecute()
{
    const auto selected = ListView1->selectedItems();
    if (selected.isEmpty() || !page_)
        return;
    const auto it = page_->TStatisticList.find(int(TRelayListForm::Number(selected.first()->text(1))));
    if (it == page_->TStatisticList.end())
        return;
    page_->TStatisticList.erase(it);
    ShowList();
}

// Empties the list in memory without asking. If it is still empty when the form is destroyed, the
// file is saved with a count of 0 and a length of 8 bytes, which loads again as an empty list.
void TRemStatForm::ActionRemoveAllExecute()
{
    if (!page_)
        return;
    page_->TStatisticList.clear();
    ShowList();
}
