// The COM link's management (selecting a link, opening and closing the serial
// port, its state, programming mode, the watchdog, the automatic port search)
// and the response time-out with its retries.

#include "app/engine/SessionEngine.h"

#include "app/engine/Settings.h"
#include "link/ComSearcher.h"
#include "link/ControlUnit.h"
#include "link/IOUnit.h"
#include "link/SerialLine.h"
#include "link/SerialPortList.h"
#include "protocol/Names.h"

#include <QDateTime>
#include <QLocale>
#include <QScopedValueRollback>
#include <QSerialPort>
#include <utility>

// ---- response time-out -------------------------------------------------------

void TSessionEngine::StartResponseTimer()
{
    ++waitStamp_;
    udpTimeout_ = false;
    Timer1.start(ResponseTimeout);
}

void TSessionEngine::StopResponseTimer()
{
    ++waitStamp_;
    Timer1.stop();
}

void TSessionEngine::StartUdpTimeout()
{
    ++waitStamp_;
    udpTimeout_ = true;
    Timer1.start(ResponseTimeout);
}

// ---- the user's time ------------------------------------------------------------

bool TSessionEngine::WaitsOnDevice() const
{
    return Timer1.isActive() || sendTimer_.isActive() || heldTimeout_ || heldSendWait_ >= 0;
}

void TSessionEngine::HoldWaits()
{
    if (userWaits_++ > 0)
        return;
    heldStamp_ = waitStamp_;
    heldTimeout_ = Timer1.isActive();
    heldUdp_ = udpTimeout_;
    heldSendWait_ = sendTimer_.isActive() ? qMax(0, sendTimer_.remainingTime()) : -1;
    Timer1.stop();
    sendTimer_.stop();
}

void TSessionEngine::ResumeWaits()
{
    if (userWaits_ == 0 || --userWaits_ > 0)
        return;
    const bool timeout = std::exchange(heldTimeout_, false);
    const int sendWait = std::exchange(heldSendWait_, -1);
    // The exchange has moved on while the user was asked (a reply came, it
    // was stopped or ended): its waits are its own now.
    if (waitStamp_ != heldStamp_)
        return;
    if (timeout) {
        // The device's time counts from now: the user's did not count.
        udpTimeout_ = heldUdp_;
        Timer1.start(ResponseTimeout);
    }
    if (sendWait >= 0 && pendingStep_)
        sendTimer_.start(sendWait);
}

void TSessionEngine::UdpTimeout()
{
    StopResponseTimer();
    Log("Таймаут");
    // A write the module did not confirm is not written.
    if (singleWriteRuns_)
        NoteSingleWriteFailure("Нет ответа от прибора.");
    Ui->ShowMessage("Нет ответа от прибора. Сеанс связи будет завершен!");
    if (singleWriteRuns_)
        EndSingleWrite();
}

namespace {
// What the request at the head of the queue asks, in the log's words.
QString HeadDescription(const TRequestQueue& queue)
{
    if (queue.IsEmpty())
        return {};
    const QByteArray& r = queue.Head();
    if (r.size() >= 5 && quint8(r[0]) == kConfigChannel)
        return CommandDescription(quint8(r[2]), quint8(r[3]), quint8(r[4]));
    return QStringLiteral("Запрос к узлу сети");
}
}  // namespace

void TSessionEngine::NoteWriteCut(const QString& reason)
{
    if (!wholeWrite_ && !singleWriteRuns_)
        return;
    TWriteCut cut;
    cut.Whole = wholeWrite_;
    cut.Taken = int(TakenWrites().size());
    cut.Reason = reason;
    if (!ConfigQueue.IsEmpty()) {
        const QByteArray& r = ConfigQueue.Head();
        const quint8 command = r.size() >= 5 && quint8(r[0]) == kConfigChannel ? quint8(r[2]) & 0x7F : 0;
        if (command == CmdWriteParam || command == CmdWriteList) {
            cut.FirstShort = ShortRecordName(command, quint8(r[3]), quint8(r[4]), currentPage_);
            cut.FirstLogged = RecordName(command, quint8(r[3]), quint8(r[4]), currentPage_);
        } else {
            cut.FirstShort = cut.FirstLogged = HeadDescription(ConfigQueue);
        }
    }
    writeCut_ = cut;
    // The device holds the records it took and not the others: the
    // configuration on screen is not in it.
    if (cut.Taken > 0)
        ChangesUnsaved = true;
}

QString TSessionEngine::ReceiverDownText() const
{
    if (!IsIPLink() || ReceiverUp)
        return {};
    // The channel's last failure says where and why; before any failure
    // the channel was still connecting or registering.
    if (LastPortError.startsWith(QString::fromUtf8(kNoReceiver)))
        return LastPortError;
    QString text = QString::fromUtf8(kNoReceiver);
    if (channel_)
        text += " " + channel_->Host + ":" + QString::number(channel_->Port);
    return text;
}

QString TSessionEngine::NoAnswerMessage(const QString& receiverDown)
{
    // What went unanswered never reached the object while the receiver
    // channel was down: the message names the receiver, not the device.
    if (!receiverDown.isEmpty())
        return receiverDown + ". Сеанс связи будет завершен!";
    return QStringLiteral("Нет ответа от прибора. Сеанс связи будет завершен!");
}

void TSessionEngine::EndTO()
{
    StopResponseTimer();
    Log("Таймаут!");
    // A period of silence: what the device had still to answer before the
    // head is lost.
    answersDue_.KeepOnly(ConfigQueue.HeadId());
    // A device answers the initialise command once it has reset, long after
    // a reply is due: the command stays the head, so that its late answer
    // still counts, and it is not sent again into a device that is resetting.
    // Its waiter bounds the wait.
    if (OnInitAnswer && InitPending())
        return;
    // A device that stops answering on an automatically found COM port is
    // looked for again.
    if (DirectFraming && AutoPort && !IsIPLink()) {
        PortName = "AUTO";
        Q_EMIT linkStateChanged();
        ClosePort();
        AutoSelectPort();
    }
    const QLocale locale;
    Log(locale.toString(QDate::currentDate(), QLocale::ShortFormat) + ' ' +
        locale.toString(QTime::currentTime(), "HH:mm:ss"));

    if (RereadMode) {
        if (RetryCount++ < 6) {
            StartResponseTimer();
            return;
        }
        RetryCount = 0;
        if (!currentPage_) {
            ActionStopExecute();
            return;
        }
        ConfigQueue.Clear();
        RereadMode = false;
        if (currentPage_->RequestMissing() != 0) {
            OnQueueEmpty = [this] { EndReread(); };
            SetProgress(0, ConfigQueue.Count());
            SendNext();
        } else {
            TXQueueIsEmptyEvent();
        }
        return;
    }

    // Requests that wait for the session start are not sent before it: the
    // session start is what goes again.
    if (!ConfigQueue.IsEmpty() && !SessionStartPending()) {
        // Without an access code nothing could be sent again: give up at once
        // instead of leaving the window busy.
        if (RetryCount++ < 9 && AccessCode != 0) {
            SendNext();
            return;
        }
        RetryCount = 0;
        const QString receiverDown = ReceiverDownText();
        if (singleWriteRuns_)
            NoteSingleWriteFailure(!receiverDown.isEmpty()
                                       ? receiverDown + "."
                                       : "Нет ответа от прибора на запрос «" + HeadDescription(ConfigQueue) + "».");
        NoteWriteCut(NoAnswerMessage(receiverDown));
        ConfigQueue.Clear();
        ActionStopExecute();
        Log("Останов");
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
        if (IsBatchRunning()) {
            if (EndScriptObject)
                EndScriptObject(ScriptNoAnswer);
        } else {
            Ui->ShowMessage(NoAnswerMessage(receiverDown));
            AccessCode = 0;
        }
        return;
    }

    if (!ControlQueue.IsEmpty()) {
        if (RetryCount++ > 8) {
            RetryCount = 0;
            const QString receiverDown = ReceiverDownText();
            if (singleWriteRuns_)
                NoteSingleWriteFailure(!receiverDown.isEmpty() ? receiverDown + "."
                                                               : QStringLiteral("Нет ответа на начало сеанса связи."));
            NoteWriteCut(NoAnswerMessage(receiverDown));
            ControlQueue.Clear();
            ActionStopExecute();
            Log("Останов");
            OnQueueEmpty = nullptr;
            SetIdleFlag(1);
            // A batch run goes on with the next object.
            if (IsBatchRunning() && EndScriptObject) {
                EndScriptObject(ScriptNoSession);
                return;
            }
            Ui->ShowMessage(NoAnswerMessage(receiverDown));
            AccessCode = 0;
        } else {
            SendControlHead();
        }
    }
}

// ---- the COM link --------------------------------------------------------------

QString TSessionEngine::PortDevicePath(const QString& name) const
{
    if (name.isEmpty() || name == "AUTO")
        return {};
    auto settings = OpenSettings();
    return TSerialPortList::Resolve(*settings, name);
}

void TSessionEngine::SelectPort(const QString& name)
{
    if (name != PortName) {
        // What went wrong with the last link says nothing of the next one,
        // and a receiver channel or UDP link that was up is left.
        LastPortError.clear();
        CloseRemoteSession();
        if (PortState == TLinkState::Error || PortName == "IP" || PortName == "UDP") {
            PortState = TLinkState::Closed;
            ComStateText = "Откл.";
        }
        if (CloseUdp)
            CloseUdp();
        ClosePort();
        if (CloseUsb)
            CloseUsb();
        DirectFraming = !(name == "USB" || name == "IP" || name == "UDP");
        if (name == "USB") {
            if (CloseReceiverChannel)
                CloseReceiverChannel();
            PortName = name;
            if (OpenUsb)
                OpenUsb();
        } else if (name == "IP") {
            PortName = name;
        } else if (name == "UDP") {
            if (CloseReceiverChannel)
                CloseReceiverChannel();
            PortName = name;
            if (OpenUdp)
                OpenUdp();
        } else {
            if (CloseReceiverChannel)
                CloseReceiverChannel();
            PortName = name;
            OpenPort();
        }
    }
    Q_EMIT linkStateChanged();
}

void TSessionEngine::OpenPort()
{
    ClosePort();
    if (PortName.isEmpty())
        return;
    if (PortName == "AUTO")
        AutoSelectPort();
    const int speed = ProgrammingMode ? (Boot2File ? 115200 : 38400) : 9600;
    Log("Открывается порт " + PortName + " на скорости: " + QString::number(speed) + "....");
    if (!IOUnit) {
        IOUnit = new TIOUnit(this);
        connect(IOUnit, &TIOUnit::portError, this, &TSessionEngine::PortLost);
    }
    QString error;
    const QString path = PortDevicePath(PortName);
    if (path.isEmpty() || !IOUnit->Open(path, speed, &error)) {
        if (path.isEmpty())
            error = QString::fromLatin1(SerialStep::Open) + SerialErrorText(QSerialPort::DeviceNotFoundError, QString());
        LastPortError = "Ошибка порта: " + PortName + error;
        Log(LastPortError);
        ClosePort();
        if (!portOpen_)
            HandlePortError();
        return;
    }
    portOpen_ = true;
    LastPortError.clear();
    HandlePortOpen();
}

void TSessionEngine::PortLost(const QString& message)
{
    LastPortError = "Ошибка порта: " + PortName + ", " + message;
    Log(LastPortError);
    // What waited for the line is dropped, not sent to a later open.
    if (IOUnit)
        IOUnit->TransmitBuffer.clear();
    if (portOpen_) {
        portOpen_ = false;
        HandlePortClose();
    }
    HandlePortError();
    const bool exchange = idleFlag_ == 0 || !ConfigQueue.IsEmpty() || !ControlQueue.IsEmpty() || RereadMode;
    if (!exchange)
        return;
    const QString noAnswer = QStringLiteral("Нет ответа от прибора. Сеанс связи будет завершен!");
    NoteWriteCut(noAnswer);
    ConfigQueue.Clear();
    ControlQueue.Clear();
    RereadMode = false;
    OnQueueEmpty = nullptr;
    pendingStep_ = nullptr;
    if (singleWriteRuns_) {
        NoteSingleWriteFailure(LastPortError + ".");
        EndSingleWrite();
    }
    sendTimer_.stop();
    StopResponseTimer();
    SetIdleFlag(1);
    if (IsBatchRunning()) {
        if (EndScriptObject)
            EndScriptObject(ScriptLinkLost);
    } else {
        Ui->ShowMessage(noAnswer);
    }
}

void TSessionEngine::ClosePort()
{
    if (IOUnit && IOUnit->IsOpen())
        IOUnit->Close();
    if (portOpen_) {
        portOpen_ = false;
        HandlePortClose();
    }
}

void TSessionEngine::HandlePortOpen()
{
    ComStateText = PortName;
    PortState = TLinkState::Open;
    AttachIOUnit();
    if (LogShown) {
        const char* speed = !ProgrammingMode ? " (9600 бод)" : (Boot2File ? " (115200 бод)" : " (38400 бод)");
        Log("Открыт коммуникационный порт " + PortName + QString::fromUtf8(speed));
    }
    Q_EMIT linkStateChanged();
}

void TSessionEngine::HandlePortError()
{
    if (PortName.isEmpty())
        return;
    ComStateText = "Ошибка";
    PortState = TLinkState::Error;
    Q_EMIT linkStateChanged();
}

void TSessionEngine::ShowNetLinkState(TLinkState state)
{
    PortState = state;
    ComStateText = state == TLinkState::Open ? PortName : state == TLinkState::Error ? "Ошибка" : "Откл.";
    Q_EMIT linkStateChanged();
}

void TSessionEngine::HandlePortClose()
{
    DetachIOUnit();
    ComStateText = "Откл.";
    PortState = TLinkState::Closed;
    Log("Порт связи " + PortName + " отключен.");
    Q_EMIT linkStateChanged();
}

void TSessionEngine::AttachIOUnit()
{
    if (!IOUnit)
        return;
    if (ProgrammingMode && BootDataHook) {
        IOUnit->OnData = BootDataHook;
        IOUnit->OnWriteDone = nullptr;
        if (!Boot2File && ShowBootNotice)
            ShowBootNotice();
    } else {
        IOUnit->OnData = nullptr;
        IOUnit->OnWriteDone = [this](TIOUnit* sender) { FirstWriteDone(sender); };
    }
}

void TSessionEngine::DetachIOUnit()
{
    if (!IOUnit)
        return;
    IOUnit->OnData = nullptr;
    IOUnit->OnWriteDone = nullptr;
}

void TSessionEngine::FirstWriteDone(TIOUnit* sender)
{
    if (sender != IOUnit)
        return;
    IOUnit->OnData = [this](TIOUnit* s, QByteArray& b) { ParseDirectReply(s, b); };
    IOUnit->OnWriteDone = nullptr;
}

void TSessionEngine::SetProgrammingMode(bool on)
{
    if (ProgrammingMode == on)
        return;
    ProgrammingMode = on;
    if (PortName != "IP")
        OpenPort();
}

void TSessionEngine::Timer2Timer()
{
    if (Ui->Mode() == 0 && (PortName == "USB" || PortName == "IP"))
        return;
    if (ProgrammingCountdown == 10) {
        Log("Переход в режим программирования...");
        SetProgrammingMode(true);
    } else if (!ProgrammingMode && RemoteInfo.LinkKind == LinkCom &&
               (PortState == TLinkState::Error || ProgrammingCountdown > 0)) {
        Log("Проверяем доступность порта связи, попытка " + QString::number(ProgrammingCountdown));
        const QScopedValueRollback<bool> retrying(portRetrying_, true);
        const QString name = PortName;
        SelectPort(QString());
        Log("Отключаем....");
        SelectPort(name);
        Log("Подключаем....");
    }
    ProgrammingCountdown = ProgrammingCountdown < 1 ? 0 : ProgrammingCountdown - 1;
}

void TSessionEngine::AutoSelectPort()
{
    auto settings = OpenSettings();
    TSerialPortList::Refresh(*settings);
    for (const auto& [name, path] : TSerialPortList::Ports(*settings)) {
        auto* searcher = new TComSearcher(name, path, this);
        searcher->OnFound = [this](TComSearcher* s) { PortFound(s); };
        searcher->Start();
    }
}

void TSessionEngine::PortFound(TComSearcher* searcher)
{
    if (!searcher->PortName().isEmpty())
        SelectPort(searcher->PortName());
}
