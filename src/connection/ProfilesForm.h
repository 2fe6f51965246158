#pragma once
// The dialog "Список сетей": the network profiles of the places folder.  It
// adds, deletes and edits networks, opens a network's device list, fills the
// main window's profile chooser and writes the built-in profile "Прямое COM
// подключение" when its file is missing.  Choosing a row makes that network
// current at once.

#include "protocol/Records.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QPushButton;
class QTreeWidget;
class TConnectForm;
class TProfPropForm;

class TProfilesForm : public QDialog
{
    Q_OBJECT
public:
    enum Column { NumberColumn = 0, NameColumn = 1, CountColumn = 2 };

    // Fills the list and the profile chooser and selects the connection's
    // current profile.  A failure to write the built-in profile is kept in
    // FillError for the opener to report.
    TProfilesForm(QWidget* owner, TConnectForm& connection);

    // Rebuilds the list and the profile chooser.  Throws TProfileError when
    // the built-in profile cannot be written.
    void FillList();
    static int CountDevices(const QString& path);
    // Writes the profile at newPath with the given head and the devices of
    // the profile at oldPath, then removes oldPath.  Throws TProfileError;
    // then nothing has changed.
    void RewriteProfile(const QString& oldPath, const QString& newPath, const TRemoteInfo& record);
    void SelectByName(const QString& name);

    void ActionAddExecute();
    void ActionDeleteExecute();
    void ActionPropertysExecute();
    void ActionDevListExecute();
    void PlacesListSelectItem();

    QString Folder() const;
    // The names of the listed profiles, in list order.
    QStringList Names() const;
    // The first selected row, or -1.
    int SelectedRow() const;

    QString FillError;

    QTreeWidget* PlacesList;
    QAction* ActionAdd;
    QAction* ActionDelete;
    QAction* ActionPropertys;
    QAction* ActionDevList;
    QPushButton* OkButton;

private:
    void UpdateActions();
    // The head of a network as the properties dialog gives it; old: the head
    // read before editing, null for a new network.
    static TRemoteInfo ReadHeader(const TProfPropForm& dialog, const TRemoteInfo* old);
    // Shows the properties dialog filled from a head and, on OK, writes the
    // network (existing: the profile of that name is rewritten).
    void EditNetwork(TProfPropForm& dialog, const QString& name, const TRemoteInfo& head, bool existing);
    // Rebuilds the list, reporting a failure to write the built-in profile.
    bool Refill();

    TConnectForm& connection_;
    bool filling_ = false;
    int running_ = 0;
};
