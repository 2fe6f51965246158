/*
 * Lists the network profiles of a folder and creates, edits and deletes their files. PlacesList
 * and the connection's ConnectionList are filled together in the same order, so one row number
 * serves both. Selecting a row makes its network the current one through SetPlaceFile. Add and
 * Properties meet in EditNetwork, which runs the dialog, builds the header with ReadHeader, writes
 * it with RewriteProfile and then refills the list and selects the network by name. A
 * TProfileError is shown in a box, except in the constructor, which keeps its text in FillError.
 */
#include "connection/ProfilesForm.h"

#include "connection/ConnectForm.h"
#include "connection/DialogHooks.h"
#include "connection/ProfPropForm.h"
#include "connection/RemEdForm.h"
#include "connection/RemoteProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace NetworkProfile;

// The connection is held by reference and must outlive the dialog.
TProfilesForm::TProfilesForm(QWidget* owner, TConnectForm& connection) : QDialog(owner), connection_(connection)
{
    setWindowTitle("Список сетей");

    ActionAdd = new QAction("Добавить", this);
    ActionAdd->setToolTip("Добавить новую сеть");
    ActionDelete = new QAction("Удалить", this);
    ActionDelete->setToolTip("Удалить сеть из списка");
    ActionPropertys = new QAction("Свойства", this);
    ActionPropertys->setToolTip("Изменить свойства сети");
    ActionDevList = new QAction("Приборы", this);
    connect(ActionAdd, &QAction::triggered, this, &TProfilesForm::ActionAddExecute);
    connect(ActionDelete, &QAction::triggered, this, &TProfilesForm::ActionDeleteExecute);
    connect(ActionPropertys, &QAction::triggered, this, &TProfilesForm::ActionPropertysExecute);
    connect(ActionDevList, &QAction::triggered, this, &TProfilesForm::ActionDevListExecute);

    PlacesList = new QTreeWidget(this);
    PlacesList->setColumnCount(3);
    PlacesList->setHeaderLabels({"№", "Наименование", "Кол-во приборов"});
    PlacesList->setRootIsDecorated(false);
    // Several rows can be selected, but Delete and Properties work on the first one, as
    // SelectedRow finds it.
    PlacesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PlacesList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlacesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(PlacesList, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The actions follow each selection change, but filling_ keeps a rebuild of the list from
        // changing the connection's current profile.
        UpdateActions();
        if (!filling_)
            PlacesListSelectItem();
    });
    connect(PlacesList, &QTreeWidget::itemDoubleClicked, this, [this] { ActionPropertysExecute(); });

    OkButton = new QPushButton("ОК", this);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* tools = new QHBoxLayout;
    for (QAction* action : {ActionAdd, ActionDelete, ActionPropertys, ActionDevList}) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        tools->addWidget(button);
    }
    tools->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(PlacesList, 1);
    layout->addLayout(buttons);
    resize(420, 320);

    // A failure does not stop the dialog from opening: the rows added so far stay, and the text
    // waits in FillError.
    try {
        FillList();
    } catch (const TProfileError& e) {
        FillError = e.Text;
    }
    SelectByName(connection_.PlaceFile);
    FitColumns(PlacesList);
    // SelectByName may find no row, and then no selection signal arrives, so the actions are set
    // here once.
    UpdateActions();
}

QString TProfilesForm::Folder() const { return connection_.PlacesDir(); }

QStringList TProfilesForm::Names() const
{
    QStringList names;
    for (int i = 0; i < PlacesList->topLevelItemCount(); ++i)
        names << PlacesList->topLevelItem(i)->text(NameColumn);
    return names;
}

int TProfilesForm::SelectedRow() const
{
    for (int i = 0; i < PlacesList->topLevelItemCount(); ++i)
        if (PlacesList->topLevelItem(i)->isSelected())
            return i;
    return -1;
}

int TProfilesForm::CountDevices(const QString& path) { return NetworkProfile::CountDevices(path); }

void TProfilesForm::FillList()
{
    filling_ = true;
    QComboBox* chooser = connection_.ConnectionList;
    const QSignalBlocker block(chooser);
    chooser->clear();
    PlacesList->clear();
    running_ = 0;
    bool builtIn = false;
    const QDir dir(Folder());
    const QStringList files =
        dir.entryList({"*" + Extension()}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    for (const QString& file : files) {
        const QString name = file.chopped(Extension().size());
        if (name.isEmpty())
            continue;
        const int count = CountDevices(dir.filePath(file));
        PlacesList->addTopLevelItem(new QTreeWidgetItem(
            {QString::number(++running_), name, count < 0 ? QStringLiteral("???") : QString::number(count)}));
        chooser->addItem(name);
        builtIn = builtIn || name == BuiltInName();
    }
    filling_ = false;
    if (builtIn)
        return;
    filling_ = true;
    // Both lists get the built-in entry at index 0, which keeps their row numbers equal.
    PlacesList->insertTopLevelItem(0, new QTreeWidgetItem({"1", BuiltInName(), "1"}));
    chooser->insertItem(0, BuiltInName());
    filling_ = false;
    // The write comes last: if it throws, both lists already hold the built-in entry and filling_
    // is already reset.
    Write(ProfilePath(Folder(), BuiltInName()), Build(BuiltInHeader(), {}, false));
}

bool TProfilesForm::Refill()
{
    try {
        FillList();
        FitColumns(PlacesList);
        return true;
    } catch (const TProfileError& e) {
        ShowErrorBox(this, e.Text);
        return false;
    }
}

void TProfilesForm::SelectByName(const QString& name)
{
    for (int i = 0; i < PlacesList->topLevelItemCount(); ++i) {
        if (PlacesList->topLevelItem(i)->text(NameColumn) != name)
            continue;
        {
            // The chooser is changed silently, while the row change below is not blocked: its
            // selection signal reaches PlacesListSelectItem, which tells the connection the name.
            const QSignalBlocker block(connection_.ConnectionList);
            connection_.ConnectionList->setCurrentIndex(i);
        }
        PlacesList->setCurrentItem(PlacesList->topLevelItem(i));
        return;
    }
}

void TProfilesForm::PlacesListSelectItem()
{
    const int row = SelectedRow();
    if (row >= 0)
        connection_.SetPlaceFile(PlacesList->topLevelItem(row)->text(NameColumn));
}

void TProfilesForm::UpdateActions()
{
    const int row = SelectedRow();
    const bool selected = row >= 0;
    // The built-in network can be edited, but neither deleted nor opened as a device list.
    const bool removable = selected && PlacesList->topLevelItem(row)->text(NameColumn) != BuiltInName();
    ActionPropertys->setEnabled(selected);
    ActionDelete->setEnabled(removable);
    ActionDevList->setEnabled(removable);
}

TRemoteInfo TProfilesForm::ReadHeader(const TProfPropForm& dialog, const TRemoteInfo* old)
{
    const auto number = [](const QLineEdit* edit, qint64 fallback) {
        bool ok = false;
        // Text that is no number, such as an empty field, takes the fallback.
        const qint64 v = edit->text().toLongLong(&ok);
        return ok ? v : fallback;
    };
    // Starting from the old header keeps the values that the dialog does not show.
    TRemoteInfo h = old ? *old : TRemoteInfo{};
    if (!old)
        h.ObjectNumber = 0;
    // The narrowing casts lose nothing that was typed, as the dialog limits these fields to nine
    // digits.
    h.ConfiguratorAddress = qint32(number(dialog.AddrEdit, kDefaultConfiguratorAddress));
    h.SetSystemId(qint32(number(dialog.SYSIDEdit, kDefaultSystemId)));
    h.RetranslatorAddress = qint32(number(dialog.RetrEdit, 0));
    h.AccessCode = quint32(number(dialog.KodeEdit, DefaultAccessCode()));
    h.RemoteAccessCode = quint32(number(dialog.RKodeEdit, DefaultRemoteAccessCode()));
    const int kind = dialog.LinkKind();
    // A network that keeps its kind keeps its stored port where the dialog
    // shows no port of its own.
    const bool sameKind = old && old->LinkKind == kind;
    switch (kind) {
    case LinkUsb:
        h.Port = 0;
        break;
    case LinkIp:
        // An IP network stored with port 9000 keeps 9000 when only its name changes; one changed
        // from UDP gets kDefaultIpPort. The text of the port box is not read here.
        h.Port = sameKind ? old->Port : kDefaultIpPort;
        break;
    case LinkUdp:
        h.Port = sameKind ? old->Port : kUdpPort;
        break;
    default:
        h.Port = dialog.ComPort();
        break;
    }
    h.LinkKind = kind;
    return h;
}

void TProfilesForm::RewriteProfile(const QString& oldPath, const QString& newPath, const TRemoteInfo& record)
{
    // The form is never shown: it serves to load the old file and save the new one. With an empty
    // or missing old path nothing is loaded first.
    TRemoteInfo oldHeader;
    TRemEdForm reader(this, oldHeader, false, Folder(), QString());
    const bool hadOld = !oldPath.isEmpty() && QFileInfo::exists(oldPath);
    // A failed read throws before anything is written, so the old file is left as it was.
    if (hadOld && reader.LoadFromFile(oldPath, oldHeader) == TReadResult::Failed)
        throw TProfileError("Профиль не изменен: файл " + oldPath + " прочитан с ошибкой!");
    // The new file is complete before the old one goes.
    reader.SaveToFile(newPath, record);
    // Renaming "A" to "B" removes the file of A; when both paths are the same, removal would
    // delete the file just written.
    if (hadOld && QFileInfo(oldPath).absoluteFilePath() != QFileInfo(newPath).absoluteFilePath())
        QFile::remove(oldPath);
}

void TProfilesForm::ActionAddExecute()
{
    QString name;
    // With numbers 2 and 3 in use the loop ends at 4. If each one up to 1000 is in use, the last
    // name stays as the proposal and the dialog's name check refuses it while it is listed.
    for (int n = 2; n <= 1000; ++n) {
        name = "Новая сеть " + QString::number(n);
        if (!QFileInfo::exists(ProfilePath(Folder(), name)))
            break;
    }
    TProfPropForm dialog(this, QString(), Names());
    dialog.setWindowTitle("Свойства новой сети");
    // A new network starts with the built-in profile's defaults and no
    // connection kind chosen.
    EditNetwork(dialog, name, BuiltInHeader(), false);
}

void TProfilesForm::ActionPropertysExecute()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString name = PlacesList->topLevelItem(row)->text(NameColumn);
    TRemoteInfo header;
    {
        // The inner block ends the reader's life before the dialog opens; header is declared
        // outside because it is needed afterwards.
        TRemEdForm reader(this, header, false, Folder(), name);
        // A profile that cannot be read is not rewritten from what was read.
        if (reader.LoadProfile() == TReadResult::Failed)
            return;
    }
    TProfPropForm dialog(this, name, Names());
    // Kinds outside the known range count as a COM connection: a stored 9 gets the COM title, and
    // EditNetwork leaves the choice empty for it.
    const bool com = header.LinkKind < LinkUsb || header.LinkKind > LinkUdp;
    dialog.setWindowTitle(com ? QString("Свойства прямого COM подключения") : "Свойства сети '" + name + "'");
    EditNetwork(dialog, name, header, true);
}

void TProfilesForm::EditNetwork(TProfPropForm& dialog, const QString& name, const TRemoteInfo& head, bool existing)
{
    dialog.NameEdit->setText(name);
    dialog.AddrEdit->setText(QString::number(head.ConfiguratorAddress));
    dialog.SYSIDEdit->setText(QString::number(head.SystemId()));
    dialog.RetrEdit->setText(QString::number(head.RetranslatorAddress));
    dialog.CheckBox1->setChecked(head.RetranslatorAddress != 0);
    dialog.RetrEdit->setEnabled(head.RetranslatorAddress != 0);
    dialog.KodeEdit->setText(QString::number(head.AccessCode));
    dialog.RKodeEdit->setText(QString::number(head.RemoteAccessCode));
    const bool known = head.LinkKind >= LinkCom && head.LinkKind <= LinkUdp;
    dialog.NetSelect->setCurrentIndex(existing && known ? head.LinkKind : -1);
    // Order matters: the kind comes first, NetSelectClick then rebuilds the port list and resets
    // it to the first entry, and only after that can FillComPorts select the stored port.
    dialog.NetSelectClick();
    if (existing && dialog.LinkKind() == LinkCom)
        dialog.FillComPorts(head.Port);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;

    const QString newName = dialog.NameEdit->text();
    try {
        // A new network has no old path and no old header, so nothing is loaded or removed and
        // ReadHeader starts from defaults.
        RewriteProfile(existing ? ProfilePath(Folder(), name) : QString(), ProfilePath(Folder(), newName),
                       ReadHeader(dialog, existing ? &head : nullptr));
    } catch (const TProfileError& e) {
        ShowErrorBox(this, e.Text);
        return;
    }
    Refill();
    SelectByName(newName);
}

void TProfilesForm::ActionDeleteExecute()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const QString name = PlacesList->topLevelItem(row)->text(NameColumn);
    if (name == BuiltInName())
        return;
    if (!AskRiskyYesNo(this, "Удалить профиль '" + name + "'?"))
        return;
    QFile::remove(ProfilePath(Folder(), name));
    Refill();
    // The selection stays at the same position or moves to the new last row: with three rows,
    // deleting row 2 selects min(2, 1) = 1.
    const int count = PlacesList->topLevelItemCount();
    if (count > 0)
        PlacesList->setCurrentItem(PlacesList->topLevelItem(std::min(row, count - 1)));
}

void TProfilesForm::ActionDevListExecute()
{
    if (!connection_.ActionChangeDev)
        return;
    connection_.ActionChangeDev();
    // The device list may have added or removed devices: the row of the
    // network shows its count as the file now holds it.
    for (int i = 0; i < PlacesList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = PlacesList->topLevelItem(i);
        // Matched by PlaceFile as it stands after the call, and only the count cell is changed, so
        // the selection is kept.
        if (row->text(NameColumn) != connection_.PlaceFile)
            continue;
        const int count = CountDevices(ProfilePath(Folder(), connection_.PlaceFile));
        row->setText(CountColumn, count < 0 ? QStringLiteral("???") : QString::number(count));
    }
}
