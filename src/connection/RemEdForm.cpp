/*
 * Holds one network's devices as rows of a tree widget, with the texts in the columns and the
 * codes and type index as item data, and moves them between that list, the profile file and the
 * bound record. A load fills the rows and notes the entry point and link kind; the link kind then
 * decides which types are offered and which search is run. WriteRow and RowOf map a whole device
 * to its item and back. UpdateListState has to follow a change in the number of rows, because the
 * find position depends on it. OK writes the file, when saving is on, before it updates the bound
 * record.
 */
#include "connection/RemEdForm.h"

#include "connection/DialogHooks.h"
#include "connection/EchoListForm.h"
#include "connection/RemoteObjProp.h"
#include "pages/TextColumns.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <tuple>
#include <algorithm>

using namespace NetworkProfile;

namespace {
// Item data beside the shown texts.
constexpr int kCodeRole = Qt::UserRole;  // on the name column: access code; on the
                                         // description column: remote access code
constexpr int kTypeIndexRole = Qt::UserRole;  // on the type column

QToolButton* MenuButton(QWidget* parent, const QString& text, QMenu* menu)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (menu) {
        // A click on the button itself opens its menu below its left edge.
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    return button;
}
}  // namespace

// Builds the widgets and works out the file path without reading the file, so the list stays empty
// until a load. The record is kept by reference and must outlive the form.
TRemEdForm::TRemEdForm(QWidget* owner, TRemoteInfo& record, bool save, const QString& placesDir,
                       const QString& name)
    : QDialog(owner), record_(record), save_(save), fileName_(ProfilePath(placesDir, name))
{
    setWindowTitle("Список удаленно конфигурируемых приборов");

    ActionAddToCur = new QAction("Автоматически (все найденные приборы)", this);
    ActionAddDevice = new QAction("Вручную", this);
    ActionRemoveDevice = new QAction("Выбранные приборы", this);
    ActionRemoveAll = new QAction("Все приборы", this);
    ActionRemovePassive = new QAction("Все недоступные приборы", this);
    ActionEditDevice = new QAction("Изменить", this);
    connect(ActionAddToCur, &QAction::triggered, this, &TRemEdForm::ActionAddToCurExecute);
    connect(ActionAddDevice, &QAction::triggered, this, &TRemEdForm::ActionAddDeviceExecute);
    connect(ActionRemoveDevice, &QAction::triggered, this, &TRemEdForm::ActionRemoveDeviceExecute);
    connect(ActionRemoveAll, &QAction::triggered, this, &TRemEdForm::ActionRemoveAllExecute);
    connect(ActionRemovePassive, &QAction::triggered, this, &TRemEdForm::ActionRemovePassiveExecute);
    connect(ActionEditDevice, &QAction::triggered, this, &TRemEdForm::ActionEditDeviceExecute);

    auto* addMenu = new QMenu(this);
    addMenu->addAction(ActionAddToCur);
    addMenu->addAction(ActionAddDevice);
    auto* removeMenu = new QMenu(this);
    removeMenu->addAction(ActionRemoveDevice);
    removeMenu->addAction(ActionRemoveAll);
    removeMenu->addAction(ActionRemovePassive);
    AddButton = MenuButton(this, "Добавить", addMenu);
    RemoveButton = MenuButton(this, "Удалить", removeMenu);
    EditButton = MenuButton(this, "Изменить", nullptr);
    // The default action gives the button its text, its enabled state and its click, so
    // UpdateActions needs to switch the action alone.
    EditButton->setDefaultAction(ActionEditDevice);

    // The list's context menu.
    PopupMenu = new QMenu(this);
    QMenu* popupAdd = PopupMenu->addMenu("Добавить");
    popupAdd->addAction(ActionAddToCur);
    popupAdd->addAction(ActionAddDevice);
    QMenu* popupRemove = PopupMenu->addMenu("Удалить");
    QAction* passive = popupRemove->addAction("Недоступные");
    connect(passive, &QAction::triggered, this, &TRemEdForm::ActionRemovePassiveExecute);
    popupRemove->addAction(ActionRemoveDevice);
    popupRemove->addAction(ActionRemoveAll);
    PopupMenu->addAction(ActionEditDevice);
    PopupMenu->setDefaultAction(ActionEditDevice);

    DevList = new QTreeWidget(this);
    DevList->setColumnCount(4);
    DevList->setHeaderLabels({"Прибор", "Наименование", "Тип", "Дополнительное описание"});
    DevList->setColumnHidden(DescriptionColumn, true);
    DevList->setRootIsDecorated(false);
    DevList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DevList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DevList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DevList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows added or edited later (a hardware address among them) widen
    // their columns as the list loaded from the file does.
    KeepTextColumnsWhole(DevList);
    connect(DevList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(DevList->viewport()->mapToGlobal(at)); });
    connect(DevList, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditDeviceExecute(); });
    connect(DevList, &QTreeWidget::itemSelectionChanged, this, &TRemEdForm::UpdateActions);

    TypeComboBox = new QComboBox(this);
    TypeComboBox->addItems(RemoteDeviceTypeNames());
    TypeComboBox->hide();

    FieldComboBox = new QComboBox(this);
    // The entries stand in the order of the Column values, because ActionFindExecute takes the
    // chosen index as the column to search.
    FieldComboBox->addItems({"Прибор", "Наименование", "Тип", "Дополнительное описание"});
    SearchEdit = new QLineEdit(this);
    FindButton = new QPushButton("Найти", this);
    connect(FindButton, &QPushButton::clicked, this, &TRemEdForm::ActionFindExecute);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setToolTip("Прогресс поиска");
    ProgressBar1->setTextVisible(false);
    // A range of 0 to 0 would turn the bar into a moving busy indicator, hence the upper bound of
    // 1.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);

    std::tie(Button1, Button2) = MakeOkCancel(this);
    connect(Button1, &QPushButton::clicked, this, &TRemEdForm::Button1Click);

    auto* tools = new QHBoxLayout;
    tools->addWidget(AddButton);
    tools->addWidget(RemoveButton);
    tools->addWidget(EditButton);
    tools->addStretch();
    auto* find = new QHBoxLayout;
    find->addWidget(FieldComboBox);
    find->addWidget(SearchEdit, 1);
    find->addWidget(FindButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(DevList, 1);
    layout->addLayout(find);
    layout->addLayout(buttons);
    resize(560, 420);

    echo_ = new TEchoListForm(this);
    UpdateListState();
}

TRemEdForm::~TRemEdForm() = default;

// ---- rows ---------------------------------------------------------------------

void TRemEdForm::WriteRow(QTreeWidgetItem* item, const TRemoteDeviceRow& row)
{
    // RowOf reads the same columns and roles back; a field added to the row has to be added in
    // both. One role number can serve three values because item data is kept per column.
    item->setText(NumberColumn, row.NumberText);
    item->setText(NameColumn, row.Name);
    item->setData(NameColumn, kCodeRole, row.AccessCode);
    item->setText(TypeColumn, row.TypeName);
    item->setData(TypeColumn, kTypeIndexRole, row.TypeIndex);
    item->setText(DescriptionColumn, row.Description);
    item->setData(DescriptionColumn, kCodeRole, row.RemoteAccessCode);
}

QTreeWidgetItem* TRemEdForm::MakeItem(const TRemoteDeviceRow& row) const
{
    auto* item = new QTreeWidgetItem;
    WriteRow(item, row);
    return item;
}

TRemoteDeviceRow TRemEdForm::RowOf(const QTreeWidgetItem* item) const
{
    TRemoteDeviceRow row;
    row.NumberText = item->text(NumberColumn);
    row.Name = item->text(NameColumn);
    row.AccessCode = item->data(NameColumn, kCodeRole).toUInt();
    row.TypeName = item->text(TypeColumn);
    row.TypeIndex = item->data(TypeColumn, kTypeIndexRole).toInt();
    row.Description = item->text(DescriptionColumn);
    row.RemoteAccessCode = item->data(DescriptionColumn, kCodeRole).toUInt();
    return row;
}

QList<TRemoteDeviceRow> TRemEdForm::Rows() const
{
    QList<TRemoteDeviceRow> rows;
    for (int i = 0; i < DevList->topLevelItemCount(); ++i)
        rows.append(RowOf(DevList->topLevelItem(i)));
    return rows;
}

// First means topmost in the list, not first clicked: with rows 5 and 2 selected in that order,
// row 2 is returned.
QTreeWidgetItem* TRemEdForm::FirstSelected() const
{
    for (int i = 0; i < DevList->topLevelItemCount(); ++i)
        if (DevList->topLevelItem(i)->isSelected())
            return DevList->topLevelItem(i);
    return nullptr;
}

// A colon marks a hardware address; other text is taken as a decimal number. A null row gives 0,
// which Button1Click relies on when nothing is selected.
qint32 TRemEdForm::RowNumber(const QTreeWidgetItem* row) const
{
    if (!row)
        return 0;
    const QString text = row->text(NumberColumn);
    return text.contains(':') ? MacToNumber(text) : DecimalOrZero(text);
}

bool TRemEdForm::HasNumberText(const QString& text) const
{
    for (int i = 0; i < DevList->topLevelItemCount(); ++i)
        if (DevList->topLevelItem(i)->text(NumberColumn).compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Orders the rows by numeric value, so that "9" comes before "10", which a comparison of texts
// would reverse. Taking items out of the tree drops their selection and the current row, so both
// are noted first and put back afterwards.
void TRemEdForm::SortRows()
{
    QList<QTreeWidgetItem*> items;
    QList<QTreeWidgetItem*> selected;
    QTreeWidgetItem* current = DevList->currentItem();
    for (int i = 0; i < DevList->topLevelItemCount(); ++i)
        if (DevList->topLevelItem(i)->isSelected())
            selected << DevList->topLevelItem(i);
    // Keeps itemSelectionChanged from firing while the list is half empty; UpdateActions is
    // therefore called by hand at the end.
    const QSignalBlocker block(DevList);
    // Taking an item hands over ownership without deleting it, so pointers that callers hold to a
    // row stay valid across the sort.
    while (DevList->topLevelItemCount() > 0)
        items << DevList->takeTopLevelItem(0);
    std::stable_sort(items.begin(), items.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return DecimalOrZero(a->text(NumberColumn)) < DecimalOrZero(b->text(NumberColumn));
    });
    DevList->addTopLevelItems(items);
    if (current)
        DevList->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    UpdateActions();
}

// Rows that share the number are all selected; a number that no row has leaves nothing selected,
// which LoadFromFile checks for.
void TRemEdForm::SelectNumber(qint32 number)
{
    DevList->clearSelection();
    for (int i = 0; i < DevList->topLevelItemCount(); ++i)
        if (RowNumber(DevList->topLevelItem(i)) == number)
            DevList->topLevelItem(i)->setSelected(true);
}

// ---- file -----------------------------------------------------------------------

TReadResult TRemEdForm::LoadFromFile(const QString& path, TRemoteInfo& record)
{
    // Without a file the entry point and link kind fall back to 0, while the rows and the record
    // stay as they were.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        entryPoint_ = 0;
        linkKind_ = 0;
        return TReadResult::Missing;
    }
    DevList->clear();
    QList<TRemoteDeviceRow> rows;
    const TReadOutcome outcome = Read(path, record, rows);
    // The head can be usable even when the rest of the read failed. The link kind has to be stored
    // before IsUdp is asked, since IsUdp looks at it.
    if (outcome.HeadRead) {
        entryPoint_ = record.RetranslatorAddress;
        linkKind_ = record.LinkKind;
        if (IsUdp()) {
            DevList->headerItem()->setText(NumberColumn, "MAC адрес");
            FieldComboBox->setItemText(0, "MAC адрес");
            FieldComboBox->setCurrentIndex(0);
        }
    }
    for (const TRemoteDeviceRow& row : rows)
        DevList->addTopLevelItem(MakeItem(row));

    if (outcome.Result == TReadResult::Failed) {
        failedPath_ = path;
        if (ReportErrors)
            ShowErrorBox(this, "Не удалось прочитать файл:" + path + "!");
    } else {
        // The stored object is selected, or else the first row in file order, because this runs
        // before the sort. With devices 7 and 3 in the file and 5 stored, 7 is selected and then
        // shown below 3.
        SelectNumber(record.ObjectNumber);
        if (!FirstSelected() && DevList->topLevelItemCount() > 0)
            DevList->topLevelItem(0)->setSelected(true);
    }
    UpdateListState();
    SortRows();
    FitColumns(DevList);
    setWindowTitle("Список приборов сети: '" + QFileInfo(path).completeBaseName() + "'");
    return outcome.Result;
}

TReadResult TRemEdForm::LoadProfile() { return LoadFromFile(fileName_, record_); }

void TRemEdForm::SaveToFile(const QString& path, const TRemoteInfo& record)
{
    // A file that was read with an error is never replaced by what was read.
    if (!failedPath_.isEmpty() && path == failedPath_)
        throw TProfileError("Файл " + path + " прочитан с ошибкой и не будет перезаписан!");
    // The UDP flag follows the link kind of the last load, not the one in the record passed.
    Write(path, Build(record, Rows(), IsUdp()));
}

void TRemEdForm::SaveProfile(const QString& path) { SaveToFile(path, record_); }

// Without a selection the number becomes 0 and the name, description and codes keep their old
// values. The entry point and link kind come from the last load in either case.
void TRemEdForm::StoreSelection(TRemoteInfo& record) const
{
    if (const QTreeWidgetItem* item = FirstSelected()) {
        const TRemoteDeviceRow row = RowOf(item);
        record.ObjectNumber = RowNumber(item);
        record.Name = row.Name;
        record.Description = row.Description;
        record.AccessCode = row.AccessCode;
        record.RemoteAccessCode = row.RemoteAccessCode;
    } else {
        record.ObjectNumber = 0;
    }
    record.RetranslatorAddress = entryPoint_;
    record.LinkKind = linkKind_;
}

void TRemEdForm::FillCombo(QComboBox* combo) const
{
    const QSignalBlocker block(combo);
    combo->clear();
    int current = -1;
    for (int i = 0; i < DevList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = DevList->topLevelItem(i);
        combo->addItem(item->text(NameColumn), RowNumber(item));
        if (current < 0 && item->isSelected())
            current = i;
    }
    // Adding the first entry to an empty combo box makes it current by itself, so the index is set
    // even when it is -1, meaning no device.
    combo->setCurrentIndex(current);
}

void TRemEdForm::Button1Click()
{
    // The new number goes into a copy first: when the write fails, the bound record is unchanged
    // and the dialog stays open with the edits.
    TRemoteInfo saved = record_;
    saved.ObjectNumber = RowNumber(FirstSelected());
    if (save_) {
        try {
            SaveToFile(fileName_, saved);
        } catch (const TProfileError& e) {
            ShowErrorBox(this, e.Text);
            return;
        }
    }
    record_.ObjectNumber = saved.ObjectNumber;
    accept();
}

// ---- editing --------------------------------------------------------------------

std::unique_ptr<TRemoteObjProp> TRemEdForm::NewDeviceDialog()
{
    QStringList numbers;
    for (int i = 0; i < DevList->topLevelItemCount(); ++i)
        numbers << DevList->topLevelItem(i)->text(NumberColumn);
    auto dialog = std::make_unique<TRemoteObjProp>(this, IsUdp(), numbers);
    if (IsUdp())
        dialog->TypeComboBox->addItem(EthernetTypeName());
    else
        dialog->TypeComboBox->addItems(RemoteDeviceTypeNames());
    return dialog;
}

TRemoteDeviceRow TRemEdForm::RowFromDialog(const TRemoteObjProp& dialog) const
{
    TRemoteDeviceRow row;
    row.NumberText = dialog.NumberText();
    row.Name = dialog.NameEdit->text();
    row.AccessCode = quint32(DecimalOrZero(dialog.CodeEdit->text()));
    row.TypeName = dialog.TypeComboBox->currentText();
    // A UDP network offers a single type, so the index is 0; elsewhere it is the position in
    // RemoteDeviceTypeNames.
    row.TypeIndex = IsUdp() ? 0 : dialog.TypeComboBox->currentIndex();
    row.Description = dialog.Description();
    row.RemoteAccessCode = quint32(DecimalOrZero(dialog.CifrEdit->text()));
    return row;
}

void TRemEdForm::ActionAddDeviceExecute()
{
    auto dialog = NewDeviceDialog();
    dialog->TypeComboBox->setCurrentIndex(0);
    // 0 lies outside the accepted range of 1 to 99999, so no accepted number passes as the
    // device's own and skips the duplicate check.
    dialog->RememberedNumber = 0;
    dialog->CodeEdit->setText(QString::number(record_.AccessCode));
    dialog->CifrEdit->setText(QString::number(record_.RemoteAccessCode));
    if (ExecModal(*dialog) != QDialog::Accepted)
        return;
    TRemoteDeviceRow row = RowFromDialog(*dialog);
    row.Name = TrimField(row.Name);
    row.Description = TrimField(row.Description);
    QTreeWidgetItem* item = MakeItem(row);
    DevList->addTopLevelItem(item);
    UpdateListState();
    SortRows();
    // SortRows has put the same item back at its new place, so the pointer still holds and the new
    // row becomes the one selected.
    DevList->clearSelection();
    DevList->setCurrentItem(item);
    DevList->scrollToItem(item);
}

void TRemEdForm::ActionEditDeviceExecute()
{
    QTreeWidgetItem* item = FirstSelected();
    if (!item)
        return;
    const TRemoteDeviceRow row = RowOf(item);
    auto dialog = NewDeviceDialog();
    dialog->SetNumberText(row.NumberText);
    // Lets the dialog accept the device's own number, which is among the listed numbers as well.
    dialog->RememberedNumber = RowNumber(item);
    dialog->NameEdit->setText(row.Name);
    dialog->TypeComboBox->setCurrentIndex(IsUdp() ? 0 : row.TypeIndex);
    dialog->SetDescription(row.Description);
    dialog->CodeEdit->setText(QString::number(row.AccessCode));
    dialog->CifrEdit->setText(QString::number(row.RemoteAccessCode));
    if (ExecModal(*dialog) != QDialog::Accepted)
        return;
    // The item is overwritten in place and keeps its selection. The row count stays the same, so
    // sorting is enough and the find position is kept.
    WriteRow(item, RowFromDialog(*dialog));
    SortRows();
}

void TRemEdForm::ActionRemoveDeviceExecute()
{
    QList<QTreeWidgetItem*> selected;
    for (int i = 0; i < DevList->topLevelItemCount(); ++i)
        if (DevList->topLevelItem(i)->isSelected())
            selected << DevList->topLevelItem(i);
    if (selected.isEmpty())
        return;
    if (!AskRiskyYesNo(this, "Удалить выбранные приборы (" + QString::number(selected.size()) + " шт.) из списка?"))
        return;
    // A deleted tree item takes itself out of its tree, so no separate removal is needed.
    qDeleteAll(selected);
    UpdateListState();
}

void TRemEdForm::ActionRemoveAllExecute()
{
    if (!AskRiskyYesNo(this, "Вы выбрали команду удаления всех приборов\n в списке. Выполнить удаление?"))
        return;
    DevList->clear();
    UpdateListState();
}

// Mode 0 is the automatic add, mode 1 the removal of silent devices. A UDP network needs
// StartUdpSearch; any other link needs RefreshEchoList and, if CanSearch is set, its consent.
bool TRemEdForm::RunSearch(int mode)
{
    // Without a search every device would look unreachable.
    const bool possible = IsUdp() ? bool(StartUdpSearch) : RefreshEchoList && (!CanSearch || CanSearch());
    if (!possible) {
        ShowInfoBox(this, "Поиск приборов через выбранное подключение невозможен.\nСписок приборов не изменен.");
        return false;
    }
    echo_->SetMode(mode, DevList);
    if (IsUdp()) {
        echo_->OnProgress = [this](TEchoListForm*) { RepeatUdpSearch(); };
        if (StartUdpSearch)
            StartUdpSearch(echo_);
    } else if (RefreshEchoList) {
        RefreshEchoList();
    }
    return ExecModal(*echo_) == QDialog::Accepted;
}

void TRemEdForm::ActionAddToCurExecute()
{
    if (!RunSearch(0))
        return;
    // Devices already listed are passed over and keep their names and codes. The test also sees
    // rows added in this loop, so a number that comes twice is added once.
    for (const QString& number : echo_->CheckedNumbers()) {
        if (HasNumberText(number))
            continue;
        TRemoteDeviceRow row;
        row.NumberText = number;
        row.Name = "Прибор " + number;
        row.TypeName = IsUdp() ? EthernetTypeName() : SearchedTypeName();
        row.TypeIndex = IsUdp() ? 0 : qint32(RemoteDeviceTypeNames().indexOf(SearchedTypeName()));
        row.AccessCode = record_.AccessCode;
        row.RemoteAccessCode = record_.RemoteAccessCode;
        DevList->addTopLevelItem(MakeItem(row));
    }
    UpdateListState();
    SortRows();
}

void TRemEdForm::ActionRemovePassiveExecute()
{
    if (!RunSearch(1))
        return;
    const QStringList silent = echo_->CheckedNumbers();
    // Runs from the end, because taking row 2 moves row 3 to its place and an ascending loop would
    // step over it.
    for (int i = DevList->topLevelItemCount() - 1; i >= 0; --i)
        if (silent.contains(DevList->topLevelItem(i)->text(NumberColumn), Qt::CaseInsensitive))
            delete DevList->takeTopLevelItem(i);
    UpdateListState();
}

void TRemEdForm::EchoReceived(int number, const QString& text) { echo_->AddEcho(DevList, number, text); }

void TRemEdForm::RepeatUdpSearch()
{
    if (StartUdpSearch)
        StartUdpSearch(echo_);
}

// ---- find -------------------------------------------------------------------------

void TRemEdForm::SetSearchPosition(int position)
{
    searchPosition_ = position;
    ProgressBar1->setRange(0, std::max(searchMax_, 1));
    ProgressBar1->setValue(std::min(position, std::max(searchMax_, 1)));
}

// Must run after rows are added or removed: it takes the new count as the limit of the find loop
// and restarts the find at the first row.
void TRemEdForm::UpdateListState()
{
    searchMax_ = DevList->topLevelItemCount();
    SetSearchPosition(0);
    UpdateActions();
}

// Adding stays possible in an empty list, so the two add actions are not switched here. It runs on
// selection changes and, because signals are blocked there, at the end of SortRows.
void TRemEdForm::UpdateActions()
{
    const bool rows = DevList->topLevelItemCount() > 0;
    const bool selected = FirstSelected() != nullptr;
    ActionRemoveDevice->setEnabled(selected);
    ActionEditDevice->setEnabled(selected);
    ActionRemoveAll->setEnabled(rows);
    ActionRemovePassive->setEnabled(rows);
}

// A click goes on from where the last one stopped. With 5 rows and hits at 1 and 3, counted from
// 0, the first click selects 1, the second 3, the third reaches the end and resets to 0, and the
// fourth selects 1 again. An empty search text matches nothing and just resets the position.
void TRemEdForm::ActionFindExecute()
{
    const QString wanted = SearchEdit->text().toUpper();
    const int column = std::max(0, FieldComboBox->currentIndex());
    while (searchPosition_ < searchMax_) {
        QTreeWidgetItem* item = DevList->topLevelItem(searchPosition_);
        if (!wanted.isEmpty() && item && item->text(column).toUpper().contains(wanted)) {
            DevList->scrollToItem(item);
            DevList->setFocus();
            // Select adds the hit to the selection instead of replacing it, so repeated clicks
            // gather the matching rows.
            DevList->setCurrentItem(item, 0, QItemSelectionModel::Select);
            SetSearchPosition(std::min(searchPosition_ + 1, searchMax_));
            return;
        }
        SetSearchPosition(searchPosition_ + 1);
    }
    SetSearchPosition(0);
}
