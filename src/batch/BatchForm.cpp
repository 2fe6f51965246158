/*
 * Builds the batch page and keeps it in step with its TBatchRunner, which holds the objects, the
 * scripts and the state of the run. The actions call the runner, its changed signal leads to
 * Refresh, and Refresh rebuilds all three lists from the runner's data. The row picked in the
 * object list goes back into Runner->Selected. The object list is loaded at construction and saved
 * when the page is hidden or destroyed.
 */
#include "batch/BatchForm.h"

#include "app/engine/SessionEngine.h"
#include "batch/BatchRunner.h"
#include "batch/BatchScript.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The arguments need no parent of their own: the layout makes page their parent, and addTab then
// hands page to the tab widget.
QWidget* Tab(QWidget* list, QToolBar* bar)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(list);
    return page;
}

void FillTexts(QListWidget* list, const TRequestQueue& queue)
{
    list->clear();
    for (const QByteArray& request : queue) {
        auto* item = new QListWidgetItem(BatchScript::DescribeCommand(request), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}
}  // namespace

TBatchForm::TBatchForm(TSessionEngine& engine, const QString& folder, QWidget* parent)
    : TEditForm(nullptr), Runner(new TBatchRunner(engine, folder, this)), engine_(engine)
{
    if (parent)
        setParent(parent);
    setWindowTitle("Пакетные операции");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);

    auto make = [this](const QString& text, void (TBatchForm::*slot)()) {
        auto* a = new QAction(text, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ActionAddObject = make("Добавить объект", &TBatchForm::ActionAddObjectExecute);
    ActionDelObject = make("Удалить объект", &TBatchForm::ActionDelObjectExecute);
    ActionGoAll = make("Начать выполнение скрипта", &TBatchForm::ActionGoAllExecute);
    ActionStop = make("Остановить", &TBatchForm::ActionStopExecute);
    ActionClearAll = make("Очистить скрипт", &TBatchForm::ActionClearAllExecute);
    ActionDelCommand = make("Удалить команду", &TBatchForm::ActionDelCommandExecute);
    ActionLoadFile = make("Загрузить из файла", &TBatchForm::ActionLoadFileExecute);
    ActionSaveFile = make("Сохранить в файл", &TBatchForm::ActionSaveFileExecute);
    ActionPrepareOutScript = make("Подготовить скрипт на запись", &TBatchForm::ActionPrepareOutScriptExecute);

    ObjectsListBox = new QListWidget;
    // Every line is one line of text: the view lays out a long list at once.
    ObjectsListBox->setUniformItemSizes(true);
    auto* objectsBar = new QToolBar;
    objectsBar->addActions({ActionAddObject, ActionDelObject, ActionGoAll, ActionStop});
    QWidget* objectsTab = Tab(ObjectsListBox, objectsBar);
    ObjectsFileLabel = new QLabel;
    ObjectsFileLabel->setWordWrap(true);
    ObjectsFileLabel->setVisible(false);
    // Tab() put the toolbar at index 0 and the list at 1, so inserting at 1 places this label
    // between them. The cast relies on Tab() creating a QVBoxLayout.
    static_cast<QVBoxLayout*>(objectsTab->layout())->insertWidget(1, ObjectsFileLabel);
    StateLabel = new QLabel;
    StateLabel->setWordWrap(true);
    StateLabel->setVisible(false);
    objectsTab->layout()->addWidget(StateLabel);
    Tabs->addTab(objectsTab, "Объекты");

    CommandList = new QListWidget;
    auto* scriptBar = new QToolBar;
    scriptBar->addActions({ActionClearAll, ActionDelCommand, ActionLoadFile, ActionSaveFile});
    Tabs->addTab(Tab(CommandList, scriptBar), "Скрипт");

    WriteCommandList = new QListWidget;
    auto* writeBar = new QToolBar;
    writeBar->addAction(ActionPrepareOutScript);
    Tabs->addTab(Tab(WriteCommandList, writeBar), "Скрипт на запись");

    AskScriptFile = [this](bool save) {
        const QString filter = "Скрипты (*.sc)";
        QFileDialog dialog(this, QString(), Runner->Folder, filter);
        // A name typed without an extension gets one: "run" comes back as "run.sc".
        dialog.setDefaultSuffix("sc");
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (!save)
            dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };

    connect(Runner, &TBatchRunner::changed, this, &TBatchForm::Refresh);
    connect(Runner, &TBatchRunner::waitChanged, this, [this](const QString& text) {
        StateLabel->setText(text);
        StateLabel->setVisible(!text.isEmpty());
    });
    connect(ObjectsListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        // Refresh empties and refills the list, and without refreshing_ those row changes would
        // overwrite Selected before it is restored. During a run Selected is the object being
        // written and belongs to the runner.
        if (!refreshing_ && !Runner->Running())
            Runner->Selected = row;
        UpdateActions();
    });
    // Comes last, because loading emits changed, and Refresh then needs the widgets, actions and
    // connections made above.
    FormCreate();
}

TBatchForm::~TBatchForm()
{
    // Stop comes first, while the widgets can still take its signals. The connections are then
    // cut, so that the runner, destroyed later as a child, cannot call into a form already taken
    // apart.
    Runner->Stop();
    disconnect(Runner, nullptr, this, nullptr);
    FormHide();
}

void TBatchForm::FormCreate()
{
    Runner->LoadObjects();
    Runner->PrepareOutScript();
    Refresh();
}

void TBatchForm::FormHide()
{
    // A list that cannot be written stays as it is in the page.
    Runner->SaveObjects();
}

void TBatchForm::showEvent(QShowEvent* event)
{
    // The runner reads Shown when an object ends: if false, it finishes the run there instead of
    // going on to the next object.
    Runner->Shown = true;
    TEditForm::showEvent(event);
}

void TBatchForm::hideEvent(QHideEvent* event)
{
    Runner->Shown = false;
    FormHide();
    TEditForm::hideEvent(event);
}

void TBatchForm::Refresh()
{
    refreshing_ = true;
    ObjectsFileLabel->setText(Runner->ObjectsError);
    ObjectsFileLabel->setVisible(!Runner->ObjectsError.isEmpty());
    ObjectsListBox->clear();
    for (int i = 0; i < Runner->Objects.size(); ++i) {
        // The line as typed, then what the last run did with the object.
        const QString result = Runner->Results.value(i);
        // Each line is made whole before it joins the list: every change to
        // a line already in it updates the view, which for a list of many
        // thousand objects takes minutes.
        auto* item = new QListWidgetItem(Runner->Objects[i] + (result.isEmpty() ? QString() : " - " + result));
        // The tick reports the outcome of the run, so the user cannot change it.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        // An object without an entry in Done counts as not done.
        item->setCheckState(i < Runner->Done.size() && Runner->Done[i] ? Qt::Checked : Qt::Unchecked);
        ObjectsListBox->addItem(item);
    }
    // During a run this moves the highlight along with the object being written, although the list
    // is disabled.
    if (Runner->Selected >= 0 && Runner->Selected < ObjectsListBox->count())
        ObjectsListBox->setCurrentRow(Runner->Selected);
    ObjectsListBox->setEnabled(!Runner->Running());
    FillTexts(CommandList, Runner->Script);
    FillTexts(WriteCommandList, Runner->WriteScript);
    refreshing_ = false;
    // Called directly, since a list that stays empty may report no row change to trigger it.
    UpdateActions();
}

void TBatchForm::UpdateActions()
{
    const bool running = Runner->Running();
    ActionAddObject->setEnabled(!running);
    ActionDelObject->setEnabled(!running && ObjectsListBox->currentRow() >= 0);
    ActionGoAll->setEnabled(!running && ObjectsListBox->count() > 0);
    ActionStop->setEnabled(running);
    // These can change the scripts, and the runner reads WriteScript anew for each object: a
    // change during a run would send later objects different requests. ActionSaveFile only reads
    // the script and stays enabled.
    for (QAction* a : {ActionClearAll, ActionDelCommand, ActionLoadFile, ActionPrepareOutScript})
        a->setEnabled(!running);
}

void TBatchForm::ActionAddObjectExecute()
{
    const std::optional<QString> text = engine_.Ui->AskText("Введите идентификатор объекта");
    // The text is added unchecked. GoAll validates the whole list before a run, so "abc" is
    // accepted here and refused there.
    if (text)
        Runner->AddObject(*text);
}

void TBatchForm::ActionDelObjectExecute()
{
    // DelObject ignores -1. When the last row goes, the selection moves up: deleting row 2 of rows
    // 0 to 2 selects row 1.
    Runner->Selected = ObjectsListBox->currentRow();
    Runner->DelObject();
}

void TBatchForm::ActionGoAllExecute()
{
    QString error;
    // GoAll can fail without a text, when a run is already under way or the serial port did not
    // open; the latter has shown its own message.
    if (!Runner->GoAll(&error) && !error.isEmpty())
        engine_.Ui->ShowMessage(error);
}

void TBatchForm::ActionStopExecute()
{
    Runner->Stop();
}

void TBatchForm::ActionLoadFileExecute()
{
    const QString name = AskScriptFile ? AskScriptFile(false) : QString();
    if (name.isEmpty())
        return;
    QString error;
    // A successful load also rebuilds the write script, so both script tabs change together.
    if (!Runner->LoadScript(name, &error))
        engine_.Ui->ShowMessage(error);
}

void TBatchForm::ActionSaveFileExecute()
{
    const QString name = AskScriptFile ? AskScriptFile(true) : QString();
    if (name.isEmpty())
        return;
    QString error;
    if (!Runner->SaveScript(name, &error))
        engine_.Ui->ShowMessage(error);
}

void TBatchForm::ActionClearAllExecute()
{
    Runner->ClearScript();
}

void TBatchForm::ActionDelCommandExecute()
{
    Runner->PrepareOutScript();
}

void TBatchForm::ActionPrepareOutScriptExecute()
{
    // Rebuilds WriteScript from Script. GoAll does the same before each run, so this step shows
    // the result beforehand and is not required.
    Runner->PrepareOutScript();
}
