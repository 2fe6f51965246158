/*
 * Fills a check list with the devices heard during a timed search and lets the user confirm what
 * is to happen to the marked ones. SetMode prepares the list, showing the window starts Timer1,
 * and only while it runs do AddEcho and AddModuleEcho change rows. The last tick or the stop
 * button leads to EndSearch, which recounts the marks and enables Button1. Rows are identified by
 * the text of column 0, and filling_ separates changes made by code from clicks of the user.
 */
#include "connection/EchoListForm.h"

#include "connection/DialogHooks.h"
#include "pages/TextColumns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A null view counts as having no captions, so AddEcho then marks each new device as unregistered.
bool HasCaption(const QTreeWidget* view, const QString& caption)
{
    if (!view)
        return false;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(0) == caption)
            return true;
    return false;
}
}  // namespace

TEchoListForm::TEchoListForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Поиск доступных приборов");

    ListView = new QTreeWidget(this);
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({"Прибор", "Наименование"});
    ListView->setColumnWidth(0, 110);
    // A hardware address with its check box may need more than that.
    KeepTextColumnsWhole(ListView);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting is by text, so "10" stands before "9" and a new row can land anywhere. Rows are
    // therefore looked up by caption, not by a remembered index.
    ListView->setSortingEnabled(true);
    ListView->sortByColumn(0, Qt::AscendingOrder);
    ListView->setToolTip("Список приборов");
    // itemChanged also fires when code sets a check state, so filling_ limits the recount to
    // changes made by the user. EndSearch makes up for the recounts skipped during the search.
    connect(ListView, &QTreeWidget::itemChanged, this, [this] {
        if (!filling_)
            NewListView2Click();
    });

    AllLabel = new QLabel("0", this);
    SelectedLabel = new QLabel("0", this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, kTicks);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setToolTip("Прогресс поиска");

    Button1 = new QPushButton("ОК", this);
    Button1->setDefault(true);
    Button2 = new QPushButton("Отмена", this);
    Button3 = new QPushButton("Стоп", this);
    Button3->setToolTip("Остановка поиска");
    connect(Button1, &QPushButton::clicked, this, &TEchoListForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TEchoListForm::Button3Click);

    auto* counters = new QHBoxLayout;
    counters->addWidget(new QLabel(" Всего: ", this));
    counters->addWidget(AllLabel);
    counters->addWidget(new QLabel("   Выбрано: ", this));
    counters->addWidget(SelectedLabel);
    counters->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView);
    layout->addLayout(counters);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    resize(360, 400);

    // With kTicks at 50, a full search lasts 50 * 600 ms = 30 s.
    Timer1.setInterval(600);
    connect(&Timer1, &QTimer::timeout, this, &TEchoListForm::Timer1Timer);
    ProgressBar1->setValue(0);
}

TEchoListForm::~TEchoListForm() { Timer1.stop(); }

void TEchoListForm::SetMode(int mode, const QTreeWidget* registered)
{
    Tag = mode;
    const QSignalBlocker block(ListView);
    ListView->clear();
    if (mode == 0) {
        setWindowTitle("Найденные приборы");
        AllLabel->setText("0");
        Button1->setText("Добавить");
    } else {
        Button1->setText("Удалить");
        setWindowTitle("Недоступные приборы");
        const int count = registered ? registered->topLevelItemCount() : 0;
        for (int i = 0; i < count; ++i) {
            const QTreeWidgetItem* row = registered->topLevelItem(i);
            AddRow(row->text(0), row->text(1), true);
        }
        AllLabel->setText(QString::number(count));
    }
    // Stays "0" even though mode 1 has just marked its rows; EndSearch puts the real number here
    // before Button1 can be pressed.
    SelectedLabel->setText("0");
}

// Returns null when no row has the caption; the tree keeps ownership of the row.
QTreeWidgetItem* TEchoListForm::FindRow(const QString& caption) const
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        if (ListView->topLevelItem(i)->text(0) == caption)
            return ListView->topLevelItem(i);
    return nullptr;
}

void TEchoListForm::AddRow(const QString& caption, const QString& text, bool checked)
{
    filling_ = true;
    auto* item = new QTreeWidgetItem({caption, text});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    ListView->addTopLevelItem(item);
    filling_ = false;
}

// In mode 0, with 12 registered and 13 not, an echo from 12 adds an unmarked row and one from 13 a
// marked row. A repeated echo finds its row and changes nothing, so a mark set by the user
// survives. In mode 1 a number without a row is ignored.
void TEchoListForm::AddEcho(const QTreeWidget* registered, int number, const QString& text)
{
    if (!Searching())
        return;
    const QString caption = QString::number(number);
    if (Tag == 0) {
        if (!FindRow(caption)) {
            AddRow(caption, text, !HasCaption(registered, caption));
            AllLabel->setText(QString::number(ListView->topLevelItemCount()));
        }
    } else if (QTreeWidgetItem* row = FindRow(caption)) {
        // A device that answers is not to be removed.
        filling_ = true;
        row->setCheckState(0, Qt::Unchecked);
        filling_ = false;
    }
}

void TEchoListForm::AddModuleEcho(QWidget* sender, const quint8* address)
{
    if (!Searching())
        return;
    QStringList octets;
    // Two hex digits per byte, zero-padded and upper case: bytes 0, 26, 43, 1, 2, 3 give
    // "00:1A:2B:01:02:03". The form must stay fixed because FindRow compares exactly.
    for (int i = 0; i < 6; ++i)
        octets << QString("%1").arg(address[i], 2, 16, QChar('0')).toUpper();
    const QString caption = octets.join(':');
    if (Tag == 0) {
        if (!FindRow(caption)) {
            AddRow(caption, "RS485-Ethernet", true);
            AllLabel->setText(QString::number(ListView->topLevelItemCount()));
        }
    } else if (QTreeWidgetItem* row = FindRow(caption)) {
        filling_ = true;
        row->setCheckState(0, Qt::Unchecked);
        filling_ = false;
        if (sender)
            sender->update();
    }
}

void TEchoListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    StartSearch();
}

void TEchoListForm::StartSearch()
{
    ProgressBar1->setValue(0);
    Button1->setEnabled(false);
    Timer1.start();
}

void TEchoListForm::Timer1Timer()
{
    // The bar is also the tick counter, so setting its value elsewhere changes how long the search
    // lasts.
    int position = ProgressBar1->value();
    if (position < kTicks) {
        ProgressBar1->setValue(++position);
        // Runs at ticks 10, 20, 30, 40 and 50; the last call comes before EndSearch clears
        // OnProgress.
        if (position % 10 == 0 && OnProgress)
            OnProgress(this);
    }
    if (position >= kTicks)
        EndSearch();
}

// Reached from the last tick or from the stop button. As OnProgress is dropped here, it must be
// set again before another search that needs it.
void TEchoListForm::EndSearch()
{
    Timer1.stop();
    Button1->setEnabled(true);
    NewListView2Click();
    OnProgress = nullptr;
}

void TEchoListForm::Button3Click() { EndSearch(); }

void TEchoListForm::NewListView2Click()
{
    SelectedLabel->setText(QString::number(CheckedNumbers().size()));
}

QStringList TEchoListForm::CheckedNumbers() const
{
    QStringList numbers;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i)
        if (ListView->topLevelItem(i)->checkState(0) == Qt::Checked)
            numbers << ListView->topLevelItem(i)->text(0);
    return numbers;
}

void TEchoListForm::Button1Click()
{
    // The label, not the list, decides here, so it must be up to date; the itemChanged handler and
    // EndSearch keep it so. With nothing marked the window closes as cancelled.
    const QString count = SelectedLabel->text();
    if (count == "0") {
        reject();
        return;
    }
    const QString question =
        Tag == 1 ? "Из списка зарегистрированных будут удалены приборы\nв количестве  " + count +
                       " шт. Вы подтверждаете\nудаление?"
                 : "В список зарегистрированных будут добавлены новые приборы\nв количестве  " + count +
                       " шт. Вы подтверждаете\nдобавление?";
    // Removing rows is the step that can lose something.
    if (Tag == 1 ? AskRiskyYesNo(this, question) : AskYesNo(this, question))
        accept();
    else
        reject();
}
