/*
 * Drives a relay page from its model: replies are stored in the page, tree nodes open editors, and
 * whole transfers are built as queued requests. The requests run asynchronously, so each transfer
 * that needs a next step leaves it in the engine's single OnQueueEmpty hook before sending starts.
 * A whole read uses this to chain the object table behind the route table. Hooks and editor
 * callbacks that call back into the page hold it through a QPointer and do nothing once it is
 * deleted.
 */
#include "models/relay/RelayPage.h"

#include "models/relay/RelayLists.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/InfoForm.h"
#include "editors/ListFrm.h"
#include "pages/PageHost.h"
#include "pages/SmallDialogs.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/WholeFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QSaveFile>
#include <QTreeWidget>

TRelayPage::TRelayPage(TSessionEngine* main, const TRelayModel& model)
    : TCommForm(main, &model.Layout), model_(model)
{
    // The relay/router's users, numbered from 1 under "Пользователи".
    treeItems_ = {ItemOf(RelayParamUser, {.Word = "пользователь"})};
}

// Handlers passed here take two ints even where they ignore them, as WriteSystemSettings does, so
// that one signature serves every editor button.
std::function<void(int, int)> TRelayPage::Callback(void (TRelayPage::*method)(int, int))
{
    return PageCallback(this, method);
}

qint64 TRelayPage::RangeMinimumHz() const
{
    // The stored range is in thousands of Hz. Widening comes before the multiplication because a
    // value above 4294967 times 1000 no longer fits 32 unsigned bits.
    return qint64(DeviceInfo.RangeStart()) * 1000;
}

qint64 TRelayPage::RangeMaximumHz() const
{
    // The upper limit is start plus width: 433000 and 2000 give 435000000 Hz.
    return (qint64(DeviceInfo.RangeStart()) + qint64(DeviceInfo.RangeWidth())) * 1000;
}

// ---- replies ---------------------------------------------------------------------

void TRelayPage::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    switch (type) {
    case RelayParamSerial:
        StoreSerialReply(data, count, SerialCopy::SessionOnly);
        return;
    case RelayParamRangeStart:
    case RelayParamRangeWidth: {
        // GetLe32 needs four bytes, so a shorter reply is dropped and the previous range stays.
        if (count < 4)
            return;
        const quint32 value = GetLe32(data);
        const auto set = [&](DeviceInfoRecord& info) {
            if (type == RelayParamRangeStart)
                info.SetRangeStart(value);
            else
                info.SetRangeWidth(value);
        };
        set(DeviceInfo);
        if (model_.RangeToMain)
            set(main_->DeviceInfo);
        return;
    }
    default:
        // Types the block holds go to their record; others are ignored.
        StoreRecord(type, index, data, count);
        return;
    }
}

void TRelayPage::InitDefaults()
{
    DeviceInfoRecord& info = main_->DeviceInfo;
    // Bytes 5, 7 and 8 are left out of the list and keep what the main record held.
    for (int i : {0, 1, 2, 3, 4, 6, 9, 10, 11})
        info.Bytes[size_t(i)] = 0;
    // The copy is taken after the clearing, so both records start with the same bytes; zeroing the
    // range afterwards touches the page's copy alone.
    DeviceInfo = info;
    // A page whose range replies go to its own copy only has no range until
    // they come: the main record's range is another device's.
    if (!model_.RangeToMain)
        ZeroRange();
}

void TRelayPage::ZeroRange()
{
    DeviceInfo.SetRangeStart(0);
    DeviceInfo.SetRangeWidth(0);
}

// ---- the tree ----------------------------------------------------------------------

void TRelayPage::BuildTree(QTreeWidget* tree)
{
    for (const TRelayTreeNode& n : model_.Nodes) {
        QTreeWidgetItem* node = AddNode(tree, nullptr, QString::fromUtf8(n.Text), n.Kind, n.Image);
        AddChildNodes(tree, node, n.Kind);
    }
}

// The base adds no children; a page overrides this only when one of its nodes has a subtree.
void TRelayPage::AddChildNodes(QTreeWidget*, QTreeWidgetItem*, int) {}

void TRelayPage::TreeChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    switch (NodeKind(node)) {
    case RelayKindInfo:
        TInfoForm::Show(this);
        break;
    case RelayKindList:
        TListFrm::Show(this, node);
        break;
    default:
        OpenEditor(node);
        break;
    }
}

void TRelayPage::OpenEditor(QTreeWidgetItem* node)
{
    if (NodeKind(node) != RelayKindObjects) {
        ShowEditor(nullptr);
        return;
    }
    auto* form = new TLocalObjForm(this);
    ShowEditor(form);
    // The list gets a pointer to the page's own map, the same one WriteAll sends, so the page must
    // keep it alive while the form is open.
    form->BindObjects(&LocalObjects, TypeCode);
    form->OnApplied = [self = QPointer<TRelayPage>(this)](int, int) {
        if (self)
            self->ReadLocalObjects();
    };
}

void TRelayPage::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node)
        ShowEditor(nullptr);
}

// ---- whole transfers ---------------------------------------------------------------

void TRelayPage::ReadAll()
{
    // The tables read are the node's: nothing of them is pending.
    PendingTableChanges.Clear();
    // A whole read starts by stopping the response timer and resetting the write mode, before
    // anything is queued.
    main_->StopResponseTimer();
    main_->WriteModeTag = 0;
    for (quint8 type : {RelayParamSerial, RelayParamRangeStart, RelayParamRangeWidth})
        main_->QueueReadParam(type, 0);
    for (quint8 item : {InfoName, InfoHardware, InfoSoftware})
        main_->QueueReadInfo(item);
    for (const TRecordRef& r : model_.Reads)
        main_->QueueReadParam(r.Type, quint8(r.Index));
    main_->QueueRouteRead(0, 0);
    const QPointer<TRelayPage> self(this);
    main_->OnQueueEmpty = [self] {
        if (self)
            self->ContinueReadAll();
    };
    // The ten extra steps leave room for requests not queued yet, such as the object read that
    // ContinueReadAll adds.
    main_->SetProgress(0, main_->ConfigQueue.Count() + 10);
    main_->SendNext();
}

// The route table has been read to its end: the object table follows.
void TRelayPage::ContinueReadAll()
{
    main_->QueueObjectRead(0);
    // Replacing the hook ends the chain: left in place, it would call ContinueReadAll again each
    // time the queue ran empty and the object table would be read without end.
    main_->OnQueueEmpty = [main = main_] { main->TXQueueIsEmptyEvent(); };
    main_->SendNext();
}

void TRelayPage::QueueRecords(const std::vector<TRecordRef>& records)
{
    for (const TRecordRef& r : records)
        QueueWrite(r.Type, r.Index);
}

void TRelayPage::WriteAll()
{
    // A list applied as this write began: what the node refused of it
    // goes again with the tables, whose writes then tell what the node took.
    main_->KeepRefusedTableChanges(true);
    // The transmitter's range is read again with its next whole read.
    if (!model_.RangeToMain)
        ZeroRange();
    main_->BeginWriteAll();
    QueueRecords(model_.WritesBefore);
    // The delete is queued ahead of the object writes, since behind them it would act on entries
    // just written. The route table below follows the same order.
    main_->QueueObjectDelete(0);
    for (const auto& [address, object] : LocalObjects)
        main_->QueueObjectWrite(object);
    // The low 12 bits of a route's key are the receiver: a key of 0x1005 goes to address 5.
    main_->QueueRouteDelete(0, 0);
    // Each route goes to the receiver of its key: a main route's own
    // address, an alternative route's receiver.
    for (const auto& [key, route] : Routes)
        main_->QueueRouteWrite(route, int(key & 0xFFF));
    // An empty list queues nothing, which is how the transmitter, having no users, passes this
    // step.
    QueueRecords(model_.WritesAfter);
    // The system identifier (type 26) is queued once, by StartTransfer.
    main_->SetProgress(0, main_->ConfigQueue.Count());
    // The progress range is fixed before this call, so a request queued inside it is not counted.
    main_->StartTransfer();
}

void TRelayPage::OnQueueEmpty()
{
    // The bar is moved to its maximum whatever step it had reached, because the count set at the
    // start is only an estimate.
    main_->SetProgress(main_->ProgressMax(), main_->ProgressMax());
    main_->Log("Конфигурация загружена");
    main_->TXQueueIsEmptyEvent();
}

void TRelayPage::ReadRoutes()
{
    // The read must be queued before ReadTableBack, which takes the progress range from the
    // queue's count.
    main_->QueueRouteRead(0, 0);
    ReadTableBack();
}

void TRelayPage::ReadLocalObjects()
{
    main_->QueueObjectRead(0);
    ReadTableBack();
}

void TRelayPage::ReadTableBack()
{
    const QPointer<TRelayPage> self(this);
    main_->OnQueueEmpty = [self] {
        if (self)
            self->OnQueueEmpty();
    };
    const int count = main_->ConfigQueue.Count();
    // Starting at 1 of count + 1 shows some progress at once: two queued requests give 1 of 3.
    main_->SetProgress(1, count + 1);
    main_->StartQueue();
}

// ---- single writes ------------------------------------------------------------------

void TRelayPage::WriteRecords(const std::vector<TRecordRef>& records)
{
    // When the guard refuses, nothing is queued, so no stray record waits for a later transfer.
    if (!BeginGuardedWrite())
        return;
    QueueRecords(records);
    main_->RunQueue();
}

void TRelayPage::WriteSystemSettings(int, int)
{
    WriteRecords(model_.SettingsWrites);
}

void TRelayPage::WriteRemoteCode()
{
    ChangeRemoteCode();
}

// ---- reports ------------------------------------------------------------------------

QString TRelayPage::DeviceText(int offset, bool trimmed) const
{
    // Takes a field of at most 17 bytes from the main record, not from the page's copy; the offset
    // must leave that many bytes inside it.
    const QString text = FromCp1251Z(main_->DeviceInfo.Data() + offset, 17);
    return trimmed ? text.trimmed() : text;
}

void TRelayPage::WriteReportFile(const QString& fileName, const QStringList& lines)
{
    QSaveFile file(fileName);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ToCp1251(line) + "\r\n";
    // The order matters: commit() puts the new contents in place and is reached only after a
    // complete write. A failure at any of the three steps throws, so the caller never takes a
    // partial report for a finished one.
    if (!OpenWholeFile(file) || file.write(bytes) != bytes.size() || !file.commit())
        throw TFileError("Не удалось записать отчет в файл:\n'" + fileName + "'!");
}

// ---- registration -------------------------------------------------------------------

void RegisterRelayPages()
{
    // The class name in the model is the key that leads to the page's factory, so a renamed entry
    // must match wherever the name is looked up. The factory returns a new page for its caller to
    // manage.
    TModelTable::RegisterPageClass(QopModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskQop(m); });
    TModelTable::RegisterPageClass(TransmitterModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskTX(m); });
}
