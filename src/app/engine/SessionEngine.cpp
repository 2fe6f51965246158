/*
 * Queues device requests, frames the one at the head of the queue and sends it over the link in
 * use, with a response timer running. A request stays at the head while its answer is awaited, so
 * a resend simply sends the head again. Framing is either direct, through the port object, or
 * network, through the USB adaptor or the receiver channel. The idle flag, progress and log text
 * go out as signals, and the single-shot timers bring time-outs and delayed resends back into the
 * same queue.
 */
#include "app/engine/SessionEngine.h"

#include "link/ControlUnit.h"
#include "link/Ezusb.h"
#include "link/FrameLink.h"
#include "link/IOUnit.h"
#include "protocol/Bytes.h"
#include "protocol/Frame.h"
#include "protocol/LogMask.h"
#include "protocol/Names.h"

#include <QDateTime>
#include <QTime>

TSessionEngine::TSessionEngine(QObject* parent) : QObject(parent), Ui(&nullUi_)
{
    Scrambler.InitScrambler(TScrambler::kSessionFactor);
    OpenReceiverChannel = [this] { OpenChannel(); };
    CloseReceiverChannel = [this] { CloseChannel(); };
    OpenUsb = [this] { OpenUsbAdaptor(); };
    CloseUsb = [this] { CloseUsbAdaptor(); };
    // One timer serves both kinds of time-out: udpTimeout_ decides, at the moment it fires, which
    // handler runs. Being single-shot, it must be started again for each wait.
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        if (udpTimeout_)
            UdpTimeout();
        else
            EndTO();
    });
    sendTimer_.setSingleShot(true);
    sendTimer_.setTimerType(Qt::PreciseTimer);
    connect(&sendTimer_, &QTimer::timeout, this, [this] {
        // The queue step of a reply that waited (busy, CRC error, the
        // network's pause): the reply is still being handled.
        const TReplyScope handling(*this);
        // The step is moved out and the member cleared before it runs, because the step may itself
        // schedule another wait; clearing afterwards would erase that new step.
        auto step = std::move(pendingStep_);
        pendingStep_ = nullptr;
        if (step)
            step();
    });
    Timer2.setInterval(WatchdogInterval);
    connect(&Timer2, &QTimer::timeout, this, &TSessionEngine::Timer2Timer);
}

// Everything that could call back into the engine is silenced before the members go: timers first,
// then the links, then the pages.
TSessionEngine::~TSessionEngine()
{
    Timer1.stop();
    Timer2.stop();
    sendTimer_.stop();
    DestroyUsb();
    if (channel_) {
        // The shared pointer is cleared before the channel is deleted, so nothing run during the
        // deletion can send through a dying object.
        ReceiverChannel = nullptr;
        delete channel_;  // its destructor silences its callbacks first
        channel_ = nullptr;
    }
    if (IOUnit) {
        // The callbacks are detached before Close, so closing cannot reach the engine through
        // them. The port object itself is not deleted here.
        IOUnit->OnData = nullptr;
        IOUnit->OnWriteDone = nullptr;
        IOUnit->Close();
    }
    delete currentPage_.data();
    delete keptConfig_.data();
}

// Acts on changes only. Setting 0 while an exchange already runs keeps the short records and the
// write cut gathered so far, and emits no signal.
void TSessionEngine::SetIdleFlag(int flag)
{
    if (idleFlag_ == flag)
        return;
    if (flag == 0) {
        stoppedMidway_ = false;
        // Another exchange begins: what came short before is not its own,
        // nor where a write before it was cut off.
        shortRecords_.clear();
        writeCut_.reset();
    }
    idleFlag_ = flag;
    Q_EMIT idleChanged(flag);
}

// An exchange counts as busy only while the user interface is in mode 0; RereadMode counts in any
// mode.
bool TSessionEngine::IsBusy()
{
    return (idleFlag_ == 0 && Ui->Mode() == 0) || RereadMode;
}

void TSessionEngine::SetProgress(int position, int maximum)
{
    // A reply that was under way when "Стоп" came does not complete the bar.
    if (stoppedMidway_ && idleFlag_ == 1 && maximum > 0 && position >= maximum)
        return;
    // The maximum is fixed first because it bounds the position: (12, 10) is shown as 10 of 10,
    // and (3, -1) as 0 of 0.
    progressMax_ = qMax(0, maximum);
    progressPos_ = qBound(0, position, progressMax_);
    Q_EMIT progressChanged(progressPos_, progressMax_);
}

// ---- requests -----------------------------------------------------------

bool TSessionEngine::QueueRequest(quint8 command, const quint8* data, int count, quint8 type, quint8 index)
{
    if (ConfigQueue.QueueRequest(command, data, count, type, index))
        return true;
    Log("Запрос не сформирован: " + ParamTypeName(type) + "[" + QString::number(index) + "]");
    return false;
}

bool TSessionEngine::QueueWriteParam(const quint8* data, int count, quint8 type, quint8 index)
{
    return QueueRequest(CmdWriteParam, data, count, type, index);
}

void TSessionEngine::QueueReadParam(quint8 type, quint8 index)
{
    ConfigQueue.QueueReadParam(type, index);
}

void TSessionEngine::QueueCommand(quint8 command, quint8 first, quint8 second)
{
    ConfigQueue.QueueCommand(command, first, second);
}

void TSessionEngine::QueueShortRequest(quint8 command, quint8 type, quint8 index)
{
    ConfigQueue.QueueShortRequest(command, type, index);
}

void TSessionEngine::QueueReadInfo(quint8 item)
{
    ConfigQueue.QueueReadInfo(item);
}

// The engine is marked as running an exchange as soon as the login is queued, before anything is
// sent.
void TSessionEngine::QueueLogin()
{
    SetIdleFlag(0);
    ConfigQueue.QueueLogin(AccessCode);
}

void TSessionEngine::QueueClockWrite()
{
    const auto record = DeviceTimeRecord::Encode(Now());
    QueueWriteParam(record.data(), DeviceTimeRecord::WireSize, 25, 0);
}

// Appends a copy of the waiting requests to what ScriptQueue already holds; ConfigQueue is
// unchanged. The top bit of the command byte is masked off before the comparison, so a login is
// recognised with or without it.
void TSessionEngine::RecordRequests()
{
    // A login carries the access code: it is never recorded (a replay logs
    // in to every object with that object's own code).
    for (const QByteArray& r : ConfigQueue)
        if (r.size() < 3 || (quint8(r.at(2)) & 0x7F) != CmdLogin)
            ScriptQueue.Append(r);
    Q_EMIT recordCountChanged(ScriptQueue.Count());
}

// Discards every waiting request, so that the initialise command is the head. It calls
// SendQueueHead directly because SendNext would send nothing without an access code; a TFrameError
// therefore reaches the caller.
void TSessionEngine::InitDevice()
{
    ClearConfigQueue();
    QueueShortRequest(CmdInitDevice, 0, 0);
    SendQueueHead();
}

bool TSessionEngine::InitPending() const
{
    if (ConfigQueue.IsEmpty())
        return false;
    const QByteArray& head = ConfigQueue.Head();
    return head.size() >= 3 && quint8(head.at(0)) == kConfigChannel && quint8(head.at(2)) == CmdInitDevice;
}

// Empties the whole queue, including requests added behind the initialise command, and stops the
// timer so that the dropped command causes no time-out.
void TSessionEngine::DropPendingInit()
{
    if (!InitPending())
        return;
    ClearConfigQueue();
    StopResponseTimer();
}

// ---- sending --------------------------------------------------------------

void TSessionEngine::SendNext()
{
    // Access code 0 means that none is set: the queue is kept and nothing is sent.
    if (AccessCode == 0)
        return;
    try {
        SendQueueHead();
    } catch (const TFrameError& e) {
        // The exchange ends here: the continuation is dropped so that it cannot run for a queue
        // that never drained, and the engine goes idle. The queue is not cleared.
        Ui->ShowMessage(QString::fromUtf8(e.what()));
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
    }
}

// Without a retranslator the first hop is the destination itself. The source is the engine's own
// address for control packets and the configurator's for configuration requests. An object number
// that has no address gives destination 0, so SendQueueHead checks for that case before it builds
// a frame.
NetRoute TSessionEngine::SelectedRoute(bool control) const
{
    NetRoute route;
    const auto address = ObjectNumberToAddress(RemoteInfo.ObjectNumber);
    route.destination = address ? address->address : 0;
    route.highNumbers = address && address->highNumbers;
    route.firstHop = RemoteInfo.RetranslatorAddress != 0 ? quint16(RemoteInfo.RetranslatorAddress & kAddressMask)
                                                         : route.destination;
    route.source = quint16((control ? OwnNetAddress : RemoteInfo.ConfiguratorAddress) & kAddressMask);
    return route;
}

void TSessionEngine::SendQueueHead()
{
    if (ConfigQueue.IsEmpty())
        return;
    const QByteArray head = ConfigQueue.Head();
    const quint8 channel = ByteAt(head, 0);
    if (head.size() < 2 || (channel != kConfigChannel && channel != kRemoteNodeChannel))
        throw TFrameError();
    // A resend still waiting is cancelled, otherwise its step would run on top of this
    // transmission.
    sendTimer_.stop();
    pendingStep_ = nullptr;
    ++sendCount_;
    // Started before the link is looked at, so that a request which cannot go out still ends in a
    // time-out instead of hanging.
    StartResponseTimer();
    QByteArray frame;
    if (DirectFraming) {
        frame = BuildDirectFrame(head);
        if (IOUnit) {
            // The parser is chosen anew for each request, since the channel byte at the head
            // decides what form of reply the port will deliver.
            if (channel == kConfigChannel)
                IOUnit->OnData = [this](TIOUnit* s, QByteArray& b) { ParseDirectReply(s, b); };
            else
                IOUnit->OnData = [this](TIOUnit* s, QByteArray& b) { ParseRemoteReply(s, b); };
        }
        Log(QTime::currentTime().toString("hh:mm:ss") + ">>");
        if (IOUnit)
            IOUnit->Send(frame);
        // The transmission is noted with the head's id, which ties it to this queue entry even if
        // another entry holds the same bytes.
        answersDue_.Sent(head, ConfigQueue.HeadId());
    } else {
        if (!ObjectNumberToAddress(RemoteInfo.ObjectNumber)) {
            // An object number without a network address: nothing can be
            // addressed; the time-out ends the exchange.
            Log("Номер объекта не может быть адресован: " + QString::number(RemoteInfo.ObjectNumber));
            return;
        }
        frame = BuildRequestNetFrame(head, SelectedRoute(false));
        answersDue_.Sent(head, ConfigQueue.HeadId());
        if (PortName == "USB") {
            if (UsbLink)
                UsbLink->Send(frame);
        } else {
            // With no channel yet, this only asks for one to be opened: the built frame is not
            // kept, but the request remains at the head and can be framed again.
            if (ReceiverChannel)
                ReceiverChannel->Send(frame);
            else if (OpenReceiverChannel)
                OpenReceiverChannel();
            LogAlways("Очередь:" + QString::number(ConfigQueue.Count()));
        }
    }
    if (LogShown)
        LogRaw(">> " + LoggedFrameText(head, frame));
}

QString TSessionEngine::LoggedFrameText(const QByteArray&, const QByteArray& frame)
{
    // Keys and codes never reach the log in the clear: they are shown as "**".
    return LogMask::MaskedHexLine(frame);
}

// The control queue's counterpart of SendQueueHead, always with network framing. If the link is
// absent nothing is sent and none is opened, yet the timer runs, so the attempt still times out.
void TSessionEngine::SendControlHead()
{
    if (ControlQueue.IsEmpty())
        return;
    const QByteArray packet = ControlQueue.Head();
    StartResponseTimer();
    const QByteArray frame = BuildControlNetFrame(packet, SelectedRoute(true));
    if (PortName == "USB") {
        if (UsbLink)
            UsbLink->Send(frame);
    } else if (ReceiverChannel) {
        ReceiverChannel->Send(frame);
    }
    if (LogShown)
        LogRaw(">> " + HexLine(frame));
}

// ---- log ------------------------------------------------------------------

QString TSessionEngine::TimePrefix()
{
    return QTime::currentTime().toString("mm:ss") + ' ';
}

void TSessionEngine::Log(const QString& text)
{
    if (LogShown)
        Q_EMIT logLine(TimePrefix() + text);
}

void TSessionEngine::LogRaw(const QString& text)
{
    if (LogShown)
        Q_EMIT logLine(text);
}

void TSessionEngine::LogAlways(const QString& text)
{
    Q_EMIT logLine(text);
}

// The top bit is masked off before the lookup, so 0x83 is described as command 0x03. A command
// without a description leaves no line.
void TSessionEngine::LogCommand(quint8 command, quint8 type, quint8 index)
{
    if (!LogShown)
        return;
    const QString description = CommandDescription(command & 0x7F, type, index);
    if (!description.isEmpty())
        Log("CFG++>>" + description);
}

// Here count is the number of bytes that have just arrived at the end of buffer. With 20 bytes
// buffered and 5 new, the line starts at offset 15; a count above 20 is cut to 20, so the offset
// never becomes negative.
void TSessionEngine::LogReceived(int count, const QByteArray& buffer)
{
    if (!LogShown)
        return;
    count = qBound(0, count, int(buffer.size()));
    // The whole buffer shows where frames begin: a code in a reply that
    // arrives in pieces is masked in every piece.
    Q_EMIT logLine("<<" + LogMask::MaskedHexLine(buffer, int(buffer.size()) - count));
}
