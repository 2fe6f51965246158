#pragma once
// The device side of the direct serial protocol, without any transport: bytes
// from the configurator go in, reply bytes come out.  Transports (the
// pseudo-terminal of PtySimulator.h; loopback sockets later) feed it and put
// its replies on their line.
//
// Frames in both directions: 1B, channel byte D0, length L (counting itself
// and the L - 1 bytes after it), command, parameter type, index, data, then
// CRC16 of the L bytes from the length byte, low byte first.  A reply repeats
// command, type and index; a failure reply sets bit 7 of the command and
// carries the answer code as its only data byte.  Replies carry no pad byte.
// Bytes between frames (the two 00 bytes the configurator sends after every
// frame, garbage) are skipped.
//
// Behaviour:
// - Identity (command 7): item 0 the 16-bit type code low byte first, items
//   1-3 the name, hardware and software version texts (code page 1251,
//   without NUL); other items fail with 255.
// - Login (command 4, type 0, index 0, 4 data bytes = access code low byte
//   first): the right code logs in and gets a good reply; a wrong code (or
//   another shape) fails with 255 and logs out.
// - Before a successful login only identity, login and initialisation are
//   answered; every other request fails with 255, as a real device refuses
//   configuration access without the code.  The login holds until a wrong
//   login or Logout().
// - Read (command 2) and write (command 1) of any (type, index) that the
//   model table holds: the read reply carries the stored record; a write
//   stores its data bytes (the record size of them, or the record's write
//   size where the model gives one; a pad byte after an odd size is ignored)
//   and gets a good reply without data.  A type or index outside the table,
//   or a write of another size, fails with 255; so does a write listed in
//   RefusedWrites, with the answer code given there (code 0, "<ОК>": the
//   write is stored and the failure reply carries code 0).
//   Always present besides the table: serial number (type 17, 4 bytes),
//   range start and width (18, 19, 4 bytes each), system identifier (26,
//   2 bytes).  The clock (type 25, 7 bytes: seconds, minutes, hours, 0, day,
//   month, year - 2000) runs from Now() plus an offset; a write sets the
//   offset, an impossible date fails with 255.  Type 37 (4 bytes, write only)
//   changes the access code; the session stays logged in.
// - State query (command 13, type 4, index = state block): the configured
//   state record of that block, else 255.  Key read (command 14, type 1,
//   index = user): the configured key bytes, or 255 ("not read") while none
//   are set.  Initialisation (command 3): a good reply, nothing changes;
//   the answer comes InitDelayMs late, as a device answers once it has reset.
//   Calibration (command 17, type = sub-code, index = input): Calibrate runs
//   when set; a good reply with the 2-byte failure mask.
//   Every other command fails with 255.
// - A frame whose CRC does not match gets a failure reply with code 9.
// - Remote-node requests (channel D1) are recorded; RemoteNode answers them
//   when set (a relay node, SimRelayNode.h), else they get no reply.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <vector>

// One parameter type of the model: its records are Size bytes each,
// indexes 0 .. Count - 1.  A device may take writes of another size than it
// reads: a write then carries WriteSize bytes, and the record is made of the
// written bytes at the positions WritePick names (by default the first Size).
struct TSimRecordKind
{
    quint8 Type = 0;
    int Size = 0;
    int Count = 1;
    int WriteSize = 0;  // 0: Size
    std::vector<int> WritePick{};
    // Further write sizes the device takes: such a write replaces the first
    // bytes of the record only.
    std::vector<int> ShortWrites{};
    // -1, or the type whose records this type reads and writes (the first
    // Size bytes of them): a device that reads a record under another type
    // than it writes it.
    int StoredAs = -1;

    int BytesWritten() const { return WriteSize > 0 ? WriteSize : Size; }
};

// One write on the line: its bytes, sent DelayMs after the write before it
// (or after the request, for the first write of a reply).
struct TSimWrite
{
    QByteArray Bytes;
    int DelayMs = 0;
    bool operator==(const TSimWrite&) const = default;
};

// Faults, settable at any time; each counter is used up one request or
// reply at a time.  They act in this order: Silent (nothing is answered),
// Busy, CrcError (the request is not carried out), then on the reply
// Tamper, CorruptCrc, Garbage, Merge and Split.
struct TSimFaults
{
    int Silent = 0;      // the next N requests get no reply at all
    int Busy = 0;        // the next N requests fail with answer code 8
    int CrcError = 0;    // the next N requests fail with answer code 9
    int CorruptCrc = 0;  // the next N replies go out with a wrong CRC
    QByteArray Garbage;  // sent right ahead of the next reply, then cleared
    int Merge = 0;       // the next N replies are held and go out in one write with the reply after them
    int Split = 0;       // the next N replies go out in two writes
    int SplitAt = -1;    // bytes in the first write; -1: half the reply
    int SplitPauseMs = 100;
    // Applied to every reply frame before the faults above, when set.
    std::function<QByteArray(const QByteArray& reply)> Tamper;
    // Records whose read replies come ShortBy bytes short (a device that
    // answers a record short), as (type, index); not used up.
    QList<QPair<quint8, quint8>> ShortReads;
    int ShortBy = 1;
    // Records whose read replies carry this many data bytes, by (type << 8 |
    // index): the record cut short, or followed by zero bytes (at most
    // MaxData); not used up.
    QMap<quint16, int> ReadLengths;
};

class TDeviceSimulator
{
public:
    static constexpr quint8 AnswerOk = 0;
    static constexpr quint8 AnswerBusy = 8;
    static constexpr quint8 AnswerCrcError = 9;
    static constexpr quint8 AnswerRefused = 255;
    // The longest data a reply can carry: the length byte stays below 0x80.
    static constexpr int MaxData = 123;

    TDeviceSimulator();

    // The records of the compact radio panel (type code 65): system and
    // channels (9), settings (32), 5 inputs (0), 42 output functions (7),
    // 24 users (5), group number (97) and group count (98).
    static QList<TSimRecordKind> DefaultModel();
    // Replaces the model: every record is zero, the service records (17, 18,
    // 19, 26) are added when missing.  Kinds with a size outside 1..MaxData,
    // a count outside 1..256, a write size above what a request carries or a
    // pick outside the written bytes are left out.
    void SetModel(const QList<TSimRecordKind>& kinds);
    const QList<TSimRecordKind>& Model() const { return model_; }

    // Identity.
    quint16 TypeCode = 65;
    QString Name = QStringLiteral("Имитатор прибора");
    QString Hardware = QStringLiteral("1.0");
    QString Software = QStringLiteral("1.0");

    quint32 AccessCode = 123456;
    bool LoggedIn() const { return loggedIn_; }
    void Logout() { loggedIn_ = false; }

    // Storage: the record of (type, index), empty when the model has none.
    QByteArray Record(quint8 type, quint8 index) const;
    // Stores a record; false when the model has no such record or the size
    // differs.
    bool SetRecord(quint8 type, quint8 index, const QByteArray& bytes);
    // Puts bytes into the record of (type, index) from offset on; false (and
    // nothing changed) when the model has no such record or they would run
    // past its end.
    bool SetRecordBytes(quint8 type, quint8 index, int offset, const QByteArray& bytes);
    void SetSerial(quint32 serial);
    quint32 Serial() const;
    void SetRange(quint32 start, quint32 width);
    quint16 SystemId() const;

    // Clock: Now() (the computer's local time unless replaced) plus the
    // offset.
    std::function<QDateTime()> Now;
    qint64 ClockOffsetSecs = 0;
    QDateTime DeviceTime() const;

    // State records by state block (the index of the state query).
    QMap<quint8, QByteArray> StateRecords;
    // The key the reader gives; empty: no key was presented.
    QByteArray KeyBytes;
    // Bit n set: input n + 1 could not be calibrated.
    quint16 CalibrationMask = 0;
    // The device's own calibration of an input (sub-code, input index), when
    // set: what it works out goes into its records; the bits it returns join
    // CalibrationMask in the reply.
    std::function<quint16(quint8 subCode, quint8 input)> Calibrate;

    TSimFaults Faults;
    // How much later than other replies the answer to the initialise command
    // goes out (the device resets first).
    int InitDelayMs = 0;
    // Writes the device refuses, stored nothing: (type << 8 | index) → the
    // answer code of the failure reply.  Code 0 ("<ОК>") refuses nothing:
    // such a write is stored, and only its reply has the failure bit.
    QMap<quint16, quint8> RefusedWrites;
    // The answer to a remote-node frame (ESC to CRC; crcOk: its CRC
    // matched): a reply frame, or nothing.
    std::function<QByteArray(const QByteArray& frame, bool crcOk)> RemoteNode;

    // What went on: every byte received, every frame found in them (from
    // ESC to CRC, also those with a wrong CRC and remote-node frames), every
    // reply frame built (after Tamper and CorruptCrc), in order.
    QByteArray RawReceived;
    QList<QByteArray> Frames;
    QList<QByteArray> Replies;
    void ClearLog();
    // The received frames without their ESC and CRC: the requests as the
    // program built them (channel, length, command, type, index, data).
    QList<QByteArray> Requests() const;

    // Takes received bytes; returns what to write, in order.  An incomplete
    // frame stays until more bytes come.
    QList<TSimWrite> Receive(const QByteArray& bytes);

private:
    static quint16 Key(quint8 type, quint8 index) { return quint16((type << 8) | index); }
    const TSimRecordKind* Kind(quint8 type) const;
    QByteArray Answer(const QByteArray& frame, bool crcOk);
    QByteArray Handle(quint8 command, quint8 type, quint8 index, const QByteArray& data);
    QByteArray ReadRecord(quint8 type, quint8 index);
    QByteArray WriteRecord(quint8 type, quint8 index, const QByteArray& data);
    QList<TSimWrite> Shape(QByteArray reply);

    QList<TSimRecordKind> model_;
    std::map<quint16, QByteArray> storage_;
    QByteArray input_;
    QByteArray held_;  // replies held for merging
    bool loggedIn_ = false;
};

// A reply frame: 1B D0 L command type index data CRC.
QByteArray SimReplyFrame(quint8 command, quint8 type, quint8 index, const QByteArray& data = {});
// A failure reply: the command with bit 7 set and the answer code as data.
QByteArray SimFailureFrame(quint8 command, quint8 type, quint8 index, quint8 code);
