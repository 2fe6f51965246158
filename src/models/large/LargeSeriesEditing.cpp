// The large-series pages' own editing: the editors they open themselves,
// their set-up of the shared ones (TAlarmPanelPage) from the data of
// TLargeEditors, and their own single writes.

#include "models/large/LargeSeriesPage.h"

#include "app/engine/SessionEngine.h"
#include "editors/AccessEditForm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InputEditBase.h"
#include "editors/OutputsFormBase.h"
#include "editors/SetEditForm.h"
#include "models/large/editors/ChannelEditors.h"
#include "models/large/editors/GprsEditors.h"
#include "models/large/editors/SystemEditors.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/InputRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {
// Software versions 12.8.x.y with x at least 0 and y above 0.
bool SavesTraffic(const QString& version)
{
    return version.size() > 7 && version[0] == '1' && version[1] == '2' && version[3] == '8' &&
           version[5] >= '0' && version[7] > '0';
}
}  // namespace

// ---- the page's own editors ---------------------------------------------------------

void TLargeSeriesPage::OpenOwnEditor(QTreeWidgetItem* node, int kind, int state)
{
    const TLargeEditors& e = model_.Editors;
    switch (kind) {
    case KindChannel: {
        TLargeChannelForm* form = e.Channel(this);
        ShowEditor(form);
        const QStringList names =
            model_.Caps(main_->DeviceInfo.TypeCode()).SingleGatewayName ? QStringList{"Шлюз gsm"} : e.GatewayNames;
        form->BindChannel(ChannelSettings(), state, names, SiblingIndex(node));
        form->OnApplied = Callback(&TAlarmPanelPage::WriteChannels);
        return;
    }
    case KindSystem:
        OpenSystem();
        return;
    case KindGsm: {
        if (!e.Gprs)
            return;
        TLargeGprsForm* form = e.Gprs(nullptr);
        ShowEditor(form);
        form->BindGprs(node, this);
        form->OnApplied = PageCallback(this, &TLargeSeriesPage::GprsApplied);
        return;
    }
    default:
        // Nodes of no editor keep the editor shown before.
        return;
    }
}

// Every editor shown refolds the tree when it moves its record to another
// partition.
void TLargeSeriesPage::EditorChanged()
{
    if (TEditForm* shown = host_ ? host_->ShownEditor() : nullptr) {
        const QPointer<TLargeSeriesPage> self(this);
        shown->OnPartitionChanged = [self](int partition) {
            if (self)
                self->OnEditorPartitionChanged(partition);
        };
    }
}

void TLargeSeriesPage::OpenSystem()
{
    const TLargeEditors& e = model_.Editors;
    if (!SystemRecord())
        return;
    TLargeSystemForm* form = e.System(this);
    ShowEditor(form);
    if (model_.Gsm)
        form->BindSystem(SystemRecord(), ChannelSettings(), main_->LogShown, NetworkGroupCount(),
                         NetworkGroupNumber());
    else
        form->BindSystem(SystemRecord(), 0, false, 0);
    // The clock and remote code buttons are the page's; the identifier goes
    // to the main window as the editor has it.
    connect(form->ReadTimeButton, &QToolButton::clicked, this, &TLargeSeriesPage::ReadClockClick);
    connect(form->SetTimeButton, &QPushButton::clicked, this, &TLargeSeriesPage::SetClockClick);
    connect(form->PasswordBut, &QPushButton::clicked, this, &TLargeSeriesPage::RemoteCodeClick);
    form->OnApplied = PageCallback(this, &TLargeSeriesPage::WriteSystemSettings);
    systemEditor_ = form;
    if (e.TrafficSavingCaption && form->WinterSummerCheckBox && SavesTraffic(main_->DeviceInfo.SoftwareVersion()))
        form->WinterSummerCheckBox->setText("Экономия трафика");
    // The clock of the device connected is read at once, whatever the
    // configuration came from; not when the editor opens again in the tree
    // built anew at a whole write's end, whose report stays on the status
    // line.
    if (main_->RebuildingAfterWholeWrite())
        return;
    if (e.FirstClockRead == TLargeClockRead::Always ||
        (e.FirstClockRead == TLargeClockRead::WhenIdle && !main_->IsBusy()))
        ReadClockClick();
}

// ---- the page's set-up of the shared editors --------------------------------------------

TSetEditFrm* TLargeSeriesPage::NewSetTypeEditor() { return model_.Editors.SetType(this); }

TInputEditBase* TLargeSeriesPage::NewInputEditor() { return model_.Editors.Input(this); }

void TLargeSeriesPage::PrepareInputEditor(TInputEditBase* form)
{
    form->ZoneUpDown->setMaximum(model_.Editors.ZoneMax);
    form->ActiveFireOnEveryInput = model_.Editors.ActiveFireOnEveryInput;
}

TOutputsFormBase* TLargeSeriesPage::NewOutputEditor(const QString& presetsDir)
{
    return model_.Editors.Output(this, presetsDir);
}

std::optional<QStringList> TLargeSeriesPage::OutputTypes(int typeCode)
{
    const TLargeEditors& e = model_.Editors;
    if (!e.OwnOutputTypes || typeCode != e.OwnOutputTypesCode)
        return std::nullopt;
    return e.OwnOutputTypes();
}

TGatewayEditBase* TLargeSeriesPage::NewGatewayEditor() { return model_.Editors.Gateway(this); }

// Access level 2 reads "Отметка на объекте" where the system record says so.
void TLargeSeriesPage::PrepareUserEditor(TAccessEditFrm* form, int)
{
    const TLargeEditors& e = model_.Editors;
    if (e.MarkLevelByte < 0)
        return;
    const quint8* system = SystemRecord();
    const bool mark =
        system && e.MarkLevelByte < layout_->Find(PSystem)->Size && (system[e.MarkLevelByte] >> e.MarkLevelBit) & 1;
    const QString level2 = mark ? "Отметка на объекте" : "Доступ в помещение 2";
    form->AccessLevel->setItemText(1, level2);
    form->DallAccessLevel->setItemText(1, level2);
}

// "Считать ключ" reads the key through the main window where the model says so.
void TLargeSeriesPage::UserEditorBound(TAccessEditFrm* form)
{
    if (!model_.Editors.ReadKeyByWindow || !host_)
        return;
    disconnect(form->ReadKeyButton, &QPushButton::clicked, form, nullptr);
    TPageHost* host = host_;
    connect(form->ReadKeyButton, &QPushButton::clicked, this, [host] { host->ActionDoReadKeyExecute(); });
}

// ---- single writes ------------------------------------------------------------------

void TLargeSeriesPage::WriteList(const TLargeList& list)
{
    if (!BeginWrite())
        return;
    QueueList(list, false);
    main_->RunQueue();
}

void TLargeSeriesPage::WriteSystemSettings(int, int)
{
    WriteList(model_.SystemWriteList);
}

void TLargeSeriesPage::WriteInput(int input, int partition)
{
    if (const quint8* record = ShortInput(input))
        SetChildActive(RootInputs, input, record[ShortInputRecord::ActiveByte] & 0x01);
    WriteRecords({{PInputName, input}, {PShortInput, input}, {PButtonSetType, partition}});
}

void TLargeSeriesPage::GprsApplied(int, int)
{
    WriteList(model_.GprsWriteList);
}
