/*
 * Cuts request frames out of a byte stream, carries them out on records held in memory and returns
 * the reply bytes as timed writes. Receive finds the frames, Answer applies the request faults and
 * the CRC result, Handle runs the command and Shape applies the reply faults. SetModel decides
 * which records exist: model_ describes the types and storage_ holds the bytes by type and index.
 * Input and merged replies are kept between calls, so a frame may arrive in pieces and a reply may
 * leave with a later one.
 */
#include "sim/DeviceSimulator.h"

#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"
#include "protocol/Crc16.h"
#include "protocol/Frame.h"
#include "protocol/Records.h"
#include "protocol/Request.h"

#include <algorithm>

namespace {
constexpr quint8 kTypeSerial = 17;
constexpr quint8 kTypeRangeStart = 18;
constexpr quint8 kTypeRangeWidth = 19;
constexpr quint8 kTypeClock = 25;
constexpr quint8 kTypeSystemId = 26;
constexpr quint8 kTypeAccessCode = 37;
constexpr quint8 kStateType = 4;
constexpr quint8 kKeyType = 1;
constexpr quint8 kFailureBit = 0x80;
// Parameter types go up to 109; a reply parser refuses types above 110.
constexpr int kLastType = 109;

// These go through the same checks as the caller's kinds, but after them, so a model that brings
// its own type 17 keeps it.
const TSimRecordKind kServiceKinds[] = {
    {kTypeSerial, 4, 1},
    {kTypeRangeStart, 4, 1},
    {kTypeRangeWidth, 4, 1},
    {kTypeSystemId, 2, 1},
};
}  // namespace

QByteArray SimReplyFrame(quint8 command, quint8 type, quint8 index, const QByteArray& data)
{
    QByteArray reply;
    reply.append(char(kConfigChannel));
    // The length counts itself, command, type and index besides the data: 4 without data, and 4 +
    // 123 = 127 at MaxData, still below 0x80.
    reply.append(char(4 + data.size()));
    reply.append(char(command));
    reply.append(char(type));
    reply.append(char(index));
    reply.append(data);
    return BuildDirectFrame(reply);
}

QByteArray SimFailureFrame(quint8 command, quint8 type, quint8 index, quint8 code)
{
    // A refused read, command 2, comes back as command 0x82 with one data byte.
    return SimReplyFrame(quint8(command | kFailureBit), type, index, QByteArray(1, char(code)));
}

TDeviceSimulator::TDeviceSimulator()
{
    Now = [] { return QDateTime::currentDateTime(); };
    SetModel(DefaultModel());
}

QList<TSimRecordKind> TDeviceSimulator::DefaultModel()
{
    return {
        {9, 29, 1}, {32, 4, 1}, {0, 10, 5}, {7, 7, 42}, {5, 14, 24}, {97, 2, 1}, {98, 2, 1},
    };
}

void TDeviceSimulator::SetModel(const QList<TSimRecordKind>& kinds)
{
    model_.clear();
    storage_.clear();
    auto add = [this](const TSimRecordKind& k) {
        if (k.Size < 1 || k.Size > MaxData || k.Count < 1 || k.Count > 256 || k.Type > kLastType)
            return;
        // Without picks the record is the start of the written bytes, so a write must bring at
        // least Size of them.
        if (k.WriteSize < 0 || k.BytesWritten() > kMaxRequestData ||
            (k.WritePick.empty() && k.BytesWritten() < k.Size))
            return;
        // Each record byte needs one pick inside the written data; WriteRecord relies on this and
        // indexes without a check of its own.
        if (!k.WritePick.empty() &&
            (int(k.WritePick.size()) != k.Size ||
             std::any_of(k.WritePick.begin(), k.WritePick.end(), [&](int i) { return i < 0 || i >= k.BytesWritten(); })))
            return;
        // Clock and access code have their own branches in ReadRecord and WriteRecord. For a type
        // listed twice the first entry wins.
        if (k.Type == kTypeClock || k.Type == kTypeAccessCode || Kind(k.Type))
            return;
        model_.append(k);
        // A type that stands for another has no bytes of its own, so Record and SetRecord find
        // nothing under its number.
        if (k.StoredAs >= 0)
            return;
        for (int i = 0; i < k.Count; ++i)
            storage_[Key(k.Type, quint8(i))] = QByteArray(k.Size, '\0');
    };
    for (const TSimRecordKind& k : kinds)
        add(k);
    for (const TSimRecordKind& k : kServiceKinds)
        add(k);
}

// The pointer leads into model_ and holds only until the next SetModel.
const TSimRecordKind* TDeviceSimulator::Kind(quint8 type) const
{
    for (const TSimRecordKind& k : model_)
        if (k.Type == type)
            return &k;
    return nullptr;
}

QByteArray TDeviceSimulator::Record(quint8 type, quint8 index) const
{
    const auto it = storage_.find(Key(type, index));
    return it == storage_.end() ? QByteArray() : it->second;
}

bool TDeviceSimulator::SetRecord(quint8 type, quint8 index, const QByteArray& bytes)
{
    const auto it = storage_.find(Key(type, index));
    if (it == storage_.end() || it->second.size() != bytes.size())
        return false;
    it->second = bytes;
    return true;
}

bool TDeviceSimulator::SetRecordBytes(quint8 type, quint8 index, int offset, const QByteArray& bytes)
{
    const auto it = storage_.find(Key(type, index));
    // Comparing with the room left avoids adding offset and size: in a 10-byte record, offset 8
    // leaves room for 2 bytes, so 3 are refused.
    if (it == storage_.end() || offset < 0 || offset > it->second.size() ||
        bytes.size() > it->second.size() - offset)
        return false;
    it->second.replace(offset, bytes.size(), bytes);
    return true;
}

void TDeviceSimulator::SetSerial(quint32 serial)
{
    QByteArray b(4, '\0');
    PutLe32(UBytes(b), serial);
    SetRecord(kTypeSerial, 0, b);
}

quint32 TDeviceSimulator::Serial() const
{
    const QByteArray b = Record(kTypeSerial, 0);
    // A model may define type 17 with another size; SetSerial then changes nothing and this gives
    // 0.
    return b.size() == 4 ? GetLe32(UBytes(b)) : 0;
}

void TDeviceSimulator::SetRange(quint32 start, quint32 width)
{
    QByteArray b(4, '\0');
    PutLe32(UBytes(b), start);
    SetRecord(kTypeRangeStart, 0, b);
    PutLe32(UBytes(b), width);
    SetRecord(kTypeRangeWidth, 0, b);
}

quint16 TDeviceSimulator::SystemId() const
{
    const QByteArray b = Record(kTypeSystemId, 0);
    return b.size() == 2 ? GetLe16(UBytes(b)) : 0;
}

QDateTime TDeviceSimulator::DeviceTime() const
{
    return Now().addSecs(ClockOffsetSecs);
}

void TDeviceSimulator::ClearLog()
{
    RawReceived.clear();
    Frames.clear();
    Replies.clear();
}

QList<QByteArray> TDeviceSimulator::Requests() const
{
    QList<QByteArray> out;
    // Drops ESC in front and the two CRC bytes behind: a 12-byte login frame leaves 9 bytes.
    for (const QByteArray& f : Frames)
        out << f.mid(1, f.size() - 3);
    return out;
}

QList<TSimWrite> TDeviceSimulator::Receive(const QByteArray& bytes)
{
    RawReceived.append(bytes);
    input_.append(bytes);
    QList<TSimWrite> writes;
    for (;;) {
        const qsizetype esc = input_.indexOf(char(kEsc));
        if (esc < 0) {
            input_.clear();
            break;
        }
        input_.remove(0, esc);
        // Channel and length are needed to judge the frame, so a shorter rest waits for the next
        // call.
        if (input_.size() < 3)
            break;
        const quint8 channel = ByteAt(input_, 1);
        const int length = ByteAt(input_, 2);
        // A length below 4 has no room for command, type and index, which Answer reads without
        // checking.
        if ((channel != kConfigChannel && channel != kRemoteNodeChannel) || length < 4 || length >= 0x80) {
            input_.remove(0, 1);  // not a frame start: look for the next ESC
            continue;
        }
        // ESC and channel, then the bytes the length counts (itself included), then the CRC:
        // length 8 makes a frame of 12.
        const int frameSize = 2 + length + 2;
        if (input_.size() < frameSize)
            break;
        const QByteArray frame = input_.left(frameSize);
        input_.remove(0, frameSize);
        Frames.append(frame);
        const bool crcOk = CRC16(0, UBytes(frame) + 2, length) == GetLe16(UBytes(frame) + 2 + length);
        // Remote-node frames bypass Answer, so they do not use up Silent, Busy or CrcError, but
        // their replies still pass through Shape.
        if (channel == kRemoteNodeChannel) {
            const QByteArray reply = RemoteNode ? RemoteNode(frame, crcOk) : QByteArray();
            if (!reply.isEmpty())
                writes.append(Shape(reply));
            continue;
        }
        const QByteArray reply = Answer(frame, crcOk);
        // Without a reply Shape is not called, so the reply fault counters stay as they are.
        if (reply.isEmpty())
            continue;
        QList<TSimWrite> shaped = Shape(reply);
        // A reply held for merging gives no write, and its delay is then dropped.
        if (ByteAt(frame, 3) == CmdInitDevice && !shaped.isEmpty())
            shaped.first().DelayMs += qMax(InitDelayMs, 0);
        writes.append(shaped);
    }
    return writes;
}

QByteArray TDeviceSimulator::Answer(const QByteArray& frame, bool crcOk)
{
    const quint8 command = ByteAt(frame, 3);
    const quint8 type = ByteAt(frame, 4);
    const quint8 index = ByteAt(frame, 5);
    // Silent comes before the CRC check, so a damaged frame uses it up too; Busy and CrcError are
    // spent on intact frames only.
    if (Faults.Silent > 0) {
        --Faults.Silent;
        return {};
    }
    if (!crcOk)
        return SimFailureFrame(command, type, index, AnswerCrcError);
    if (Faults.Busy > 0) {
        --Faults.Busy;
        return SimFailureFrame(command, type, index, AnswerBusy);
    }
    if (Faults.CrcError > 0) {
        --Faults.CrcError;
        return SimFailureFrame(command, type, index, AnswerCrcError);
    }
    const int length = ByteAt(frame, 2);
    // The length also counts itself, command, type and index, so length 8 means 4 data bytes.
    return Handle(command, type, index, frame.mid(6, length - 4));
}

QByteArray TDeviceSimulator::Handle(quint8 command, quint8 type, quint8 index, const QByteArray& data)
{
    const auto refuse = [&] { return SimFailureFrame(command, type, index, AnswerRefused); };
    switch (command) {
    case CmdReadInfo: {
        QByteArray text;
        switch (type) {
        case InfoTypeCode:
            text.resize(2);
            PutLe16(UBytes(text), TypeCode);
            break;
        case InfoName: text = ToCp1251(Name); break;
        case InfoHardware: text = ToCp1251(Hardware); break;
        case InfoSoftware: text = ToCp1251(Software); break;
        default: return refuse();
        }
        return SimReplyFrame(command, type, index, text.left(MaxData));
    }
    case CmdLogin:
        if (type == 0 && index == 0 && data.size() == 4 && GetLe32(UBytes(data)) == AccessCode) {
            loggedIn_ = true;
            return SimReplyFrame(command, type, index);
        }
        // A failed login also ends a session that was open.
        loggedIn_ = false;
        return refuse();
    case CmdInitDevice:
        return SimReplyFrame(command, type, index);
    default:
        break;
    }
    // The commands above return on their own; whatever gets here needs a login.
    if (!loggedIn_)
        return refuse();
    switch (command) {
    case CmdReadParam: {
        QByteArray record = ReadRecord(type, index);
        if (record.isEmpty())
            return refuse();
        if (Faults.ShortReads.contains(qMakePair(type, index)))
            record.chop(qMax(Faults.ShortBy, 0));
        // Applied after ShortReads, so this length is final: a 29-byte record cut to 28 and set to
        // 30 ends in two zero bytes.
        if (const auto it = Faults.ReadLengths.constFind(Key(type, index)); it != Faults.ReadLengths.constEnd())
            record.resize(qBound(0, *it, int(MaxData)), '\0');
        return SimReplyFrame(command, type, index, record);
    }
    case CmdWriteParam:
        if (const auto it = RefusedWrites.constFind(quint16(Key(type, index))); it != RefusedWrites.constEnd()) {
            if (*it != AnswerOk)
                return SimFailureFrame(command, type, index, *it);
            // "<ОК>": the write is carried out and answered with the failure
            // bit all the same.
            return WriteRecord(type, index, data).isNull() ? refuse() : SimFailureFrame(command, type, index, AnswerOk);
        }
        // Null means refused; an accepted write returns at least one byte, as no record is empty.
        return WriteRecord(type, index, data).isNull() ? refuse() : SimReplyFrame(command, type, index);
    case CmdReadState: {
        const auto it = StateRecords.constFind(index);
        if (type != kStateType || it == StateRecords.constEnd())
            return refuse();
        return SimReplyFrame(command, type, index, it->left(MaxData));
    }
    case CmdReadKey:
        // The index is not looked at: each user number gets the same key bytes.
        if (type != kKeyType || KeyBytes.isEmpty())
            return refuse();
        return SimReplyFrame(command, type, index, KeyBytes.left(MaxData));
    case CmdCalibrate: {
        QByteArray mask(2, '\0');
        // Both sources are joined: mask 0x0001 and a callback result of 0x0004 go out as 05 00.
        PutLe16(UBytes(mask), quint16(CalibrationMask | (Calibrate ? Calibrate(type, index) : 0)));
        return SimReplyFrame(command, type, index, mask);
    }
    default:
        return refuse();
    }
}

QByteArray TDeviceSimulator::ReadRecord(quint8 type, quint8 index)
{
    if (type == kTypeClock) {
        if (index != 0)
            return {};
        const auto wire = DeviceTimeRecord::Encode(DeviceTime());
        return QByteArray(reinterpret_cast<const char*>(wire.data()), int(wire.size()));
    }
    // The index is checked against this type's own Count, since the type it stands for may have
    // more records.
    if (const TSimRecordKind* kind = Kind(type); kind && kind->StoredAs >= 0)
        return index < kind->Count ? Record(quint8(kind->StoredAs), index).left(kind->Size) : QByteArray();
    return Record(type, index);
}

// The stored bytes, or a null array when the write is refused.
QByteArray TDeviceSimulator::WriteRecord(quint8 type, quint8 index, const QByteArray& data)
{
    // Data bytes as the record holds them: an odd size comes with a pad.
    const auto fits = [&](int size) { return data.size() == size || (size % 2 == 1 && data.size() == size + 1); };
    if (type == kTypeClock) {
        if (index != 0 || !fits(DeviceTimeRecord::WireSize))
            return {};
        DeviceTimeRecord clock;
        std::copy_n(UBytes(data), DeviceTimeRecord::WireSize, clock.Bytes.begin());
        const auto moment = clock.ToDateTime();
        if (!moment)
            return {};
        // Only the difference is kept, so the clock runs on: with Now() at 12:00:00, writing
        // 12:05:00 stores 300.
        ClockOffsetSecs = Now().secsTo(*moment);
        return data.left(DeviceTimeRecord::WireSize);
    }
    // The type is not in the model, so reading it is refused.
    if (type == kTypeAccessCode) {
        if (index != 0 || !fits(4))
            return {};
        AccessCode = GetLe32(UBytes(data));
        return data.left(4);
    }
    const TSimRecordKind* kind = Kind(type);
    if (!kind || index >= kind->Count)
        return {};
    const bool shortWrite =
        std::any_of(kind->ShortWrites.begin(), kind->ShortWrites.end(), [&](int n) { return fits(n); });
    if (kind->StoredAs >= 0 || shortWrite) {
        // Only the bytes written change, in the record the type stands for.
        const auto it = storage_.find(Key(kind->StoredAs >= 0 ? quint8(kind->StoredAs) : type, index));
        // The first listed size that fits wins: with 3 and 4 listed in that order, 4 bytes count
        // as 3 and a pad.
        const int n = shortWrite ? *std::find_if(kind->ShortWrites.begin(), kind->ShortWrites.end(), fits) : kind->Size;
        // The bytes must lie within the stored record, so that replacing them cannot make it
        // longer.
        if (it == storage_.end() || (!shortWrite && !fits(kind->BytesWritten())) || n > it->second.size())
            return {};
        it->second.replace(0, n, data.left(n));
        return it->second;
    }
    if (!fits(kind->BytesWritten()))
        return {};
    QByteArray record = kind->WritePick.empty() ? data.left(kind->Size) : QByteArray(kind->Size, '\0');
    // For a record of 3 with a write size of 4 and picks 0, 1, 2, the bytes 01 02 03 04 are stored
    // as 01 02 03.
    for (size_t i = 0; i < kind->WritePick.size(); ++i)
        record[qsizetype(i)] = data.at(kind->WritePick[i]);
    storage_[Key(type, index)] = record;
    return record;
}

QList<TSimWrite> TDeviceSimulator::Shape(QByteArray reply)
{
    if (Faults.Tamper)
        reply = Faults.Tamper(reply);
    if (Faults.CorruptCrc > 0 && !reply.isEmpty()) {
        --Faults.CorruptCrc;
        // Inverting the last byte, the high half of the CRC, is sure to change it.
        reply[reply.size() - 1] = char(~quint8(reply.back()));
    }
    // Logged before garbage, merging and splitting, so each entry is one reply by itself.
    Replies.append(reply);
    if (!Faults.Garbage.isEmpty()) {
        reply.prepend(Faults.Garbage);
        Faults.Garbage.clear();
    }
    // With Merge at 2, two replies are held and the third takes both along in front of it, in
    // order. Until that one comes, nothing is sent.
    if (Faults.Merge > 0) {
        --Faults.Merge;
        held_.append(reply);
        return {};
    }
    reply.prepend(held_);
    held_.clear();
    if (Faults.Split > 0 && reply.size() > 1) {
        --Faults.Split;
        // The clamp leaves at least one byte for each write: for 12 bytes, -1 splits at 6 and 20
        // splits at 11.
        const int at = Faults.SplitAt < 0 ? int(reply.size() / 2) : std::clamp(Faults.SplitAt, 1, int(reply.size()) - 1);
        return {TSimWrite{reply.left(at), 0}, TSimWrite{reply.mid(at), Faults.SplitPauseMs}};
    }
    return {TSimWrite{reply, 0}};
}
