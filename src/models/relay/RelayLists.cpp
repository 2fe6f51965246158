/*
 * Shows a device's local objects and routes as editable tables and turns the installer's edits
 * into a log that Apply later queues for the device. Between those two moments the rows are the
 * working copy: a dialog's result goes into the cells, a binary record is built back from the
 * cells, and Changed logs it and sets Modified. The bound maps stay untouched until Apply walks
 * the log in order through Replay, while Revert rebuilds the rows from the maps and drops the log.
 * The forms keep bare pointers to those maps, so the maps must outlive every rebind and replay.
 */
#include "models/relay/RelayLists.h"

#include "app/engine/SessionEngine.h"
#include "connection/DialogHooks.h"
#include "models/relay/RelayDialogs.h"
#include "models/relay/RelayModel.h"
#include "models/relay/RelayPage.h"
#include "models/relay/RelayStatistics.h"
#include "pages/CommForm.h"
#include "pages/TextColumns.h"
#include "protocol/Bytes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QActionEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Sort paints rows of priority 0 with this grey, so a receiver's main route stands out from its
// alternatives.
const QColor kMainRouteColour(0xDD, 0xDD, 0xDD);
// A row whose change the node has not taken.
const QColor kPendingColour(0xB0, 0x00, 0x00);

// The same two signs are compared when a row is turned back into a record, so a change here must
// also be made in WriteObjectRow and in the edit dialog's set-up.
QString Flag(bool on)
{
    return on ? "+" : "-";
}

// A route's change as the log keeps it: the record to write to the receiver.
TChangesLog RouteEntry(const TRouteRecord& record, qint32 key, int receiver, char operation)
{
    TChangesLog entry;
    entry.Key = key;
    entry.Operation = operation;
    // The byte array takes its own copy of the 12 bytes, so the entry stays valid after the
    // caller's temporary record is gone.
    entry.Record = QByteArray(reinterpret_cast<const char*>(record.Bytes.data()), TRouteRecord::Size);
    entry.Receiver = receiver;
    return entry;
}

// Queues the write of a logged route record.
void QueueRouteEntry(TSessionEngine& main, const TChangesLog& entry)
{
    TRouteRecord record;
    // Copies as many bytes as the entry holds, with no check against the record's size. RouteEntry
    // fills exactly TRouteRecord::Size bytes; a delete entry has an empty Record and must not come
    // here.
    std::copy(entry.Record.begin(), entry.Record.end(), record.Bytes.begin());
    main.QueueRouteWrite(record, entry.Receiver);
}
}  // namespace

void SetUpReportList(QTreeWidget* list)
{
    list->setObjectName("ListView1");
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the context menu is made of the actions added to the widget itself, which
    // is why the form's constructor adds each action to the list as well as to the tool bar.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    QPalette palette = list->palette();
    // The inactive colours are made equal to the active ones, so the selected row looks the same
    // when focus moves to a button or a dialog. The selected row is what the actions work on.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list->setPalette(palette);
}

namespace {
// A tool bar that never asks for less width than all its buttons need. A plain QToolBar reports a
// small minimum and moves buttons that do not fit into an extension menu; here the layout has to
// keep them visible.
class TButtonBar : public QToolBar
{
public:
    using QToolBar::QToolBar;
    QSize minimumSizeHint() const override
    {
        return {sizeHint().width(), QToolBar::minimumSizeHint().height()};
    }

protected:
    // Adding, removing or changing an action alters the size hint, so the layout is told to ask
    // for it again. Without this the minimum width would stay that of the buttons present at the
    // last layout.
    void actionEvent(QActionEvent* event) override
    {
        QToolBar::actionEvent(event);
        updateGeometry();
    }
};
}  // namespace

QToolBar* NewButtonBar(QWidget* parent)
{
    auto* bar = new TButtonBar(parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

// ---- TRelayListForm ----------------------------------------------------------------------

TRelayListForm::TRelayListForm(TCommForm* owner, const QString& addHint, const QString& removeHint,
                               const QString& editHint)
    : TEditForm(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = NewButtonBar(this);
    layout->addWidget(ToolBar);
    ListView1 = new QTreeWidget(this);
    SetUpReportList(ListView1);
    layout->addWidget(ListView1);

    // Makes one action and puts it in both the tool bar and the list's context menu. The slot is
    // called through a pointer to a virtual member, so the override of the derived form runs
    // although the base class does the connecting.
    const auto action = [this](const QString& text, const QString& hint, void (TRelayListForm::*slot)()) {
        auto* a = new QAction(text, this);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        ToolBar->addAction(a);
        ListView1->addAction(a);
        return a;
    };
    ActionAdd = action("Добавить...", addHint, &TRelayListForm::ActionAddExecute);
    ActionRemove = action("Удалить", removeHint, &TRelayListForm::ActionRemoveExecute);
    ActionEdit = action("Редактировать", editHint, &TRelayListForm::ActionEditExecute);
    // A double click takes the same path as the edit action; with no row selected the edit methods
    // return at once.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditExecute(); });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TRelayListForm::UpdateActions);
}

// Sub-items are counted from 0 after the caption, so sub-item 0 is column 1. Every index passed to
// Sub and SetSub follows this count, while text and setText on a row use the real column.
QString TRelayListForm::Sub(const QTreeWidgetItem* row, int i)
{
    return row->text(i + 1);
}

void TRelayListForm::SetSub(QTreeWidgetItem* row, int i, const QString& text)
{
    row->setText(i + 1, text);
}

// Text that does not parse counts as 0 and raises no error. The record builders rely on this: the
// \"-\" shown for the frequency and power of an RS485 route is stored as 0.
qint64 TRelayListForm::Number(const QString& text)
{
    qint64 value = 0;
    return TRelayPropDialog::ParseInteger(text, &value) ? value : 0;
}

// Takes effect once per form: later binds call it again and return here, so the columns, and any
// widths the user has dragged, survive a rebind.
void TRelayListForm::SetColumns(const std::vector<Column>& columns)
{
    if (columnsSet_)
        return;
    columnsSet_ = true;
    QStringList captions;
    for (const Column& c : columns)
        captions << QString::fromUtf8(c.Caption);
    // One extra column without a caption ends the header. As the stretched last section it takes
    // up the spare width, so the real columns keep theirs.
    captions << QString();
    ListView1->setColumnCount(int(captions.size()));
    ListView1->setHeaderLabels(captions);
    for (int i = 0; i < int(columns.size()); ++i) {
        ListView1->setColumnWidth(i, columns[size_t(i)].Width);
        if (columns[size_t(i)].Centred)
            ListView1->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    ListView1->header()->setStretchLastSection(true);
    // The widths above are the least; a larger font widens a column to
    // what its caption and cells need.
    KeepTextColumnsWhole(ListView1);
}

// Needs SetColumns to have run, as the number of columns and their alignment are read from the
// header. The loop starts at 1, so the caption column keeps its default alignment. The tree owns
// the new row.
QTreeWidgetItem* TRelayListForm::AppendRow(const QString& caption)
{
    auto* row = new QTreeWidgetItem(ListView1);
    row->setText(0, caption);
    for (int i = 1; i < ListView1->columnCount(); ++i)
        if (ListView1->headerItem()->textAlignment(i) & Qt::AlignHCenter)
            row->setTextAlignment(i, Qt::AlignCenter);
    return row;
}

QTreeWidgetItem* TRelayListForm::SelectedItem() const
{
    const auto selected = ListView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int TRelayListForm::SelectedRow() const
{
    QTreeWidgetItem* row = SelectedItem();
    return row ? ListView1->indexOfTopLevelItem(row) : -1;
}

// Selects by position after rows have been removed or rebuilt. A position past the end falls back
// to the last row: deleting row 2 of rows 0-2 leaves two, and 2 >= 2 selects row 1. A negative
// position or an empty list clears the selection.
void TRelayListForm::SelectRow(int position)
{
    const int count = ListView1->topLevelItemCount();
    QTreeWidgetItem* row = nullptr;
    if (position >= 0 && position < count)
        row = ListView1->topLevelItem(position);
    else if (position >= count && count > 0)
        row = ListView1->topLevelItem(count - 1);
    FocusRow(row);
}

// A null row is allowed and just clears the selection. UpdateActions runs on either path, because
// the selection signal is not sent when the selection stays as it was, yet the row count may have
// changed.
void TRelayListForm::FocusRow(QTreeWidgetItem* row)
{
    ListView1->clearSelection();
    if (row) {
        ListView1->setCurrentItem(row);
        row->setSelected(true);
        ListView1->setFocus();
    }
    UpdateActions();
}

void TRelayListForm::UpdateActions()
{
    const bool selected = SelectedItem() != nullptr;
    ActionAdd->setEnabled(CanAdd());
    ActionRemove->setEnabled(selected);
    ActionEdit->setEnabled(selected);
}

// The last step of every edit. The entry must already be complete, as nothing reads the row again
// for the log; the row is passed only to be focused and is null after a removal.
void TRelayListForm::Changed(TChangesLog entry, QTreeWidgetItem* row)
{
    Log.push_back(std::move(entry));
    Modified = true;
    if (row)
        FocusRow(row);
    else
        UpdateActions();
}

// Removal for the lists whose first sub-item is the whole key. Key and position are read before
// the row is deleted, since both come from it. The bound map keeps its record until Apply replays
// the entry, so Revert can bring the row back.
void TRelayListForm::RemoveKeyedRow()
{
    QTreeWidgetItem* row = SelectedItem();
    if (!row)
        return;
    TChangesLog entry;
    // A delete is logged by key alone; its Record stays empty.
    entry.Key = qint32(Number(Sub(row, 0)));
    entry.Operation = '-';
    const int position = ListView1->indexOfTopLevelItem(row);
    delete row;
    SelectRow(position);
    Changed(entry, nullptr);
}

bool TRelayListForm::RunDialog(QDialog& dialog)
{
    return ExecModal(dialog) == QDialog::Accepted;
}

// Sends the logged edits in the order they were made, so that for a record added and then removed
// the delete is queued last.
void TRelayListForm::Apply()
{
    // Cleared first: the session's start applies a modified editor.
    Modified = false;
    TSessionEngine* main = Main();
    if (main) {
        // A fresh start drops whatever waited in the queue and logs in
        // first; otherwise the replay goes behind the queue as it is.  The
        // serial number goes in front of the replay either way, so that the
        // edits never reach another device than the one the lists were read
        // from.
        if (FreshStart())
            main->ClearConfigQueue();
        // When the write cannot begin, Modified is set again and the log is kept, so the next
        // Apply replays the same entries.
        if (!main->BeginSingleWrite(FreshStart())) {
            Modified = true;
            return;
        }
        // Taken after BeginSingleWrite, so the loop below looks only at the commands the replay
        // has added and not at those already waiting.
        const int queued = main->ConfigQueue.Count();
        for (const TChangesLog& entry : Log)
            Replay(*main, entry);
        // What the installer now wants of an entry whose change the node
        // refused, should the node never answer.
        if (TDevicePage* page = Owner())
            for (int i = queued; i < main->ConfigQueue.Count(); ++i)
                page->PendingTableChanges.Supersede(main->ConfigQueue.At(i), page->Routes);
    }
    Log.clear();
    // Not reached when the write could not begin, so the callback is not told of edits that are
    // still in the log.
    if (OnApplied)
        OnApplied(0, 0);
}

// The position has to be read first: Rebind clears the list, which deletes every row and the
// selection with it.
void TRelayListForm::Revert()
{
    const int position = SelectedRow();
    Rebind();
    SelectRow(position);
    Log.clear();
    Modified = false;
}

// Returns a copy of the table with the records of refused deletes put back, so the list still
// shows what the node holds. The table itself is not changed, and a null table counts as empty.
template <typename Map>
Map TRelayListForm::WithHeldDeletes(const Map* table, int group) const
{
    Map shown = table ? *table : Map();
    if (const TDevicePage* page = Owner())
        for (const TPendingTableChange* change : page->PendingTableChanges.HeldDeletes(group)) {
            typename Map::mapped_type record;
            // Copies no more than the record can take; a shorter held record fills just the front
            // of it.
            std::copy_n(change->Held->begin(), std::min<qsizetype>(change->Held->size(), record.Bytes.size()),
                        record.Bytes.begin());
            // emplace leaves an existing key alone, so a record now in the table wins over the
            // held one of the same key.
            shown.emplace(typename Map::key_type(change->Key), record);
        }
    return shown;
}

// Colours a row whose change is still pending, strikes it through when that change was a delete,
// and puts the reason in the tooltip. A row with no pending change is left as it is, which works
// because each bind starts from new rows.
void TRelayListForm::MarkPending(QTreeWidgetItem* row, int group, quint32 key) const
{
    const TDevicePage* page = Owner();
    const TPendingTableChange* change = page ? page->PendingTableChanges.Find(group, key) : nullptr;
    if (!change)
        return;
    QFont font = row->font(0);
    font.setStrikeOut(change->Deleted());
    for (int i = 0; i < ListView1->columnCount(); ++i) {
        row->setForeground(i, kPendingColour);
        row->setFont(i, font);
        row->setToolTip(i, change->Hint());
    }
}

// Serves both route lists, whose columns differ. With first 0 the frequency is sub-item 3 and the
// power 4; with first 1 the protocol lies between, so they are 5 and 6. A column added to either
// list shifts these numbers.
void TRelayListForm::FillRouteDialog(TRouteFormBase& dialog, const QTreeWidgetItem* row, int first) const
{
    // first: the sub-item of "Адрес"; relay, interface and, after the
    // protocol on the relay/router, frequency and power follow.
    const bool relayRouter = first == 1;
    dialog.AdrEdit->setText(Sub(row, first));
    dialog.RetrEdit->setText(Sub(row, first + 1));
    // Index 0 of the combo is radio and 1 is RS485; any cell text other than the radio word
    // selects RS485.
    dialog.InterfaceCombo->setCurrentIndex(Sub(row, first + 2) == "Радио" ? 0 : 1);
    dialog.InterfaceComboClick();
    const int frequency = relayRouter ? first + 4 : first + 3;
    dialog.FrequencyEdit->setText(Sub(row, frequency));
    dialog.PowerEdit->setText(Sub(row, frequency + 1));
}

// ---- TLocalObjForm ------------------------------------------------------------------------

TLocalObjForm::TLocalObjForm(TCommForm* owner)
    : TRelayListForm(owner, "Добавить локальный объект", "Удалить локальный объект",
                     "Редактировать свойства локального объекта")
{
    Tag = RelayKindObjects;
    setWindowTitle("Локальные объекты");
    StatSeparator = ToolBar->addSeparator();
    ActionShowStat = new QAction("Показать статистику", this);
    ActionShowStat->setToolTip("Показать статистику");
    connect(ActionShowStat, &QAction::triggered, this, &TLocalObjForm::ActionShowStatExecute);
    ToolBar->addAction(ActionShowStat);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this,
            [this] { ActionShowStat->setEnabled(SelectedItem() != nullptr); });
}

// The number of rows at which adding stops, chosen by the type code of the last bind.
// ActionAddExecute checks it even when the new address would only replace an existing row.
int TLocalObjForm::RowLimit() const
{
    return typeCode_ == 39 ? 32 : typeCode_ == 46 ? 128 : 10;
}

bool TLocalObjForm::CanAdd() const
{
    return ListView1->topLevelItemCount() < RowLimit();
}

// Rebuilds the list from the map. Both arguments are kept so that Rebind can repeat the call.
// Clearing deletes the row items, so no row pointer may be held across a bind.
void TLocalObjForm::BindObjects(std::map<qint32, TLocalObjectRecord>* objects, quint16 typeCode)
{
    objects_ = objects;
    typeCode_ = typeCode;
    ListView1->clear();
    // Only the relay/router keeps the statistics of its local objects.
    StatSeparator->setVisible(RelayRouter());
    ActionShowStat->setVisible(RelayRouter());
    // Set by hand because a list that had no selection sends no selection signal, and a new action
    // starts out enabled.
    ActionShowStat->setEnabled(false);
    std::vector<Column> columns = {
        {"№", 30, false}, {"Адрес", 45, true}, {"Интерфейс", 70, false}, {"Телем.", 60, true}, {"Трасс.", 60, true}};
    if (typeCode != 39)
        columns.insert(columns.end(), {{"Таймаут, мин.", 85, true}, {"Порог, дБ", 85, true}});
    SetColumns(columns);
    int n = 0;
    for (const auto& [address, record] : WithHeldDeletes(objects_, GroupObjects)) {
        QTreeWidgetItem* row = AppendRow(QString::number(++n));
        ShowObjectRow(row, record);
        MarkPending(row, GroupObjects, quint32(address));
    }
    UpdateActions();
}

void TLocalObjForm::Rebind()
{
    BindObjects(objects_, typeCode_);
}

// The timeout and threshold cells have three forms: \"-\" for RS485, numbers for radio on the
// relay/router, and blank for radio on the transmitter. WriteObjectRow tells \"-\" from the other
// two.
void TLocalObjForm::ShowObjectRow(QTreeWidgetItem* row, const TLocalObjectRecord& record) const
{
    const ObjectView v{record.Bytes.data()};
    SetSub(row, 0, QString::number(v.Address()));
    SetSub(row, 1, v.Rs485() ? "RS485" : "Радио");
    SetSub(row, 2, Flag(v.Telemetry()));
    SetSub(row, 3, Flag(v.Tracing()));
    if (v.Rs485()) {
        SetSub(row, 4, "-");
        SetSub(row, 5, "-");
    } else if (RelayRouter()) {
        SetSub(row, 4, QString::number(v.Timeout()));
        SetSub(row, 5, QString::number(v.Threshold()));
    } else {
        SetSub(row, 4, QString());
        SetSub(row, 5, QString());
    }
}

// Packs a row into 4 bytes: address in the low 12 bits of a little-endian word with telemetry at
// bit 12 and tracing at bit 13, then the timeout, then the interface bit with the threshold.
// Address 5 with both flags gives 0x3005, stored as 05 30.
TLocalObjectRecord TLocalObjForm::WriteObjectRow(const QTreeWidgetItem* row) const
{
    TLocalObjectRecord record;
    quint8* b = record.Bytes.data();
    quint16 first = quint16(Number(Sub(row, 0)) & 0xFFF);
    if (Sub(row, 2) == "+")
        first |= 0x1000;
    if (Sub(row, 3) == "+")
        first |= 0x2000;
    PutLe16(b, first);
    b[2] = Sub(row, 4) == "-" ? 0 : quint8(Number(Sub(row, 4)) & 0xFF);
    // The threshold is stored with 40 added, so values from -40 up fit in seven bits: -10 becomes
    // 30. A \"-\" stores plain 0, without the 40, and a blank cell counts as 0 and stores 40. Bit
    // 7 is left free for RS485.
    const quint8 threshold = Sub(row, 5) == "-" ? 0 : quint8((Number(Sub(row, 5)) + 40) & 0x7F);
    b[3] = quint8((Sub(row, 1) == "RS485" ? 0x80 : 0) | threshold);
    return record;
}

// The dialog's real type decides where the interface comes from: the relay/router's dialog has its
// own choice, and for the transmitter's the caller passes the text in transmitterInterface.
void TLocalObjForm::StoreDialog(QTreeWidgetItem* row, const TLocalPropForm& dialog,
                                const QString& transmitterInterface)
{
    SetSub(row, 0, dialog.AdrEdit->text());
    SetSub(row, 2, Flag(dialog.TelemetrCheckBox->isChecked()));
    SetSub(row, 3, Flag(dialog.TrassCheckBox->isChecked()));
    if (const auto* qop = dynamic_cast<const TLocalPropFormQop*>(&dialog)) {
        SetSub(row, 1, qop->Radio() ? "Радио" : "RS485");
        SetSub(row, 4, qop->Radio() ? qop->TimeoutEdit->text() : "-");
        SetSub(row, 5, qop->Radio() ? qop->TresholdEdit->text() : "-");
    } else {
        SetSub(row, 1, transmitterInterface);
        SetSub(row, 4, QString());
        SetSub(row, 5, QString());
    }
}

// Builds the record from the cells, so StoreDialog must have run before. The key is the address
// now in the row.
void TLocalObjForm::LogRow(char operation, QTreeWidgetItem* row)
{
    TChangesLog entry;
    entry.Key = qint32(Number(Sub(row, 0)));
    entry.Operation = operation;
    const TLocalObjectRecord record = WriteObjectRow(row);
    entry.Record = QByteArray(reinterpret_cast<const char*>(record.Bytes.data()), TLocalObjectRecord::Size);
    Changed(entry, row);
}

void TLocalObjForm::ActionAddExecute()
{
    if (!CanAdd())
        return;
    std::unique_ptr<TLocalPropForm> dialog(RelayRouter() ? new TLocalPropFormQop(this) : new TLocalPropForm(this));
    dialog->AdrEdit->setEnabled(true);
    if (!RunDialog(*dialog))
        return;
    // An address that is already listed takes over its row, as the table can hold one record for
    // each address.
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < ListView1->topLevelItemCount() && !row; ++i)
        if (Sub(ListView1->topLevelItem(i), 0) == dialog->AdrEdit->text())
            row = ListView1->topLevelItem(i);
    if (!row)
        row = AppendRow(QString::number(ListView1->topLevelItemCount() + 1));
    StoreDialog(row, *dialog, "RS485");
    LogRow('+', row);
}

void TLocalObjForm::ActionEditExecute()
{
    QTreeWidgetItem* row = SelectedItem();
    if (!row)
        return;
    std::unique_ptr<TLocalPropForm> dialog(RelayRouter() ? new TLocalPropFormQop(this) : new TLocalPropForm(this));
    dialog->AdrEdit->setText(Sub(row, 0));
    dialog->TelemetrCheckBox->setChecked(Sub(row, 2) == "+");
    dialog->TrassCheckBox->setChecked(Sub(row, 3) == "+");
    if (auto* qop = dynamic_cast<TLocalPropFormQop*>(dialog.get())) {
        qop->InterfaceCombo->setCurrentIndex(Sub(row, 1) == "Радио" ? 0 : 1);
        qop->InterfaceComboClick();
        // Going through Number turns a \"-\" cell into 0, so an RS485 object opens with numbers
        // ready should the user switch it to radio.
        qop->TimeoutEdit->setText(QString::number(Number(Sub(row, 4))));
        qop->TresholdEdit->setText(QString::number(Number(Sub(row, 5))));
    }
    if (!RunDialog(*dialog))
        return;
    // The transmitter's dialog has no interface choice: an object added
    // through it is an RS485 one, an edited one a radio one.
    StoreDialog(row, *dialog, "Радио");
    LogRow('E', row);
}

void TLocalObjForm::ActionRemoveExecute()
{
    RemoveKeyedRow();
}

// Erasing a key that is not in the map does nothing, which is the case for a row shown only
// because its delete was refused.
void TLocalObjForm::DeleteObject(int key)
{
    if (objects_)
        objects_->erase(key);
}

// A delete also leaves the bound map here, as soon as it is queued. A write is only queued; this
// method does not put the new record in the map.
void TLocalObjForm::Replay(TSessionEngine& main, const TChangesLog& entry)
{
    if (entry.Operation == '-') {
        main.QueueObjectDelete(entry.Key);
        DeleteObject(entry.Key);
        return;
    }
    TLocalObjectRecord record;
    std::copy(entry.Record.begin(), entry.Record.end(), record.Bytes.begin());
    main.QueueObjectWrite(record);
}

void TLocalObjForm::ActionShowStatExecute()
{
    auto* page = dynamic_cast<TVarskQop*>(Owner());
    QTreeWidgetItem* row = SelectedItem();
    if (!page || !row || !Main())
        return;
    // The reply may come after the user has left this page (closed and
    // hidden, destroyed soon after): then nothing is shown.
    const QPointer<TLocalObjForm> self(this);
    page->RequestObjectStatistics(int(Number(Sub(row, 0))), [self] {
        if (self && !self->isHidden())
            self->OnStatReady();
    });
}

// The selection may have moved while the reply was on its way, so the block is shown only if the
// address in its low 12 bits matches the row selected now. The engine's OnQueueEmpty is cleared at
// the end in every case, also when nothing was shown.
void TLocalObjForm::OnStatReady()
{
    auto* page = dynamic_cast<TVarskQop*>(Owner());
    QTreeWidgetItem* row = SelectedItem();
    if (page && row) {
        TStatForm form(this);
        form.ShowRow(row);
        const auto& block = page->LocalObjectStatistics;
        if ((GetLe16(block.data()) & 0xFFF) == Number(Sub(row, 0))) {
            form.ShowBlock(block);
            ExecModal(form);
        } else {
            ShowInfoBox(this, "Для данного объекта статистики нет!");
        }
    }
    if (Main())
        Main()->OnQueueEmpty = nullptr;
}

// ---- TRListForm ---------------------------------------------------------------------------

TRListForm::TRListForm(TCommForm* owner)
    : TRelayListForm(owner, "Добавить маршрут", "Удалить маршрут", "Редактировать маршрут")
{
    Tag = RelayKindRoutes;
    setWindowTitle("Маршруты");
}

bool TRListForm::CanAdd() const
{
    return ListView1->topLevelItemCount() < kRowLimit;
}

// Keeps all four arguments for Rebind and shows the routes in key order. The frequency limits are
// not used for the rows but passed to the add and edit dialogs.
void TRListForm::BindRoutes(std::map<RouteKey, TRouteRecord>* routes, qint64 minimum, quint16 typeCode,
                            qint64 maximum)
{
    routes_ = routes;
    minimum_ = minimum;
    maximum_ = maximum;
    typeCode_ = typeCode;
    ListView1->clear();
    SetColumns({{"№", 30, false},
                {"Адрес", 45, true},
                {"Ретрансл.", 75, true},
                {"Интерфейс", 72, false},
                {"Частота", 80, true},
                {"Мощность", 74, true}});
    int n = 0;
    for (const auto& [key, record] : WithHeldDeletes(routes_, GroupRoutes)) {
        const RouteView v{record.Bytes.data()};
        QTreeWidgetItem* row = AppendRow(QString::number(++n));
        SetSub(row, 0, QString::number(v.Address()));
        SetSub(row, 1, QString::number(v.RelayAddress()));
        SetSub(row, 2, v.Rs485() ? "RS485" : "Радио");
        SetSub(row, 3, v.Rs485() ? "-" : QString::number(v.Frequency()));
        SetSub(row, 4, v.Rs485() ? "-" : QString::number(v.Power()));
        MarkPending(row, GroupRoutes, key);
    }
    UpdateActions();
}

void TRListForm::Rebind()
{
    BindRoutes(routes_, minimum_, typeCode_, maximum_);
}

// The 12-byte route record from the cells. Address 5 gives the word 0x1005; relay 7 gives 0x8007
// by radio and 0x9007 by RS485, as bit 12 is the interface and bit 15 is set on every record. Byte
// 4, the priority, is 0 since this list has main routes only.
TRouteRecord TRListForm::WriteRouteRow(const QTreeWidgetItem* row) const
{
    TRouteRecord record;
    quint8* b = record.Bytes.data();
    // A transmitter sends without acknowledgement, whatever the dialog's
    // protocol choice.
    PutLe16(b, quint16((Number(Sub(row, 0)) & 0xFFF) | 1 << 12));
    PutLe16(b + 2, quint16((Number(Sub(row, 1)) & 0xFFF) | (Sub(row, 2) == "Радио" ? 0 : 1) << 12 | 0x8000));
    b[4] = 0;
    b[5] = 0xFF;
    PutLe32(b + 6, quint32(Number(Sub(row, 3))));
    b[10] = quint8(Number(Sub(row, 4)) & 0xFF);
    b[11] = 0;
    return record;
}

void TRListForm::StoreDialog(QTreeWidgetItem* row, const TRouteForm& dialog)
{
    SetSub(row, 0, dialog.AdrEdit->text());
    SetSub(row, 1, dialog.RetrEdit->text());
    SetSub(row, 2, dialog.Radio() ? "Радио" : "RS485");
    SetSub(row, 3, dialog.Radio() ? dialog.FrequencyEdit->text() : "-");
    SetSub(row, 4, dialog.Radio() ? dialog.PowerEdit->text() : "-");
}

void TRListForm::ActionAddExecute()
{
    if (!CanAdd())
        return;
    TRouteForm dialog(this);
    dialog.SetRange(minimum_, maximum_);
    dialog.AdrEdit->setEnabled(true);
    if (!RunDialog(dialog))
        return;
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < ListView1->topLevelItemCount() && !row; ++i)
        if (Sub(ListView1->topLevelItem(i), 0) == dialog.AdrEdit->text())
            row = ListView1->topLevelItem(i);
    if (!row)
        row = AppendRow(QString::number(ListView1->topLevelItemCount() + 1));
    StoreDialog(row, dialog);
    const qint32 key = qint32(Number(Sub(row, 0)));
    // Key and receiver are the same number here: the transmitter's list has no receiver column, so
    // a route is known by its address.
    Changed(RouteEntry(WriteRouteRow(row), key, key, '+'), row);
}

void TRListForm::ActionEditExecute()
{
    QTreeWidgetItem* row = SelectedItem();
    if (!row)
        return;
    TRouteForm dialog(this);
    dialog.SetRange(minimum_, maximum_);
    FillRouteDialog(dialog, row, 0);
    // The interface and protocol choices are offered only when adding.
    dialog.ShowChoices(false);
    if (!RunDialog(dialog))
        return;
    StoreDialog(row, dialog);
    const qint32 key = qint32(Number(Sub(row, 0)));
    Changed(RouteEntry(WriteRouteRow(row), key, key, 'E'), row);
}

void TRListForm::ActionRemoveExecute()
{
    RemoveKeyedRow();
}

// The map is keyed by receiver and priority together; routes of this list are erased under
// priority 0.
void TRListForm::DeleteRoute(int key)
{
    if (routes_)
        routes_->erase(PackNodeAddress(quint32(key), 0));
}

void TRListForm::Replay(TSessionEngine& main, const TChangesLog& entry)
{
    if (entry.Operation == '-') {
        main.QueueRouteDelete(entry.Key, 0);
        DeleteRoute(entry.Key);
        return;
    }
    QueueRouteEntry(main, entry);
}

// ---- TQop_RListForm -----------------------------------------------------------------------

TQop_RListForm::TQop_RListForm(TCommForm* owner)
    : TRelayListForm(owner, "Добавить маршрут", "Удалить маршрут", "Редактировать маршрут")
{
    Tag = RelayKindRoutes;
    setWindowTitle("Маршруты");
}

void TQop_RListForm::BindRoutes(std::map<RouteKey, TRouteRecord>* routes, qint64 minimum, quint16 typeCode,
                                qint64 defaultFrequency, qint64 maximum)
{
    routes_ = routes;
    minimum_ = minimum;
    maximum_ = maximum;
    defaultFrequency_ = defaultFrequency;
    typeCode_ = typeCode;
    ListView1->clear();
    SetColumns({{"Получатель", 75, false},
                {"№", 25, false},
                {"Адрес", 45, true},
                {"Ретрансл.", 75, true},
                {"Интерфейс", 72, false},
                {"Протокол", 70, false},
                {"Частота", 80, true},
                {"Мощность", 74, true}});
    // Receiver and priority are taken from the map key, not from the record, because an
    // alternative route's own address can differ from its receiver. A key of 0x2005 is receiver 5,
    // priority 2.
    for (const auto& [key, record] : WithHeldDeletes(routes_, GroupRoutes)) {
        const RouteView v{record.Bytes.data()};
        QTreeWidgetItem* row = AppendRow(QString::number(key & 0xFFF));
        SetSub(row, 0, QString::number((key >> 12) & 3));
        SetSub(row, 1, QString::number(v.Address()));
        SetSub(row, 2, QString::number(v.RelayAddress()));
        SetSub(row, 3, v.Rs485() ? "RS485" : "Радио");
        // Bits 4-6 of byte 1 are bits 12-14 of the first word. Only the value 1 reads as
        // unacknowledged; every other value is shown as acknowledged and is written back as 3.
        SetSub(row, 4, ((record.Bytes[1] >> 4) & 7) == 1 ? "Без подтв." : "С подтв.");
        SetSub(row, 5, v.Rs485() ? "-" : QString::number(v.Frequency()));
        SetSub(row, 6, v.Rs485() ? "-" : QString::number(v.Power()));
        MarkPending(row, GroupRoutes, key);
    }
    Sort();
    UpdateActions();
}

void TQop_RListForm::Rebind()
{
    BindRoutes(routes_, minimum_, typeCode_, defaultFrequency_, maximum_);
}

// Compares as numbers, so receiver 9 comes before 10, and then by priority, which puts a main
// route directly ahead of its alternatives. ActionRemoveExecute depends on that order.
bool TQop_RListForm::ListView1Compare(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    const qint64 ra = Number(a->text(0)), rb = Number(b->text(0));
    if (ra != rb)
        return ra < rb;
    return Number(Sub(a, 0)) < Number(Sub(b, 0));
}

// Moves the row items without deleting them, so row pointers held by the callers stay valid.
// Taking a row out of the tree drops its selection, hence the selected row is remembered first and
// restored at the end.
void TQop_RListForm::Sort()
{
    QTreeWidgetItem* selected = SelectedItem();
    QList<QTreeWidgetItem*> rows;
    while (ListView1->topLevelItemCount() > 0)
        rows << ListView1->takeTopLevelItem(0);
    std::stable_sort(rows.begin(), rows.end(), &TQop_RListForm::ListView1Compare);
    ListView1->addTopLevelItems(rows);
    for (QTreeWidgetItem* row : rows) {
        const bool main = Sub(row, 0) == "0";
        // The background is also reset for the other rows, since an edit can turn a main route
        // into an alternative. The text colour and font set by MarkPending are not touched.
        for (int i = 0; i < ListView1->columnCount(); ++i)
            row->setBackground(i, main ? QBrush(kMainRouteColour) : QBrush());
    }
    if (selected) {
        ListView1->setCurrentItem(selected);
        selected->setSelected(true);
    }
}

// Same layout as the transmitter's record, but with the protocol and priority from the row:
// address 5 is 0x1005 without acknowledgement and 0x3005 with it. The receiver has no place in
// these 12 bytes, so it travels beside the record in the log entry.
TRouteRecord TQop_RListForm::WriteRouteRow(const QTreeWidgetItem* row) const
{
    TRouteRecord record;
    quint8* b = record.Bytes.data();
    const int protocol = Sub(row, 4) == "Без подтв." ? 1 : 3;
    PutLe16(b, quint16((Number(Sub(row, 1)) & 0xFFF) | protocol << 12));
    PutLe16(b + 2, quint16((Number(Sub(row, 2)) & 0xFFF) | (Sub(row, 3) == "Радио" ? 0 : 1) << 12 | 0x8000));
    b[4] = quint8(Number(Sub(row, 0)) & 0xF);
    b[5] = 0xFF;
    PutLe32(b + 6, quint32(Number(Sub(row, 5))));
    b[10] = quint8(Number(Sub(row, 6)) & 0xFF);
    b[11] = 0;
    return record;
}

void TQop_RListForm::StoreDialog(QTreeWidgetItem* row, const TRouteFormQop& dialog)
{
    row->setText(0, dialog.IDEdit->text());
    // The combo's index is the priority itself, 0 for the main route, so the order of its items
    // must not change.
    SetSub(row, 0, QString::number(dialog.PriorityCombo->currentIndex()));
    SetSub(row, 1, dialog.AdrEdit->text());
    SetSub(row, 2, dialog.RetrEdit->text());
    SetSub(row, 3, dialog.Radio() ? "Радио" : "RS485");
    SetSub(row, 4, dialog.Acknowledged() ? "С подтв." : "Без подтв.");
    SetSub(row, 5, dialog.Radio() ? dialog.FrequencyEdit->text() : "-");
    SetSub(row, 6, dialog.Radio() ? dialog.PowerEdit->text() : "-");
}

void TQop_RListForm::ActionAddExecute()
{
    TRouteFormQop dialog(this, ListView1);
    dialog.SetRange(minimum_, maximum_);
    dialog.IDEdit->setEnabled(true);
    dialog.PriorityCombo->setEnabled(true);
    if (const QTreeWidgetItem* selected = SelectedItem()) {
        // The next alternative of the selected receiver, or a new main route
        // after its third alternative.
        const QString receiver = QString::number(Number(selected->text(0)));
        dialog.IDEdit->setText(receiver);
        dialog.AdrEdit->setText(receiver);
        dialog.RetrEdit->setText(QString::number(Number(Sub(selected, 2))));
        const qint64 next = Number(Sub(selected, 0)) + 1;
        // With priority 1 selected the dialog offers 2; with 3 selected the next would be 4, so it
        // offers 0.
        dialog.PriorityCombo->setCurrentIndex(next > 3 ? 0 : int(next));
    } else {
        // A route is never accepted without a priority: a new receiver
        // starts with its main route.
        dialog.PriorityCombo->setCurrentIndex(0);
    }
    // Evaluated after the priority has been set above: the address can be typed only for an
    // alternative.
    dialog.AdrEdit->setEnabled(dialog.PriorityCombo->currentIndex() > 0);
    dialog.PowerEdit->setText("255");
    dialog.FrequencyEdit->setText(QString::number(defaultFrequency_));
    if (!RunDialog(dialog))
        return;
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < ListView1->topLevelItemCount() && !row; ++i) {
        QTreeWidgetItem* r = ListView1->topLevelItem(i);
        // Receiver and priority together identify a route, so a match on both is overwritten in
        // place and anything else gets a new row.
        if (r->text(0) == dialog.IDEdit->text() && Number(Sub(r, 0)) == dialog.PriorityCombo->currentIndex())
            row = r;
    }
    if (!row)
        row = AppendRow(dialog.IDEdit->text());
    StoreDialog(row, dialog);
    // The key is the route's address while the receiver is taken from the caption column; for an
    // alternative route the two can differ.
    const TChangesLog entry =
        RouteEntry(WriteRouteRow(row), qint32(Number(Sub(row, 1))), int(Number(row->text(0))), '+');
    // Sorting comes before Changed, so the focus goes to the row at its final position.
    Sort();
    Changed(entry, row);
}

void TQop_RListForm::ActionEditExecute()
{
    QTreeWidgetItem* row = SelectedItem();
    if (!row)
        return;
    TRouteFormQop dialog(this, ListView1);
    dialog.SetRange(minimum_, maximum_);
    dialog.IDEdit->setText(row->text(0));
    // The cell is limited to 0-3 so that the index always names one of the four priorities.
    dialog.PriorityCombo->setCurrentIndex(int(std::clamp<qint64>(Number(Sub(row, 0)), 0, 3)));
    FillRouteDialog(dialog, row, 1);
    dialog.ProtoCombo->setCurrentIndex(Sub(row, 4) == "Без подтв." ? 0 : 1);
    // A main route's address is its receiver.
    dialog.AdrEdit->setEnabled(dialog.PriorityCombo->currentIndex() > 0);
    if (!RunDialog(dialog))
        return;
    StoreDialog(row, dialog);
    const TChangesLog entry =
        RouteEntry(WriteRouteRow(row), qint32(Number(Sub(row, 1))), int(Number(row->text(0))), 'E');
    Sort();
    Changed(entry, row);
}

void TQop_RListForm::ActionRemoveExecute()
{
    QTreeWidgetItem* row = SelectedItem();
    if (!row)
        return;
    // Copied before the row is deleted, as the loop below still compares with it.
    const QString receiver = row->text(0);
    TChangesLog entry;
    entry.Key = qint32(Number(receiver));
    entry.SecondKey = qint32(Number(Sub(row, 0)));
    entry.Operation = '-';
    // Once the row is gone, this position is that of the row that followed it, which is where the
    // alternatives begin.
    const int position = ListView1->indexOfTopLevelItem(row);
    delete row;
    // A main route's alternatives follow it in the sorted list and leave the
    // list with it; the one delete of the main route removes them on the
    // node.
    if (entry.SecondKey == 0)
        while (position < ListView1->topLevelItemCount() && ListView1->topLevelItem(position)->text(0) == receiver)
            delete ListView1->topLevelItem(position);
    SelectRow(position);
    Sort();
    Changed(entry, nullptr);
}

void TQop_RListForm::DeleteRoute(int receiver, int priority)
{
    if (routes_)
        routes_->erase(PackNodeAddress(quint32(receiver), quint32(priority)));
}

// A delete needs both keys, receiver and priority. For a write the receiver comes from the entry
// and the priority is already in byte 4 of the record.
void TQop_RListForm::Replay(TSessionEngine& main, const TChangesLog& entry)
{
    if (entry.Operation == '-') {
        main.QueueRouteDelete(entry.Key, entry.SecondKey);
        DeleteRoute(entry.Key, entry.SecondKey);
        return;
    }
    QueueRouteEntry(main, entry);
}
