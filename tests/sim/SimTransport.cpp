/*
 * Carries bytes between a client and the simulated device with the timing of a real line. Received
 * hands input to the Responder or the Device, Schedule gives each answer a due time in a queue,
 * and Pump sends what is due and sets the timer for the rest. A stall holds the Device's answers
 * back until EndStall schedules them.
 */
#include "sim/SimTransport.h"

#include <QTimer>

#include <utility>

TSimTransport::TSimTransport(QObject* parent) : QObject(parent)
{
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TSimTransport::Pump);
    stallTimer_ = new QTimer(this);
    stallTimer_->setSingleShot(true);
    connect(stallTimer_, &QTimer::timeout, this, &TSimTransport::EndStall);
    clock_.start();
}

TSimTransport::~TSimTransport() = default;

void TSimTransport::Received(const QByteArray& bytes)
{
    // Paced, the last of these bytes arrives after the line's time for them
    // (ten bits a byte: start, eight data bits, stop).
    if (PaceBaud > 0)
        inFreeUs_ = qMax(inFreeUs_, NowUs()) + ByteUs() * bytes.size();
    // A Responder takes the place of the Device; its requests are not counted, so they never start
    // a stall.
    if (Responder) {
        Q_EMIT frameReceived(bytes);
        Schedule(Responder(bytes));
        return;
    }
    const qsizetype before = Device.Frames.size();
    const QList<TSimWrite> writes = Device.Receive(bytes);
    for (qsizetype i = before; i < Device.Frames.size(); ++i)
        Q_EMIT frameReceived(Device.Frames.at(i));
    requests_ += int(Device.Frames.size() - before);
    // The stall starts once, with the answer to the triggering request already held. After
    // StallAfter(2, 500), two requests are answered and the third starts it.
    if (stallAt_ >= 0 && requests_ > stallAt_ && Device.Frames.size() > before && !Stalling()) {
        stallAt_ = -1;
        stalling_ = true;
        stallTimer_->start(stallMs_);
    }
    if (Stalling()) {
        held_ += writes;
        return;
    }
    Schedule(writes);
}

void TSimTransport::StallAfter(int requests, int ms)
{
    stallAt_ = requests_ + qMax(0, requests);
    stallMs_ = qMax(0, ms);
}

void TSimTransport::EndStall()
{
    stalling_ = false;
    const QList<TSimWrite> writes = std::exchange(held_, {});
    Schedule(writes);
}

void TSimTransport::Schedule(const QList<TSimWrite>& writes)
{
    const qint64 now = NowUs();
    qint64 due = (PaceBaud > 0 ? qMax(now, inFreeUs_) : now) + qint64(ReplyDelayMs) * 1000;
    // Never due before the last queued write, which keeps the queue in time order; Pump looks only
    // at its front.
    if (!queue_.empty())
        due = qMax(due, queue_.back().dueUs);
    for (const TSimWrite& w : writes) {
        // Delays add up: with ReplyDelayMs 5, writes delayed 10 and 20 leave after 15 and 35 ms.
        due += qint64(w.DelayMs) * 1000;
        if (PaceBaud <= 0) {
            queue_.push_back({w.Bytes, due, {}});
            continue;
        }
        // One byte after the other at the line's pace.
        for (qsizetype i = 0; i < w.Bytes.size(); ++i) {
            due += ByteUs();
            queue_.push_back({w.Bytes.mid(i, 1), due, i + 1 == w.Bytes.size() ? w.Bytes : QByteArray()});
        }
    }
    Pump();
}

void TSimTransport::Pump()
{
    if (PaceBaud > 0) {
        // What is due goes out together; a whole write is reported once.
        QByteArray out;
        QList<QByteArray> whole;
        const qint64 now = NowUs();
        while (!queue_.empty() && queue_.front().dueUs <= now) {
            out += queue_.front().bytes;
            if (!queue_.front().whole.isEmpty())
                whole << queue_.front().whole;
            queue_.pop_front();
        }
        if (!out.isEmpty())
            SendBytes(out);
        for (const QByteArray& w : whole)
            Q_EMIT bytesSent(w);
        // Rounded up to whole milliseconds so the timer does not fire early: 1500 us waits 2 ms.
        if (!queue_.empty())
            timer_->start(int(qMax<qint64>(0, (queue_.front().dueUs - NowUs() + 999) / 1000)));
        return;
    }
    while (!queue_.empty()) {
        const qint64 wait = queue_.front().dueUs - NowUs();
        if (wait > 0) {
            timer_->start(int((wait + 999) / 1000));
            return;
        }
        const QByteArray bytes = queue_.front().bytes;
        // Removed before sending, so a slot that calls back in finds the queue consistent.
        queue_.pop_front();
        SendBytes(bytes);
        Q_EMIT bytesSent(bytes);
    }
}

// A stall under way ends here, but one set by StallAfter and not yet begun stays set.
void TSimTransport::DropPending()
{
    queue_.clear();
    timer_->stop();
    held_.clear();
    stallTimer_->stop();
    stalling_ = false;
}
