#pragma once
// The relay/router's statistics: the page of the remote objects it hears
// (TRemStatForm), kept between runs in a statistics file per relay, and the
// window that shows the statistics of one local object (TStatForm).

#include "pages/EditForm.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TVarskQop;

// The statistics of one local object: the row's settings and the block the
// node reported.
class TStatForm : public QDialog
{
    Q_OBJECT
public:
    explicit TStatForm(QWidget* parent = nullptr);

    // Fills the labels of the row's settings (the local objects list's texts).
    void ShowRow(const QTreeWidgetItem* row);
    // Fills the labels of the 10-byte statistics block.
    void ShowBlock(const std::array<quint8, 10>& block);

    QLabel* AdrLabel;
    QLabel* InterfaceLabel;
    QLabel* TelemLabel;
    QLabel* TrassLabel;
    QLabel* TimeoutLabel;
    QLabel* NumTOLabel;
    QLabel* ActLabel;
    QLabel* PerLabel;
    QLabel* SignLevLabel;
    QLabel* NoiseLevLabel;
    QLabel* MaxLevLabel;
    QLabel* MinLevLabel;
    QLabel* LevelTrLabel;
    QLabel* HasOutLevLabel;
};

class TRemStatForm : public TEditForm
{
    Q_OBJECT
public:
    explicit TRemStatForm(TCommForm* owner = nullptr);
    // Saves the list to the relay's statistics file.
    ~TRemStatForm() override;

    // Loads the relay's statistics file (when there is one) and shows the list.
    void BindPage(TVarskQop* page);
    void ShowList();

    void ActionAddExecute();
    void ActionAddListExecute();
    void ActionRemoveExecute();
    void ActionRemoveAllExecute();

    // The address prompt; the typed text, nothing when cancelled.  Tests
    // replace it.
    static std::function<std::optional<QString>()> AskAddress;

    QTreeWidget* ListView1;
    QToolBar* ToolBar;
    QToolBar* RemoveBar;
    QAction* ActionAdd;
    QAction* ActionAddList;
    QAction* ActionRemove;
    QAction* ActionRemoveAll;

private:
    std::function<void()> Continuation();
    QPointer<TVarskQop> page_;
    // The file of the relay the page was bound to.
    QString file_;
};
