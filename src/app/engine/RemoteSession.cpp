// The receiver channel's management and the control protocol that opens
// remote configuration sessions through the receiver or the USB adaptor.

#include "app/engine/SessionEngine.h"

#include "app/engine/Settings.h"
#include "link/ControlUnit.h"
#include "protocol/Bytes.h"
#include "protocol/ControlPacket.h"

// ---- the receiver channel -----------------------------------------------------

int TSessionEngine::DefaultReceiverPort = TControlSenderThread::kDefaultPort;

void TSessionEngine::OpenChannel()
{
    const quint32 address = quint32(RemoteInfo.ConfiguratorAddress) & kAddressMask;
    // Another configurator address (another profile) is registered anew.
    if (channel_ && channel_->RegistrationAddress() != address)
        CloseChannel();
    auto settings = OpenSettings();
    QString host = settings->value("Config/RemoteCfgServer").toString().trimmed();
    if (host.isEmpty())
        host = QStringLiteral("127.0.0.1");
    bool ok = false;
    const uint mark = settings->value("Config/RegistrationEndMark", kDefaultRegistrationEndMark).toUInt(&ok);
    if (!channel_) {
        channel_ = new TControlSenderThread(address, this);
        channel_->OnConnect = [this](TControlSenderThread*) { OnChannelConnect(); };
        channel_->OnDisconnect = [this](TControlSenderThread*) { ClientSocketDisconnect(); };
        channel_->OnChannelOpen = [this](TControlSenderThread*) { OnChannelOpen(); };
        channel_->OnError = [this](const QString& text, TControlSenderThread*) { OnChannelError(text); };
        channel_->OnPacket = [this](TControlSenderThread*, const quint8* data, int length) { OnPacket(data, length); };
    }
    channel_->Host = host;
    channel_->Port = ReceiverPort;
    channel_->EndMark = ok && mark <= 0xFF ? quint8(mark) : kDefaultRegistrationEndMark;
    ReceiverChannel = channel_;
    channel_->Resume();
}

void TSessionEngine::CloseChannel()
{
    if (!channel_)
        return;
    TControlSenderThread* channel = channel_;
    channel_ = nullptr;
    if (ReceiverChannel == channel)
        ReceiverChannel = nullptr;
    channel->Stop();
    channel->OnPacket = nullptr;
    channel->OnChannelOpen = nullptr;
    channel->OnError = nullptr;
    channel->OnConnect = nullptr;
    channel->OnDisconnect = nullptr;
    // It may be the caller up the stack (a packet's handler ends the session).
    channel->deleteLater();
    ReceiverUp = false;
    CloseRemoteSession();
}

void TSessionEngine::OnChannelConnect()
{
    Log("Стартовало подключение к МПД");
}

void TSessionEngine::ClientSocketDisconnect()
{
    Log("Закрыт сокет МПД");
    ReceiverUp = false;
    // The session went with the connection: the receiver registers the next
    // one as new.
    CloseRemoteSession();
    if (IsIPLink())
        ShowNetLinkState(TLinkState::Closed);
    // A batch run: the object whose exchange the channel carried is ended
    // (its session is gone with the channel) and the run goes on; the next
    // object waits for the channel to open again.
    const bool exchange = idleFlag_ == 0 || !ConfigQueue.IsEmpty() || !ControlQueue.IsEmpty();
    if (!IsIPLink() || !exchange || !IsBatchRunning() || !EndScriptObject)
        return;
    ConfigQueue.Clear();
    ControlQueue.Clear();
    OnQueueEmpty = nullptr;
    pendingStep_ = nullptr;
    sendTimer_.stop();
    StopResponseTimer();
    SetIdleFlag(1);
    EndScriptObject(ScriptLinkLost);
}

void TSessionEngine::OnChannelOpen()
{
    Log("Открыт канал Приемник->Конфигуратор");
    ReceiverUp = true;
    if (IsIPLink()) {
        LastPortError.clear();
        ShowNetLinkState(TLinkState::Open);
    }
    // Frames that waited in the channel go out right after this; the head is
    // among them then and is not sent twice.
    if (channel_ && channel_->QueueSize() > 0)
        return;
    if (!ControlQueue.IsEmpty())
        SendControlHead();
    else if (!ConfigQueue.IsEmpty())
        SendNext();
}

void TSessionEngine::OnChannelError(const QString& text)
{
    LogAlways(text);
    ReceiverUp = false;
    if (IsIPLink()) {
        // The status line says why nothing moves: the channel keeps trying.
        QString reason = text;
        for (const QString& prefix : {QStringLiteral("TControlSenderThread!!!!::"), QStringLiteral("!!!WriteBuffer ERROR!!! ")})
            if (reason.startsWith(prefix))
                reason = reason.mid(prefix.size());
        LastPortError = kNoReceiver;
        if (channel_)
            LastPortError += " " + channel_->Host + ":" + QString::number(channel_->Port);
        if (!reason.isEmpty())
            LastPortError += ": " + reason;
        ShowNetLinkState(TLinkState::Error);
    }
}

// ---- control protocol -------------------------------------------------------------

void TSessionEngine::QueueRequestCipherCode(int)
{
    ControlQueue.Append(CipherCodeRequest());
}

bool TSessionEngine::SessionStartPending() const
{
    if (ControlQueue.IsEmpty())
        return false;
    const QByteArray& head = ControlQueue.Head();
    if (head.size() < 4 || (quint8(head.at(2)) >> 2) != ObjectDevice)
        return false;
    const quint8 command = quint8(head.at(3));
    return command == CtlCipherCode || command == CtlStartSession;
}

void TSessionEngine::QueueDeviceCommand(quint8 command)
{
    ControlQueue.Append(DeviceCommandPacket(command, ControlBlock::At(RemoteInfo.AccessCode, Now()), CipherCode));
}

void TSessionEngine::QueueTftpUpdateCommand()
{
    QueueDeviceCommand(CtlTftpUpdate);
}

bool TSessionEngine::RemoteSessionOpen() const
{
    return remoteSession_ && remoteSessionObject_ == RemoteInfo.ObjectNumber && remoteSessionLink_ == PortName;
}

void TSessionEngine::CloseRemoteSession()
{
    remoteSession_ = false;
}

void TSessionEngine::BeginSeance(int mode)
{
    CloseRemoteSession();
    RemoteSessionMode = mode;
    ControlQueue.Clear();
    ConfigQueue.Clear();
    UpdateAfterCipher = false;
    QueueRequestCipherCode(RemoteInfo.ObjectNumber);
    if (IsIPLink() && !(ReceiverUp && PortState == TLinkState::Open)) {
        if (OpenReceiverChannel)
            OpenReceiverChannel();
        // The channel sends the head once it is open; should it never open,
        // the time-out ends the session.
        StartResponseTimer();
    } else {
        SendControlHead();
    }
}

void TSessionEngine::BeginTftpUpdate()
{
    // The device restarts with its new firmware.
    CloseRemoteSession();
    ControlQueue.Clear();
    UpdateAfterCipher = true;
    QueueRequestCipherCode(RemoteInfo.ObjectNumber);
    SendControlHead();
}

void TSessionEngine::OnControlReply(const quint8* packet, int length)
{
    if (!packet || length < kControlHeadSize) {
        Log("Короткий пакет управления отброшен");
        return;
    }
    const quint8 b = packet[2];
    const int kind = b >> 2;
    const int type = b & 3;
    const quint8 command = packet[3];
    // Only a reply to the packet at the head of the queue takes it off.
    bool answersHead = false;
    if (type == ControlReply && !ControlQueue.IsEmpty()) {
        const QByteArray& head = ControlQueue.Head();
        answersHead = head.size() >= 4 && (quint8(head.at(2)) >> 2) == kind && quint8(head.at(3)) == command;
    }
    if (answersHead && kind == ObjectDevice && command == CtlCipherCode && length < kControlPacketSize) {
        Log("Короткий пакет управления отброшен");
        return;
    }
    RetryCount = 0;
    if (b < 44) {
        const QString name = ControlObjectKindName(kind);
        if (kind == ObjectPartition && type == ControlReply) {
            Log("<<[" + name + "] " + PartitionReplyText(command));
        } else if (kind == ObjectDevice && type == ControlMessage) {
            Log("<<Сообщение по упр. протоколу");
        } else if (kind == ObjectDevice && type == ControlReply) {
            QString text = DeviceReplyText(command);
            if (command == CtlEndSession)
                CloseRemoteSession();
            if (answersHead) {
                switch (command) {
                case CtlCipherCode: {
                    const quint32 key = CipherReplyKey(RemoteInfo.RemoteAccessCode, RemoteInfo.ObjectNumber);
                    CipherCode = CipherCodeFromReply(packet, length, key).value_or(0);
                    if (UpdateAfterCipher)
                        QueueTftpUpdateCommand();
                    else
                        QueueDeviceCommand(CtlStartSession);
                    break;
                }
                case CtlStartSession:
                    remoteSession_ = true;
                    remoteSessionObject_ = RemoteInfo.ObjectNumber;
                    remoteSessionLink_ = PortName;
                    if (RemoteSessionMode != 0) {
                        text.clear();
                        SendNext();
                    } else {
                        AccessCode = RemoteInfo.AccessCode;
                        StartIdentification();
                    }
                    break;
                default:
                    break;
                }
            }
            Log("<<[" + name + "] " + text);
        }
    }
    if (!answersHead)
        return;
    ControlQueue.RemoveHead();
    if (!ControlQueue.IsEmpty())
        SendControlHead();
}
