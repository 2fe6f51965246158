/*
 * Answers remote-node requests from route, object and statistics tables held in memory. The device
 * calls Handle with a frame; Handle records the request, applies the device's faults and the
 * answers set by AnswerChange, then passes it on by the group in its control byte. The group
 * handlers build replies from control_, number_ and word_, which Handle must have stored first.
 * Cursors kept between requests make a next read depend on the reads before it.
 */
#include "sim/SimRelayNode.h"

#include "protocol/Bytes.h"
#include "protocol/Crc16.h"
#include "protocol/Frame.h"
#include "protocol/Request.h"

namespace {
// Frames a reply; the caller must keep data to 249 bytes so that the length fits its byte.
QByteArray RemoteFrame(quint8 control, quint16 number, quint16 word, const QByteArray& data)
{
    QByteArray body;
    // The length counts itself, the control byte, both words and the data, but not the CRC: a
    // 4-byte object record gives 10.
    body.append(char(6 + data.size()));
    body.append(char(control));
    body.append(char(number & 0xFF));
    body.append(char(number >> 8));
    body.append(char(word & 0xFF));
    body.append(char(word >> 8));
    body.append(data);
    // The CRC starts at the length byte; the escape and channel bytes stay outside it.
    const quint16 crc = CRC16(0, UBytes(body), int(body.size()));
    QByteArray frame;
    frame.append(char(kEsc));
    frame.append(char(kRemoteNodeChannel));
    frame.append(body);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

// The record must hold at least two bytes. The top four bits of its first word are flags, so
// 0x1015 gives address 21.
int AddressOf(const QByteArray& record)
{
    return GetLe16(reinterpret_cast<const quint8*>(record.constData())) & 0xFFF;
}
}  // namespace

TSimRelayNode::TSimRelayNode(TDeviceSimulator& device) : device_(device)
{
    // The handler captures this, so the node must stay at one address while installed.
    device_.RemoteNode = [this](const QByteArray& frame, bool crcOk) { return Handle(frame, crcOk); };
}

TSimRelayNode::~TSimRelayNode()
{
    // Writes to the device, which therefore has to outlive the node.
    device_.RemoteNode = nullptr;
}

// Route(5, 7, 0, 433100000, 12) starts 05 10 07 80 00 FF, then the frequency, low byte first, then
// 0C 00. With rs485 set and relay 0 the second word becomes 0x9000.
QByteArray TSimRelayNode::Route(int address, int relay, int priority, quint32 frequency, int power, bool rs485)
{
    QByteArray r(12, 0);
    quint8* b = UBytes(r);
    PutLe16(b, quint16((address & 0xFFF) | (1 << 12)));
    PutLe16(b + 2, quint16((relay & 0xFFF) | (rs485 ? 1 << 12 : 0) | 0x8000));
    b[4] = quint8(priority & 0xF);
    b[5] = 0xFF;
    PutLe32(b + 6, frequency);
    b[10] = quint8(power);
    return r;
}

QByteArray TSimRelayNode::Object(int address, bool telemetry, bool tracing, int timeout, int threshold, bool rs485)
{
    QByteArray r(4, 0);
    quint8* b = UBytes(r);
    PutLe16(b, quint16((address & 0xFFF) | (telemetry ? 0x1000 : 0) | (tracing ? 0x2000 : 0)));
    b[2] = quint8(timeout);
    // The threshold is stored 40 higher to keep it positive in seven bits, so -40 to 87 fit; -10
    // becomes 30, and 0 with rs485 becomes 0xA8.
    b[3] = quint8(((threshold + 40) & 0x7F) | (rs485 ? 0x80 : 0));
    return r;
}

void TSimRelayNode::FillDemo()
{
    // Frequencies in Hz.
    MainRoutes = {Route(5, 7, 0, 433100000, 12), Route(12, 0, 0, 0, 0, true), Route(300, 301, 0, 433920000, 20)};
    if (RelayRouter())
        Alternatives[5] = {Route(5, 9, 1, 433200000, 15), Route(5, 11, 2, 433300000, 16)};
    Objects[21] = Object(21, true, false, 30, -10);
    Objects[22] = Object(22, false, true, 0, 0, true);
    if (RelayRouter()) {
        // Six records are more than one part of four, so reading the whole list takes a first read
        // and a next one.
        for (int a : {101, 102, 103, 104, 105, 290})
            RemoteStatistics[a] = RemoteRecord(a, a % 50 - 20, a % 7 + 1, -30);
        // Object 21: level -12, noise -35, 14 packets an hour, last pause
        // 3 minutes, -5 to -20, 2 time-outs a day, over its threshold.
        LocalStatistics[21] = QByteArray::fromHex("15101c050e0323140200");
    }
}

void TSimRelayNode::AnswerChange(Table table, Change change, int address, const QList<quint8>& codes)
{
    // Replaces the answers set earlier for the same change. An empty list lets the change through
    // as if none were set.
    changeAnswers_[{int(table), int(change), address & 0xFFF}] = codes;
}

QByteArray TSimRelayNode::RemoteRecord(int address, int level, int activity, int noise)
{
    QByteArray r(6, 0);
    quint8* b = UBytes(r);
    PutLe16(b, quint16(address & 0xFFF));
    // Level and noise are stored 40 higher, like an object's threshold: level -19 becomes 21. The
    // last byte stays zero.
    b[2] = quint8(level + 40);
    b[3] = quint8(activity);
    b[4] = quint8(noise + 40);
    return r;
}

QByteArray TSimRelayNode::Handle(const QByteArray& frame, bool crcOk)
{
    // frame: 1B D1 L control number(2) word(2) data CRC(2)
    if (frame.size() < 2 + 6 + 2)
        return {};
    // Drops the escape byte and the two CRC bytes, leaving the channel at 0, length at 1, control
    // at 2, number at 3, address word at 5 and data from 7.
    const QByteArray request = frame.mid(1, frame.size() - 3);
    // Recorded before the faults, so requests left unanswered or answered with an error are listed
    // too.
    Requests.append(request);
    control_ = ByteAt(request, 2);
    number_ = GetLe16(UBytes(request) + 3);
    word_ = GetLe16(UBytes(request) + 5);
    const auto status = [&](quint8 code) {
        return RemoteFrame(quint8(control_ | 0x80), number_, word_, QByteArray(1, char(code)));
    };
    // Silence comes before the CRC check, so a damaged frame uses up one Silent count, but it
    // never reaches the Busy and CrcError counts below.
    if (device_.Faults.Silent > 0) {
        --device_.Faults.Silent;
        return {};
    }
    if (!crcOk)
        return status(TDeviceSimulator::AnswerCrcError);
    if (device_.Faults.Busy > 0) {
        --device_.Faults.Busy;
        return status(TDeviceSimulator::AnswerBusy);
    }
    if (device_.Faults.CrcError > 0) {
        --device_.Faults.CrcError;
        return status(TDeviceSimulator::AnswerCrcError);
    }
    const int group = control_ & 7;
    // The low three bits are the group, the next four the operation: 0x12 is group 2, operation 2,
    // an object write.
    const int operation = (control_ >> 3) & 0xF;
    const QByteArray data = request.mid(7);
    if ((group == RouteTable || group == ObjectTable) && (operation == Write || operation == Delete)) {
        // An object write names its object in its record.
        const int address = group == ObjectTable && operation == Write && data.size() >= 2 ? AddressOf(data)
                                                                                          : word_ & 0xFFF;
        const auto it = changeAnswers_.find({group, operation, address});
        if (it != changeAnswers_.end() && !it->second.isEmpty()) {
            // Takes codes off the front until one is left, which then stays. With {8, 0} the first
            // request gets 8, and later ones go on to the table.
            const quint8 code = it->second.size() > 1 ? it->second.takeFirst() : it->second.first();
            if (code != 0)
                return status(code);
        }
    }
    if (group == 0)
        return RouteRequest(operation, word_ & 0xFFF, word_ >> 12, data);
    if (group == 2)
        return ObjectRequest(operation, word_ & 0xFFF, data);
    if (group == 1)
        return StatisticsRequest(operation, word_ & 0xFFF);
    return status(255);
}

QByteArray TSimRelayNode::RouteRequest(int operation, int address, int qualifier, const QByteArray& data)
{
    const auto status = [&](quint8 code) {
        return RemoteFrame(quint8(control_ | 0x80), number_, word_, QByteArray(1, char(code)));
    };
    const auto mainReply = [&]() {
        if (mainCursor_ < 0 || mainCursor_ >= int(MainRoutes.size()))
            return status(EndCode);
        // Sending a main route forgets the receiver whose alternatives were being read, so the
        // next read of them starts again at the first.
        altReceiver_ = -1;
        return RemoteFrame(control_, number_, 0, MainRoutes[size_t(mainCursor_)]);
    };
    switch (operation) {
    case 0:
        mainCursor_ = 0;
        return mainReply();
    case 1:
        // Other relay types, and a zero address, fall through to the next main route.
        if (RelayRouter() && qualifier == 0xF && address != 0) {
            if (altReceiver_ != address) {
                altReceiver_ = address;
                altCursor_ = 0;
            }
            const auto it = Alternatives.find(address);
            if (it == Alternatives.end() || altCursor_ >= int(it->second.size()))
                return status(EndCode);
            // In the demo tables, reads for receiver 5 give priorities 1 and 2; the third gets
            // EndCode, as do repeats until the cursor is reset.
            return RemoteFrame(control_, number_, quint16(address), it->second[size_t(altCursor_++)]);
        }
        ++mainCursor_;
        return mainReply();
    case 2: {
        if (data.size() != 12)
            return status(255);
        // Priority 0 in the record means the main route; any other value goes to the alternatives
        // of the receiver in the address word.
        const int priority = ByteAt(data, 4) & 0xF;
        if (priority == 0) {
            for (QByteArray& r : MainRoutes)
                if (AddressOf(r) == address) {
                    r = data;
                    return status(0);
                }
            MainRoutes.push_back(data);
        } else {
            std::vector<QByteArray>& alts = Alternatives[address];
            for (QByteArray& r : alts)
                if ((ByteAt(r, 4) & 0xF) == priority) {
                    r = data;
                    return status(0);
                }
            alts.push_back(data);
        }
        return status(0);
    }
    case 3:
        if (address == 0) {
            MainRoutes.clear();
            Alternatives.clear();
        } else if (qualifier == 0) {
            // The alternatives of a receiver go with its main route.
            std::erase_if(MainRoutes, [&](const QByteArray& r) { return AddressOf(r) == address; });
            Alternatives.erase(address);
        } else {
            // Looking up an unknown receiver adds an empty list, which a read treats as already at
            // its end. The status is 0 even when nothing matched.
            std::erase_if(Alternatives[address],
                          [&](const QByteArray& r) { return (ByteAt(r, 4) & 0xF) == qualifier; });
        }
        return status(0);
    default:
        return status(255);
    }
}

QByteArray TSimRelayNode::ObjectRequest(int operation, int address, const QByteArray& data)
{
    const auto status = [&](quint8 code) {
        return RemoteFrame(quint8(control_ | 0x80), number_, word_, QByteArray(1, char(code)));
    };
    const auto objectReply = [&]() {
        if (objectCursor_ < 0 || objectCursor_ >= int(Objects.size()))
            return status(EndCode);
        auto it = Objects.begin();
        // The map is sorted by address, so the cursor counts objects in ascending address order,
        // not in the order they were written.
        std::advance(it, objectCursor_);
        return RemoteFrame(control_, number_, 0, it->second);
    };
    switch (operation) {
    case 0:
        objectCursor_ = 0;
        return objectReply();
    case 1:
        ++objectCursor_;
        return objectReply();
    case 2:
        if (data.size() != 4)
            return status(255);
        // Keyed by the address inside the record; the request's address word plays no part in a
        // write.
        Objects[AddressOf(data)] = data;
        return status(0);
    case 3:
        if (address == 0)
            Objects.clear();
        else
            Objects.erase(address);
        return status(0);
    default:
        return status(255);
    }
}

QByteArray TSimRelayNode::StatisticsRequest(int operation, int address)
{
    const auto status = [&](quint8 code) {
        return RemoteFrame(quint8(control_ | 0x80), number_, word_, QByteArray(1, char(code)));
    };
    // A statistics reply: the request number's low byte, then the count.
    const auto records = [&](const QByteArray& data, int count, quint16 word) {
        // The count replaces the high byte of the request number: request 0x0105 answered with
        // four records carries 0x0405.
        return RemoteFrame(control_, quint16((number_ & 0xFF) | (count << 8)), word, data);
    };
    const auto part = [&]() {
        QByteArray data;
        int count = 0;
        auto it = RemoteStatistics.begin();
        // The cursor is capped at the list size, since advancing past the end of a map is
        // undefined.
        std::advance(it, std::min<int>(statisticsCursor_, int(RemoteStatistics.size())));
        for (; it != RemoteStatistics.end() && count < StatisticsPart; ++it, ++count)
            data += it->second;
        statisticsCursor_ += count;
        return std::make_pair(data, count);
    };
    switch (operation) {
    case 0: {
        const auto it = LocalStatistics.find(address);
        if (it == LocalStatistics.end())
            return status(EndCode);
        return RemoteFrame(control_, number_, word_, it->second);
    }
    case 1: {
        // Reading a single object leaves the list cursor alone, so a list read in parts can go on
        // afterwards.
        if (address != 0) {
            const auto it = RemoteStatistics.find(address);
            if (it == RemoteStatistics.end())
                return status(EndCode);
            return records(it->second, 1, word_);
        }
        statisticsCursor_ = 0;
        const auto [data, count] = part();
        return records(data, count, 0);
    }
    case 3: {
        // The cursor is -1 until a list read has started, so a next part asked for before that
        // gets EndCode.
        if (statisticsCursor_ < 0 || statisticsCursor_ >= int(RemoteStatistics.size()))
            return status(EndCode);
        const auto [data, count] = part();
        return records(data, count, 0);
    }
    default:
        return status(255);
    }
}

// An empty result also tells SimModelFor and AttachSimRelayNode that the code is not a relay.
QList<TSimRecordKind> SimRelayModel(quint16 typeCode)
{
    switch (typeCode) {
    case 46:
        return {{5, 13, 4}, {87, 6, 1}, {88, 13, 1}, {32, 3, 1}};
    case 39:
    case 41:
    case 42:
        return {{9, 6, 1}, {32, 3, 1}};
    default:
        return {};
    }
}

// The caller owns the node and must keep it: destroying it removes the handler from the device.
std::unique_ptr<TSimRelayNode> AttachSimRelayNode(TDeviceSimulator& device)
{
    if (SimRelayModel(device.TypeCode).isEmpty())
        return nullptr;
    auto node = std::make_unique<TSimRelayNode>(device);
    node->FillDemo();
    return node;
}
