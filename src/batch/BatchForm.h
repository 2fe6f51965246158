#pragma once
// The batch page "Пакетные операции": the object list, the script and the
// write script on three tabs, and the run of the write script over the
// objects (TBatchRunner does the work).

#include "pages/EditForm.h"

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QTabWidget;
class TBatchRunner;
class TSessionEngine;

class TBatchForm : public TEditForm
{
    Q_OBJECT
public:
    TBatchForm(TSessionEngine& engine, const QString& folder, QWidget* parent = nullptr);
    ~TBatchForm() override;

    TBatchRunner* Runner;

    QTabWidget* Tabs;
    QListWidget* ObjectsListBox;
    // Why "Objects.txt" was not loaded; hidden when it was.
    QLabel* ObjectsFileLabel;
    // While a run goes on: the object it is on and what it waits for.
    QLabel* StateLabel;
    QListWidget* CommandList;
    QListWidget* WriteCommandList;

    QAction* ActionAddObject;
    QAction* ActionDelObject;
    QAction* ActionGoAll;
    QAction* ActionStop;
    QAction* ActionClearAll;
    QAction* ActionDelCommand;
    QAction* ActionLoadFile;
    QAction* ActionSaveFile;
    QAction* ActionPrepareOutScript;

    // The file dialogs; tests replace them.  Empty: cancelled.
    std::function<QString(bool save)> AskScriptFile;

    void FormCreate();
    void FormHide();
    void ActionAddObjectExecute();
    void ActionDelObjectExecute();
    void ActionGoAllExecute();
    void ActionStopExecute();
    void ActionLoadFileExecute();
    void ActionSaveFileExecute();
    void ActionClearAllExecute();
    void ActionDelCommandExecute();
    void ActionPrepareOutScriptExecute();

    void Apply() override {}
    void Revert() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Refresh();
    void UpdateActions();
    TSessionEngine& engine_;
    bool refreshing_ = false;
};
