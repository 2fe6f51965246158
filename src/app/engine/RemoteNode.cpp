// Remote-node requests (channel 0xD1): the route table, the local-object
// table and the reception statistics of radio relay nodes.  Each builder
// appends one request to ConfigQueue; OnRemoteNodeReply handles the reply to
// the head, stores what it carries in the current page's maps and queues the
// next read itself, so that one call reads a whole table.

#include "app/engine/SessionEngine.h"

#include "protocol/Bytes.h"
#include "protocol/Names.h"

#include <optional>

namespace {
// A reply from its length byte: length, control, request number (2),
// address word (2), then the data.
constexpr int kReplyHead = 6;
constexpr int kLocalStatisticsSize = 10;
constexpr int kRemoteStatisticsSize = 6;
constexpr quint8 kStatusFlag = 0x80;
constexpr int kRelayRouterType = 46;

int ReplyAddress(const quint8* reply)
{
    return GetLe16(reply + 4) & 0xFFF;
}

int RecordAddress(const quint8* record)
{
    return GetLe16(record) & 0xFFF;
}

// The data a data reply must carry before anything of it is copied.
int NeededData(int group, int operation, const quint8* reply)
{
    switch (group) {
    case GroupRoutes:
        return operation <= 1 ? TRouteRecord::Size : 0;
    case GroupObjects:
        return operation <= 1 ? TLocalObjectRecord::Size : 0;
    case GroupStatistics:
        if (operation == 0)
            return kLocalStatisticsSize;
        if (operation == 1 || operation == 3)
            return reply[3] * kRemoteStatisticsSize;
        return 0;
    default:
        return 0;
    }
}

QString StatusText(quint8 code)
{
    switch (code) {
    case 0: return "RCFG>><ОК>";
    case 4:
    case 19: return "RCFG>>Конец набора данных";
    case 7: return "RCFG>>Больше событий нет";
    case 8: return "Прибор занят";
    case 9: return "RCFG>>Не сошлась CRC";
    case 255: return "RCFG>>Неверный формат команды";
    default: return "Неизвестная ошибка";
    }
}

// The node's answer as the user is told it: the logged text without the
// log's mark.
QString AnswerText(quint8 code)
{
    const QString text = StatusText(code);
    const QString mark = QStringLiteral("RCFG>>");
    return text.startsWith(mark) ? text.mid(mark.size()) : text;
}
}  // namespace

// ---- builders ------------------------------------------------------------------

void TSessionEngine::QueueRemoteNodeRequest(int group, int operation, int address, int qualifier,
                                            const quint8* data, int count, int parameter)
{
    QByteArray r;
    r.reserve(7 + count);
    r.append(char(kRemoteNodeChannel));
    r.append(char(6 + count));
    r.append(char(group | ((operation & 0xF) << 3)));
    r.append(char(RequestNumber & 0xFF));
    r.append(char(parameter < 0 ? (RequestNumber >> 8) & 0xFF : parameter & 0xFF));
    const quint16 word = quint16((address & 0xFFF) | ((qualifier & 0xF) << 12));
    r.append(char(word & 0xFF));
    r.append(char(word >> 8));
    if (count > 0)
        r.append(reinterpret_cast<const char*>(data), count);
    ConfigQueue.Append(r);
    ++RequestNumber;
}

void TSessionEngine::QueueRouteRead(int address, int operation)
{
    QueueRemoteNodeRequest(GroupRoutes, operation, address, 0, nullptr, 0);
}

void TSessionEngine::QueueNextRouteRead(int address)
{
    QueueRemoteNodeRequest(GroupRoutes, 1, address, 0xF, nullptr, 0);
}

void TSessionEngine::QueueRouteWrite(const TRouteRecord& record, int receiver)
{
    TRouteRecord sent = record;
    sent.Bytes[1] &= 0x7F;  // the alternative flag is the configurator's own mark
    QueueRemoteNodeRequest(GroupRoutes, 2, receiver, record.Bytes[4] & 0xF, sent.Bytes.data(), TRouteRecord::Size);
}

void TSessionEngine::QueueRouteDelete(int address, int priority)
{
    QueueRemoteNodeRequest(GroupRoutes, 3, address, priority & 0xF, nullptr, 0);
}

void TSessionEngine::QueueObjectWrite(const TLocalObjectRecord& record)
{
    QueueRemoteNodeRequest(GroupObjects, 2, 0, 0, record.Bytes.data(), TLocalObjectRecord::Size);
}

void TSessionEngine::QueueObjectDelete(int address)
{
    QueueRemoteNodeRequest(GroupObjects, 3, address, 0, nullptr, 0);
}

void TSessionEngine::QueueObjectRead(int operation)
{
    QueueRemoteNodeRequest(GroupObjects, operation, 0, 0, nullptr, 0);
}

void TSessionEngine::QueueStatisticsRead(int address, int operation, int parameter)
{
    QueueRemoteNodeRequest(GroupStatistics, operation, address, 0, nullptr, 0, parameter);
}

// ---- replies ---------------------------------------------------------------------

// A reply answers the head when it repeats the head's group and operation and
// its request number (in statistics replies only the low byte; the other
// byte holds the record count).  A late reply to a request sent before is
// thereby never taken for the answer to the next one.
bool TSessionEngine::RemoteReplyMatchesHead(const quint8* reply) const
{
    if (ConfigQueue.IsEmpty())
        return false;
    const QByteArray& head = ConfigQueue.Head();
    if (head.size() < 7 || ByteAt(head, 0) != kRemoteNodeChannel)
        return false;
    if ((reply[1] & 0x7F) != ByteAt(head, 2))
        return false;
    if (reply[2] != ByteAt(head, 3))
        return false;
    return (ByteAt(head, 2) & 7) == GroupStatistics || reply[3] == ByteAt(head, 4);
}

void TSessionEngine::OnRemoteNodeReply(const quint8* reply, int length)
{
    if (RemoteNodeReplyHandler) {
        RemoteNodeReplyHandler(reply, length);
        return;
    }
    if (!reply || length < kReplyHead) {
        Log("RCFG>>Неверная длина ответа узла");
        return;
    }
    if (!RemoteReplyMatchesHead(reply)) {
        Log("RCFG>>Ответ не относится к текущему запросу");
        return;
    }
    const bool status = (reply[1] & kStatusFlag) != 0;
    const int group = reply[1] & 7;
    const int operation = (reply[1] >> 3) & 0xF;
    const int dataLength = length - kReplyHead;
    if ((status && dataLength < 1) || (!status && dataLength < NeededData(group, operation, reply))) {
        // Left to the response time-out, which asks again.
        Log("RCFG>>Неверная длина ответа узла");
        return;
    }
    StopResponseTimer();

    if (status) {
        const quint8 code = reply[kReplyHead];
        if (code == 8 || code == 9) {
            Log(StatusText(code));
            LogRaw(QString());
            // The request stays at the head and goes out again after the
            // wait, as often as the node answers so.  The wait is a timer with
            // the response time-out stopped: the window stays usable, and
            // "Стоп" drops the pending resend with the queue.
            Defer(code == 8 ? RemoteBusyWait : RemoteCrcWait, [this] {
                if (!ConfigQueue.IsEmpty())
                    SendNext();
            });
            return;
        }
    }
    // The request answered: the head goes with the queue step.
    const QByteArray request = ConfigQueue.Head();
    RemoteGroupStep(reply, length, status);
    if (status) {
        RemoteStatusStep(reply[kReplyHead]);
        NoteNodeAnswer(request, reply[kReplyHead]);
    } else {
        RemoteFollowUp(reply);
    }
    RemoteQueueStep();
}

// A write or delete that the node refused is a refused write: counted with
// the records of the write under way and told to whoever waits for
// refusals (the batch run), as a refused record is.
void TSessionEngine::NoteNodeAnswer(const QByteArray& request, quint8 code)
{
    const std::optional<TNodeTableChange> change = NodeTableChangeOf(request);
    if (!change)
        return;
    const QString answer = code == 0 ? QString() : AnswerText(code);
    // Named as its list names it ("маршрут к 300", "объект 21").
    const QString name = NodeTableChangeName(*change);
    writeOutcomes_.append({0, 0, 0, answer, name, name, request});
    if (code != 0)
        Q_EMIT requestRefused(request, answer);
}

std::vector<TNodeTableAnswer> TSessionEngine::NodeTableAnswers() const
{
    std::vector<TNodeTableAnswer> answers;
    for (const TWriteOutcome& w : writeOutcomes_)
        if (!w.NodeRequest.isEmpty())
            answers.push_back({w.NodeRequest, w.Refusal});
    return answers;
}

void TSessionEngine::KeepRefusedTableChanges(bool rewritten)
{
    // The tables as read back hold what the node took; what it refused,
    // now or before, goes into them again and stays pending.
    if (TDevicePage* page = currentPage_)
        page->PendingTableChanges.AfterReadBack(page->Routes, page->LocalObjects, NodeTableAnswers());
    // Written whole next: the answers to the earlier changes tell nothing
    // of what the node will hold.
    if (rewritten)
        writeOutcomes_.removeIf([](const TWriteOutcome& w) { return !w.NodeRequest.isEmpty(); });
}

void TSessionEngine::SettleWrittenTables()
{
    if (TDevicePage* page = currentPage_)
        page->PendingTableChanges.AfterWholeWrite(page->Routes, NodeTableAnswers());
}

bool TSessionEngine::TableChangesPending() const
{
    const TDevicePage* page = ConfigurationPage();
    return page && !page->PendingTableChanges.IsEmpty();
}

TStillRefused TSessionEngine::StillRefusedTableChanges() const
{
    const TDevicePage* page = ConfigurationPage();
    if (!page)
        return {};
    QStringList refusedNow;
    for (const TWriteOutcome& w : RefusedWrites())
        refusedNow << w.Name;
    QStringList all;
    const QStringList names = page->PendingTableChanges.Names(&all);
    TStillRefused still;
    for (int i = 0; i < names.size(); ++i)
        if (!refusedNow.contains(names[i])) {
            still.Names << names[i];
            still.Answered << all[i];
        }
    return still;
}

void TSessionEngine::RemoteGroupStep(const quint8* reply, int, bool status)
{
    TDevicePage* page = currentPage_;
    const int group = reply[1] & 7;
    const int operation = (reply[1] >> 3) & 0xF;
    const quint8* data = reply + kReplyHead;
    const quint8 code = status ? data[0] : 0;
    const auto storeRoute = [&](RouteKey key, bool alternative) {
        TRouteRecord record;
        std::copy(data, data + TRouteRecord::Size, record.Bytes.begin());
        if (alternative)
            record.Bytes[1] |= 0x80;
        else
            record.Bytes[1] &= 0x7F;
        page->Routes[key] = record;
    };
    const auto storeObject = [&] {
        TLocalObjectRecord record;
        std::copy(data, data + TLocalObjectRecord::Size, record.Bytes.begin());
        page->LocalObjects[RecordAddress(data)] = record;
    };

    switch (group) {
    case GroupRoutes:
        if (operation == 0 && !status) {
            const int address = RecordAddress(data);
            if (page) {
                page->Routes.clear();
                storeRoute(PackNodeAddress(address, data[4]), false);
                page->LastRouteAddress = quint32(address);
                page->MainRouteFound = 1;
            }
            Log("RCFG>>Прочитан маршрут для " + QString::number(address));
        } else if (operation == 0) {
            if (page)
                page->Routes.clear();
            Log("RCFG>>В ответе узла указана ошибка");
            if (page)
                page->MainRouteFound = 0;
        } else if (operation == 1 && !status) {
            const int receiver = ReplyAddress(reply);
            if (receiver != 0) {
                if (page)
                    storeRoute(PackNodeAddress(receiver, data[4]), true);
                Log("RCFG>>Прочитан альтернативный маршрут для " + QString::number(receiver));
            } else {
                const int address = RecordAddress(data);
                if (page) {
                    storeRoute(PackNodeAddress(address, data[4]), false);
                    page->MainRouteFound = 1;
                    page->LastRouteAddress = quint32(address);
                }
                Log("RCFG>>Прочитан основной маршрут для " + QString::number(address));
            }
        } else if (operation == 1) {
            if (code != 0) {
                Log("RCFG>>В ответе узла указана ошибка");
                if (DeviceInfo.TypeCode() == kRelayRouterType && ReplyAddress(reply) != 0) {
                    if (page)
                        page->MainRouteFound = 0;
                    QueueRouteRead(0, 1);
                }
            }
        } else if (operation == 2) {
            Log("RCFG>>Добавление записи о маршруте");
            if (status && code != 0)
                Log("RCFG>>Не удалось добавить запись о маршруте");
        } else if (operation == 3) {
            Log("RCFG>>Удаление записи таблицы маршрутов");
            if (status && code != 0)
                Log("RCFG>>Не удалось удалить запись о маршруте");
        } else {
            Log(QString());
            Log("RCFG>>Неизвестная команда: " + QString::number(operation));
        }
        break;
    case GroupObjects:
        if ((operation == 0 || operation == 1) && status) {
            Log("RCFG>>В ответе узла указана ошибка");
        } else if (operation == 0) {
            Log("RCFG>>Чтение первой записи таблицы объектов");
            if (page) {
                page->LocalObjects.clear();
                storeObject();
            }
        } else if (operation == 1) {
            Log("RCFG>>Чтение следующей записи таблицы объектов");
            if (page)
                storeObject();
        } else if (operation == 2) {
            Log("RCFG>>Добавление записи в таблицу объектов");
        } else if (operation == 3) {
            Log("RCFG>>Удаление записи о локальном объекте");
            if (status && code != 0)
                Log("RCFG>>Не удалось удалить запись о локальном объекте");
        } else {
            Log("RCFG>>Неизвестная команда: " + QString::number(operation));
        }
        break;
    case GroupStatistics:
        if (operation > 3) {
            Log("RCFG>>Неизвестная команда: " + QString::number(operation));
        } else if (status) {
            Log("RCFG>>В ответе узла указана ошибка");
        } else if (operation == 0) {
            Log("RCFG>>Чтение статистики локального объекта");
            if (page)
                page->StoreLocalObjectStatistics(data);
        } else if (operation == 1) {
            Log("RCFG>>Чтение статистики");
            if (page)
                page->StoreRemoteStatistics(data, reply[3], ReplyAddress(reply) == 0);
        } else if (operation == 2) {
            Log("RCFG>>Чтение следующей статистики локального объекта");
        } else {
            Log("RCFG>>Чтение следующей статистики");
            if (page)
                page->StoreRemoteStatistics(data, reply[3], false);
        }
        break;
    default:
        Log("RCFG>>Неизвестная группа команд:" + QString::number(group));
        break;
    }
}

void TSessionEngine::RemoteStatusStep(quint8 code)
{
    Log(StatusText(code));
    LogRaw(QString());
}

void TSessionEngine::RemoteFollowUp(const quint8* reply)
{
    TDevicePage* page = currentPage_;
    switch (reply[1] & 7) {
    case GroupRoutes:
        if (DeviceInfo.TypeCode() == kRelayRouterType) {
            quint32 address = 0;
            if (page) {
                if (page->MainRouteFound == 0)
                    page->LastRouteAddress = 0;
                address = page->LastRouteAddress;
            }
            QueueNextRouteRead(int(address));
            Log("RCFG>>**Читаем маршрут для " + QString::number(address));
        } else {
            QueueRouteRead(0, 1);
            Log("RCFG>>**Читаем основной маршрут ");
        }
        break;
    case GroupObjects:
        QueueObjectRead(1);
        break;
    case GroupStatistics:
        if (ReplyAddress(reply) == 0 && reply[3] > 1 && page)
            page->RequestStatistics(0, 3, false, OnQueueEmpty, 3);
        break;
    default:
        break;
    }
    Log("RCFG<<-...OK");
    LogRaw(QString());
}

void TSessionEngine::RemoteQueueStep()
{
    ConfigQueue.RemoveHead();
    AdvanceProgress();
    if (!ConfigQueue.IsEmpty()) {
        SendNext();
        return;
    }
    if (idleFlag_ == 1)
        SetProgress(progressMax_, progressMax_);
    RunContinuation();
}
