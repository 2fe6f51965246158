#include "app/window/MainForm.h"

#include "app/engine/ConfigFile.h"
#include "app/engine/ModelTable.h"
#include "app/engine/Settings.h"
#include "app/window/ConfigTreeView.h"
#include "app/window/NetworkBar.h"
#include "app/window/UdpSession.h"
#include "connection/EchoListForm.h"
#include "app/window/TransferView.h"
#include "firmware/DeviceInit.h"
#include "firmware/FormProgFrm.h"
#include "link/IOUnit.h"
#include "link/SerialPortList.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/EditorArea.h"
#include "pages/SmallDialogs.h"
#include "pages/TreeNodes.h"
#include "pages/WheelGuard.h"
#include "batch/BatchForm.h"
#include "batch/BatchRunner.h"
#include "batch/BatchScript.h"
#include "connection/ConnectForm.h"
#include "connection/RemoteProfile.h"
#include "protocol/Names.h"
#include "protocol/Request.h"
#include "protocol/ScriptFile.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QValidator>
#include <QVBoxLayout>
#include <utility>

bool DebugFlag = false;
int ApplicationTag = 0;

namespace {
// The mode selector's field while it takes typed text: only the mode in
// force is an entry; any other text, a mode's name included, goes back to it
// on Enter or when the field is left, so typing neither adds a mode nor
// switches to one.
class TModeInForce : public QValidator
{
public:
    TModeInForce(const QComboBox* modes, QObject* parent) : QValidator(parent), modes_(modes) {}
    State validate(QString& input, int&) const override { return input == InForce() ? Acceptable : Intermediate; }
    void fixup(QString& input) const override { input = InForce(); }

private:
    QString InForce() const { return modes_->itemText(modes_->currentIndex()); }
    const QComboBox* modes_;
};

// Calls back when the watched widget changes its size.
class TResizeWatch : public QObject
{
public:
    TResizeWatch(std::function<void()> resized, QObject* parent) : QObject(parent), resized_(std::move(resized)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            resized_();
        return false;
    }

private:
    std::function<void()> resized_;
};

// Rows as tall as their wrapped text at the column's present width (the
// tree itself measures a row as one line).
class TWrappedRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem wrapped(option);
        if (auto* view = qobject_cast<const QTreeView*>(parent())) {
            const int indent = view->rootIsDecorated() ? view->indentation() : 0;
            int depth = 0;
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                ++depth;
            wrapped.rect = QRect(0, 0, view->columnWidth(index.column()) - indent * (depth + 1),
                                 option.fontMetrics.height());
            wrapped.features |= QStyleOptionViewItem::WrapText;
        }
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }
};

// The record marker: a click on it ends the recording.
class TClickLabel : public QLabel
{
public:
    TClickLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), onClick_(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        QLabel::mousePressEvent(event);
        if (onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

QString Title()
{
    return ApplicationTitle;
}

// One step of a node's path from the top of its tree: its text, its row,
// its kind and its picture.
struct TNodeStep
{
    QString Text;
    int Row = 0;
    int Kind = 0;
    int Image = 0;
};

QList<TNodeStep> NodePath(QTreeWidgetItem* node)
{
    QList<TNodeStep> path;
    for (; node; node = node->parent()) {
        QTreeWidgetItem* parent = node->parent();
        const int row = parent ? parent->indexOfChild(node) : node->treeWidget()->indexOfTopLevelItem(node);
        path.prepend({node->text(0), row, NodeKind(node), ImageIndex(node)});
    }
    return path;
}

// The child of parent (the top level when none) that a step names: the one
// of its text nearest its row, else the one of its kind and picture at its
// row (a node renamed by a read).
QTreeWidgetItem* FindChildNode(QTreeWidget* tree, QTreeWidgetItem* parent, const TNodeStep& step)
{
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    const auto at = [&](int i) { return parent ? parent->child(i) : tree->topLevelItem(i); };
    QTreeWidgetItem* found = nullptr;
    int distance = 0;
    for (int i = 0; i < n; ++i)
        if (at(i)->text(0) == step.Text && (!found || std::abs(i - step.Row) < distance)) {
            found = at(i);
            distance = std::abs(i - step.Row);
        }
    if (!found && step.Row < n && NodeKind(at(step.Row)) == step.Kind && ImageIndex(at(step.Row)) == step.Image)
        found = at(step.Row);
    return found;
}

QString ErrorText(const std::exception& e)
{
    if (auto* edit = dynamic_cast<const TEditError*>(&e))
        return edit->Text;
    if (auto* file = dynamic_cast<const TFileError*>(&e))
        return file->Text;
    return QString::fromUtf8(e.what());
}
}  // namespace

TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner)
{
    MarkOwnWindow(this);
    Main.SetUi(this);
    TCommForm::DefaultHost = this;
    BuildUi();
    BuildMenus();
    // An editor never outlives the node it is bound to: a tree rebuilt or a
    // group refilled under an open editor closes it.
    // Before the page's own handler: the node an editor opened now is for.
    connect(TreeView1Widget, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { selectedNode_ = current; });
    // Once the page has answered the selection: the right pane shows the
    // selected node's editor or nothing, never the node's before.
    connect(
        TreeView1Widget, &QTreeWidget::currentItemChanged, this,
        [this] {
            QTreeWidgetItem* current = TreeView1Widget->currentItem();
            if (editor_ && current && editorNode_ != current && !editor_->IsStatusPage() &&
                PageControl1->currentWidget() == ConfTabSheet)
                ShowEditor(nullptr);
        },
        Qt::QueuedConnection);
    // The editor is closed once the model has settled, not in the middle of
    // its change (hiding it moves the focus into the tree).
    connect(TreeView1Widget->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, &TMainForm::NodesRemoved);
    connect(TreeView1Widget->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        selectedNode_ = nullptr;
        if (editorNode_)
            EditorNodeGoing();
    });
    const auto settled = [this] {
        if (editorOrphaned_) {
            editorOrphaned_ = false;
            ShowEditor(nullptr);
        }
    };
    connect(TreeView1Widget->model(), &QAbstractItemModel::rowsRemoved, this, settled);
    connect(TreeView1Widget->model(), &QAbstractItemModel::modelReset, this, settled);
    setWindowTitle(Title());
    CreateFirmwarePage = [this] { return NewFirmwarePage(); };

    TransferView = new TTransferView(&Main, Memo1, ProgressBar1, this);
    connect(&Main, &TSessionEngine::linkStateChanged, this, &TMainForm::ShowLinkState);
    connect(&Main, &TSessionEngine::namePanelChanged, NamePanel, &QLabel::setText);
    connect(&Main, &TSessionEngine::idleChanged, this, &TMainForm::UpdateActions);
    connect(&Main, &TSessionEngine::pageChanged, this, &TMainForm::UpdateActions);
    // A transfer's end is looked at once the engine has settled.
    connect(&Main, &TSessionEngine::idleChanged, this, &TMainForm::TransferMayHaveEnded, Qt::QueuedConnection);
    // A state read ends with a reply while the engine stays in the state
    // view's exchange: each reply's step is looked at too.
    connect(&Main, &TSessionEngine::progressChanged, this, [this] {
        if (transfer_ == TTransfer::State)
            QMetaObject::invokeMethod(this, &TMainForm::TransferMayHaveEnded, Qt::QueuedConnection);
    });
    // A request of a state read that the device refused is named when the
    // read ends.
    connect(&Main, &TSessionEngine::requestRefused, this, [this](const QByteArray& request, const QString& answer) {
        if (transfer_ != TTransfer::State || !transferProblem_.isEmpty())
            return;
        const bool named = request.size() >= 5 && quint8(request[0]) == kConfigChannel;
        transferProblem_ = TSessionEngine::RefusalText(
            answer, named ? CommandDescription(quint8(request[2]), quint8(request[3]), quint8(request[4])) : QString());
    });
    connect(&Main, &TSessionEngine::singleWriteStarted, this, [this] { StartTransfer(TTransfer::SingleWrite); });
    // After the message boxes of the exchange's end, so that the line
    // keeps the write's outcome.
    connect(&Main, &TSessionEngine::singleWriteEnded, this, &TMainForm::SingleWriteEnded, Qt::QueuedConnection);
    connect(&Main, &TSessionEngine::changeKeptOffline, this, &TMainForm::ChangeKeptOffline);
    connect(&Main, &TSessionEngine::announced, this, &TMainForm::ShowStatus);
    connect(&Main, &TSessionEngine::recordCountChanged, this,
            [this](int n) { RecordLabel->setText("Идет запись " + QString::number(n)); });
    // A key or code wait ends with the exchange: its ticks would clear the
    // next exchange's continuation and send its requests again.
    connect(&Main, &TSessionEngine::exchangeStopped, this, &TMainForm::CloseWaitWindow);
    Main.OnKeyNotRead = [this] {
        if (ProgressForm)
            ProgressForm->KeyNotRead();
    };

    Timer3.setInterval(3000);
    ConnectionTimer.setInterval(10000);  // its handler does nothing
    ScrollTimer.setInterval(100);
    connect(&ScrollTimer, &QTimer::timeout, this, &TMainForm::ScrollTimerTimer);
    ScrollTimer.start();
    UpdateTimer.setInterval(150);
    connect(&UpdateTimer, &QTimer::timeout, this, &TMainForm::UpdateActions);
    UpdateTimer.start();

    ShowHelp = [this](int context) {
        const QString help = QCoreApplication::applicationDirPath() + "/Dornak.hlp";
        if (!QFileInfo::exists(help)) {
            ShowMessage("Файл справки не найден:\n'" + help + "'");
            return;
        }
        Q_UNUSED(context);
        QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    };
    AskOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), ConfigFileDir(), "Файлы конфигурации (*.vkf *.VKF)");
    };
    AskSaveFile = [this] {
        QFileDialog dialog(this, QString(), ConfigFileDir());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({"Файлы конфигурации (*.vkf *.VKF)", "Текстовые файлы (*.txt *.TXT)"});
        dialog.setDefaultSuffix("VKF");
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter.startsWith("Текстовые") ? "TXT" : "VKF");
        });
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The tree outlives this part of the window while the widgets are torn
    // down: its signals must not reach it any more.
    TreeView1Widget->model()->disconnect(this);
    TreeView1Widget->disconnect(this);
    DropBoxesAside();
    FormDestroy();
    ShowEditor(nullptr);
    // The batch page stops its run on the engine: it goes while the engine
    // is still there.
    delete BatchPage.data();
    Main.SetPage(nullptr);
    if (TCommForm::DefaultHost == this)
        TCommForm::DefaultHost = nullptr;
    Main.SetUi(nullptr);
    TShowMsgFrm::FreeNotice();
}

TCommForm* TMainForm::Page() const
{
    return dynamic_cast<TCommForm*>(Main.CurrentPage());
}

// ---- layout ---------------------------------------------------------------

void TMainForm::BuildUi()
{
    resize(1000, 700);
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 2);

    auto* split = new QSplitter(Qt::Horizontal, central);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    SelectCombo = new QComboBox(left);
    SelectCombo->addItems({"Конфигурация", "Обновление ПО\\Инициализация", "Состояние прибора"});
    SelectCombo->setCurrentIndex(0);
    // On a UDP network the selector is a simple combo box that takes typed
    // text: the text never becomes a mode of its own.
    SelectCombo->setInsertPolicy(QComboBox::NoInsert);
    connect(SelectCombo, &QComboBox::activated, this, [this] { SelectComboClick(); });
    leftLayout->addWidget(SelectCombo);

    PageControl1 = new QStackedWidget(left);
    ConfTabSheet = new QWidget;
    UpdTabSheet = new QWidget;
    ContrTabSheet = new QWidget;
    TreeView1Widget = new TConfigTreeView(ConfTabSheet);
    TreeView1Widget->setIndentation(12);
    TreeView1Widget->Changing = [this] { return TreeView1Changing(); };
    TreeView1Widget->CanDrag = [](QTreeWidgetItem* node) {
        const int image = ImageIndex(node);
        return node->parent() && ImageIndex(node->parent()) == image && image >= 7 && image <= 11;
    };
    TreeView1Widget->DragStarted = [this] {
        dragging_ = true;
        dragNode_ = TreeView1Widget->currentItem();
    };
    TreeView1Widget->DragEnded = [this] {
        dragging_ = false;
        dragNode_ = nullptr;
        TreeView1Widget->viewport()->update();
    };
    TreeView2 = new QTreeWidget(UpdTabSheet);
    // The firmware mode's side: what the mode is for; the page beside it
    // does the work.
    auto* firmwareNode = new QTreeWidgetItem(TreeView2, {"Обновление программного обеспечения прибора"});
    firmwareNode->setToolTip(0, "Выберите файл прошивки и нажмите \"Старт\" на странице справа");
    firmwareNode->setFlags(Qt::ItemIsEnabled);
    // The line is longer than the pane is wide at its default width: it
    // wraps (and wraps again when the pane is resized) instead of being cut.
    TreeView2->setWordWrap(true);
    TreeView2->setTextElideMode(Qt::ElideNone);
    TreeView2->setUniformRowHeights(false);
    TreeView2->setRootIsDecorated(false);
    TreeView2->setItemDelegate(new TWrappedRows(TreeView2));
    TreeView2->header()->setStretchLastSection(true);
    TreeView2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(TreeView2->header(), &QHeaderView::sectionResized, TreeView2, [this] { TreeView2->doItemsLayout(); });
    ControlViewWidget = new QTreeWidget(ContrTabSheet);
    // The state view's node: selecting it opens the current page's status form.
    AddNode(ControlViewWidget, nullptr, "Состояние прибора", KindNone, 0);
    for (auto [sheet, tree] : {std::pair<QWidget*, QTreeWidget*>{ConfTabSheet, TreeView1Widget},
                               {UpdTabSheet, TreeView2},
                               {ContrTabSheet, ControlViewWidget}}) {
        tree->setHeaderHidden(true);
        auto* l = new QVBoxLayout(sheet);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(tree);
        PageControl1->addWidget(sheet);
    }
    leftLayout->addWidget(PageControl1);

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    NamePanel = new QLabel(right);
    NamePanel->setFrameShape(QFrame::Panel);
    rightLayout->addWidget(NamePanel);
    Panel = new QWidget(right);
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    EditorArea = new TEditorArea(Panel);
    panelLayout->addWidget(EditorArea);
    rightLayout->addWidget(Panel, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 700});
    outer->addWidget(split, 1);

    Panel3 = new QWidget(central);
    auto* logLayout = new QHBoxLayout(Panel3);
    logLayout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(Panel3);
    Memo1->setReadOnly(true);
    Memo1->setMaximumBlockCount(20000);
    Button1 = new QPushButton("Очистить", Panel3);
    connect(Button1, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    logLayout->addWidget(Memo1, 1);
    logLayout->addWidget(Button1, 0, Qt::AlignTop);
    Panel3->setVisible(false);
    outer->addWidget(Panel3);
    setCentralWidget(central);

    Panel7 = new QLabel("COM1", this);
    Panel7->setMinimumWidth(60);
    ComStatePanel = new QLabel("Откл.", this);
    ComStatePanel->setToolTip("Порт отключен");
    Panel6 = new QWidget(this);
    auto* bar = new QHBoxLayout(Panel6);
    bar->setContentsMargins(0, 0, 0, 0);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setFixedWidth(kProgressWidth);
    RecordLabel = new TClickLabel("Запись", [this] { ActionEndRecordExecute(); }, this);
    RecordLabel->setStyleSheet("color: red; font-weight: bold;");
    RecordLabel->setVisible(false);
    statusBar()->addPermanentWidget(RecordLabel);
    statusBar()->addPermanentWidget(ProgressBar1);
    statusBar()->addWidget(ComStatePanel);
    StatusText = new QLabel(this);
    StatusText->setObjectName("StatusText");
    // A long message never widens the window: it takes the room beside the
    // progress bar (FitStatusLine).
    StatusText->setMinimumWidth(1);
    statusBar()->addWidget(StatusText, 1);
    auto* fit = new TResizeWatch([this] { FitStatusLine(); }, this);
    StatusText->installEventFilter(fit);
    statusBar()->installEventFilter(fit);
}

void TMainForm::FitStatusLine()
{
    // The message and the bar share the room the other panels leave: the
    // message takes the width of its fullest form that shows whole, the bar
    // what is left, up to its usual width.  While a transfer runs the bar
    // keeps its width: it shows the transfer; so it does in the firmware
    // mode, whose update and its outcome the line tells at length.
    const int shared = StatusText->width() + ProgressBar1->width();
    const bool transfer = transfer_ != TTransfer::None || PageControl1->currentWidget() == UpdTabSheet;
    const int room = transfer ? shared - kProgressWidth : shared;
    QString shown = statusForms_.value(0);
    // A window not yet laid out has no width to fit to.
    if (StatusText->isVisible() && StatusTextWidth(shown) > room) {
        const auto fits = std::find_if(statusForms_.cbegin(), statusForms_.cend(),
                                       [&](const QString& form) { return StatusTextWidth(form) <= room; });
        if (fits != statusForms_.cend()) {
            shown = *fits;
        } else {
            // Not even the shortest form fits: it ends at the last word that
            // does, never in the middle of one.
            QStringList words = statusForms_.last().split(' ');
            do {
                words.removeLast();
                shown = words.join(' ') + "…";
            } while (!words.isEmpty() && StatusTextWidth(shown) > room);
        }
    }
    if (StatusText->text() != shown)
        StatusText->setText(shown);
    const QString whole = statusWhole_.isEmpty() ? statusForms_.value(0) : statusWhole_;
    QString hint = whole == shown ? QString() : whole;
    if (!portErrorAside_.isEmpty())
        hint = (hint.isEmpty() ? shown : hint) + "\n" + portErrorAside_;
    if (StatusText->toolTip() != hint)
        StatusText->setToolTip(hint);
    const int bar = transfer ? kProgressWidth : std::clamp(shared - StatusTextWidth(shown), 0, kProgressWidth);
    if (bar != ProgressBar1->width() || bar != ProgressBar1->minimumWidth())
        ProgressBar1->setFixedWidth(bar);
}

void TMainForm::BuildMenus()
{
    auto action = [this](const QString& text, const QKeySequence& key, auto handler) {
        auto* a = new QAction(text, this);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ActionLoadFromFile = action("&Импортировать...", QKeySequence("Ctrl+L"), &TMainForm::ActionLoadFromFileExecute);
    ActionLoadFromFile->setToolTip("Загрузить конфигурацию из файла");
    ActionSaveToFile = action("&Экспортировать...", QKeySequence("Ctrl+S"), &TMainForm::ActionSaveToFileExecute);
    ActionSaveToFile->setToolTip("Сохранить конфигурацию в файл");
    ActionSaveToFile->setEnabled(false);
    ActionLoadFromDevice = action("&Прочитать из прибора", QKeySequence("Ctrl+R"), [this] {
        DevicesListExit();
        if (Mode() == 0 && !MayDropChanges())
            return;
        StartTransfer(Mode() == 2 ? TTransfer::State : TTransfer::Read);
        Main.ActionLoadFromDeviceExecute();
        TransferMayHaveEnded();
    });
    ActionSaveToDevice = action("&Записать в прибор", QKeySequence("Ctrl+W"), [this] {
        StartTransfer(TTransfer::Write);
        Main.ActionSaveToDeviceExecute();
        TransferMayHaveEnded();
    });
    ActionExit = action("&Выход", QKeySequence("Alt+F4"), [this] { close(); });
    ActionStop = action("Стоп", QKeySequence(), [this] {
        transferStopped_ = true;
        if (BatchPage)
            BatchPage->Runner->Stop();
        Main.ActionStopExecute();
    });
    ActionStop->setEnabled(false);
    ActionOK = action("ОК", QKeySequence(), &TMainForm::ActionOKExecute);
    ActionOK->setToolTip("Применить изменения");
    ActionOK->setEnabled(false);
    ActionCancel = action("Отмена  ", QKeySequence(), &TMainForm::ActionCancelExecute);
    ActionCancel->setToolTip("Закрыть окно без применения изменений");
    ActionCancel->setEnabled(false);
    ActionApplyClose = action("ОК", QKeySequence(), &TMainForm::ActionApplyCloseExecute);
    ActionApplyClose->setToolTip("Запомнить конфигурацию и закрыть окно конфигурирования");
    ActionCancelClose = action("Отмена", QKeySequence(), &TMainForm::ActionCancelCloseExecute);
    ActionCancelClose->setToolTip("Отменить изменения и закрыть окно конфигурирования");
    for (QAction* a : {ActionApplyClose, ActionCancelClose}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    ActionAbout = action("&О программе...", QKeySequence(), &TMainForm::SetClick);
    ActionHelpContext = action("&Содержание", QKeySequence(), &TMainForm::ActionHelpContextExecute);
    ActionHelpIContext = action("Справка", QKeySequence(Qt::Key_F1), &TMainForm::ActionHelpIContextExecute);
    ActionCloseCfgAction = action("За&крыть конфигурацию", QKeySequence(), [this] {
        if (MayDropChanges())
            ActionCloseCfgActionExecute();
    });
    ActionDoReadKey = action("Считать ключ", QKeySequence(), &TMainForm::ActionDoReadKeyExecute);
    ActionBeginRecord = action("&Начать запись", QKeySequence(), &TMainForm::ActionBeginRecordExecute);
    ActionEndRecord = action("&Завершить", QKeySequence(), &TMainForm::ActionEndRecordExecute);
    ActionEndRecord->setVisible(false);
    ActionExecuteScript = action("&Выполнить скрипт", QKeySequence(), &TMainForm::ActionExecuteScriptExecute);
    addAction(ActionHelpIContext);

    QMenu* config = menuBar()->addMenu("&Конфигурация");
    config->addAction(ActionLoadFromDevice);
    config->addAction(ActionSaveToDevice);
    C1 = config->addMenu("&Создать конфигурацию");
    for (const ModelMenuItem& item : TModelTable::MenuItems()) {
        if (item.Caption.isEmpty()) {
            C1->addSeparator();
            continue;
        }
        QAction* a = C1->addAction(item.Caption);
        a->setData(item.TypeCode);
        connect(a, &QAction::triggered, this, [this, code = item.TypeCode] {
            if (MayDropChanges())
                Main.CreateDeviceItemClick(code);
        });
    }
    config->addAction(ActionCloseCfgAction);
    QMenu* scripts = config->addMenu("Скрип&ты");
    scripts->addAction(ActionBeginRecord);
    scripts->addAction(ActionEndRecord);
    scripts->addAction(ActionExecuteScript);
    config->addSeparator();
    config->addAction(ActionLoadFromFile);
    config->addAction(ActionSaveToFile);
    config->addSeparator();
    config->addAction(ActionExit);

    QMenu* edit = menuBar()->addMenu("&Правка");
    MenuApply = edit->addAction("&Принять изменения", ActionOK, &QAction::trigger);
    MenuRevert = edit->addAction("&Отменить изменения", ActionCancel, &QAction::trigger);
    menuBar()->addMenu("&Связь");
    QMenu* help = menuBar()->addMenu("&?");
    help->addAction(ActionHelpContext);
    help->addAction(ActionAbout);

    QToolBar* tools = addToolBar("Панель");
    tools->setObjectName("ToolBar");
    tools->setMovable(false);
    tools->addAction(ActionLoadFromDevice);
    tools->addAction(ActionSaveToDevice);
    tools->addAction(ActionStop);
    tools->addSeparator();
    tools->addAction(ActionLoadFromFile);
    tools->addAction(ActionSaveToFile);
    tools->addSeparator();
    tools->addAction(ActionOK);
    tools->addAction(ActionCancel);
    addToolBarBreak();
    QToolBar* link = addToolBar("Связь");
    link->setObjectName("LinkBar");
    link->setMovable(false);
    link->addWidget(Panel7);
    link->addWidget(Panel6);
}

QMenu* TMainForm::ConnectionMenu() const
{
    for (QAction* a : menuBar()->actions())
        if (a->text().remove('&') == "Связь")
            return a->menu();
    return nullptr;
}

// ---- lifecycle -----------------------------------------------------------------

namespace {
// The program's hints: light green, at most 240 pixels wide (longer texts
// wrap), shown for 10 seconds.
class THintStyle : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* help = static_cast<QHelpEvent*>(event);
        QString text = widget->toolTip();
        QRect area;
        // An item view's items carry their own hints: the one under the
        // mouse, kept while the mouse stays on that item.
        auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
        if (view && view->viewport() == widget) {
            const QModelIndex index = view->indexAt(help->pos());
            const QString item = index.data(Qt::ToolTipRole).toString();
            if (!item.isEmpty()) {
                text = item;
                area = view->visualRect(index);
            }
        }
        if (text.isEmpty())
            return false;
        ShowHintText(help->globalPos(), HintHtml(text), widget, area, kHintDisplayMs);
        return true;
    }
};
}  // namespace

QString HintHtml(const QString& text)
{
    // The hint's label takes the height of its text laid out wider than the
    // hint may be: a text left to wrap there would lose its last lines.
    // Broken into lines that fit, it is shown whole.  The room left is for
    // the hint's margins.
    constexpr int kTextWidth = kHintWidth - 16;
    const QFontMetrics metrics(QToolTip::font());
    QStringList lines;
    QString line;
    for (const QString& word : text.simplified().split(' ')) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > kTextWidth) {
            lines << line.toHtmlEscaped();
            line = word;
        } else {
            line = longer;
        }
    }
    lines << line.toHtmlEscaped();
    return "<p>" + lines.join("<br>") + "</p>";
}

std::function<void(const QPoint&, const QString&, QWidget*, const QRect&, int)> ShowHintText =
    [](const QPoint& pos, const QString& text, QWidget* widget, const QRect& rect, int msecs) {
        QToolTip::showText(pos, text, widget, rect, msecs);
    };

void InstallHintStyle()
{
    static QPointer<THintStyle> installed;
    if (installed || !qApp)
        return;
    installed = new THintStyle(qApp);
    qApp->installEventFilter(installed);
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, QColor(0xC0, 0xDC, 0xC0));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(palette);
    qApp->setStyleSheet(qApp->styleSheet() +
                        "QToolTip { background-color: #C0DCC0; color: black; max-width: " + QString::number(kHintWidth) +
                            "px; }");
}

void TMainForm::FormCreate()
{
    InstallHintStyle();
    Panel3->setVisible(DebugFlag);
    Main.LogShown = DebugFlag;
    auto settings = OpenSettings();
    FirmwareDir = settings->value("Config/FirmwareDir").toString();
    if (FirmwareDir.isEmpty())
        FirmwareDir = QCoreApplication::applicationDirPath() + "/Firmware";
    QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (appData.isEmpty())
        appData = QCoreApplication::applicationDirPath();
    PlacesDir = appData + "/VarskFyx/Places";
    if (!QDir().mkpath(PlacesDir))
        ShowMessage("Не удалось создать папку!");
    TSerialPortList::Refresh(*settings);
    // The connection setup: the last profile and its selected object.
    // The UDP link's session must stand before the profile selects its link.
    auto* udp = TUdpSession::Of(&Main) ? TUdpSession::Of(&Main) : new TUdpSession(Main);
    NetworkBar = new TNetworkBar(Main, PlacesDir, Panel6);
    NetworkBar->StartUdpSearch = [udp](TEchoListForm* form) {
        const QPointer<TEchoListForm> window(form);
        udp->StartSearch([window](const Udp::HardwareAddress& address) {
            if (window)
                window->AddModuleEcho(window, address.data());
        });
    };
    Panel6->layout()->addWidget(NetworkBar);
    NetworkBar->SetModeSelectorSimple = [this](bool simple) {
        if (simple == SelectCombo->isEditable())
            return;
        SelectCombo->setEditable(simple);
        if (QLineEdit* field = SelectCombo->lineEdit()) {
            // Typing completes no mode: a mode is chosen from the list only.
            field->setCompleter(nullptr);
            field->setValidator(new TModeInForce(SelectCombo, field));
        }
    };
    if (QMenu* links = ConnectionMenu()) {
        links->addAction(NetworkBar->ActionSelectProfile);
        links->addAction(NetworkBar->ActionChangeDev);
    }
    NetworkBar->ShowSelectedObject();
    Main.OwnNetAddress = 4095;
    Main.Timer2.start();
    ShowLinkState();
    UpdateActions();
}

bool TMainForm::MayDropChanges()
{
    if (!Main.ConfigurationPage() || (!Main.ChangesUnsaved && !(editor_ && editor_->Modified)))
        return true;
    return AskRiskyYesNo("Изменения конфигурации не записаны в прибор и не сохранены в файл.\n"
                         "Они будут потеряны. Продолжить?");
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (ApplicationTag == 0 && !MayDropChanges()) {
        event->ignore();
        return;
    }
    ProgFormClose();
    DropBoxesAside();
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}

int TMainForm::ShowModal()
{
    ModalResult = 2;  // the close button
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    const auto connection = connect(this, &TMainForm::closed, &loop, &QEventLoop::quit);
    show();
    loop.exec();
    disconnect(connection);
    setWindowModality(Qt::NonModal);
    return ModalResult;
}

void TMainForm::ActionApplyCloseExecute()
{
    ActionOKExecute();
    const TSessionEngine::TUserWait wait(Main);
    const auto answer = QMessageBox::question(this, Title(), "Запомнить новую конфигурацию объектового прибора?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return;
    ModalResult = answer == QMessageBox::Yes ? 1 : 2;
    hide();
    Q_EMIT closed();
}

void TMainForm::ActionCancelCloseExecute()
{
    ModalResult = 2;
    hide();
    Q_EMIT closed();
}

void TMainForm::ProgFormClose()
{
    if (ProgressForm) {
        ProgressForm->Timer1.stop();
        ProgressForm->OnClosed = nullptr;
        ProgressForm->deleteLater();
        ProgressForm = nullptr;
    }
    Main.ClearConfigQueue();
    Main.ClearControlQueue();
    Main.SetIdleFlag(1);
    Main.OnQueueEmpty = nullptr;
    Main.StopResponseTimer();
    Main.PortState = TLinkState::Closed;
    ShowLinkState();
    auto settings = OpenSettings();
    settings->setValue("Config/FirmwareDir", FirmwareDir);
}

void TMainForm::FormDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    Main.SelectPort(QString());
    if (Main.IOUnit) {
        Main.IOUnit->OnData = nullptr;
        Main.IOUnit->OnWriteDone = nullptr;
        Main.IOUnit->Close();
    }
    Main.Timer2.stop();
    if (Main.CloseUsb)
        Main.CloseUsb();
    if (Main.CloseReceiverChannel)
        Main.CloseReceiverChannel();
}

// ---- state shown -------------------------------------------------------------------

void TMainForm::ShowLinkState()
{
    Panel7->setText(Main.PortName);
    QString colour;
    switch (Main.PortState) {
    case TLinkState::Open:
        colour = palette().color(QPalette::WindowText).name();
        break;
    case TLinkState::Closed:
        colour = "#808080";
        break;
    case TLinkState::Error:
        colour = "#ff0000";
        break;
    }
    Panel7->setStyleSheet("color: " + colour + ";");
    ComStatePanel->setText(Main.ComStateText);
    ComStatePanel->setToolTip(Main.PortState == TLinkState::Error ? Main.LastPortError : QString());
    const QString shown = statusForms_.value(0);
    if (Main.PortState == TLinkState::Error && !Main.LastPortError.isEmpty()) {
        if (Main.PortRetrying() && transfer_ == TTransfer::None && !shown.isEmpty() && shown != portErrorShown_) {
            // The watchdog's try leaves what the line says (a transfer's
            // end): the link's error joins its hint.
            portErrorAside_ = Main.LastPortError;
            FitStatusLine();
        } else {
            ShowStatus(Main.LastPortError);
            portErrorShown_ = statusForms_.value(0);
        }
        return;
    }
    if (!portErrorAside_.isEmpty()) {
        portErrorAside_.clear();
        FitStatusLine();
    }
    if (!portErrorShown_.isEmpty()) {
        // The link's error shown last no longer holds (another link, or the
        // port opened again): the line does not keep it.
        if (statusForms_.value(0) == portErrorShown_)
            ShowStatus(QString());
        portErrorShown_.clear();
    }
}

void TMainForm::UpdateActions()
{
    const bool busy = Main.IsBusy();
    const bool configuration = Main.ConfigurationPage() != nullptr;
    ActionLoadFromDevice->setEnabled(!busy);
    ActionSaveToDevice->setEnabled(!busy && configuration);
    ActionCloseCfgAction->setEnabled(!busy && configuration);
    ActionStop->setEnabled(busy);
    const bool editable = editor_ && editor_->Modified && PageControl1->currentWidget() == ConfTabSheet;
    ActionOK->setEnabled(editable);
    ActionCancel->setEnabled(editable);
    MenuApply->setEnabled(editable);
    MenuRevert->setEnabled(editable);
    const bool files = !Main.OnQueueEmpty && Mode() == 0;
    ActionLoadFromFile->setEnabled(files);
    ActionSaveToFile->setEnabled(files && Main.ConfigurationPage());
    ActionBeginRecord->setVisible(!Main.Recording);
    ActionEndRecord->setVisible(Main.Recording);
    UpdateTitle();
}

// ---- what the window says ------------------------------------------------------

void TMainForm::ShowStatus(const QString& text)
{
    ShowStatusForms({text});
}

void TMainForm::ShowStatusForms(const QStringList& forms, const QString& whole)
{
    // One line: a message of several lines is joined.
    const auto oneLine = [](const QString& text) { return QString(text).replace('\n', ' ').simplified(); };
    statusForms_.clear();
    for (const QString& form : forms)
        statusForms_ << oneLine(form);
    if (statusForms_.isEmpty())
        statusForms_ << QString();
    statusWhole_ = oneLine(whole);
    portErrorAside_.clear();
    FitStatusLine();
}

int TMainForm::StatusTextWidth(const QString& text) const
{
    const QMargins margins = StatusText->contentsMargins();
    return StatusText->fontMetrics()
               .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, 1000), int(StatusText->alignment()), text)
               .width() +
           margins.left() + margins.right() + 2 * StatusText->margin();
}

void TMainForm::NameRefusedWrites(QStringList& named, QStringList& answered) const
{
    for (const TSessionEngine::TWriteOutcome& w : Main.RefusedWrites()) {
        named << w.Name;
        answered << w.LoggedName + " — «" + w.Refusal + "»";
    }
}

QString TMainForm::ConfigurationName() const
{
    if (!Main.ConfigurationPage())
        return {};
    if (!cfgFile_.isEmpty())
        return QFileInfo(cfgFile_).fileName();
    // While a state view is shown, the panel names the device on the line,
    // not the configuration.
    if (&Main.ConfigurationInfo() != &Main.DeviceInfo)
        return Main.ConfigurationInfo().NamePanelText().trimmed();
    return NamePanel->text().trimmed();
}

void TMainForm::UpdateTitle()
{
    if (Main.ConfigurationPage() != titledPage_) {
        // Another configuration: it names itself after its device until it
        // is saved.
        titledPage_ = Main.ConfigurationPage();
        cfgFile_.clear();
    }
    const QString name = ConfigurationName();
    // Marked too while the device lacks a relay table change it refused,
    // saved in a file or not.
    const bool changed = Main.ConfigurationPage() &&
                         (Main.ChangesUnsaved || Main.TableChangesPending() || (editor_ && editor_->Modified));
    const QString title = name.isEmpty() ? Title() : name + (changed ? " *" : "") + " - " + Title();
    if (windowTitle() != title)
        setWindowTitle(title);
}

void TMainForm::StartTransfer(TTransfer transfer)
{
    transfer_ = transfer;
    transferProblem_.clear();
    transferStopped_ = false;
    ShowStatus(transfer == TTransfer::Read          ? "Чтение конфигурации из прибора..."
               : transfer == TTransfer::State       ? "Чтение состояния прибора..."
               : transfer == TTransfer::SingleWrite ? "Запись изменения в прибор..."
                                                    : "Запись конфигурации в прибор...");
}

void TMainForm::SingleWriteEnded(bool written, const QString& why)
{
    const QString reason = why.isEmpty() ? transferProblem_ : why;
    if (transfer_ == TTransfer::SingleWrite)
        transfer_ = TTransfer::None;
    transferProblem_.clear();
    const TStillRefused still = Main.StillRefusedTableChanges();
    if (written) {
        const QString head = "Изменение записано в прибор.";
        ShowAndLog(still.WrittenForms(head), head + still.Logged());
        UpdateTitle();
        return;
    }
    if (const TWriteCut* cut = Main.WriteCutOff(); cut && cut->Taken > 0 && !cut->Whole) {
        ShowAndLog(cut->StatusForms(), cut->Logged() + " Изменение осталось в конфигурации.");
        UpdateTitle();
        return;
    }
    // What the device took and what it refused: the status line names the
    // refused records short, the log names every record with the device's
    // answer.
    QStringList refusedShort;
    QStringList refusedLong;
    NameRefusedWrites(refusedShort, refusedLong);
    QStringList taken;
    for (const TSessionEngine::TWriteOutcome& w : Main.TakenWrites())
        taken << w.LoggedName;
    const QString head =
        taken.isEmpty() ? "Изменение не записано в прибор." : "Изменение записано в прибор не полностью.";
    QString logged = head;
    if (!taken.isEmpty())
        logged += " Прибор принял: " + taken.join(", ") + ".";
    if (!refusedLong.isEmpty())
        logged += " Прибор не принял: " + refusedLong.join("; ") + ".";
    // Any other reason the write stopped for.
    if (!reason.isEmpty() && (refusedLong.isEmpty() || !why.isEmpty()))
        logged += " " + QString(reason).replace('\n', ' ').simplified();
    logged += taken.isEmpty() ? " Оно осталось в конфигурации." : " Изменение осталось в конфигурации.";
    logged += still.Logged();
    QStringList status;
    if (!refusedShort.isEmpty() && why.isEmpty())
        status = NamedForms(head + " Прибор не принял: ", refusedShort, ".", head);
    else if (!reason.isEmpty())
        status = QStringList{head + " " + reason, head};
    else
        status = QStringList{head};
    ShowAndLog(still.Added(status), logged);
    UpdateTitle();
}

void TMainForm::ChangeKeptOffline()
{
    ShowAndLog({"Изменение внесено только в конфигурацию. Запишите её командой «Записать в прибор»."},
               "Изменение внесено в конфигурацию, в прибор не записано: конфигурация не прочитана из прибора. "
               "Запишите её командой «Записать в прибор».");
    UpdateTitle();
}

void TMainForm::ShowAndLog(const QString& text)
{
    ShowStatus(text);
    Main.LogAlways(TSessionEngine::TimePrefix() + text);
}

void TMainForm::ShowAndLog(const QStringList& forms, const QString& logged)
{
    ShowStatusForms(forms, logged);
    Main.LogAlways(TSessionEngine::TimePrefix() + logged);
}

void TMainForm::ShowFailure(const QString& head, const QString& reason)
{
    // The reason was said whole already (its box, the log): the line keeps
    // it while it fits, and otherwise says what failed, the reason in its
    // hint.
    ShowStatusForms({head + ": " + reason, head + "."});
}

bool TMainForm::StateReadAnswered()
{
    // The state view keeps the engine in its exchange until the view is left
    // (its panel polls the device): the read has ended once the device has
    // told who it is and nothing is queued or awaited.
    return Main.IdleFlag() == 0 && Main.DeviceInfo.TypeCode() != 0 && Main.ConfigQueue.IsEmpty() &&
           Main.ControlQueue.IsEmpty() && !Main.OnQueueEmpty && !transferStopped_;
}

void TMainForm::TransferMayHaveEnded()
{
    if (transfer_ == TTransfer::State && StateReadAnswered()) {
        transfer_ = TTransfer::None;
        if (transferProblem_.isEmpty())
            ShowStatus("Состояние прибора прочитано.");
        else
            ShowFailure("Чтение состояния не выполнено", transferProblem_);
        return;
    }
    if (transfer_ == TTransfer::None || Main.IsBusy() || Main.IdleFlag() != 1 || !Main.ConfigQueue.IsEmpty())
        return;
    // A single write's end is reported by the engine (SingleWriteEnded).
    if (transfer_ == TTransfer::SingleWrite)
        return;
    // The transfer ended without reaching its end (a whole transfer's end
    // rebuilds the tree and is reported there).
    const bool read = transfer_ != TTransfer::Write;
    if (transfer_ == TTransfer::State) {
        // The state is polled until the view is left: leaving it is no failure.
        transfer_ = TTransfer::None;
        if (!transferProblem_.isEmpty())
            ShowFailure("Чтение состояния не выполнено", transferProblem_);
        else if (transferStopped_)
            ShowStatus("Чтение состояния остановлено.");
        else if (!Main.LastPortError.isEmpty() && Main.PortState != TLinkState::Open)
            ShowFailure("Чтение состояния не выполнено", Main.LastPortError);
        else
            ShowStatus(QString());
        return;
    }
    transfer_ = TTransfer::None;
    const QString failed = read ? "Чтение не выполнено" : "Запись не выполнена";
    const TWriteCut* cut = read ? nullptr : Main.WriteCutOff();
    if (cut && cut->Taken > 0) {
        ShowAndLog(cut->StatusForms(), cut->Logged());
        UpdateTitle();
    } else if (!transferProblem_.isEmpty()) {
        ShowFailure(failed, transferProblem_);
    } else if (transferStopped_) {
        ShowStatus(read ? "Чтение остановлено." : "Запись остановлена.");
    } else if (!Main.LastPortError.isEmpty() && Main.PortState != TLinkState::Open) {
        ShowFailure(failed, Main.LastPortError);
    } else {
        ShowStatus(read ? "Чтение не выполнено." : "Запись не выполнена.");
    }
}

// ---- TPageHost ----------------------------------------------------------------

QTreeWidget* TMainForm::TreeView1()
{
    return TreeView1Widget;
}

QTreeWidget* TMainForm::ControlView()
{
    return ControlViewWidget;
}

void TMainForm::ShowEditor(TEditForm* editor)
{
    if (editor == editor_) {
        // One editor shown again for another node is bound to that node.
        if (editor && !editor->IsStatusPage() && selectedNode_)
            editorNode_ = selectedNode_;
        return;
    }
    Panel->setUpdatesEnabled(false);
    if (TEditForm* old = editor_) {
        // The editor may be inside one of its own handlers (a click on its
        // list, its OK): it is closed now and destroyed once control is back
        // in the event loop.
        old->close();
        old->hide();
        old->deleteLater();
    }
    editor_ = editor;
    editorOrphaned_ = false;
    // The node the editor is bound to: the selected one when it opens.
    editorNode_ = editor && !editor->IsStatusPage() ? selectedNode_ : nullptr;
    EditorArea->Host(editor);
    Panel->setUpdatesEnabled(true);
}

TEditForm* TMainForm::ShownEditor()
{
    return editor_;
}

void TMainForm::ListClick(QListWidget* list)
{
    // A selection made for the user passes the same guard as a click in the tree.
    if (!TreeView1Changing())
        return;
    SelectChildByListItem(TreeView1Widget, list);
}

bool TMainForm::NodeAmongRows(QTreeWidgetItem* node, const QModelIndex& parent, int first, int last) const
{
    // The node itself, or one of its ancestors, is among the rows.
    for (; node; node = node->parent()) {
        const QModelIndex index = TreeView1Widget->indexFromItem(node);
        if (index.parent() == parent && index.row() >= first && index.row() <= last)
            return true;
    }
    return false;
}

void TMainForm::NodesRemoved(const QModelIndex& parent, int first, int last)
{
    if (NodeAmongRows(selectedNode_, parent, first, last))
        selectedNode_ = nullptr;
    if (NodeAmongRows(editorNode_, parent, first, last))
        EditorNodeGoing();
}

void TMainForm::EditorNodeGoing()
{
    editorNode_ = nullptr;
    editorOrphaned_ = true;
    // An editor's field may update the node when it loses the focus: it
    // loses it now, while the node is still there, and not when the closing
    // editor hands the focus on after the node is freed.
    if (QWidget* focused = QApplication::focusWidget(); focused && editor_ && editor_->isAncestorOf(focused))
        focused->clearFocus();
}

QString TMainForm::OutputPresetsDir()
{
    return QFileInfo(PlacesDir).path() + "/CfgOutsPresets/" + QString::number(Main.DeviceInfo.TypeCode()) +
           "/Presets";
}

void TMainForm::StartCodeRead(int mode)
{
    if (ProgressForm)
        return;
    auto* form = new TProgressForm(&Main, this);
    ProgressForm = form;
    // The user the selected node stands for: its state index is the user's number.
    QTreeWidgetItem* node = TreeView1Widget->currentItem();
    const int user = node ? qMax(0, StateIndex(node)) : 0;
    form->Timer1.setInterval(Main.IsIPLink() ? 10000 : 1000);
    form->OnClosed = [this, form] {
        ProgressForm = nullptr;
        form->deleteLater();
        Main.ClearConfigQueue();
        Main.ClearControlQueue();
        Main.SetIdleFlag(1);
        Main.OnQueueEmpty = nullptr;
        Main.StopResponseTimer();
    };
    form->SetMode(mode, user);
    // A cancelled access-code prompt has stopped the exchange and the wait.
    if (ProgressForm != form)
        return;
    form->show();
    form->Tick();
    form->Timer1.start();
}

void TMainForm::DoReadCodeClick()
{
    StartCodeRead(3);
}

void TMainForm::ActionDoReadKeyExecute()
{
    StartCodeRead(Main.IsIPLink() ? 21 : 1);
}

void TMainForm::CloseWaitWindow()
{
    if (ProgressForm)
        ProgressForm->close();
}

// ---- TEngineUi -----------------------------------------------------------------

std::optional<QString> TMainForm::AskAccessCode()
{
    const TSessionEngine::TUserWait wait(Main);
    TRegForm dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        if (transfer_ != TTransfer::None)
            transferProblem_ = "Код доступа не введён.";
        return std::nullopt;
    }
    return dialog.PasswordEdit->text();
}

std::optional<QString> TMainForm::AskText(const QString& prompt, bool password)
{
    const TSessionEngine::TUserWait wait(Main);
    bool ok = false;
    const QString text = QInputDialog::getText(this, Title(), prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

bool TMainForm::AskYesNo(const QString& text)
{
    const TSessionEngine::TUserWait wait(Main);
    return AskYesNoBox(this, text, std::exchange(riskyQuestion_, false));
}

bool TMainForm::AskRiskyYesNo(const QString& text)
{
    // The question goes the way every question goes; only its box differs.
    riskyQuestion_ = true;
    const bool yes = AskYesNo(text);
    riskyQuestion_ = false;
    return yes;
}

void TMainForm::ShowMessage(const QString& text)
{
    if (transfer_ != TTransfer::None)
        transferProblem_ = text;
    ShowStatus(text);
    // A reply that raises a message in the middle of an exchange (a record
    // the device answered short) does not hold the exchange up: the box
    // waits for the user's OK while the exchange goes on underneath.
    if (Main.HandlingReply() && Main.WaitsOnDevice()) {
        ShowBoxAside(text);
        return;
    }
    const TSessionEngine::TUserWait wait(Main);
    QMessageBox::information(this, Title(), text);
}

void TMainForm::ShowBoxAside(const QString& text)
{
    boxesAside_ << text;
    OpenNextBoxAside();
}

void TMainForm::OpenNextBoxAside()
{
    if (boxAside_ || boxesAside_.isEmpty() || destroyed_)
        return;
    // Opened at once, without an event loop of its own: the handler that
    // raised it returns, and nothing else runs inside it meanwhile.
    auto* box = new QMessageBox(QMessageBox::Information, Title(), boxesAside_.takeFirst(), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    boxAside_ = box;
    connect(box, &QDialog::finished, this, [this] {
        boxAside_ = nullptr;
        OpenNextBoxAside();
    });
    box->open();
}

void TMainForm::DropBoxesAside()
{
    boxesAside_.clear();
    if (QMessageBox* box = boxAside_) {
        boxAside_ = nullptr;
        box->disconnect(this);
        delete box;
    }
}

void TMainForm::Beep()
{
    QApplication::beep();
}

int TMainForm::Mode()
{
    return SelectCombo->currentIndex();
}

bool TMainForm::ApplyPendingEdit()
{
    if (!TreeView1Widget->currentItem() || !editor_ || !editor_->Modified)
        return true;
    try {
        editor_->Apply();
        Main.ChangesUnsaved = true;
        return true;
    } catch (const std::exception& e) {
        // A transfer that stops here says why.
        if (transfer_ != TTransfer::None)
            transferProblem_ = ErrorText(e);
        if (!AskYesNo(TEditForm::CorrectOrRevertText(ErrorText(e))) && editor_)
            editor_->Revert();
        return false;
    }
}

void TMainForm::SetEditorModified()
{
    if (editor_)
        editor_->Modified = true;
}

void TMainForm::ClearTree()
{
    TreeView1Widget->clear();
}

void TMainForm::RebuildTree()
{
    // A whole read or write has ended.
    QStringList named;
    QStringList answered;
    if (transfer_ == TTransfer::Write)
        NameRefusedWrites(named, answered);
    if (transfer_ == TTransfer::Read && Main.ReadIncomplete && !Main.ShortRecords().isEmpty()) {
        // Records that came short: the read ends as a stopped one does, and
        // says which records they were (the log all of them).
        const QStringList& records = Main.ShortRecords();
        const QString bare = "Конфигурация прочитана из прибора не полностью.";
        const QString head = bare + " Неполные ответы прибора: ";
        transfer_ = TTransfer::None;
        ShowAndLog(NamedForms(head, Main.ShortRecordNames(), ".", bare), head + records.join(", ") + ".");
    } else if (!named.isEmpty()) {
        // The write went on past the records the device refused: it is not
        // all in the device, and the configuration stays marked so.
        const QString bare = "Конфигурация записана в прибор не полностью.";
        const QString head = bare + " Прибор не принял: ";
        transfer_ = TTransfer::None;
        ShowAndLog(NamedForms(head, named, ".", bare), head + answered.join("; ") + ".");
    } else if (transfer_ == TTransfer::Read || transfer_ == TTransfer::Write) {
        const bool read = transfer_ == TTransfer::Read;
        transfer_ = TTransfer::None;
        ShowStatus(read ? "Конфигурация прочитана из прибора." : "Конфигурация записана в прибор.");
    }
    TCommForm* page = Page();
    const QList<TNodeStep> selected = NodePath(TreeView1Widget->currentItem());
    TreeView1Widget->Changing = nullptr;
    if (page)
        page->DetachTreeEvents();
    struct Restore
    {
        TMainForm* self;
        ~Restore()
        {
            self->TreeView1Widget->setUpdatesEnabled(true);
            self->TreeView1Widget->Changing = [s = self] { return s->TreeView1Changing(); };
        }
    } restore{this};
    TreeView1Widget->setUpdatesEnabled(false);
    TreeView1Widget->clear();
    if (page)
        page->BuildTree(TreeView1Widget);
    SortTreeByState(TreeView1Widget);
    TreeView1Widget->setUpdatesEnabled(true);
    if (page)
        page->AttachTreeEvents();
    // The node selected before, found again step by step from the top: each
    // group on the way is opened before its children are looked at (opening
    // a group may fill it anew).  A node the new tree does not hold gives
    // way to its nearest ancestor that it does hold.
    QTreeWidgetItem* target = nullptr;
    for (const TNodeStep& step : selected) {
        if (target && !target->isExpanded())
            target->setExpanded(true);
        QTreeWidgetItem* next = FindChildNode(TreeView1Widget, target, step);
        if (!next)
            break;
        target = next;
    }
    if (target) {
        TreeView1Widget->setFocus();
        TreeView1Widget->setCurrentItem(target);
        TreeView1Widget->scrollToItem(target);
    }
}

void TMainForm::PageAttached(TDevicePage*) {}

bool TMainForm::ShowTimeDelta(const QString& text)
{
    if (!TPageHost::TimeDeltaEdit)
        return false;
    TPageHost::TimeDeltaEdit->setText(text);
    return true;
}

// ---- tree guard, OK and Cancel ----------------------------------------------------

bool TMainForm::ApplyWithPrompt(TEditForm* editor)
{
    try {
        editor->Apply();
        Main.ChangesUnsaved = true;
        return true;
    } catch (const std::exception& e) {
        if (AskYesNo(TEditForm::CorrectOrRevertText(ErrorText(e))))
            return false;
        if (editor_)
            editor->Revert();
        return true;
    }
}

bool TMainForm::TreeView1Changing()
{
    const bool statusPage = editor_ && editor_->IsStatusPage();
    if (Main.IsBusy() && !statusPage)
        return false;
    if (!TreeView1Widget->currentItem())
        return true;
    if (!editor_ || !editor_->Modified) {
        if (statusPage) {
            Main.SetIdleFlag(1);
            Main.ClearConfigQueue();
            Main.ClearControlQueue();
        }
        return true;
    }
    if (ApplicationTag != 0)
        return ApplyWithPrompt(editor_);
    Beep();
    if (AskYesNo("Имеются несохраненные изменения конфигурации. Применить?"))
        return ApplyWithPrompt(editor_);
    // No: the change stays out of the configuration and the device.  The
    // editor drops it now, so that nothing that starts before the next
    // editor replaces this one (a state panel's first poll) applies it.
    editor_->Revert();
    editor_->Modified = false;
    return true;
}

void TMainForm::ActionOKExecute()
{
    if (!editor_ || !editor_->Modified)
        return;
    try {
        const int queued = Main.ConfigQueue.Count();
        editor_->Apply();
        Main.ChangesUnsaved = true;
        if (Main.Recording) {
            Main.RecordRequests();
            // An apply that sent nothing to a device adds nothing to the
            // script: said, not left to the counter.
            if (Main.ConfigQueue.Count() <= queued) {
                const QString text = QStringLiteral("В скрипт ничего не добавлено: изменение не дало запросов к прибору");
                Main.LogAlways(text);
                ShowStatus(text);
            }
        }
    } catch (const std::exception& e) {
        if (!AskYesNo(TEditForm::CorrectOrRevertText(ErrorText(e))) && editor_)
            editor_->Revert();
    }
}

void TMainForm::ActionCancelExecute()
{
    if (editor_)
        editor_->Revert();
}

void TMainForm::ActionCloseCfgActionExecute()
{
    ShowEditor(nullptr);
    TreeView1Widget->clear();
    Main.SetPage(nullptr);
    NamePanel->clear();
    UpdateActions();
    SelectComboClick();
}

void TMainForm::ScrollTimerTimer()
{
    if (!dragging_)
        return;
    QTreeWidget* tree = TreeView1Widget;
    const QPoint p = tree->viewport()->mapFromGlobal(QCursor::pos());
    const int height = tree->viewport()->height();
    const bool inside = p.x() >= 0 && p.x() < tree->viewport()->width();
    const bool top = p.y() > 0 && p.y() < 30;
    const bool bottom = p.y() > height - 16 - 30 && p.y() < height;
    if (edgeCount_ > 10 && inside && (top || bottom)) {
        QScrollBar* bar = tree->verticalScrollBar();
        const int step = top ? -1 : 1;
        bar->setValue(bar->value() + step);
        if (p.x() != lastCursor_.x())
            bar->setValue(bar->value() + step);
        if (tree->itemAt(p))
            restCount_ = 0;
    }
    edgeCount_ = (top || bottom) ? edgeCount_ + 1 : 0;
    if (inside && restCount_ > 10)
        if (QTreeWidgetItem* node = tree->itemAt(p); node && node->childCount() > 0 && !node->isExpanded())
            node->setExpanded(true);
    restCount_ = p == lastCursor_ ? restCount_ + 1 : 0;
    lastCursor_ = p;
}

// ---- files -------------------------------------------------------------------------

QString TMainForm::ConfigFileDir()
{
    const QString dir = OpenSettings()->value(ConfigFileDirKey).toString();
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void TMainForm::RememberConfigFileDir(const QString& fileName)
{
    OpenSettings()->setValue(ConfigFileDirKey, QFileInfo(fileName).absolutePath());
}

void TMainForm::ActionLoadFromFileExecute()
{
    if (!MayDropChanges())
        return;
    const QString name = AskOpenFile();
    if (!name.isEmpty())
        ImportFile(name);
}

void TMainForm::ActionSaveToFileExecute()
{
    if (!Main.CurrentPage())
        return;
    const QString name = AskSaveFile();
    if (!name.isEmpty())
        ExportFile(name);
}

bool TMainForm::ImportFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(file.errorString());
        return false;
    }
    const DeviceInfoRecord infoBefore = Main.DeviceInfo;
    const auto zonesBefore = Main.ZoneFunctionCodes;
    TDevicePage* fresh = nullptr;
    try {
        const TConfigFileHead head = ReadConfigFileHead(file);
        ShowEditor(nullptr);
        // A new page takes the file; the configuration on screen stays
        // current until the file has loaded whole.
        fresh = LoadConfigBody(head, file, &Main);
        if (!fresh) {
            ShowMessage(TModelTable::RefusalMessage(head.TypeCode));
            throw TFileError("BadFormat");
        }
        Main.SetPage(fresh);
        TDevicePage* page = fresh;
        fresh = nullptr;
        PageAttached(page);
        page->AttachTreeEvents();
        page->OnQueueEmpty();
        NamePanel->setText(Main.DeviceInfo.NamePanelText());
        titledPage_ = page;
        cfgFile_ = fileName;
        RememberConfigFileDir(fileName);
        UpdateActions();
        ShowStatus("Конфигурация загружена из файла " + QFileInfo(fileName).fileName() + ".");
        return true;
    } catch (const std::exception&) {
        delete fresh;
        Main.DeviceInfo = infoBefore;
        Main.ZoneFunctionCodes = zonesBefore;
        Beep();
        Main.OnQueueEmpty = nullptr;
        Main.SetIdleFlag(1);
        ShowMessage("Не удалось загрузить конфигурацию из файла:\n'" + fileName + "'!");
        return false;
    }
}

bool TMainForm::ExportFile(const QString& fileName)
{
    TDevicePage* page = Main.CurrentPage();
    if (!page)
        return false;
    if (Main.ReadIncomplete &&
        !AskRiskyYesNo("Конфигурация прочитана из прибора не полностью.\nВсё равно сохранить её?"))
        return false;
    try {
        if (QFileInfo(fileName).suffix().toUpper() == "TXT") {
            page->SaveReport(fileName);
        } else {
            page->SaveToFile(fileName);
            Main.ChangesUnsaved = false;
            titledPage_ = page;
            cfgFile_ = fileName;
        }
        RememberConfigFileDir(fileName);
        UpdateActions();
        ShowStatus("Сохранено в файл " + QFileInfo(fileName).fileName() + ".");
        return true;
    } catch (const std::exception& e) {
        Beep();
        ShowMessage(ErrorText(e));
        return false;
    }
}

// ---- modes and service commands --------------------------------------------------

void TMainForm::LeaveFirmwareUpdate()
{
    if (Main.ProgrammingMode)
        Main.SetProgrammingMode(false);
    if (FirmwarePage)
        FirmwarePage->hide();
}

void TMainForm::ShowFirmwarePage()
{
    if (!FirmwarePage && CreateFirmwarePage)
        FirmwarePage = CreateFirmwarePage();
    if (!FirmwarePage)
        return;
    EditorArea->Host(FirmwarePage);
    if (auto* page = qobject_cast<TFormProgFrm*>(FirmwarePage))
        page->Button2->setVisible(Main.IsIPLink());
    FirmwarePage->setVisible(true);
}

TFormProgFrm* TMainForm::NewFirmwarePage()
{
    auto* page = new TFormProgFrm(Main, FirmwareDir, Panel);
    page->InitAction = [this, page] { RunDeviceInit(&Main, 500, page); };
    page->Dialogue.MarkLinkIndicator = [this] { Panel7->setStyleSheet("color: #ff0000;"); };
    return page;
}

void TMainForm::SelectComboClick()
{
    if (Main.IsBusy())
        Main.ActionStopExecute();
    // Leaving the configuration with an editor's pending change asks as
    // leaving its node does.
    if (SelectCombo->currentIndex() != 0 && PageControl1->currentWidget() == ConfTabSheet && editor_ &&
        editor_->Modified && !TreeView1Changing()) {
        SelectCombo->setCurrentIndex(0);
        return;
    }
    // Outside the state view the configuration it kept aside is current
    // again, as it was.
    if (SelectCombo->currentIndex() != 2) {
        ShowEditor(nullptr);
        Main.RestoreConfiguration();
    }
    switch (SelectCombo->currentIndex()) {
    case 0:
        LeaveFirmwareUpdate();
        ShowEditor(nullptr);
        if (TreeView1Widget->topLevelItemCount() > 0) {
            TreeView1Widget->setCurrentItem(nullptr);
            TreeView1Widget->setCurrentItem(TreeView1Widget->topLevelItem(0));
        }
        PageControl1->setCurrentWidget(ConfTabSheet);
        Main.OnQueueEmpty = nullptr;
        if (Main.DirectFraming)
            Main.OpenPort();
        break;
    case 2:
        LeaveFirmwareUpdate();
        ShowEditor(nullptr);
        PageControl1->setCurrentWidget(ContrTabSheet);
        Main.KeepConfiguration();
        PageControl1Change();
        if (Main.DirectFraming)
            Main.OpenPort();
        break;
    default:
        LeaveFirmwareUpdate();
        ShowEditor(nullptr);
        ShowFirmwarePage();
        PageControl1->setCurrentWidget(UpdTabSheet);
        break;
    }
    // The mode decides whether the progress bar keeps its width.
    FitStatusLine();
    PageControl1->repaint();
}

void TMainForm::PageControl1Change()
{
    if (PageControl1->currentWidget() != ContrTabSheet)
        return;
    if (TCommForm* page = Page())
        page->ControlViewChange(ControlViewWidget->topLevelItem(0));
}

int TMainForm::HelpContextForFocus()
{
    if (ControlViewWidget->hasFocus())
        return 34;
    // A field of the shown editor answers as its node in the tree does.
    QWidget* focus = QApplication::focusWidget();
    const bool inEditor = editor_ && focus && editor_->isAncestorOf(focus);
    if (!TreeView1Widget->hasFocus() && !inEditor)
        return 0;
    if (editor_ && editor_->HelpContext != 0)
        return editor_->HelpContext;
    QTreeWidgetItem* node = TreeView1Widget->currentItem();
    if (!node)
        return 0;
    switch (ImageIndex(node)) {
    case 4: return 16;
    case 5: return 17;
    case 7: return 43;
    case 8: return 18;
    case 9: return 19;
    case 10: return 48;
    case 11: return 33;
    case 12: return 71;
    case 14: return 81;
    default: return 0;
    }
}

void TMainForm::ActionHelpContextExecute()
{
    ShowHelp(0);
}

void TMainForm::ActionHelpIContextExecute()
{
    // Where no topic belongs to the focus, the help opens at its contents.
    ShowHelp(HelpContextForFocus());
}

void TMainForm::DevicesListExit()
{
    if (NetworkBar)
        NetworkBar->DevicesListExit();
}

void TMainForm::ActionBeginRecordExecute()
{
    RecordLabel->setText("Запись");
    RecordLabel->setVisible(true);
    Main.Recording = true;
    Main.ClearScriptQueue();
}

void TMainForm::ActionEndRecordExecute()
{
    RecordLabel->setVisible(false);
    Main.Recording = false;
    QString error;
    if (!BatchScript::SaveScriptFile(PlacesDir + "/record.sc", Main.ScriptQueue, &error))
        ShowMessage(error);
}

bool TMainForm::IsBatchPageShown()
{
    return BatchPage && editor_ == BatchPage.data();
}

void TMainForm::ActionExecuteScriptExecute()
{
    if (!BatchPage) {
        auto* page = new TBatchForm(Main, PlacesDir);
        // Each object is reached with the codes the network's device list
        // holds for its number.
        page->Runner->FindObject = [this](int number) -> std::optional<TBatchObjectCodes> {
            TConnectForm* connect = NetworkBar ? NetworkBar->ConnectForm() : nullptr;
            if (!connect)
                return std::nullopt;
            const QString path = NetworkProfile::ProfilePath(connect->PlacesDir(), connect->PlaceFile);
            if (path.isEmpty())
                return std::nullopt;
            TRemoteInfo head;
            QList<TRemoteDeviceRow> rows;
            NetworkProfile::Read(path, head, rows);
            for (const TRemoteDeviceRow& row : rows)
                if (NetworkProfile::DecimalOrZero(row.NumberText) == number)
                    return TBatchObjectCodes{row.AccessCode, row.RemoteAccessCode};
            return std::nullopt;
        };
        BatchPage = page;
    }
    ShowEditor(BatchPage);
    BatchPage->setVisible(true);
}

void TMainForm::SetClick()
{
    TAboutBox box(this);
    box.exec();
}
