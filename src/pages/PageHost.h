#pragma once
// What a device page needs of the main window: its two trees, the right-hand
// panel that hosts one editor at a time, and a few window commands.  The main
// window implements it; THeadlessHost serves tests and pages that run without
// the window.

#include <QPointer>
#include <QString>

class QListWidget;
class QTreeWidget;
class QWidget;
class TEditForm;
class TEditorArea;

class QLineEdit;

class TPageHost
{
public:
    virtual ~TPageHost() = default;
    // The time editor's difference field while a time editor is open; the
    // clock read writes the difference into it.
    static QPointer<QLineEdit> TimeDeltaEdit;
    virtual QTreeWidget* TreeView1() = 0;
    virtual QTreeWidget* ControlView() = 0;
    // Shows an editor in the right panel; null hides the shown one.  The
    // previous editor is hidden and destroyed.
    virtual void ShowEditor(TEditForm* editor) = 0;
    virtual TEditForm* ShownEditor() = 0;
    // The list page's click: selects the child of the selected node whose
    // text equals the list's selected item.
    virtual void ListClick(QListWidget* list) = 0;
    // The output presets folder of the current device type.
    virtual QString OutputPresetsDir() = 0;
    // Reads a keypad code or an electronic key of the selected user with the
    // wait window.
    virtual void DoReadCodeClick() = 0;
    virtual void ActionDoReadKeyExecute() = 0;
    // Closes the wait window of a key or code read when one is open.
    virtual void CloseWaitWindow() {}
};

// Real tree widgets and a hidden panel, without a main window.
class THeadlessHost : public TPageHost
{
public:
    THeadlessHost();
    ~THeadlessHost() override;
    QTreeWidget* TreeView1() override { return tree_; }
    QTreeWidget* ControlView() override { return controlView_; }
    void ShowEditor(TEditForm* editor) override;
    TEditForm* ShownEditor() override;
    void ListClick(QListWidget* list) override;
    QString OutputPresetsDir() override { return PresetsDir; }
    void DoReadCodeClick() override { ++CodeReads; }
    void ActionDoReadKeyExecute() override { ++KeyReads; }
    void CloseWaitWindow() override { ++WaitWindowClosures; }

    QWidget* Panel() const { return panel_; }
    // The panel's scroll area that hosts the editor.
    TEditorArea* Area() const { return area_; }
    QString PresetsDir;
    int CodeReads = 0;
    int KeyReads = 0;
    int WaitWindowClosures = 0;

private:
    QWidget* panel_;
    TEditorArea* area_;
    QTreeWidget* tree_;
    QTreeWidget* controlView_;
    QPointer<TEditForm> shown_;
};
