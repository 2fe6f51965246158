// The device session (access code, login, identification), the page
// factory, whole-configuration transfers and the clock and identifier
// exchanges.

#include "app/engine/SessionEngine.h"

#include "app/engine/ModelTable.h"
#include "link/IOUnit.h"
#include "protocol/Bytes.h"
#include "protocol/Names.h"
#include "protocol/UdpDatagram.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSet>
#include <QTime>
#include <cmath>

// ---- session ---------------------------------------------------------------

bool TSessionEngine::BeginSession(bool login)
{
    return StartSession(login, true);
}

bool TSessionEngine::BeginPollSession()
{
    return StartSession(true, false);
}

bool TSessionEngine::StartSession(bool login, bool applyEdit)
{
    SetIdleFlag(0);
    if (!EnsurePortOpen())
        return false;
    if (login && AccessCode == 0) {
        const std::optional<QString> text = Ui->AskAccessCode();
        if (!text) {
            ConfigQueue.Clear();
            if (IsBusy())
                ActionStopExecute();
            OnQueueEmpty = nullptr;
            SetIdleFlag(1);
            return false;
        }
        bool ok = false;
        const quint32 code = text->trimmed().toUInt(&ok);
        if (!ok || code == 0) {
            Ui->Beep();
            ConfigQueue.Clear();
            OnQueueEmpty = nullptr;
            SetIdleFlag(1);
            Ui->ShowMessage("Указан некорректный пароль!");
            return false;
        }
        AccessCode = code;
    }
    if (applyEdit && !Ui->ApplyPendingEdit()) {
        ConfigQueue.Clear();
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
        return false;
    }
    // A single write under way goes on ahead of this exchange's requests and
    // ends when they are through (RunContinuation), whatever continuation
    // this exchange installs.
    if (singleWriteRuns_)
        singleWriteJoined_ = true;
    if (login)
        QueueLogin();
    FailedReplies = 0;
    refusals_.clear();
    Log("___Старт сеанса связи с прибором");
    RetryCount = 0;
    return true;
}

bool TSessionEngine::BeginWholeWriteSession(bool wholeWrite)
{
    applyingForWholeWrite_ = wholeWrite;
    const auto restore = qScopeGuard([this] { applyingForWholeWrite_ = false; });
    return BeginSession();
}

void TSessionEngine::StartIdentification()
{
    SetIdleFlag(0);
    // The type codes asked now identify the device.
    singleWriteTypeChecks_ = 0;
    QueueReadInfo(InfoTypeCode);
    // Through the receiver or the adaptor a whole write's session begins
    // here, with the reply to the session start.
    if (!BeginWholeWriteSession(wholeWrite_ && WriteModeTag == 1))
        return;
    DeviceInfo.SetTypeCode(0);
    QueueReadInfo(InfoTypeCode);
    LogRaw(QString());
    LogRaw("_____Идентификация...");
    SendNext();
}

void TSessionEngine::OnInfoReply(const quint8* data, int count, int item)
{
    switch (item) {
    case InfoTypeCode: {
        if (singleWriteTypeChecks_ > 0) {
            // The device that a single write is about to go to: the records
            // are the configuration's model's, and only that model takes them.
            // Writes begun one after the other each queued their check.
            --singleWriteTypeChecks_;
            const TDevicePage* config = ConfigurationPage();
            if (count < 2) {
                NoteSingleWriteFailure("Прибор не сообщил свой тип.");
                ActionStopExecute();
                return;
            }
            const quint16 code = GetLe16(data);
            if (config && code != config->TypeCode) {
                NoteSingleWriteFailure("Тип подключенного прибора (" + QString::number(code) +
                                       ") отличается от указанного в конфигурации (" +
                                       QString::number(config->TypeCode) + ").");
                RefuseOtherDeviceType();
                if (singleWriteRuns_) {
                    EndSingleWrite();
                } else {
                    singleWriteTypeChecks_ = 0;
                    singleWriteCheck_ = false;
                }
            }
            return;
        }
        if (count < 2)
            return;
        const quint16 code = GetLe16(data);
        // A state read never replaces the configuration on screen: the
        // configuration and its identity are kept aside until the window
        // leaves the state view (RestoreConfiguration).
        const bool stateRead = WriteModeTag == 0 && Ui->Mode() == 2;
        if (!stateRead)
            RestoreConfiguration();
        else if (TDevicePage* config = ConfigurationPage()) {
            if (!keptConfig_) {
                KeepConfiguration();
                keptInfo_.SetTypeCode(quint16(config->TypeCode));  // zeroed by the identification
            }
            if (config->TypeCode == code) {
                // The device whose configuration is shown: its page serves.
                if (currentPage_ != config) {
                    ReplaceCurrentPage(config);
                    DeviceInfo = keptInfo_;
                    ZoneFunctionCodes = keptZones_;
                }
                DeviceInfo.SetTypeCode(code);
            } else if (currentPage_ == config) {
                // A device of another type: a page of its own type shows its
                // state; the configuration's tree stays as it is.
                config->DetachTreeEvents();
            }
        }
        const TDevicePage* before = currentPage_;
        if (code != DeviceInfo.TypeCode()) {
            TDevicePage* page = currentPage_;
            if (WriteModeTag == 1) {
                if (!page || page->TypeCode == 0) {
                    StopResponseTimer();
                    ConfigQueue.Clear();
                    wholeWrite_ = false;
                    Ui->ShowMessage("Проверьте конфигурацию!");
                    OnQueueEmpty = nullptr;
                    SetIdleFlag(1);
                    return;
                }
                if (code != page->TypeCode) {
                    RefuseOtherDeviceType();
                    return;
                }
            }
            // The configuration on screen stays until a write is known to go
            // ahead or a new device is being read.
            if (!keptConfig_)
                Ui->ClearTree();
            if (WriteModeTag == 0 && page)
                ReplaceCurrentPage(nullptr);
            DeviceInfo.Clear();
            DeviceInfo.SetTypeCode(code);
            Log("Обнаружено устройство с кодом: " + QString::number(code));
            if (!Ui->IsBatchPageShown())
                Ui->HideEditor();
            ReplaceCurrentPage(CreateModelPage(code));
            if (!currentPage_) {
                // A type without a page (reported by CreateModelPage): the
                // exchange ends here.
                StopResponseTimer();
                ConfigQueue.Clear();
                OnQueueEmpty = nullptr;
                WriteModeTag = 0;
                SetProgress(0, 0);
                SetIdleFlag(1);
                return;
            }
        }
        TDevicePage* page = currentPage_;
        if (!page)
            return;
        const bool keptPage = page == before;
        if (Ui->IsBatchPageShown()) {
            OnQueueEmpty = [this] {
                if (EndScriptObject)
                    EndScriptObject(0);
            };
        } else {
            Ui->PageAttached(page);
            page->AttachTreeEvents();
            // A later type code reply of the same exchange may replace the
            // page (or drop it for an unknown code): the continuation then
            // finds it gone instead of calling into a deleted page.
            const QPointer<TDevicePage> guarded(page);
            switch (Ui->Mode()) {
            case 0:
                if (WriteModeTag == 1)
                    OnQueueEmpty = [guarded] {
                        if (guarded)
                            guarded->WriteAll();
                    };
                else {
                    OnQueueEmpty = [guarded] {
                        if (guarded)
                            guarded->ReadAll();
                    };
                    ReadIncomplete = true;
                }
                break;
            case 2:
                OnQueueEmpty = [guarded] {
                    if (guarded)
                        guarded->SelectFirstStateNode();
                };
                break;
            default:
                OnQueueEmpty = nullptr;
                break;
            }
        }
        // A state read keeps the configuration on screen as it is.
        if (!(keptPage && Ui->Mode() == 2))
            page->InitDefaults();
        break;
    }
    case InfoName:
        DeviceInfo.SetName(data, count);
        Q_EMIT namePanelChanged(DeviceInfo.NamePanelText());
        break;
    case InfoHardware:
        DeviceInfo.SetHardwareVersion(data, count);
        break;
    case InfoSoftware:
        DeviceInfo.SetSoftwareVersion(data, count);
        break;
    default:
        break;
    }
}

void TSessionEngine::RefuseOtherDeviceType()
{
    Log("Неверный тип устройства");
    StopResponseTimer();
    ConfigQueue.Clear();
    wholeWrite_ = false;
    // The progress stays where the exchange stopped.
    stoppedMidway_ = true;
    Ui->ShowMessage("Произвести запись невозможно, так как тип подключенного\n"
                    "прибора отличается от указанного в конфигурации!");
    OnQueueEmpty = nullptr;
    SetIdleFlag(1);
}

QString TSessionEngine::UdpWriteRefusal() const
{
    const int code = currentPage_ ? currentPage_->TypeCode : 0;
    QString name = DeviceInfo.Name().trimmed();
    if (name.isEmpty())
        name = TModelTable::DefaultName(code).value_or(QString());
    const QString device = name.isEmpty() ? "прибора (ид " + QString::number(code) + ")"
                                          : "прибора «" + name + "» (ид " + QString::number(code) + ")";
    return "Конфигурацию " + device + " нельзя записать по UDP:\n"
           "по UDP записывается только конфигурация модуля Ethernet-RS485 (ид " +
           QString::number(Udp::kModuleTypeCode) + ").";
}

void TSessionEngine::SerialReceived(quint32 serial)
{
    // Checked before the writes that follow an editor's apply, so that a
    // change goes into no other device than the one the configuration was
    // last read from without the user's word.  A configuration never read
    // from a device (made offline, or from a file without a serial number)
    // asks about whatever device answers.
    const bool check = singleWriteCheck_;
    singleWriteCheck_ = false;
    if (!currentPage_ || !check || serial == LoadedSerial)
        return;
    NoteSingleWriteFailure("Подключен прибор с другим серийным номером: " + QString::number(serial) + ".");
    ActionStopExecute();
    LoadedSerial = serial;
    if (Ui->AskRiskyYesNo("Обнаружен прибор c серийным номером: " + QString::number(serial) +
                          "\nОбновить конфигурацию?"))
        ActionLoadFromDeviceExecute();
    else
        Ui->SetEditorModified();
}

// ---- pages -------------------------------------------------------------------

TDevicePage* TSessionEngine::CreateModelPage(int code)
{
    if (currentPage_ && currentPage_->TypeCode == code)
        return currentPage_;
    if (TDevicePage* page = TModelTable::Create(code, this)) {
        page->TypeCode = code;
        return page;
    }
    Ui->ShowMessage(TModelTable::RefusalMessage(code));
    return nullptr;
}

void TSessionEngine::SetPage(TDevicePage* page)
{
    // A new configuration (or none): one kept aside for a state view goes.
    if (TDevicePage* kept = keptConfig_) {
        keptConfig_ = nullptr;
        if (kept != currentPage_)
            delete kept;
    }
    if (page == currentPage_)
        return;
    ChangesUnsaved = false;
    ReadIncomplete = false;
    TDevicePage* old = currentPage_;
    currentPage_ = page;
    Q_EMIT pageChanged(page);
    delete old;
}

void TSessionEngine::ReplaceCurrentPage(TDevicePage* page)
{
    if (!keptConfig_) {
        SetPage(page);
        return;
    }
    // The page of a state view: the kept configuration, whether it is saved
    // and whether it was read whole stay as they are.
    if (page == currentPage_)
        return;
    TDevicePage* old = currentPage_;
    currentPage_ = page;
    Q_EMIT pageChanged(page);
    if (old != keptConfig_)
        delete old;
    if (page == keptConfig_)
        page->AttachTreeEvents();
}

void TSessionEngine::KeepConfiguration()
{
    if (keptConfig_ || !currentPage_)
        return;
    keptConfig_ = currentPage_;
    keptInfo_ = DeviceInfo;
    keptZones_ = ZoneFunctionCodes;
}

void TSessionEngine::RestoreConfiguration()
{
    TDevicePage* config = keptConfig_;
    if (!config)
        return;
    ReplaceCurrentPage(config);
    keptConfig_ = nullptr;
    DeviceInfo = keptInfo_;
    ZoneFunctionCodes = keptZones_;
    Q_EMIT namePanelChanged(DeviceInfo.NamePanelText());
}

void TSessionEngine::CreateDeviceItemClick(int typeCode)
{
    Ui->HideEditor();
    // A new configuration inherits nothing of the last device.
    DeviceInfo.Clear();
    SetPage(CreateModelPage(typeCode));
    TDevicePage* page = currentPage_;
    if (!page)
        return;
    DeviceInfo.SetTypeCode(quint16(typeCode));
    Ui->PageAttached(page);
    page->InitDefaults();
    page->AttachTreeEvents();
    if (const auto name = TModelTable::DefaultName(typeCode))
        DeviceInfo.SetName(*name);
    page->OnQueueEmpty();
    Q_EMIT namePanelChanged(DeviceInfo.NamePanelText());
}

// ---- whole transfers -----------------------------------------------------------

bool TSessionEngine::LinkRoadMissing(bool write)
{
    bool missing = false;
    if (PortName == "UDP")
        missing = write ? !UdpWrite : !UdpRead;
    else if (PortName == "USB")
        missing = !UsbLink && !OpenUsb;
    else if (!DirectFraming)
        missing = !ReceiverChannel && !OpenReceiverChannel;
    if (!missing)
        return false;
    // Nothing could carry the exchange: it ends before it begins.
    ConfigQueue.Clear();
    OnQueueEmpty = nullptr;
    WriteModeTag = 0;
    SetProgress(0, 0);
    SetIdleFlag(1);
    Ui->ShowMessage("Связь через " + PortName + " в этой версии программы недоступна.\n"
                    "Выберите сеть с прямым подключением к COM порту.");
    return true;
}

bool TSessionEngine::EnsurePortOpen()
{
    // Only a selected serial port that was tried and is closed now: links
    // without a port of their own and engines without a link pass.
    if (!DirectFraming || ProgrammingMode || PortName.isEmpty() || PortName == "AUTO" || !IOUnit ||
        IOUnit->IsOpen() || IOUnit->TestSink)
        return true;
    OpenPort();
    if (IOUnit->IsOpen())
        return true;
    ConfigQueue.Clear();
    OnQueueEmpty = nullptr;
    WriteModeTag = 0;
    StopResponseTimer();
    SetIdleFlag(1);
    Ui->ShowMessage("Не удалось открыть порт связи " + PortName + ":\n" + LastPortError);
    return false;
}

void TSessionEngine::ActionLoadFromDeviceExecute()
{
    Ui->HideEditor();
    SetProgress(0, 0);
    SetIdleFlag(0);
    shortRecords_.clear();
    shortRecordNames_.clear();
    WriteModeTag = 0;
    wholeWrite_ = false;
    writeOutcomes_.clear();
    if (LinkRoadMissing(false))
        return;
    if (DirectFraming)
        StartIdentification();
    else if (PortName == "UDP") {
        if (UdpRead)
            UdpRead();
    } else {
        BeginSeance(0);
    }
}

void TSessionEngine::ActionSaveToDeviceExecute()
{
    if (!currentPage_) {
        // Nothing to write: the device is not even asked who it is.
        WriteModeTag = 0;
        SetIdleFlag(1);
        Ui->ShowMessage("Нет конфигурации для записи в прибор.\n"
                        "Прочитайте её из прибора, создайте новую или импортируйте из файла.");
        return;
    }
    if (LinkRoadMissing(true))
        return;
    // The UDP link carries the module's own records only: another device's
    // configuration is refused before anything is sent or awaited.
    if (PortName == "UDP" && currentPage_->TypeCode != Udp::kModuleTypeCode) {
        WriteModeTag = 0;
        SetIdleFlag(1);
        Ui->ShowMessage(UdpWriteRefusal());
        return;
    }
    // The device's answer to who it is goes on as the shown mode asks
    // (the state view reads the state, the firmware view nothing): a whole
    // write is done from the configuration only, and said so at once.
    if (PortName != "UDP" && Ui->Mode() != 0 && !Ui->IsBatchPageShown()) {
        WriteModeTag = 0;
        SetIdleFlag(1);
        Ui->ShowMessage("Запись в прибор выполняется из режима \"Конфигурация\".\n"
                        "Выберите его в списке над деревом и повторите запись.");
        return;
    }
    if (ReadIncomplete && !Ui->AskRiskyYesNo("Конфигурация прочитана из прибора не полностью.\n"
                                             "Всё равно записать её в прибор?")) {
        WriteModeTag = 0;
        SetIdleFlag(1);
        return;
    }
    // The records the device takes or refuses from here on are this
    // write's.
    wholeWrite_ = true;
    writeOutcomes_.clear();
    if (PortName == "UDP") {
        if (!currentPage_)
            return;
        if (UdpWrite)
            UdpWrite();
        SetProgress(0, 2);
        StartUdpTimeout();
        return;
    }
    WriteModeTag = 1;
    if (!DirectFraming) {
        // The exchange runs from here on: the window offers "Стоп", not a
        // second start, while the session is being opened.
        SetIdleFlag(0);
        BeginSeance(0);
        return;
    }
    SetProgress(0, 0);
    if (!BeginWholeWriteSession(true)) {
        WriteModeTag = 0;
        wholeWrite_ = false;
        return;
    }
    QueueReadInfo(InfoTypeCode);
    WriteModeTag = 1;
    LogRaw(QString());
    LogRaw("_____Идентификация...");
    OnQueueEmpty = nullptr;
    SendNext();
}

void TSessionEngine::ActionStopExecute()
{
    if (idleFlag_ == 0 || !ConfigQueue.IsEmpty())
        stoppedMidway_ = true;
    ConfigQueue.Clear();
    ControlQueue.Clear();
    RereadMode = false;
    SetIdleFlag(1);
    OnQueueEmpty = nullptr;
    pendingStep_ = nullptr;
    sendTimer_.stop();
    singleWriteCheck_ = false;
    wholeWrite_ = false;
    CloseRemoteSession();
    if (singleWriteRuns_) {
        NoteSingleWriteFailure("Запись остановлена.");
        EndSingleWrite();
    }
    StopResponseTimer();
    PortState = TLinkState::Closed;
    Q_EMIT linkStateChanged();
    if (CloseReceiverChannel)
        CloseReceiverChannel();
    Q_EMIT exchangeStopped();
}

void TSessionEngine::BeginReadAll()
{
    if (DeviceInfo.TypeCode() == 0)
        Log("ЕЩЕ НЕТ ИД");
    WriteModeTag = 0;
    LogRaw(QString());
    LogRaw("_____Чтение конфигурации...");
    QueueReadParam(17, 0);
    QueueReadInfo(InfoName);
    QueueReadInfo(InfoHardware);
    QueueReadInfo(InfoSoftware);
    QueueReadParam(18, 0);
    QueueReadParam(19, 0);
}

void TSessionEngine::BeginWriteAll()
{
    WriteModeTag = 0;
    LogRaw(QString());
    LogRaw("_____Запись конфигурации...");
}

void TSessionEngine::StartTransfer()
{
    TDevicePage* page = currentPage_;
    if (!page || WriteModeTag == 1)
        OnQueueEmpty = [this] { TXQueueIsEmptyEvent(); };
    else
        OnQueueEmpty = [guarded = QPointer<TDevicePage>(page)] {
            if (guarded)
                guarded->OnQueueEmpty();
        };
    if (DeviceInfo.SystemIdHigh() != 0 && DeviceInfo.SystemIdLow() != 0) {
        const quint8 id[2] = {DeviceInfo.SystemIdLow(), DeviceInfo.SystemIdHigh()};
        QueueWriteParam(id, 2, 26, 0);
    }
    SetProgress(0, ConfigQueue.Count());
    SendNext();
}

void TSessionEngine::NoteShortRecord(quint8 type, int index, int count, int size)
{
    const QString record = RecordName(CmdReadParam, type, index, currentPage_);
    LogAlways(TimePrefix() + "Запись " + record + " получена не полностью: " + QString::number(qMax(count, 0)) +
              " байт из " + QString::number(size) + ".");
    // Late replies after an exchange ended belong to none.
    if (idleFlag_ == 0 && !shortRecords_.contains(record)) {
        shortRecords_.append(record);
        shortRecordNames_.append(ShortRecordName(CmdReadParam, type, index, currentPage_));
    }
}

void TSessionEngine::TXQueueIsEmptyEvent()
{
    try {
        StopResponseTimer();
        WriteModeTag = 0;
        // The read or the whole write has ended: screen and device agree,
        // unless a record of the read came short, or the device refused a
        // record of the write: then the configuration is not all in the
        // device and stays marked so.  (A file's import ends here too, with
        // no exchange under way.)
        const bool writeEnded = wholeWrite_ && idleFlag_ == 0;
        wholeWrite_ = false;
        if (writeEnded)
            SettleWrittenTables();
        ChangesUnsaved = writeEnded && (!RefusedWrites().isEmpty() || TableChangesPending());
        ReadIncomplete = idleFlag_ == 0 && !shortRecords_.isEmpty();
        // Writes of an editor followed by a read back (the relay lists)
        // end with it; what the node refused of them stays in the tables.
        if (singleWriteRuns_) {
            KeepRefusedTableChanges();
            EndSingleWrite();
        }
        if (IOUnit)
            IOUnit->OnData = nullptr;
        SetProgress(progressMax_, progressMax_);
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
        LoadedSerial = DeviceInfo.Serial();
        // The exchange has ended before the tree is built anew: what the
        // node selected again starts (a state panel's poll) is an exchange
        // of its own, which nothing here cuts short.
        rebuildingAfterWholeWrite_ = writeEnded;
        const auto rebuilt = qScopeGuard([this] { rebuildingAfterWholeWrite_ = false; });
        Ui->RebuildTree();
    } catch (...) {
        Log("Ошибка при выводе конфигурации");
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
        Ui->ShowMessage("Ошибка при выводе конфигурации");
    }
}

void TSessionEngine::BeginDirectSingleWrite()
{
    Q_EMIT singleWriteStarted();
    singleWriteFailure_.clear();
    writeOutcomes_.clear();
    wholeWrite_ = false;
    singleWriteRuns_ = true;
    singleWriteJoined_ = false;
}

void TSessionEngine::OpenRemoteSessionIfNone()
{
    // Through the receiver or the adaptor the object takes configuration
    // requests only inside a remote session: one that is not open (the
    // connection was lost and registered again, the last exchange was given
    // up) is opened first, and what is queued waits for it.  Its reply only
    // sends the queue on: neither an identification nor a new page.
    if (DirectFraming || PortName == "UDP" || RemoteSessionOpen() || SessionStartPending())
        return;
    const TRequestQueue queued = ConfigQueue;
    BeginSeance(1);
    ConfigQueue = queued;
}

bool TSessionEngine::BeginSingleWrite(bool login)
{
    // An editor applied by the session start of a whole write: its writes
    // go ahead of the whole write's (behind the same checks of the device's
    // type and serial number) and are part of it: taken or refused, they
    // are reported with the whole write's end.
    const bool ownWrite = !applyingForWholeWrite_;
    if (ownWrite) {
        // Said first: the access-code prompt of the session may follow.
        Q_EMIT singleWriteStarted();
        singleWriteFailure_.clear();
        writeOutcomes_.clear();
        wholeWrite_ = false;
    }
    if (!BeginShortExchange(login)) {
        if (ownWrite)
            Q_EMIT singleWriteEnded(false, QString());
        return false;
    }
    QueueReadInfo(InfoTypeCode);
    ++singleWriteTypeChecks_;
    QueueSerialCheck();
    if (ownWrite) {
        singleWriteRuns_ = true;
        singleWriteJoined_ = false;
    }
    return true;
}

void TSessionEngine::NoteSingleWriteFailure(const QString& why)
{
    if (singleWriteFailure_.isEmpty())
        singleWriteFailure_ = why;
}

void TSessionEngine::EndSingleWrite()
{
    const QString why = singleWriteFailure_;
    singleWriteRuns_ = false;
    singleWriteJoined_ = false;
    singleWriteTypeChecks_ = 0;
    singleWriteCheck_ = false;
    singleWriteFailure_.clear();
    // Only what the device confirmed is off the list of unsaved changes: a
    // change whose records the device took in part stays on it.
    // A relay node's table change refused before is still not in it.
    const bool written = why.isEmpty() && RefusedWrites().isEmpty();
    ChangesUnsaved = !written || TableChangesPending();
    Q_EMIT singleWriteEnded(written, why);
}

void TSessionEngine::KeepChangeOffline()
{
    ChangesUnsaved = true;
    // The whole write being started carries the change to the device.
    if (!applyingForWholeWrite_)
        Q_EMIT changeKeptOffline();
}

namespace {
quint32 RequestKey(quint8 command, quint8 type, quint8 index)
{
    return quint32(command & 0x7F) << 16 | quint32(type) << 8 | index;
}
}  // namespace

QString TSessionEngine::RefusalOf(quint8 command, quint8 type, quint8 index) const
{
    return refusals_.value(RequestKey(command, type, index));
}

namespace {
bool IsRecordWrite(quint8 command)
{
    command &= 0x7F;
    return command == CmdWriteParam || command == CmdWriteList;
}
}  // namespace

void TSessionEngine::NoteRefusedRequest(quint8 command, quint8 type, quint8 index, const QString& answer)
{
    refusals_.insert(RequestKey(command, type, index), answer);
    NoteWriteAnswer(command, type, index, answer);
    if (!singleWriteRuns_ || (command & 0x7F) == CmdLogin)
        return;
    const QString why = RefusalText(answer, CommandDescription(command, type, index));
    LogAlways(TimePrefix() + why);
    // A refused record is told with the others the write sent (the write's
    // outcomes); any other refusal ends the write with its reason.
    if (!IsRecordWrite(command))
        NoteSingleWriteFailure(why);
}

void TSessionEngine::NoteWriteAnswer(quint8 command, quint8 type, quint8 index, const QString& answer)
{
    if (IsRecordWrite(command))
        writeOutcomes_.append({quint8(command & 0x7F), type, index, answer,
                               ShortRecordName(command, type, index, currentPage_),
                               RecordName(command, type, index, currentPage_),
                               {}});
}

namespace {
// One entry of the outcomes per record written (a record written twice is
// one record), or per change of a node's table entry.
QString OutcomeKey(const TSessionEngine::TWriteOutcome& w)
{
    if (const auto change = NodeTableChangeOf(w.NodeRequest))
        return "node " + QString::number(change->Group) + " " + QString::number(change->Operation) + " " +
               QString::number(change->Priority & 0xF) + " " + QString::number(change->Address);
    return QString::number(RequestKey(w.Command, w.Type, w.Index)) + " " + w.LoggedName;
}
}  // namespace

QList<TSessionEngine::TWriteOutcome> TSessionEngine::RefusedWrites() const
{
    QList<TWriteOutcome> refused;
    QSet<QString> seen;
    for (const TWriteOutcome& w : writeOutcomes_)
        if (!w.Refusal.isEmpty() && !seen.contains(OutcomeKey(w))) {
            seen.insert(OutcomeKey(w));
            refused.append(w);
        }
    return refused;
}

QList<TSessionEngine::TWriteOutcome> TSessionEngine::TakenWrites() const
{
    QSet<QString> refused;
    for (const TWriteOutcome& w : writeOutcomes_)
        if (!w.Refusal.isEmpty())
            refused.insert(OutcomeKey(w));
    QList<TWriteOutcome> taken;
    QSet<QString> seen;
    for (const TWriteOutcome& w : writeOutcomes_) {
        const QString key = OutcomeKey(w);
        if (w.Refusal.isEmpty() && !refused.contains(key) && !seen.contains(key)) {
            seen.insert(key);
            taken.append(w);
        }
    }
    return taken;
}

namespace {
bool IsListCommand(quint8 command)
{
    return (command & 0x7F) == CmdWriteList || (command & 0x7F) == CmdReadList;
}

QString TypeNameOf(quint8 command, quint8 type)
{
    if (IsListCommand(command)) {
        const QString list = ListName(type);
        if (!list.isEmpty())
            return list;
    }
    return RecordTypeName(type);
}

// The item of the page's tree that a record belongs to; empty for none.
QString PageItem(quint8 command, quint8 type, int index, const TDevicePage* page)
{
    return page && !IsListCommand(command) ? page->TreeItemName(type, index) : QString();
}
}  // namespace

QString TSessionEngine::RecordName(quint8 command, quint8 type, int index, const TDevicePage* page)
{
    const QString item = PageItem(command, type, index, page);
    return (item.isEmpty() ? QString() : item + " ") + "«" + TypeNameOf(command, type) + "» (тип " +
           QString::number(type) + ", индекс " + QString::number(index) + ")";
}

QString TSessionEngine::ShortRecordName(quint8 command, quint8 type, int index, const TDevicePage* page)
{
    const QString item = PageItem(command, type, index, page);
    const QString name = "«" + TypeNameOf(command, type) + "»";
    return item.isEmpty() ? name + "[" + QString::number(index) + "]" : item + " " + name;
}

QString TSessionEngine::RefusalText(const QString& answer, const QString& request)
{
    return "Прибор ответил «" + answer + "»" + (request.isEmpty() ? QString() : " на запрос «" + request + "»") + ".";
}

void TSessionEngine::SerialUnanswered(const QString& refusal)
{
    // The device about to be written cannot be told: the write does not go
    // on with the serial number of an earlier read.
    const bool guarding = singleWriteCheck_;
    if (guarding) {
        NoteSingleWriteFailure("Прибор не сообщил свой серийный номер.");
        ActionStopExecute();
    }
    if (!refusal.isEmpty())
        Ui->ShowMessage(refusal);
    else if (guarding)
        Ui->ShowMessage("Прибор не сообщил свой серийный номер. Запись не выполнена.");
}

void TSessionEngine::QueueSerialCheck()
{
    QueueReadParam(17, 0);
    singleWriteCheck_ = true;
}

bool TSessionEngine::RequestUnderWay() const
{
    // A wait held while the user is asked is still under way.
    return (Timer1.isActive() && !udpTimeout_) || sendTimer_.isActive() || (heldTimeout_ && !heldUdp_) ||
           heldSendWait_ >= 0;
}

void TSessionEngine::RunQueue()
{
    // The writes of an editor applied as a whole write's session begins go
    // out with the whole write's requests, which that write sends: sent from
    // here as well, the head would be on the line twice.
    if (applyingForWholeWrite_)
        return;
    OnQueueEmpty = [this] { QueueFinished(); };
    SetProgress(0, ConfigQueue.Count());
    StartQueue();
}

void TSessionEngine::StartQueue()
{
    // The requests of an editor applied as a whole write's session begins
    // (a relay list's changes and the read back of its table) go out with
    // the whole write's, which that write sends.
    if (applyingForWholeWrite_)
        return;
    if (PortName == "IP" && PortState != TLinkState::Open) {
        if (OpenReceiverChannel)
            OpenReceiverChannel();
        // The reply to a session start under way sends the queue.
        if (ReceiverUp && !SessionStartPending())
            SendNext();
        StartResponseTimer();
    } else if (!RequestUnderWay() && !SessionStartPending()) {
        // Otherwise the new requests go out with the queue steps of the one
        // under way: sending the head again would put it on the line twice.
        SendNext();
    }
}

void TSessionEngine::QueueFinished()
{
    // The single write went out whole: what was applied is on the device
    // unless the device refused a record.
    if (singleWriteRuns_)
        EndSingleWrite();
    StopResponseTimer();
    WriteModeTag = 0;
    OnQueueEmpty = nullptr;
    singleWriteCheck_ = false;
    SetIdleFlag(1);
}

void TSessionEngine::EndReread()
{
    Log("Завершено дочитывание непринятых параметров");
    StopResponseTimer();
    OnQueueEmpty = nullptr;
    TXQueueIsEmptyEvent();
    SetIdleFlag(1);
}

// ---- clock, identifier, codes ------------------------------------------------------

void TSessionEngine::BeginReadTime()
{
    if (!BeginShortExchange())
        return;
    QueueReadParam(25, 0);
    OnQueueEmpty = [this] { EndReadTime(); };
    SendShortExchange();
}

std::optional<QString> TSessionEngine::ClockDifferenceText(const DeviceTimeRecord& device, const QDateTime& now)
{
    const std::optional<QDateTime> time = device.ToDateTime();
    if (!time)
        return std::nullopt;
    const qint64 seconds = std::llabs(time->secsTo(now));
    if (seconds < 24 * 3600)
        return QTime(0, 0).addSecs(int(seconds)).toString("H:mm:ss");
    return QString("более суток");
}

void TSessionEngine::EndReadTime()
{
    StopResponseTimer();
    OnQueueEmpty = nullptr;
    SetIdleFlag(1);
    const std::optional<QString> text = ClockDifferenceText(DeviceTime, Now());
    if (!text || !Ui->ShowTimeDelta(*text))
        Log("Ошибка времени");
}

void TSessionEngine::BeginWriteTime()
{
    if (!BeginShortExchange())
        return;
    QueueClockWrite();
    OnQueueEmpty = [this] { EndWriteTime(); };
    SendShortExchange();
}

void TSessionEngine::EndWriteTime()
{
    OnQueueEmpty = nullptr;
    const bool taken = ClockWriteTaken();
    BeginReadTime();
    if (taken)
        Log("Записано текущее время");
}

bool TSessionEngine::ClockWriteTaken()
{
    const QString answer = RefusalOf(CmdWriteParam, 25, 0);
    if (answer.isEmpty())
        return true;
    StopResponseTimer();
    SetIdleFlag(1);
    const QString text = "Время прибора не записано: прибор ответил «" + answer + "».";
    LogAlways(TimePrefix() + text);
    Ui->ShowMessage(text);
    return false;
}

void TSessionEngine::BeginWriteID()
{
    const std::optional<QString> text = Ui->AskText("Введите идентификатор системы (число в диапазоне 1-65535)");
    if (!text)
        return;
    bool ok = false;
    const uint id = text->trimmed().toUInt(&ok);
    if (!ok || id < 1 || id > 65535) {
        Ui->Beep();
        SetIdleFlag(1);
        OnQueueEmpty = nullptr;
        Ui->ShowMessage("Идентификатор системы должен быть числом\nв диапазоне '1-65535'!");
        return;
    }
    if (!BeginShortExchange())
        return;
    const quint8 bytes[2] = {quint8(id), quint8(id >> 8)};
    QueueWriteParam(bytes, 2, 26, 0);
    // The identifier is kept only once the device has accepted it.
    OnQueueEmpty = [this, id] {
        if (WriteTaken(26))
            DeviceInfo.SetSystemId(quint16(id));
        EndWriteID(26);
    };
    SendShortExchange();
}

void TSessionEngine::EndWriteID(quint8 type)
{
    StopResponseTimer();
    OnQueueEmpty = nullptr;
    SetIdleFlag(1);
    if (WriteTaken(type))
        Log("Записан идентификатор системы");
    else
        ReportRefusedWrite();
}

// Whether the device took the write of record (type, 0) in this exchange: a
// busy or CRC-error answer that was sent again and then accepted is no
// refusal.
bool TSessionEngine::WriteTaken(quint8 type) const
{
    return RefusalOf(CmdWriteParam, type, 0).isEmpty();
}

bool TSessionEngine::BeginShortExchange(bool login)
{
    const bool behind = !ConfigQueue.IsEmpty() && RequestUnderWay();
    if (!BeginSession(login))
        return false;
    // A request under way, another exchange's or the single write's of the
    // editor the session start applied: the new requests go behind it.
    shortExchangeBehind_ = behind || (RequestUnderWay() && ConfigQueue.Count() > (login ? 1 : 0));
    OpenRemoteSessionIfNone();
    return true;
}

void TSessionEngine::SendShortExchange()
{
    // The reply to a session start under way sends the queue, and so do the
    // queue steps of another exchange's request under way: sending the head
    // again would put it on the line twice.
    if (!SessionStartPending() && !shortExchangeBehind_)
        SendNext();
}

// A code or identifier write the device refused: the user hears of it
// rather than reading a success line in the log.
void TSessionEngine::ReportRefusedWrite()
{
    const QString text = QStringLiteral("Прибор не принял запись.");
    Log(text);
    Ui->ShowMessage(text);
}

void TSessionEngine::BeginWriteAccessCode()
{
    const std::optional<QString> text =
        Ui->AskText("Введите код доступа (число в диапазоне 1-999999999)", true);
    if (!text)
        return;
    bool ok = false;
    const uint code = text->trimmed().toUInt(&ok);
    if (!ok || code < 1 || code > 999999999) {
        RefuseCodeText("Код доступа должен быть числом\nв диапазоне '1-999999999'!");
        return;
    }
    if (!BeginShortExchange())  // the login still uses the old code
        return;
    quint8 bytes[4];
    PutLe32(bytes, code);
    QueueWriteParam(bytes, 4, 37, 0);
    // Later logins use the new code once the device has accepted it.
    OnQueueEmpty = [this, code] {
        StopResponseTimer();
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
        if (WriteTaken(37))
            AccessCode = code;
        else
            ReportRefusedWrite();
    };
    SendShortExchange();
}

void TSessionEngine::RefuseCodeText(const QString& message)
{
    Ui->Beep();
    OnQueueEmpty = nullptr;
    SetIdleFlag(1);
    Ui->ShowMessage(message);
}

void TSessionEngine::ChangeRemoteCode(quint32 code)
{
    if (!BeginShortExchange())
        return;
    quint8 bytes[4];
    PutLe32(bytes, code);
    QueueWriteParam(bytes, 4, 55, 0);
    OnQueueEmpty = [this] { EndWriteID(55); };
    SendShortExchange();
}
