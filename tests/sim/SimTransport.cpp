#include "sim/SimTransport.h"

#include <QTimer>

TSimTransport::TSimTransport(QObject* parent) : QObject(parent)
{
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TSimTransport::Pump);
    clock_.start();
}

TSimTransport::~TSimTransport() = default;

void TSimTransport::Received(const QByteArray& bytes)
{
    if (Responder) {
        Q_EMIT frameReceived(bytes);
        Schedule(Responder(bytes));
        return;
    }
    const qsizetype before = Device.Frames.size();
    const QList<TSimWrite> writes = Device.Receive(bytes);
    for (qsizetype i = before; i < Device.Frames.size(); ++i)
        Q_EMIT frameReceived(Device.Frames.at(i));
    Schedule(writes);
}

void TSimTransport::Schedule(const QList<TSimWrite>& writes)
{
    const qint64 now = clock_.elapsed();
    qint64 due = now + ReplyDelayMs;
    if (!queue_.empty())
        due = qMax(due, queue_.back().due);
    for (const TSimWrite& w : writes) {
        due += w.DelayMs;
        queue_.push_back({w.Bytes, due});
    }
    Pump();
}

void TSimTransport::Pump()
{
    while (!queue_.empty()) {
        const qint64 wait = queue_.front().due - clock_.elapsed();
        if (wait > 0) {
            timer_->start(int(wait));
            return;
        }
        const QByteArray bytes = queue_.front().bytes;
        queue_.pop_front();
        SendBytes(bytes);
        Q_EMIT bytesSent(bytes);
    }
}

void TSimTransport::DropPending()
{
    queue_.clear();
    timer_->stop();
}
