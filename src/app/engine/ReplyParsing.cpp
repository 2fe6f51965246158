// Reply parsing: finding frames in the received bytes, checking them,
// decoding answer codes, dispatching good replies and taking the queue step.

#include "app/engine/SessionEngine.h"

#include "link/FrameLink.h"
#include "link/IOUnit.h"
#include "protocol/Bytes.h"
#include "protocol/Crc16.h"
#include "protocol/Frame.h"
#include "protocol/LogMask.h"
#include "protocol/Names.h"

namespace {
constexpr int kMaxReplyType = 110;
// A failure reply that carries no answer code is taken as an unknown error.
constexpr quint8 kMissingCode = 1;
// A failure reply with the answer code 0 ("<ОК>") refuses nothing: the device
// took the request.
constexpr quint8 kAnswerOk = 0;
// The log's line for a reply that came when no request waited for one.
constexpr const char* kLateReply = "Ответ прибора пришёл, когда запроса не было, и не учтён.";
// The log's line for a further answer to a request sent more than once.
constexpr const char* kRepeatedReply = "Повторный ответ прибора на запрос, на который он уже ответил, не учтён.";

int IndexOf(const QByteArray& b, quint8 value, int from = 0)
{
    return int(b.indexOf(char(value), from));
}

// The bytes at the front of a reply buffer of the serial line (the channel
// byte after ESC: 0xD0 configuration replies, 0xD1 a remote node's) that hold
// no frame still waiting for its rest: a reply that arrives in pieces is
// logged once, when it is whole.
int WholePart(const QByteArray& b, quint8 channel)
{
    int esc = IndexOf(b, kEsc);
    while (esc >= 0) {
        const int at = IndexOf(b, channel, esc);
        if (at < 0)
            return int(b.size()) - 1;  // the last byte stays for the next delivery
        const int start = at - 1;
        if (b.size() - start < 5)
            return start;
        const int length = ByteAt(b, start + 2);
        if (length < 4) {
            esc = IndexOf(b, kEsc, start + 3);
            continue;
        }
        if (b.size() - start - 2 < length + 2)
            return start;
        esc = IndexOf(b, kEsc, start + length + 4);
    }
    return int(b.size());
}

}  // namespace

QString TSessionEngine::FrameDescription(const NetFrameHeader& h)
{
    return "[" + QString::number(h.source) + "->" + QString::number(h.firstHop) + "->" +
           QString::number(h.destination) + "][порт:" + QString::number(h.port) + "][протокол:" +
           QString::number(h.frameClass) + "]";
}

// ---- the head's answer ----------------------------------------------------

bool TSessionEngine::IsRefusal(bool failure, quint8 code)
{
    return failure && code != kAnswerOk;
}

bool TSessionEngine::AnswersHead(quint8 command, quint8 type, quint8 index)
{
    // A bulk transfer's records come unasked while its request waits, and
    // its end says in the index how the transfer went.
    if (RereadMode)
        return true;
    const TAnswersDue::TMatch match = answersDue_.Take(command, type, index, ConfigQueue.HeadId());
    if (match == TAnswersDue::TMatch::Head)
        return true;
    // A further answer to a resent request, or the answer to a request
    // given up or stopped: it answers nothing that waits, so it neither
    // takes a request off the queue nor fills, identifies or ends anything.
    LogRaw(QString());
    LogAlways(TimePrefix() + (match == TAnswersDue::TMatch::Repeat ? kRepeatedReply : kLateReply));
    return false;
}

void TSessionEngine::NoteHeadAnswer(quint8 command, quint8 type, quint8 index, bool failure, quint8 code,
                                    const QString& answer, bool refusalNoted)
{
    if (!IsRefusal(failure, code)) {
        NoteWriteAnswer(command, type, index, QString());
        return;
    }
    ++FailedReplies;
    if (refusalNoted)
        NoteRefusedRequest(command, type, index, answer);
}

void TSessionEngine::RemoveAnsweredHead(quint64 headId, bool failure, quint8 code, const QString& answer)
{
    answersDue_.Answered(headId);
    // The handling of the answer may have emptied or rebuilt the queue (a
    // refused access code): then the head has gone already.
    if (headId == 0 || ConfigQueue.HeadId() != headId)
        return;
    if (IsRefusal(failure, code))
        Q_EMIT requestRefused(ConfigQueue.Head(), answer);
    ConfigQueue.RemoveHead();
}

// ---- the queue step --------------------------------------------------------

void TSessionEngine::RunContinuation()
{
    // A single write that another exchange joined went out ahead of that
    // exchange's requests: it has ended, and is reported before the other
    // exchange's end runs.
    if (singleWriteRuns_ && singleWriteJoined_)
        EndSingleWrite();
    if (!OnQueueEmpty)
        return;
    auto continuation = std::move(OnQueueEmpty);
    OnQueueEmpty = nullptr;
    continuation();
}

void TSessionEngine::EndObjectOrDropContinuation(int code)
{
    if (IsBatchRunning() && EndScriptObject)
        OnQueueEmpty = [this, code] {
            if (EndScriptObject)
                EndScriptObject(code);
        };
    else
        OnQueueEmpty = nullptr;
}

void TSessionEngine::Defer(int delay, std::function<void()> step)
{
    // The response time-out waits with the step: the step's send restarts it.
    StopResponseTimer();
    ++waitStamp_;
    pendingStep_ = std::move(step);
    sendTimer_.start(delay);
}

void TSessionEngine::DirectQueueStep(bool sentMeanwhile)
{
    if (idleFlag_ == 0 && !ConfigQueue.IsEmpty()) {
        if (!sentMeanwhile) {
            RetryCount = 0;
            SendNext();
        }
        return;
    }
    if (idleFlag_ == 1) {
        StopResponseTimer();
        ConfigQueue.Clear();
        // After "Стоп" the progress keeps showing where the exchange stopped.
        if (!stoppedMidway_)
            SetProgress(progressMax_, progressMax_);
    }
    RunContinuation();
}

void TSessionEngine::AdvanceProgress()
{
    if (RereadMode) {
        if (progressPos_ < progressMax_)
            SetProgress(progressPos_ + 1, progressMax_);
    } else {
        SetProgress(progressMax_ - ConfigQueue.Count(), progressMax_);
    }
}

// The end of a bulk transfer (a failed read of type 96): index 1 ends it and
// re-reads what is missing, index 0 asks for the transfer again.  The next
// request goes out with the queue step that follows.
void TSessionEngine::BulkTransferEnd(quint8 index)
{
    StopResponseTimer();
    if (index == 1) {
        RereadMode = false;
        if (currentPage_) {
            const int queued = currentPage_->RequestMissing();
            if (queued != 0) {
                OnQueueEmpty = [this] { EndReread(); };
                SetProgress(0, ConfigQueue.Count());
            } else {
                TXQueueIsEmptyEvent();
            }
        }
    } else if (index == 0) {
        QueueReadParam(96, 1);
    }
}

// ---- direct replies -------------------------------------------------------

void TSessionEngine::HandleDirectFailure(quint8 code, quint8 command)
{
    if (code == 255 && (command & 0x7F) == CmdLogin) {
        AccessCode = 0;
        ConfigQueue.Clear();
        EndObjectOrDropContinuation(ScriptLoginRefused);
        if (singleWriteRuns_) {
            NoteSingleWriteFailure("Прибор не принял код доступа.");
            EndSingleWrite();
        }
        SetIdleFlag(1);
        StopResponseTimer();
        Ui->Beep();
        Ui->ShowMessage("Введен некорректный код доступа!");
    } else if (code == 255 && (command & 0x7F) == CmdReadKey) {
        if (OnKeyNotRead)
            OnKeyNotRead();
    }
}

// A reply's dispatch by its command, common to both framings; the identity
// item reaches MarkReceived as (item, 0) on the serial line and as (0, item)
// in network frames.
void TSessionEngine::DispatchReply(quint8 command, quint8 type, quint8 index, const quint8* data, int count,
                                   bool network)
{
    TDevicePage* page = currentPage_;
    switch (command) {
    case CmdReadParam:
        if (page)
            page->OnParamReply(data, count, type, index);
        break;
    case CmdReadInfo:
        OnInfoReply(data, count, type);
        if (TDevicePage* now = currentPage_) {
            if (network)
                now->MarkReceived(0, type);
            else
                now->MarkReceived(type, 0);
        }
        break;
    case CmdReadState:
        StopResponseTimer();
        if (page)
            page->OnStateReply(data, count, type, index);
        break;
    case CmdReadKey:
        StopResponseTimer();
        if (page)
            page->OnKeyReply(data, count, type, index);
        break;
    case CmdCalibrate:
        StopResponseTimer();
        if (page)
            page->OnCalibrationReply(data, count, type, index);
        SetIdleFlag(1);
        break;
    case 0x80 | CmdReadParam:
        if (type == 96)
            BulkTransferEnd(index);
        else if (type == 17 && SerialCheckPending())
            SerialUnanswered();
        break;
    case 0x80 | CmdReadInfo:
        // A device that does not tell its type takes no single write.
        if (type == InfoTypeCode && singleWriteTypeChecks_ > 0) {
            singleWriteTypeChecks_ = 0;
            ActionStopExecute();
        }
        break;
    case CmdInitDevice:
    case 0x80 | CmdInitDevice: {
        // Busy and CRC answers are sent again; the waiter hears the last answer.
        const int answer = command == CmdInitDevice ? 0 : (count > 0 ? data[0] : kMissingCode);
        if ((answer == 8 || answer == 9) || !OnInitAnswer)
            break;
        StopResponseTimer();
        auto handler = OnInitAnswer;
        handler(answer);
        break;
    }
    default:
        break;
    }
}

void TSessionEngine::ParseDirectReply(TIOUnit* sender, QByteArray& buffer)
{
    if (sender != IOUnit)
        return;
    const TReplyScope handling(*this);
    try {
        if (const int whole = WholePart(buffer, kConfigChannel); whole > 0)
            LogReceived(whole, buffer.left(whole));
        int esc = IndexOf(buffer, kEsc);
        while (esc >= 0) {
            const int d0 = IndexOf(buffer, kConfigChannel, esc);
            if (d0 < 0) {
                buffer = buffer.right(1);
                break;
            }
            // The 0xD0 becomes the second byte of the buffer.
            buffer.remove(0, d0 - 1);
            if (buffer.size() < 5)
                break;  // incomplete: stays for the next delivery
            const int length = ByteAt(buffer, 2);  // read unsigned
            if (length < 4) {
                esc = IndexOf(buffer, kEsc, 3);
                continue;
            }
            if (buffer.size() - 2 < length + 2)
                break;  // incomplete
            const quint8* frame = UBytes(buffer) + 2;
            if (CRC16(0, frame, length) != GetLe16(frame + length)) {
                esc = IndexOf(buffer, kEsc, 3);
                continue;
            }
            const quint8 command = frame[1];
            const quint8 type = frame[2];
            const quint8 index = frame[3];
            if (type > kMaxReplyType) {
                Log("ОШИБКА:Некорректный тип параметра-0x" +
                    QStringLiteral("%1").arg(type, 2, 16, QLatin1Char('0')).toUpper());
                buffer.remove(0, 5);
                return;
            }
            LogCommand(command, type, index);
            if (!AnswersHead(command, type, index)) {
                buffer.remove(0, length + 4);
                esc = IndexOf(buffer, kEsc);
                continue;
            }
            const quint64 headId = ConfigQueue.HeadId();
            StopResponseTimer();
            StartResponseTimer();

            // A copy: the handlers may start exchanges that deliver into the buffer.
            const QByteArray body(reinterpret_cast<const char*>(frame + 4), length - 4);
            const quint8* data = UBytes(body);
            const int count = int(body.size());
            const bool failure = (command & 0x80) != 0;
            const quint8 code = failure ? (count > 0 ? data[0] : kMissingCode) : 0;
            const bool keepHead = failure && (code == 8 || code == 9);
            const QString answer = failure ? DirectAnswerText(code, command) : QString();
            if (LogShown)
                Q_EMIT logAppend(failure ? "..." + answer : QStringLiteral("...OK"));
            NoteHeadAnswer(command, type, index, failure, code, answer, !keepHead);
            if (failure)
                HandleDirectFailure(code, command);
            LogRaw(QString());

            if (!keepHead)
                RemoveAnsweredHead(headId, failure, code, answer);
            const quint64 sentBefore = sendCount_;
            try {
                DispatchReply(command, type, index, data, count, false);
            } catch (...) {
                Log("Ошибка обработки...");
            }
            const bool sentMeanwhile = sendCount_ != sentBefore;
            if (keepHead && !sentMeanwhile) {
                const int wait = code == 8 ? 2 * BusyWait : CrcWait;
                Defer(wait, [this] { DirectQueueStep(false); });
            } else {
                DirectQueueStep(sentMeanwhile);
            }
            AdvanceProgress();
            buffer.remove(0, length + 4);
            esc = IndexOf(buffer, kEsc);
        }
    } catch (const std::exception& e) {
        Ui->ShowMessage(QString::fromUtf8(e.what()));
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
    }
}

// ---- remote-node replies on the serial line ----------------------------------

void TSessionEngine::ParseRemoteReply(TIOUnit* sender, QByteArray& buffer)
{
    if (sender != IOUnit)
        return;
    const TReplyScope handling(*this);
    try {
        if (const int whole = WholePart(buffer, kRemoteNodeChannel); whole > 0)
            LogReceived(whole, buffer.left(whole));
        int esc = IndexOf(buffer, kEsc);
        if (esc < 0) {
            buffer.clear();
            return;
        }
        while (esc >= 0) {
            const int d1 = IndexOf(buffer, kRemoteNodeChannel, esc);
            if (d1 < 0) {
                // Keep a frame start whose channel byte has not arrived yet.
                buffer.remove(0, esc);
                break;
            }
            if (buffer.size() - (d1 + 1) < 1) {
                buffer.remove(0, esc);
                break;  // incomplete: kept for the next delivery
            }
            const int length = ByteAt(buffer, d1 + 1);  // unsigned here
            if (length < 4) {
                buffer.remove(0, d1 + 1);
                esc = IndexOf(buffer, kEsc);
                continue;
            }
            if (buffer.size() - (d1 + 1) < length + 2) {
                buffer.remove(0, esc);
                break;  // incomplete: kept until the rest arrives
            }
            const quint8* reply = UBytes(buffer) + d1 + 1;
            if (CRC16(0, reply, length) == GetLe16(reply + length)) {
                const QByteArray copy(reinterpret_cast<const char*>(reply), length);
                buffer.remove(0, d1 + 1 + length + 2);
                try {
                    OnRemoteNodeReply(UBytes(copy), length);
                } catch (...) {
                }
            } else {
                buffer.remove(0, d1 + 1);
            }
            esc = IndexOf(buffer, kEsc);
            if (esc < 0)
                buffer.clear();
        }
    } catch (const std::exception& e) {
        Ui->ShowMessage(QString::fromUtf8(e.what()));
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
    }
}

// ---- network frames ----------------------------------------------------------

void TSessionEngine::CollectUsbFrames(const QList<QByteArray>& chunks)
{
    QByteArray buffer;
    for (const QByteArray& c : chunks)
        buffer.append(c);
    if (buffer.size() > 12) {
        LogReceived(int(buffer.size()), buffer);
        ParseNetFrames(buffer);
    }
}

void TSessionEngine::OnPacket(const quint8* data, int length)
{
    if (length <= 0)
        return;
    QByteArray buffer(reinterpret_cast<const char*>(data), length);
    if (LogShown)
        Q_EMIT logLine(TimePrefix() + "OnPacket:" + LogMask::MaskedHexLine(buffer));
    ParseNetFrames(buffer);
}

void TSessionEngine::ParseNetFrames(QByteArray& buffer)
{
    const TReplyScope handling(*this);
    try {
        int sync = IndexOf(buffer, kNetSync);
        while (sync >= 0 && sync < buffer.size()) {
            if (sync + 1 >= buffer.size())
                break;
            if (ByteAt(buffer, sync + 1) != kNetSync) {
                sync = IndexOf(buffer, kNetSync, sync + 1);
                continue;
            }
            buffer.remove(0, sync + 2);
            if (buffer.size() < NetFrameHeader::Size) {
                sync = IndexOf(buffer, kNetSync);
                continue;
            }
            const NetFrameHeader h = NetFrameHeader::Decode(UBytes(buffer));
            const int length = h.length;
            if (buffer.size() < NetFrameHeader::Size + length + 2) {
                sync = IndexOf(buffer, kNetSync);
                continue;
            }
            quint8* payload = UBytes(buffer) + NetFrameHeader::Size;
            if (h.frameClass == 1)
                Scrambler.DescrambleFrame(payload, (length + 2) / 2);
            else if (h.frameClass == 2 && length >= 2)
                Scrambler.DescrambleFrame(payload + 2, length / 2);
            // Everything behind the seed word; the handlers check its length.
            const int dataLength = qMax(0, length - 2);
            const QByteArray data(reinterpret_cast<const char*>(payload) + qMin(2, length), dataLength);
            const QByteArray whole(reinterpret_cast<const char*>(payload), length);
            if (h.frameClass <= 1) {
                switch (h.port) {
                case PortConfig: {
                    const auto selected = ObjectNumberToAddress(RemoteInfo.ObjectNumber);
                    if (selected && selected->address == h.source)
                        OnConfigReply(UBytes(data), length);
                    else
                        Log("Игнорирован пакет конфигурации для: " + QString::number(h.source));
                    break;
                }
                case PortIgnored:
                    break;
                case PortControl: {
                    // Only the object the session addresses answers control
                    // packets; a frame of another source removes nothing.
                    const auto selected = ObjectNumberToAddress(RemoteInfo.ObjectNumber);
                    if (selected && selected->address == h.source)
                        OnControlReply(UBytes(data), dataLength);
                    else
                        Log("Игнорирован пакет управления от: " + QString::number(h.source));
                    break;
                }
                case PortRemoteNode:
                    if (dataLength >= 1 && ByteAt(data, 0) <= dataLength)
                        OnRemoteNodeReply(UBytes(data), ByteAt(data, 0));
                    break;
                default:
                    Log("Неизвестно, как обрабатывать пакет: " + FrameDescription(h));
                    break;
                }
            } else if (h.frameClass == 2 && h.port == PortControl) {
                OnEchoFrame(UBytes(whole), h.source, length);
                Log("ПУС: " + FrameDescription(h));
            }
            AdvanceProgress();
            buffer.remove(0, NetFrameHeader::Size + length + 2);
            sync = IndexOf(buffer, kNetSync);
        }
    } catch (const std::exception& e) {
        Ui->ShowMessage(QString::fromUtf8(e.what()));
        OnQueueEmpty = nullptr;
        SetIdleFlag(1);
    }
}

void TSessionEngine::OnConfigReply(const quint8* reply, int payloadLength)
{
    // The reply from its length byte on; the payload held the seed word too.
    if (payloadLength < 6)
        return;
    const int length = reply[0];
    if (length < 4 || length > payloadLength - 2)
        return;
    const quint8 command = reply[1];
    const quint8 type = reply[2];
    const quint8 index = reply[3];
    const quint8* data = reply + 4;
    const int count = length - 4;
    LogCommand(command & 0x7F, type, index);
    if (!AnswersHead(command, type, index))
        return;
    const quint64 headId = ConfigQueue.HeadId();
    const bool failure = (command & 0x80) != 0;
    const quint8 code = failure ? (count > 0 ? data[0] : kMissingCode) : 0;
    const bool keepHead = failure && (code == 8 || code == 9);
    const QString answer = failure ? NetAnswerText(code) : QString();
    Log(failure ? "<<..." + answer : QStringLiteral("CFG<<...OK"));
    // A wrong or blocked password is the session's, not the request's.
    NoteHeadAnswer(command, type, index, failure, code, answer, !keepHead && code != 21 && code != 22);
    int wait = NetSendWait;
    if (failure) {
        switch (code) {
        case 3:
            wait += InitBusyWait;
            break;
        case 8:
        case 9:
            wait += BusyWait;
            break;
        case 19:
            StopResponseTimer();
            break;
        case 21: {
            AccessCode = 0;
            StopResponseTimer();
            Ui->Beep();
            Ui->ShowMessage("Неправильный или устаревший пароль!");
            // The login with the new code goes first, then every request that
            // was pending, the refused one included.
            std::vector<QByteArray> pending(ConfigQueue.begin(), ConfigQueue.end());
            ConfigQueue.Clear();
            if (BeginSession()) {
                for (const QByteArray& r : pending)
                    ConfigQueue.Append(r);
            } else {
                ConfigQueue.Clear();
                EndObjectOrDropContinuation(ScriptLoginRefused);
                SetIdleFlag(1);
            }
            break;
        }
        case 22:
            AccessCode = 0;
            ConfigQueue.Clear();
            StopResponseTimer();
            EndObjectOrDropContinuation(ScriptLoginBlocked);
            if (singleWriteRuns_) {
                NoteSingleWriteFailure("Пароль заблокирован.");
                EndSingleWrite();
            }
            SetIdleFlag(1);
            Ui->Beep();
            Ui->ShowMessage("Пароль заблокирован, ждите 3 мин...!");
            break;
        default:
            break;
        }
    }
    StopResponseTimer();
    StartResponseTimer();

    const quint64 sentBefore = sendCount_;
    if (!keepHead)
        RemoveAnsweredHead(headId, failure, code, answer);
    if (!failure || command == (0x80 | CmdReadParam) || command == (0x80 | CmdReadInfo))
        DispatchReply(command, type, index, data, count, true);
    if (sendCount_ != sentBefore)
        return;  // a handler has already sent the next request
    if (!ConfigQueue.IsEmpty()) {
        Defer(wait, [this] {
            if (!ConfigQueue.IsEmpty()) {
                RetryCount = 0;
                SendNext();
            }
        });
    } else {
        RunContinuation();
    }
}

void TSessionEngine::OnEchoFrame(const quint8* payload, int address, int length)
{
    if (length < 1)
        return;
    const quint8 b = payload[0];
    if (b <= 31 && ((b % 16) == 0 || (b % 16) == 15) && OnEcho)
        OnEcho(address, QString::number(address));
}

void TSessionEngine::ActionRefreshEchoListExecute()
{
    ControlQueue.Clear();
    const QByteArray frame = BuildEchoSearchFrame(quint16(OwnNetAddress & kAddressMask));
    if (UsbLink)
        UsbLink->Send(frame);
    if (LogShown)
        LogRaw(">> " + HexLine(frame));
}
