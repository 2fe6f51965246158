/*
 * Ties the Ethernet-RS485 module's page to the session engine. Replies arrive in OnParamReply and
 * fill ConfigBlock; the settings editor is bound to that same block, and its OnApplied leads to
 * WriteSystemSettings, which sends the records. Writes from the editor take one of two routes,
 * chosen by OnUdp: the UDP session object, or the engine, where requests are queued first and then
 * started. The access codes do not pass through the block: they are asked from the user, checked
 * for range and sent on their own.
 */
#include "models/ethernet/TovrinEthernet.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "app/window/UdpSession.h"
#include "editors/InfoForm.h"
#include "models/ethernet/EthSetForm.h"
#include "pages/PageHost.h"
#include "pages/SmallDialogs.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Request.h"
#include "protocol/UdpDatagram.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
const TLargeStatusForm::TVariant kZym = {"StatistZymForm", "StatistZymForm", 5, TStatistZymForm::RecordLength, 0,
                                         false,
                                         0, -1, -1,   // supply voltage only
                                         -1, -1, 0,   // no radio figures
                                         2, 4, -1,    // GSM level and stage
                                         5, -1,
                                         [](quint16) -> quint8 { return 128; },
                                         "Уровень сигнала GSM,  дБм", "Вход "};
}  // namespace

// The display itself is the shared large status form's; kZym sets it up for this module.
TStatistZymForm::TStatistZymForm(TSessionEngine* main) : TLargeStatusForm(main, kZym) {}

// The pair holds the identifier first and the code second, the reverse of the name;
// CodeAndIdFromUser and the record it leads to depend on that order. Text that is not a number
// becomes 0, which the range checks there refuse. Being a replaceable function object, it can be
// exchanged for another source of answers.
std::function<std::optional<std::pair<qint64, qint64>>()> TTovrinEthernet::AskCodeAndId =
    []() -> std::optional<std::pair<qint64, qint64>> {
    TUnitKyvEd dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(dialog.Edit1->text().toLongLong(), dialog.Edit2->text().toLongLong());
};

// Nothing means the dialog was cancelled; text that is not a number comes back as 0 and is refused
// by RemoteCodeFromUser.
std::function<std::optional<qint64>()> TTovrinEthernet::AskRemoteCode = []() -> std::optional<qint64> {
    TUnitKyvEd2 dialog;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Edit2->text().trimmed().toLongLong();
};

// Places the two device records in the editor's block: the system record from byte 2 and the
// network record from byte 10, so byte 0 of the network record is the first octet of the module's
// own address. The offsets in EthSetForm.cpp count on these positions.
const TConfigLayout& TTovrinEthernet::Layout()
{
    // Static, because the constructor hands the base class a pointer to it that must stay valid.
    static const TConfigLayout layout = {
        TEthSetForm::BlockSize,
        {{Udp::ParamSystem, 1, Udp::kSystemSize, 2}, {Udp::ParamNetwork, 1, Udp::kNetworkSize, 10}}};
    return layout;
}

TTovrinEthernet::TTovrinEthernet(TSessionEngine* main) : TCommForm(main, &Layout())
{
    TypeCode = TypeCodeValue;
}

// Asked anew at each use, so the route follows the port selected at that moment.
bool TTovrinEthernet::OnUdp() const
{
    return main_->PortName == "UDP";
}

// ---- tree and editors -------------------------------------------------------------

void TTovrinEthernet::BuildTree(QTreeWidget* tree)
{
    AddNode(tree, nullptr, "Общая информация о приборе", KindInfo, 0);
    AddNode(tree, nullptr, "Системные настройки", KindSystem, 1);
}

void TTovrinEthernet::TreeChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    switch (NodeKind(node)) {
    case KindInfo: {
        // The module has no partitions: their number is not shown.
        TInfoForm* form = TInfoForm::Show(this);
        // The label belongs to the form layout's row and would stay behind if only the edit were
        // hidden.
        if (auto* layout = qobject_cast<QFormLayout*>(form->layout()))
            if (QWidget* label = layout->labelForField(form->NumPartEdit))
                label->hide();
        form->NumPartEdit->hide();
        return;
    }
    case KindSystem: {
        auto* form = new TEthSetForm(this);
        ShowEditor(form);
        main_->DeviceInfo.SetRangeStart(0);
        // The route of the two code buttons is fixed when the editor opens, whereas
        // WriteSystemSettings asks again at each Apply.
        if (OnUdp()) {
            connect(form->IdentPasswordBut, &QPushButton::clicked, this, &TTovrinEthernet::UdpWriteCodeAndId);
            connect(form->RemPasswordBut, &QPushButton::clicked, this, &TTovrinEthernet::UdpWriteRemoteCode);
        } else {
            connect(form->IdentPasswordBut, &QPushButton::clicked, this, &TTovrinEthernet::WriteCodeAndId);
            connect(form->RemPasswordBut, &QPushButton::clicked, this, &TTovrinEthernet::WriteRemoteCode);
        }
        form->OnApplied = [this](int index, int value) { WriteSystemSettings(index, value); };
        // The editor gets the page's own block, not a copy, so an applied change is in ConfigBlock
        // before OnApplied starts the write.
        form->BindBlock(ConfigBlock.data());
        return;
    }
    default:
        ShowEditor(nullptr);
        return;
    }
}

void TTovrinEthernet::ControlViewChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Only the first top-level node has a state view; a first child has sibling index 0 as well,
    // hence the test for a parent.
    if (SiblingIndex(node) == 0 && !node->parent())
        ShowEditor(new TStatistZymForm(main_));
    else
        ShowEditor(nullptr);
}

void TTovrinEthernet::SelectFirstStateNode()
{
    SelectFirstControlNode();
}

// ---- replies ------------------------------------------------------------------------

void TTovrinEthernet::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    // Both configuration records have just index 0 here, so a reply for another index is dropped.
    if (!data || index != 0)
        return;
    switch (type) {
    case Udp::ParamSerial:
        StoreSerialReply(data, count, SerialCopy::SessionOnly);
        return;
    case Udp::ParamSystem:
    case Udp::ParamNetwork:
        // A short record is refused whole: the block keeps what it held.
        StoreRecord(type, 0, data, count, ShortReply::Refuse);
        return;
    default:
        return;
    }
}

void TTovrinEthernet::OnStateReply(const quint8* data, int count, quint8, quint8)
{
    // The length must match exactly: a shorter or longer reply is ignored, not shown in part.
    if (!data || count != TStatistZymForm::RecordLength || !host_)
        return;
    // A state reply can arrive while another editor is open. The object name is what tells that
    // the cast below fits, so it must stay unique to this status form.
    TEditForm* shown = host_->ShownEditor();
    if (shown && shown->objectName() == "StatistZymForm")
        static_cast<TLargeStatusForm*>(shown)->ShowState(data, count);
}

// ---- reads and writes -----------------------------------------------------------------

void TTovrinEthernet::ReadAll()
{
    // An unknown type code is only logged; the read goes on.
    if (main_->DeviceInfo.TypeCode() == 0)
        main_->Log("ЕЩЕ НЕТ ИД");
    main_->WriteModeTag = 0;
    // Requests are queued first and the transfer starts after the last one. The two records at the
    // end together fill the block from byte 2 on.
    main_->QueueReadParam(Udp::ParamSerial, 0);
    main_->QueueReadInfo(InfoName);
    main_->QueueReadInfo(InfoHardware);
    main_->QueueReadInfo(InfoSoftware);
    QueueRead(Udp::ParamSystem);
    QueueRead(Udp::ParamNetwork);
    main_->StartTransfer();
}

void TTovrinEthernet::WriteAll()
{
    main_->BeginWriteAll();
    QueueWrite(Udp::ParamSystem);
    main_->StartTransfer();
}

void TTovrinEthernet::WriteSystemSettings(int, int)
{
    // The index and value from the editor are not needed, since whole records are sent. Without a
    // UDP session nothing is sent, but the block keeps the applied values.
    if (OnUdp()) {
        if (TUdpSession* udp = TUdpSession::Of(main_))
            udp->WriteModule(true);
        return;
    }
    // A refused start leaves the queue without these records; the edited values stay in the block.
    if (!BeginGuardedWrite())
        return;
    QueueWrite(Udp::ParamSystem);
    QueueWrite(Udp::ParamNetwork);
    main_->RunQueue();
}

// Returns the identifier and the code, or nothing when the user cancels or a value is out of
// range. Without the range check an identifier of 70000 would end up as 4464 in 16 bits.
std::optional<std::pair<quint16, quint32>> TTovrinEthernet::CodeAndIdFromUser()
{
    // The function object may be empty; that counts as a cancelled dialog.
    const auto answer = AskCodeAndId ? AskCodeAndId() : std::nullopt;
    if (!answer)
        return std::nullopt;
    // The identifier travels as 16 bits: a larger one is refused, not cut.
    if (answer->first < 1 || answer->first > 65535) {
        main_->Ui->Beep();
        main_->Ui->ShowMessage("Идентификатор системы должен быть числом\nв диапазоне '1-65535'!");
        return std::nullopt;
    }
    // The code has at most nine digits, which fits 32 bits. Unlike the identifier, a code out of
    // range is refused without a message.
    if (answer->second < 1 || answer->second > 999999999)
        return std::nullopt;
    return std::make_pair(quint16(answer->first), quint32(answer->second));
}

// Same limits as for the access code; a cancelled dialog and a value out of range both give
// nothing.
std::optional<quint32> TTovrinEthernet::RemoteCodeFromUser()
{
    const auto answer = AskRemoteCode ? AskRemoteCode() : std::nullopt;
    if (!answer || *answer < 1 || *answer > 999999999)
        return std::nullopt;
    return quint32(*answer);
}

void TTovrinEthernet::WriteCodeAndId()
{
    // The user is asked first, so a cancelled dialog does not open a session.
    const auto values = CodeAndIdFromUser();
    // Through the receiver or the adaptor a session is opened first where
    // none is open; the login still uses the code in force.
    if (!values || !main_->BeginShortExchange())
        return;
    // Two bytes of identifier, then four bytes of code.
    quint8 record[Udp::kCodeAndIdSize];
    PutLe16(record, values->first);
    PutLe32(record + 2, values->second);
    main_->QueueWriteParam(record, Udp::kCodeAndIdSize, Udp::ParamCodeAndId, 0);
    // The new code is the session's once the device has taken it.
    const quint32 code = values->second;
    // The handler runs later, so it captures the engine and the code by value and not the page,
    // which may be gone by then.
    TSessionEngine* main = main_;
    main_->OnQueueEmpty = [main, code] {
        // If the device did not take the record, the session keeps the old code, the one the
        // device still expects.
        if (main->WriteTaken(Udp::ParamCodeAndId))
            main->AccessCode = code;
        main->EndWriteID(Udp::ParamCodeAndId);
    };
    // Comes after OnQueueEmpty is set, so that the handler is in place when the queue runs out.
    main_->SendShortExchange();
}

void TTovrinEthernet::WriteRemoteCode()
{
    const auto code = RemoteCodeFromUser();
    if (!code || !main_->BeginShortExchange())
        return;
    quint8 record[Udp::kRemoteCodeSize];
    PutLe32(record, *code);
    main_->QueueWriteParam(record, Udp::kRemoteCodeSize, Udp::ParamRemoteCode, 0);
    TSessionEngine* main = main_;
    // The session's own AccessCode stays as it is: this code is a separate one.
    main_->OnQueueEmpty = [main] { main->EndWriteID(Udp::ParamRemoteCode); };
    main_->SendShortExchange();
}

void TTovrinEthernet::UdpWriteCodeAndId()
{
    const auto values = CodeAndIdFromUser();
    // Looked up after the dialog has closed, so a session that ended meanwhile is not used.
    TUdpSession* udp = TUdpSession::Of(main_);
    if (values && udp)
        udp->WriteCodeAndId(values->first, values->second);
}

void TTovrinEthernet::UdpWriteRemoteCode()
{
    const auto code = RemoteCodeFromUser();
    TUdpSession* udp = TUdpSession::Of(main_);
    if (code && udp)
        udp->WriteRemoteCode(*code);
}

// ---- files and defaults -------------------------------------------------------------

void TTovrinEthernet::SaveReport(const QString&)
{
    // Thrown before anything is opened, so no file appears under the given name.
    throw TFileError("Для модуля Ethernet-RS485 текстовый отчет не составляется.\nФайл не создан.");
}

void TTovrinEthernet::LoadFromStream(QIODevice& stream, bool, quint16 seed)
{
    // The block is always stored scrambled, whatever the header's version.
    TCommForm::LoadFromStream(stream, true, seed);
}

void TTovrinEthernet::InitDefaults()
{
    // A reference: the counts below go straight into the engine's record.
    DeviceInfoRecord& info = main_->DeviceInfo;
    info.SetInputCount(5);
    info.SetOutputCount(7);
    info.SetSounderCount(0);
    info.SetRadioGatewayCount(0);
    info.SetRs485GatewayCount(0);
    info.SetPartitionCount(0);
    info.SetTimerCount(0);
    info.SetUserCount(24);
    info.SetFunctionsPerOutput(6);
    info.SetRangeStart(0);
    // Copied last, so that the page's record holds all the values set above.
    DeviceInfo = info;
}

// Registers a maker under this name. The page itself is created when the table calls the lambda, a
// new one for each call.
void RegisterEthernetPages()
{
    TModelTable::RegisterPageClass("TTovrinEthernet",
                                   [](TSessionEngine* main) -> TDevicePage* { return new TTovrinEthernet(main); });
}
