#pragma once
// Requests to a device and the first-in-first-out queues that hold them.
//
// A request: channel byte (0xD0 configuration, 0xD1 remote node), the length
// of the rest counted from the length byte itself (4 + data bytes, + 1 for a
// zero pad after an odd number of data bytes), command, parameter type,
// index, data, pad.

#include <QByteArray>
#include <QtGlobal>
#include <deque>
#include <optional>

constexpr quint8 kConfigChannel = 0xD0;
constexpr quint8 kRemoteNodeChannel = 0xD1;
// The length byte must stay below 0x80: at most 127 data bytes.
constexpr int kMaxRequestData = 127;

enum RequestCommand : quint8 {
    CmdWriteParam = 1,
    CmdReadParam = 2,
    CmdInitDevice = 3,
    CmdLogin = 4,
    CmdReadInfo = 7,
    CmdReadList = 9,
    CmdWriteList = 10,
    CmdReadState = 13,
    CmdReadKey = 14,
    CmdCalibrate = 17,
};

// A remote-node request: channel 0xD1, length, control (the group in bits
// 0-2, the operation in bits 3-6), request number (2), a word with a 12-bit
// address and a 4-bit qualifier, then the data.
constexpr int kRemoteNodeHead = 7;
enum RemoteGroup : int { GroupRoutes = 0, GroupStatistics = 1, GroupObjects = 2 };

// A change of an entry of a relay node's table: a remote-node request of the
// route table or the local-object table that writes (operation 2: adds or
// replaces) or deletes (operation 3) an entry.  Address: the route's
// receiver, or the object's address (a write's from its record); 0 in a
// delete: the whole table.  Priority: a route's (0 the main route).
struct TNodeTableChange
{
    int Group = 0;
    int Operation = 0;
    int Address = 0;
    int Priority = 0;
};
// The change a request makes; nothing for any other request.
std::optional<TNodeTableChange> NodeTableChangeOf(const QByteArray& request);

// Identity items of command 7.
enum InfoItem : quint8 { InfoTypeCode = 0, InfoName = 1, InfoHardware = 2, InfoSoftware = 3 };

// Builds a configuration request; empty when count is negative or above
// kMaxRequestData (such a request cannot be described by its length byte).
std::optional<QByteArray> MakeRequest(quint8 command, const quint8* data, int count, quint8 type, quint8 index);
QByteArray MakeShortRequest(quint8 command, quint8 type, quint8 index);
QByteArray MakeLoginRequest(quint32 accessCode);

// One queue of request byte vectors.  The head is sent and stays in place
// until its reply has been handled; the builders append at the tail.
class TRequestQueue
{
public:
    bool QueueRequest(quint8 command, const quint8* data, int count, quint8 type, quint8 index);
    bool QueueWriteParam(const quint8* data, int count, quint8 type, quint8 index);
    void QueueReadParam(quint8 type, quint8 index);
    void QueueCommand(quint8 command, quint8 first, quint8 second);
    void QueueShortRequest(quint8 command, quint8 type, quint8 index);
    void QueueReadInfo(quint8 item);
    void QueueLogin(quint32 accessCode);

    void Append(const QByteArray& request) { items_.push_back(request); }
    void PushFront(const QByteArray& request) { items_.push_front(request); }
    bool IsEmpty() const { return items_.empty(); }
    int Count() const { return int(items_.size()); }
    const QByteArray& Head() const { return items_.front(); }
    void RemoveHead()
    {
        if (!items_.empty())
            items_.pop_front();
    }
    void Clear() { items_.clear(); }
    const QByteArray& At(int i) const { return items_.at(size_t(i)); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::deque<QByteArray> items_;
};
