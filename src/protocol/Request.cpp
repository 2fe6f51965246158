/*
 * Builds request frames, queues them, pairs incoming answers with requests already sent, and
 * decodes table changes from remote-node requests. The queue methods get their frames from
 * MakeRequest, directly or through its wrappers. TAnswersDue keeps sent requests oldest first:
 * Sent adds an entry, Take looks an answer up by command, type and index, and Answered marks the
 * remaining copies of a request so that further answers count as repeats.
 */
#include "protocol/Request.h"

#include <algorithm>
#include <atomic>

std::optional<QByteArray> MakeRequest(quint8 command, const quint8* data, int count, quint8 type, quint8 index)
{
    if (count < 0 || count > kMaxRequestData || (count > 0 && data == nullptr))
        return std::nullopt;
    // Odd data gets a zero byte to make it even. The length byte is one less than the frame's
    // size: 3 data bytes give length 8 in a frame of 9 bytes.
    const bool pad = (count % 2) != 0;
    QByteArray r;
    r.reserve(5 + count + 1);
    r.append(char(kConfigChannel));
    r.append(char(4 + count + (pad ? 1 : 0)));
    r.append(char(command));
    r.append(char(type));
    r.append(char(index));
    if (count > 0)
        r.append(reinterpret_cast<const char*>(data), count);
    if (pad)
        r.append('\0');
    return r;
}

QByteArray MakeShortRequest(quint8 command, quint8 type, quint8 index)
{
    // Zero bytes with a null pointer pass MakeRequest's checks, so the optional holds a frame
    // here.
    return *MakeRequest(command, nullptr, 0, type, index);
}

QByteArray MakeLoginRequest(quint32 accessCode)
{
    // Lowest byte first: 0x01020304 is sent as 04 03 02 01.
    const quint8 code[4] = {quint8(accessCode), quint8(accessCode >> 8), quint8(accessCode >> 16),
                            quint8(accessCode >> 24)};
    return *MakeRequest(CmdLogin, code, 4, 0, 0);
}

bool TRequestQueue::QueueRequest(quint8 command, const quint8* data, int count, quint8 type, quint8 index)
{
    auto r = MakeRequest(command, data, count, type, index);
    if (!r)
        return false;
    Append(*r);
    return true;
}

bool TRequestQueue::QueueWriteParam(const quint8* data, int count, quint8 type, quint8 index)
{
    return QueueRequest(CmdWriteParam, data, count, type, index);
}

void TRequestQueue::QueueReadParam(quint8 type, quint8 index)
{
    QueueShortRequest(CmdReadParam, type, index);
}

void TRequestQueue::QueueCommand(quint8 command, quint8 first, quint8 second)
{
    QueueShortRequest(command, first, second);
}

void TRequestQueue::QueueShortRequest(quint8 command, quint8 type, quint8 index)
{
    Append(MakeShortRequest(command, type, index));
}

void TRequestQueue::QueueReadInfo(quint8 item)
{
    QueueShortRequest(CmdReadInfo, item, 0);
}

void TRequestQueue::QueueLogin(quint32 accessCode)
{
    Append(MakeLoginRequest(accessCode));
}

quint64 TRequestQueue::NewId()
{
    // Shared by all queues and atomic, so concurrent callers get different ids. The first is 1,
    // which leaves 0 free to mean "no request" in Sent and Take.
    static std::atomic<quint64> last{0};
    return ++last;
}

bool TRequestQueue::RemoveOne(const QByteArray& request)
{
    const auto it = std::find(items_.begin(), items_.end(), request);
    if (it == items_.end())
        return false;
    // ids_ runs parallel to items_. Its entry goes first, because the position is computed from an
    // iterator that erasing from items_ would invalidate.
    ids_.erase(ids_.begin() + (it - items_.begin()));
    items_.erase(it);
    return true;
}

void TAnswersDue::Sent(const QByteArray& request, quint64 id)
{
    if (request.size() < 5 || quint8(request.at(0)) != kConfigChannel || id == 0)
        return;
    // Bit 7 of the command is cleared here and in Take, so 0x89 and 0x09 match each other.
    due_.push_back({quint8(quint8(request.at(2)) & 0x7F), quint8(request.at(3)), quint8(request.at(4)), id, false});
    // Answers long lost are not waited for without end.
    while (int(due_.size()) > kMaxDue)
        due_.pop_front();
}

// Example: ids 1 and 2 are due with equal command, type and index, and headId is 2. Entry 1 is
// remembered as dropped, entry 2 then matches, and the result is Head. Without entry 2 the result
// would be Dropped.
TAnswersDue::TMatch TAnswersDue::Take(quint8 command, quint8 type, quint8 index, quint64 headId)
{
    command &= 0x7F;
    auto dropped = due_.end();
    for (auto it = due_.begin(); it != due_.end(); ++it) {
        if (it->Command != command || it->Type != type || it->Index != index)
            continue;
        if (it->Answered || (headId != 0 && it->Id == headId)) {
            const TMatch match = it->Answered ? TMatch::Repeat : TMatch::Head;
            // Everything older than the match goes too, whatever its command. Other copies of the
            // head stay unmarked until Answered is called with its id.
            due_.erase(due_.begin(), it + 1);
            return match;
        }
        // A request given up or stopped may never be answered (a device
        // switched off does not answer later): its answer does not stand in
        // the way of the head's own.
        if (dropped == due_.end())
            dropped = it;
    }
    if (dropped == due_.end())
        return TMatch::Unasked;
    // The late answer to a request no longer queued: the copies of it still
    // due are repeats of that answer.
    const quint64 id = dropped->Id;
    due_.erase(due_.begin(), dropped + 1);
    Answered(id);
    return TMatch::Dropped;
}

void TAnswersDue::Answered(quint64 id)
{
    for (TDue& due : due_)
        if (due.Id == id)
            due.Answered = true;
}

void TAnswersDue::KeepOnly(quint64 id)
{
    std::erase_if(due_, [id](const TDue& due) { return due.Id != id; });
}

std::optional<TNodeTableChange> NodeTableChangeOf(const QByteArray& request)
{
    if (request.size() < kRemoteNodeHead || quint8(request.at(0)) != kRemoteNodeChannel)
        return std::nullopt;
    // The low three bits are the group, the next four the operation: 0x12 gives group 2, operation
    // 2.
    const quint8 control = quint8(request.at(2));
    TNodeTableChange change;
    change.Group = control & 7;
    change.Operation = (control >> 3) & 0xF;
    if ((change.Group != GroupRoutes && change.Group != GroupObjects) ||
        (change.Operation != 2 && change.Operation != 3))
        return std::nullopt;
    // The low 12 bits are the address, the top 4 a route's priority: 0x112C is address 300,
    // priority 1.
    const quint16 word = quint16(quint8(request.at(5)) | quint8(request.at(6)) << 8);
    change.Address = word & 0xFFF;
    if (change.Group == GroupRoutes) {
        change.Priority = word >> 12;
    } else if (change.Operation == 2) {
        // An object write names its object in its record only.
        if (request.size() < kRemoteNodeHead + 2)
            return std::nullopt;
        change.Address = (quint8(request.at(kRemoteNodeHead)) | quint8(request.at(kRemoteNodeHead + 1)) << 8) & 0xFFF;
    }
    return change;
}
