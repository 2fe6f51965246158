#pragma once
// The list pages of the relay family: the local objects of a node
// (TLocalObjForm), the routes of a transmitter (TRListForm) and the routes of
// the relay/router (TQop_RListForm).  Nothing is sent while the user edits:
// every change goes to the list and appends one entry to the page's change
// log; Apply replays the log in order as remote-node requests (on the
// transmitter and object lists after emptying the queue and logging in) and
// lets the device page read the table back; Revert shows the table again and
// throws the log away.
//
// A log entry keeps the values it writes (the record built from the row when
// the change was made), never the row itself: a row removed before Apply
// cannot be read by an earlier entry, and the later removal still wins.

#include "app/engine/DevicePage.h"
#include "pages/EditForm.h"

#include <QByteArray>
#include <QPointer>
#include <map>
#include <vector>

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TLocalPropForm;
class TRouteForm;
class TRouteFormBase;
class TRouteFormQop;
class TVarskQop;

// A text-only tool bar of a relay page that asks for the width of all its
// buttons, so none is hidden behind the bar's extension: where the window is
// narrower the editor host scrolls.
QToolBar* NewButtonBar(QWidget* parent);

// A report list as the relay pages show them: whole rows, read-only, the
// selection visible while the list has no focus, a pop-up of its actions.
void SetUpReportList(QTreeWidget* list);

// One pending edit of a list.
struct TChangesLog
{
    // Add or edit: the address typed; remove: the removed row's address (on
    // the relay/router's routes: its receiver).
    qint32 Key = 0;
    // The priority of a removed relay/router route.
    qint32 SecondKey = 0;
    char Operation = '+';  // '+' add, 'E' edit, '-' remove
    // Add and edit: the record to write and the receiver it goes to.
    QByteArray Record;
    int Receiver = 0;
};
using TChangesLogList = std::vector<TChangesLog>;

// What the three lists share: the list, the tool bar and pop-up menu with
// the add, remove and edit actions, the change log, Apply and Revert.
class TRelayListForm : public TEditForm
{
    Q_OBJECT
public:
    struct Column
    {
        const char* Caption;
        int Width;
        bool Centred;
    };

    TRelayListForm(TCommForm* owner, const QString& addHint, const QString& removeHint, const QString& editHint);

    void Apply() override;
    void Revert() override;

    // Selects and focuses the row at position (-1: none); past the end, the
    // last row when there is one.
    void SelectRow(int position);
    int SelectedRow() const;
    QTreeWidgetItem* SelectedItem() const;
    void UpdateActions();

    virtual void ActionAddExecute() = 0;
    virtual void ActionRemoveExecute() = 0;
    virtual void ActionEditExecute() = 0;

    // A row's text: sub-item i is column i + 1 (column 0 is the caption).
    static QString Sub(const QTreeWidgetItem* row, int i);
    static void SetSub(QTreeWidgetItem* row, int i, const QString& text);
    // A text as a number, 0 when it is not one.
    static qint64 Number(const QString& text);

    QTreeWidget* ListView1;
    QToolBar* ToolBar;
    QAction* ActionAdd;
    QAction* ActionRemove;
    QAction* ActionEdit;
    TChangesLogList Log;

protected:
    // Fills the list again from the bound table.
    virtual void Rebind() = 0;
    // Queues the requests of one entry and updates the page's table.
    virtual void Replay(TSessionEngine& main, const TChangesLog& entry) = 0;
    virtual bool CanAdd() const { return true; }
    // Apply empties the configuration queue and logs in before its replay.
    virtual bool FreshStart() const { return true; }
    void SetColumns(const std::vector<Column>& columns);
    // Appends a row with the caption and empty texts.
    QTreeWidgetItem* AppendRow(const QString& caption);
    void Changed(TChangesLog entry, QTreeWidgetItem* row);
    // Removes the selected row and logs the removal of the entry keyed by
    // its first column.
    void RemoveKeyedRow();
    // Runs a property dialog modally; true for OK.
    static bool RunDialog(QDialog& dialog);
    void FillRouteDialog(TRouteFormBase& dialog, const QTreeWidgetItem* row, int firstField) const;
    // The bound table with the rows of the node's table whose delete the
    // node refused: the list shows what the node holds.
    template <typename Map>
    Map WithHeldDeletes(const Map* table, int group) const;
    // Marks the row of an entry whose change the node has not taken: its
    // colour, struck through where the node still holds a deleted entry,
    // and the refusal as its hint.
    void MarkPending(QTreeWidgetItem* row, int group, quint32 key) const;

    bool columnsSet_ = false;

private:
    // Makes the row (or none) the selected, current and focused one.
    void FocusRow(QTreeWidgetItem* row);
};

class TLocalObjForm : public TRelayListForm
{
    Q_OBJECT
public:
    explicit TLocalObjForm(TCommForm* owner = nullptr);

    void BindObjects(std::map<qint32, TLocalObjectRecord>* objects, quint16 typeCode);
    void ShowObjectRow(QTreeWidgetItem* row, const TLocalObjectRecord& record) const;
    TLocalObjectRecord WriteObjectRow(const QTreeWidgetItem* row) const;
    // The add action's limit: 32 objects on type 39, 128 on 46, else 10.
    int RowLimit() const;

    void ActionAddExecute() override;
    void ActionRemoveExecute() override;
    void ActionEditExecute() override;
    void ActionShowStatExecute();
    void OnStatReady();
    void DeleteObject(int key);

    QAction* ActionShowStat;
    QAction* StatSeparator;

protected:
    void Rebind() override;
    void Replay(TSessionEngine& main, const TChangesLog& entry) override;
    bool CanAdd() const override;

private:
    bool RelayRouter() const { return typeCode_ == 46; }
    // Fills the row from the dialog (step 3 of adding and editing).
    void StoreDialog(QTreeWidgetItem* row, const TLocalPropForm& dialog, const QString& transmitterInterface);
    void LogRow(char operation, QTreeWidgetItem* row);
    std::map<qint32, TLocalObjectRecord>* objects_ = nullptr;
    quint16 typeCode_ = 0;
};

class TRListForm : public TRelayListForm
{
    Q_OBJECT
public:
    explicit TRListForm(TCommForm* owner = nullptr);

    // The frequency range in Hz, as the route dialog checks it.
    void BindRoutes(std::map<RouteKey, TRouteRecord>* routes, qint64 minimum, quint16 typeCode, qint64 maximum);
    TRouteRecord WriteRouteRow(const QTreeWidgetItem* row) const;
    static constexpr int kRowLimit = 8;

    void ActionAddExecute() override;
    void ActionRemoveExecute() override;
    void ActionEditExecute() override;
    void DeleteRoute(int key);

protected:
    void Rebind() override;
    void Replay(TSessionEngine& main, const TChangesLog& entry) override;
    bool CanAdd() const override;

private:
    void StoreDialog(QTreeWidgetItem* row, const TRouteForm& dialog);
    std::map<RouteKey, TRouteRecord>* routes_ = nullptr;
    qint64 minimum_ = 0;
    qint64 maximum_ = 0;
    quint16 typeCode_ = 0;
};

class TQop_RListForm : public TRelayListForm
{
    Q_OBJECT
public:
    explicit TQop_RListForm(TCommForm* owner = nullptr);

    void BindRoutes(std::map<RouteKey, TRouteRecord>* routes, qint64 minimum, quint16 typeCode,
                    qint64 defaultFrequency, qint64 maximum);
    TRouteRecord WriteRouteRow(const QTreeWidgetItem* row) const;
    // Orders the rows by receiver, then priority, and shades main routes.
    void Sort();
    static bool ListView1Compare(const QTreeWidgetItem* a, const QTreeWidgetItem* b);

    void ActionAddExecute() override;
    void ActionRemoveExecute() override;
    void ActionEditExecute() override;
    void DeleteRoute(int receiver, int priority);

protected:
    void Rebind() override;
    void Replay(TSessionEngine& main, const TChangesLog& entry) override;
    // The replay goes behind whatever the queue holds, without a login.
    bool FreshStart() const override { return false; }

private:
    void StoreDialog(QTreeWidgetItem* row, const TRouteFormQop& dialog);
    std::map<RouteKey, TRouteRecord>* routes_ = nullptr;
    qint64 minimum_ = 0;
    qint64 maximum_ = 0;
    qint64 defaultFrequency_ = 0;
    quint16 typeCode_ = 0;
};
