#pragma once
// What every simulator transport shares: the device it serves and the timing
// of its replies.  A transport takes bytes from its line, hands them to
// Device and puts the resulting writes on the line in order, each after its
// pause; the first write of a reply waits ReplyDelayMs.  The pseudo-terminal
// transport (PtySimulator.h) is one; loopback sockets for the receiver and
// the Ethernet module are meant to be others.

#include "sim/DeviceSimulator.h"

#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <functional>

class QTimer;

class TSimTransport : public QObject
{
    Q_OBJECT
public:
    explicit TSimTransport(QObject* parent = nullptr);
    ~TSimTransport() override;

    TDeviceSimulator Device;
    int ReplyDelayMs = 0;
    // When above 0, the line carries bytes at this speed (ten bits a byte)
    // both ways, as a serial line does: a request counts as received when
    // its last byte would have arrived, and a reply's bytes go out one by
    // one at that pace.  0: bytes move at once.
    int PaceBaud = 0;

    // A device busy with its own work: once it has answered that many
    // further requests, it stays silent for ms from the next request on,
    // then answers every request it received meanwhile, in order (carried
    // out as they came).  Once for each call.
    void StallAfter(int requests, int ms);
    bool Stalling() const { return stalling_; }
    // The frames received so far.
    int RequestsReceived() const { return requests_; }

    // Writes scheduled but not yet on the line.
    int PendingWrites() const { return int(queue_.size()); }

    // Another device behind the line (a bootloader): when set, it answers
    // what arrives instead of Device.
    std::function<QList<TSimWrite>(const QByteArray& bytes)> Responder;
    // Puts writes on the line in order, after what is already scheduled,
    // without anything having arrived (a device that speaks first).
    void Schedule(const QList<TSimWrite>& writes);

Q_SIGNALS:
    // A frame that arrived (ESC to CRC), after the device has taken it; with
    // a Responder, the bytes as they arrived.
    void frameReceived(const QByteArray& frame);
    // Bytes just put on the line.
    void bytesSent(const QByteArray& bytes);

protected:
    // Called by the transport with bytes from its line.
    void Received(const QByteArray& bytes);
    // Puts bytes on the line.
    virtual void SendBytes(const QByteArray& bytes) = 0;
    // Forgets writes not yet sent (the line has gone).
    void DropPending();

private:
    struct Pending
    {
        QByteArray bytes;
        qint64 dueUs = 0;
        QByteArray whole;  // paced: the whole write, on its last byte
    };
    void Pump();
    qint64 NowUs() const { return clock_.nsecsElapsed() / 1000; }
    qint64 ByteUs() const { return 10'000'000 / PaceBaud; }
    std::deque<Pending> queue_;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    qint64 inFreeUs_ = 0;  // paced: when the incoming line is free again
    void EndStall();
    QTimer* stallTimer_ = nullptr;
    bool stalling_ = false;
    int stallAt_ = -1;        // the stall comes after this many frames; -1: none
    int stallMs_ = 0;
    int requests_ = 0;        // frames received so far
    QList<TSimWrite> held_;   // the answers held while stalled
};
