#pragma once
// The device list of one network profile, "Список удаленно конфигурируемых
// приборов".  The only reader and writer of profile files: the connection
// setup and the profiles list use it hidden to read and write a profile, and
// the user edits the list in it (add by hand or from a search, change,
// remove, find).  Every edit changes the rows only; OK writes them back.

#include "connection/RemoteProfile.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEchoListForm;
class TRemoteObjProp;

class TRemEdForm : public QDialog
{
    Q_OBJECT
public:
    // Columns of DevList; the description column is kept hidden.
    enum Column { NumberColumn = 0, NameColumn = 1, TypeColumn = 2, DescriptionColumn = 3 };

    // record: the bound record (the connection's selected object); save: OK
    // writes the list back.  Reads nothing.
    TRemEdForm(QWidget* owner, TRemoteInfo& record, bool save, const QString& placesDir, const QString& name);
    ~TRemEdForm() override;

    // The profile file of this form; empty for a name that is no file name.
    QString FileName() const { return fileName_; }

    // Reads a profile file into the rows and the record.  A failed read shows
    // "Не удалось прочитать файл:" + path + "!", and that file is not written
    // back from this form.
    NetworkProfile::TReadResult LoadFromFile(const QString& path, TRemoteInfo& record);
    NetworkProfile::TReadResult LoadProfile();
    // Writes the record's network fields and the rows.  Throws TProfileError,
    // also for the path of a failed read.
    void SaveToFile(const QString& path, const TRemoteInfo& record);
    void SaveProfile(const QString& path);

    // The first selected row into a selected-object record.
    void StoreSelection(TRemoteInfo& record) const;
    // The names of the rows into a device chooser, each with its number.
    void FillCombo(QComboBox* combo) const;
    // Selects exactly the rows of that number.
    void SelectNumber(qint32 number);

    qint32 RowNumber(const QTreeWidgetItem* row) const;
    static QString NumberToMac(qint64 number) { return NetworkProfile::NumberToMac(number); }
    static qint32 MacToNumber(const QString& text) { return NetworkProfile::MacToNumber(text); }

    // The entry point and link kind read from the file last.
    qint32 EntryPoint() const { return entryPoint_; }
    qint32 LinkKind() const { return linkKind_; }
    bool IsUdp() const { return linkKind_ == LinkUdp; }

    QList<TRemoteDeviceRow> Rows() const;
    QTreeWidgetItem* FirstSelected() const;

    // The device announcement receiver while the dialog is open.
    void EchoReceived(int number, const QString& text);
    // The search window's repeat callback on a UDP network.
    void RepeatUdpSearch();

    // "ОК".
    void Button1Click();
    void ActionAddDeviceExecute();
    void ActionEditDeviceExecute();
    void ActionRemoveDeviceExecute();
    void ActionRemoveAllExecute();
    void ActionRemovePassiveExecute();
    void ActionAddToCurExecute();
    void ActionFindExecute();
    void UpdateListState();
    void SortRows();
    int SearchPosition() const { return searchPosition_; }

    // Read failures are shown in a message box; cleared for the quiet load
    // while the main window is built.
    bool ReportErrors = true;

    // The main window's "Обновить список": asks the devices to announce.
    std::function<void()> RefreshEchoList;
    // Whether a device search can run now (a link that carries it); unset:
    // it can.
    std::function<bool()> CanSearch;
    // Starts the UDP module search, whose answers go to AddModuleEcho of the
    // given search window.
    std::function<void(TEchoListForm*)> StartUdpSearch;

    QTreeWidget* DevList;
    QComboBox* TypeComboBox;  // hidden: the device type names
    QComboBox* FieldComboBox;
    QLineEdit* SearchEdit;
    QPushButton* FindButton;
    QProgressBar* ProgressBar1;
    QToolButton* AddButton;
    QToolButton* RemoveButton;
    QToolButton* EditButton;
    QPushButton* Button1;
    QPushButton* Button2;
    QAction* ActionAddToCur;
    QAction* ActionAddDevice;
    QAction* ActionRemoveDevice;
    QAction* ActionRemoveAll;
    QAction* ActionRemovePassive;
    QAction* ActionEditDevice;
    QMenu* PopupMenu;
    TEchoListForm* EchoList() const { return echo_; }

private:
    QTreeWidgetItem* MakeItem(const TRemoteDeviceRow& row) const;
    static void WriteRow(QTreeWidgetItem* item, const TRemoteDeviceRow& row);
    TRemoteDeviceRow RowOf(const QTreeWidgetItem* item) const;
    std::unique_ptr<TRemoteObjProp> NewDeviceDialog();
    TRemoteDeviceRow RowFromDialog(const TRemoteObjProp& dialog) const;
    // Starts the search of an automatic add or a removal of silent devices
    // and shows the search window; true when it closed with OK.
    bool RunSearch(int mode);
    bool HasNumberText(const QString& text) const;
    void UpdateActions();
    void SetSearchPosition(int position);

    TRemoteInfo& record_;
    bool save_;
    QString fileName_;
    qint32 entryPoint_ = 0;
    qint32 linkKind_ = 0;
    QString failedPath_;
    int searchPosition_ = 0;
    int searchMax_ = 0;
    TEchoListForm* echo_;
};
