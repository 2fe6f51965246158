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
    const qsizetype before = Device.Frames.size();
    const QList<TSimWrite> writes = Device.Receive(bytes);
    for (qsizetype i = before; i < Device.Frames.size(); ++i)
        Q_EMIT frameReceived(Device.Frames.at(i));

    const qint64 now = NowUs();
    if (PaceBaud <= 0) {
        qint64 due = now + qint64(ReplyDelayMs) * 1000;
        if (!queue_.empty())
            due = qMax(due, queue_.back().dueUs);
        for (const TSimWrite& w : writes) {
            due += qint64(w.DelayMs) * 1000;
            queue_.push_back({w.Bytes, due, {}});
        }
        Pump();
        return;
    }
    // Ten bits a byte: start, eight data bits, stop.
    const qint64 byteUs = 10'000'000 / PaceBaud;
    inFreeUs_ = qMax(inFreeUs_, now) + byteUs * bytes.size();
    qint64 due = inFreeUs_ + qint64(ReplyDelayMs) * 1000;
    if (!queue_.empty())
        due = qMax(due, queue_.back().dueUs);
    for (const TSimWrite& w : writes) {
        due += qint64(w.DelayMs) * 1000;
        for (qsizetype i = 0; i < w.Bytes.size(); ++i) {
            due += byteUs;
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
