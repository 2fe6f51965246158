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
// until its reply has been handled; the builders append at the tail.  Every
// request put into a queue gets an id of its own, never given again in the
// program's run: two requests of the same bytes are told apart by it.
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

    void Append(const QByteArray& request)
    {
        items_.push_back(request);
        ids_.push_back(NewId());
    }
    void PushFront(const QByteArray& request)
    {
        items_.push_front(request);
        ids_.push_front(NewId());
    }
    bool IsEmpty() const { return items_.empty(); }
    int Count() const { return int(items_.size()); }
    const QByteArray& Head() const { return items_.front(); }
    // The head's id; 0 while the queue is empty.
    quint64 HeadId() const { return ids_.empty() ? 0 : ids_.front(); }
    void RemoveHead()
    {
        if (!items_.empty()) {
            items_.pop_front();
            ids_.pop_front();
        }
    }
    void Clear()
    {
        items_.clear();
        ids_.clear();
    }
    // Takes the first request of these bytes out; the others keep their
    // places and ids.  False when the queue holds none such.
    bool RemoveOne(const QByteArray& request);
    const QByteArray& At(int i) const { return items_.at(size_t(i)); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    static quint64 NewId();
    std::deque<QByteArray> items_;
    std::deque<quint64> ids_;
};

// The answers a link still waits for: one for every transmission of a
// configuration request (0xD0), a resend being a transmission of its own, in
// the order they went out.  A device answers in the order it received, so a
// reply is the answer to the oldest transmission it fits (the same command
// without the failure bit, type and index) of the request at the head or of
// a request already answered (a further answer to a request sent more than
// once); only a reply that fits neither is the late answer to a request
// given up or stopped, whose answer may never come.  Transmissions ahead of
// the one answered were lost on the way and are waited for no more.
class TAnswersDue
{
public:
    enum class TMatch {
        Head,      // an answer to the request at the head of the queue
        Repeat,    // a further answer to a request already answered
        Dropped,   // the answer to a request no longer queued (given up, stopped)
        Unasked,   // fits no transmission that waits for an answer
    };
    // The most transmissions remembered; older ones are forgotten first.
    static constexpr int kMaxDue = 64;

    // A request (the queue's bytes) with the queue id went out.  Requests
    // of another channel, or too short to be one, are not waited for here.
    void Sent(const QByteArray& request, quint64 id);
    // What a reply of (command, type, index) answers, headId being the
    // queue's head (0: none).  The transmission it answers, and those ahead
    // of it, wait no more.
    TMatch Take(quint8 command, quint8 type, quint8 index, quint64 headId);
    // The request of that id has its answer: its other transmissions still
    // due are repeats.
    void Answered(quint64 id);
    // Only the transmissions of that id (the head's) are waited for still:
    // the others' answers would have come by now.
    void KeepOnly(quint64 id);
    int Count() const { return int(due_.size()); }
    void Clear() { due_.clear(); }

private:
    struct TDue
    {
        quint8 Command = 0;
        quint8 Type = 0;
        quint8 Index = 0;
        quint64 Id = 0;
        bool Answered = false;
    };
    std::deque<TDue> due_;
};
