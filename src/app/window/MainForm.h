#pragma once
// The main window: the configuration tree, the editor panel, the log pane,
// the network bar and the menus.  It owns the session engine and shows its
// state; it answers the engine's questions with dialogs (TEngineUi) and hosts
// the device pages' trees and editors (TPageHost).

#include "app/engine/EngineUi.h"
#include "app/engine/SessionEngine.h"
#include "pages/EditForm.h"
#include "pages/PageHost.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TTransferView;
class TCommForm;
class TConfigTreeView;
class TEditForm;
class TEditorArea;
class TBatchForm;
class TFormProgFrm;
class TNetworkBar;
class TProgressForm;

extern bool DebugFlag;
// The value a host passed when it initialised the configurator (0 stand-alone).
extern int ApplicationTag;
extern const char* const kApplicationTitle;
// The title of the windows and message boxes: the stand-alone title, or the
// host's.
extern QString ApplicationTitle;

// The hints' colour, width and display time, for the whole program: a
// widget's own hint and an item's hint in an item view alike.
void InstallHintStyle();
// How long a hint stays on screen (ms), and its greatest width (px).
constexpr int kHintDisplayMs = 10000;
constexpr int kHintWidth = 240;
// A hint's text as the hint shows it: lines that fit the hint's width,
// broken between words, so that none of it is cut off.
QString HintHtml(const QString& text);
// Shows a styled hint (QToolTip::showText); a test may put a recorder here.
extern std::function<void(const QPoint& pos, const QString& text, QWidget* widget, const QRect& rect, int msecs)>
    ShowHintText;

class TMainForm : public QMainWindow, public TEngineUi, public TPageHost
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    TSessionEngine Main;

    // ---- components --------------------------------------------------------
    TConfigTreeView* TreeView1Widget = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QTreeWidget* ControlViewWidget = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    QWidget* ConfTabSheet = nullptr;
    QWidget* UpdTabSheet = nullptr;
    QWidget* ContrTabSheet = nullptr;
    QComboBox* SelectCombo = nullptr;
    QLabel* NamePanel = nullptr;
    QWidget* Panel = nullptr;  // the editor panel
    TEditorArea* EditorArea = nullptr;  // the panel's scroll area that hosts the editor
    QWidget* Panel3 = nullptr;  // the protocol log pane
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Panel7 = nullptr;  // the link label
    QProgressBar* ProgressBar1 = nullptr;
    TTransferView* TransferView = nullptr;  // shows the log pane and progress, coalesced
    QLabel* ComStatePanel = nullptr;
    QLabel* RecordLabel = nullptr;
    QLabel* StatusText = nullptr;  // the status line's message
    QWidget* Panel6 = nullptr;  // the network bar's place
    TNetworkBar* NetworkBar = nullptr;
    QTimer Timer3;
    QTimer ScrollTimer;
    QTimer ConnectionTimer;
    QTimer UpdateTimer;  // runs the actions' update handlers

    QAction* ActionLoadFromFile = nullptr;
    QAction* ActionSaveToFile = nullptr;
    QAction* ActionLoadFromDevice = nullptr;
    QAction* ActionSaveToDevice = nullptr;
    QAction* ActionExit = nullptr;
    QAction* ActionStop = nullptr;
    QAction* ActionOK = nullptr;
    QAction* ActionCancel = nullptr;
    QAction* ActionApplyClose = nullptr;
    QAction* ActionCancelClose = nullptr;
    QAction* ActionAbout = nullptr;
    QAction* ActionHelpContext = nullptr;
    QAction* ActionHelpIContext = nullptr;
    QAction* ActionCloseCfgAction = nullptr;
    QAction* ActionDoReadKey = nullptr;
    QAction* ActionBeginRecord = nullptr;
    QAction* ActionEndRecord = nullptr;
    QAction* ActionExecuteScript = nullptr;  // "Выполнить скрипт"
    // The batch page while it exists (the editor area frees it).
    QPointer<TBatchForm> BatchPage;
    QMenu* C1 = nullptr;  // "Создать конфигурацию"
    QAction* MenuApply = nullptr;   // "Правка": "Принять изменения"
    QAction* MenuRevert = nullptr;  // "Правка": "Отменить изменения"

    QString PlacesDir;
    QString FirmwareDir;

    // ---- lifecycle ---------------------------------------------------------
    void FormCreate();
    void ProgFormClose();
    void FormDestroy();

    // ---- TPageHost -------------------------------------------------------
    QTreeWidget* TreeView1() override;
    QTreeWidget* ControlView() override;
    void ShowEditor(TEditForm* editor) override;
    TEditForm* ShownEditor() override;
    void ListClick(QListWidget* list) override;
    QString OutputPresetsDir() override;
    void DoReadCodeClick() override;
    void ActionDoReadKeyExecute() override;
    void CloseWaitWindow() override;

    // ---- TEngineUi -------------------------------------------------------
    std::optional<QString> AskAccessCode() override;
    std::optional<QString> AskText(const QString& prompt, bool password) override;
    bool AskYesNo(const QString& text) override;
    bool AskRiskyYesNo(const QString& text) override;
    void ShowMessage(const QString& text) override;
    void Beep() override;
    int Mode() override;
    bool ApplyPendingEdit() override;
    void SetEditorModified() override;
    void HideEditor() override { ShowEditor(nullptr); }
    bool IsBatchPageShown() override;
    void ClearTree() override;
    void RebuildTree() override;
    void PageAttached(TDevicePage* page) override;
    bool ShowTimeDelta(const QString& text) override;

    // ---- configuration tree and editors ----------------------------------
    bool TreeView1Changing();
    void ActionOKExecute();
    void ActionCancelExecute();
    void ActionCloseCfgActionExecute();
    // Before the configuration on screen is dropped (closed, read again,
    // replaced, the program left): true when nothing unsaved is lost or the
    // user agrees to lose it.
    bool MayDropChanges();
    // Apply with the correct-or-revert prompt; false when the user stays to
    // correct the value.
    bool ApplyWithPrompt(TEditForm* editor);
    void ScrollTimerTimer();

    // ---- files -----------------------------------------------------------
    void ActionLoadFromFileExecute();
    void ActionSaveToFileExecute();
    // The import of a configuration file; true when it loaded.
    bool ImportFile(const QString& fileName);
    // The export: a text report for ".txt", else a configuration file.
    bool ExportFile(const QString& fileName);
    // Where the import and export dialogs open: the folder of the file
    // imported or exported last (kept in the settings), else the documents.
    static QString ConfigFileDir();
    static void RememberConfigFileDir(const QString& fileName);
    static constexpr const char* ConfigFileDirKey = "Config/CfgFileDir";

    // ---- what the window says ----------------------------------------------
    // The status line's message.
    void ShowStatus(const QString& text);
    // A message said in several forms, fullest first: the line shows the
    // first that fits it whole (fitted again whenever its width changes),
    // and whole, where the line shows less, is its hint (by default the
    // first form).
    void ShowStatusForms(const QStringList& forms, const QString& whole = QString());
    // The progress bar's usual width.
    static constexpr int kProgressWidth = 240;
    // The title: the configuration's name (its file, or the device it was
    // read from or made for) and a mark while it has changes that are
    // neither written to the device nor saved.
    void UpdateTitle();
    // The name the title shows (empty without a configuration).
    QString ConfigurationName() const;

    // ---- modes and service commands --------------------------------------
    void SelectComboClick();
    void PageControl1Change();
    void ActionHelpContextExecute();
    void ActionHelpIContextExecute();
    // The help context F1 opens for the focused tree (0: none).
    int HelpContextForFocus();
    void DevicesListExit();
    void ActionBeginRecordExecute();
    void ActionEndRecordExecute();
    void ActionExecuteScriptExecute();
    void SetClick();
    // Replaceable in tests: what opens the help file with a context.
    std::function<void(int context)> ShowHelp;
    // Replaceable in tests: the file dialogs (empty text: cancelled).
    std::function<QString()> AskOpenFile;
    std::function<QString()> AskSaveFile;

    // The firmware page's place in the right panel.
    QWidget* FirmwarePage = nullptr;
    std::function<QWidget*()> CreateFirmwarePage;
    // The firmware update page with its links to this window.
    TFormProgFrm* NewFirmwarePage();

    QPointer<TProgressForm> ProgressForm;

    // Modal results: 0 none, 1 OK, 2 Cancel.
    int ModalResult = 0;
    // Shows the window modally until it closes; closing it with its close
    // button gives Cancel.
    int ShowModal();
    void ActionApplyCloseExecute();
    void ActionCancelCloseExecute();

Q_SIGNALS:
    void closed();

public:
    QMenu* ConnectionMenu() const;  // "Связь"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The question being asked can lose work: its box answers No on Enter.
    bool riskyQuestion_ = false;
    // Messages raised by a device's reply while the exchange goes on: shown
    // without holding the reply's handler, over the window, one after
    // another; the box open and those still to come.
    QPointer<QMessageBox> boxAside_;
    QStringList boxesAside_;
    void ShowBoxAside(const QString& text);
    void OpenNextBoxAside();
    // The window closes: its boxes go with it.
    void DropBoxesAside();

    void BuildUi();
    void BuildMenus();
    void UpdateActions();
    void ShowLinkState();
    void FitStatusLine();
    void LeaveFirmwareUpdate();
    void ShowFirmwarePage();
    void StartCodeRead(int mode);
    TCommForm* Page() const;

    void NodesRemoved(const QModelIndex& parent, int first, int last);
    // The open editor's node is about to be freed: the editor closes once
    // the tree has settled.
    void EditorNodeGoing();
    bool NodeAmongRows(QTreeWidgetItem* node, const QModelIndex& parent, int first, int last) const;

    // A whole read or write the window started, or the single write that
    // follows an editor's OK, until it ends.
    enum class TTransfer { None, Read, Write, State, SingleWrite };
    // The end of a single write, in the status line and the log: written, or
    // why not (the engine's reason, else what went wrong meanwhile).
    void SingleWriteEnded(bool written, const QString& why);
    // An applied change that stays in the configuration (no device read).
    void ChangeKeptOffline();
    // The status line's text, also written to the log.
    void ShowAndLog(const QString& text);
    // The status line's forms of a text (ShowStatusForms) and the whole of
    // it for the log and the status line's hint.
    void ShowAndLog(const QStringList& forms, const QString& logged);
    // The width the status line's label asks for the text.
    int StatusTextWidth(const QString& text) const;
    // The records the device refused in the write just ended: as the status
    // line names them, and as the log does, with the device's answer.
    void NameRefusedWrites(QStringList& named, QStringList& answered) const;
    void StartTransfer(TTransfer transfer);
    void TransferMayHaveEnded();
    // A state read the device has answered, the view's poll waiting for its
    // next turn.
    bool StateReadAnswered();
    // head + ": " + reason on the status line when it shows whole there,
    // otherwise head + "." with the whole text as the line's hint.
    void ShowFailure(const QString& head, const QString& reason);
    TTransfer transfer_ = TTransfer::None;
    QString transferProblem_;  // what went wrong meanwhile
    bool transferStopped_ = false;
    // The file the configuration on screen came from or was saved to.
    QString cfgFile_;
    QString portErrorShown_;  // the link error the status line shows, if any
    QString portErrorAside_;  // the link error its hint adds to what the line says
    // The status line's message (ShowStatusForms).
    QStringList statusForms_;
    QString statusWhole_;
    TDevicePage* titledPage_ = nullptr;

    QPointer<TEditForm> editor_;
    QTreeWidgetItem* editorNode_ = nullptr;
    QTreeWidgetItem* selectedNode_ = nullptr;
    bool editorOrphaned_ = false;  // its node went; closed when the tree settles
    bool destroyed_ = false;
    // Dragging state.
    bool dragging_ = false;
    QTreeWidgetItem* dragNode_ = nullptr;
    QPoint lastCursor_;
    int edgeCount_ = 0;
    int restCount_ = 0;
};
