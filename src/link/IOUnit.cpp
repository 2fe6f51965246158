#include "link/IOUnit.h"

#include "link/SerialLine.h"
#include "link/WriteNow.h"

#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {
// Whether the other end of the line has gone: a read then fails for ever.
bool LineHungUp(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}
}  // namespace

TIOUnit::TIOUnit(QObject* parent) : QObject(parent)
{
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, [this] {
        if (!IsOpen())
            return;
        Deliver();
        idle_->start(IdleOfferMs);
    });
}

TIOUnit::~TIOUnit()
{
    Close();
}

bool TIOUnit::Open(const QString& devicePath, qint32 baud, QString* error)
{
    Close();
    if (!port_) {
        port_ = new QSerialPort(this);
        connect(port_, &QSerialPort::readyRead, this, &TIOUnit::ReadyRead);
        connect(port_, &QSerialPort::bytesWritten, this, &TIOUnit::BytesWritten);
        connect(port_, &QSerialPort::errorOccurred, this,
                [this](QSerialPort::SerialPortError e) { PortErrorOccurred(int(e)); });
    }
    quietErrors_ = true;
    QString failure, warning;
    const bool ok = OpenSerialLine(*port_, devicePath, baud, &failure, &warning);
    quietErrors_ = false;
    if (!ok) {
        if (error)
            *error = failure;
        return false;
    }
    if (!warning.isEmpty())
        qCWarning(lcLink).noquote() << warning;
    devicePath_ = devicePath;
    errorReported_ = false;
    ++openCount_;
    if (!TransmitBuffer.isEmpty())
        WriteNow(*port_, TransmitBuffer);
    idle_->start(IdleOfferMs);
    return true;
}

void TIOUnit::Close()
{
    idle_->stop();
    if (!port_ || !port_->isOpen())
        return;
    quietErrors_ = true;
    CloseSerialLine(*port_);
    quietErrors_ = false;
}

bool TIOUnit::IsOpen() const
{
    return port_ && port_->isOpen();
}

qint32 TIOUnit::Baud() const
{
    return IsOpen() ? port_->baudRate() : 0;
}

void TIOUnit::Send(const QByteArray& frame)
{
    QByteArray bytes = frame;
    bytes.append(2, '\0');
    Transmit(bytes);
}

void TIOUnit::Write(const QByteArray& bytes)
{
    Transmit(bytes);
}

void TIOUnit::Transmit(const QByteArray& bytes)
{
    TransmitBuffer.append(bytes);
    if (IsOpen()) {
        WriteNow(*port_, bytes);
        return;
    }
    if (!TestSink)
        return;  // kept for the next open
    const QByteArray all = TransmitBuffer;
    TransmitBuffer.clear();
    TestSink(all);
    if (auto hook = OnWriteDone)
        hook(this);
}

void TIOUnit::BytesWritten(qint64 count)
{
    TransmitBuffer.remove(0, qMin<qint64>(count, TransmitBuffer.size()));
    if (!TransmitBuffer.isEmpty())
        return;
    if (auto hook = OnWriteDone)
        hook(this);
}

void TIOUnit::ReadyRead()
{
    const QByteArray bytes = port_->readAll();
    if (!bytes.isEmpty())
        Received(bytes);
}

void TIOUnit::InjectReceived(const QByteArray& bytes)
{
    Received(bytes);
}

void TIOUnit::Received(const QByteArray& bytes)
{
    if (IsOpen())
        idle_->start(IdleOfferMs);
    if (delivering_) {
        // The hook is running and holds a reference to ReceiveBuffer.
        held_.append(bytes);
        return;
    }
    ReceiveBuffer.append(bytes);
    Deliver();
}

void TIOUnit::Deliver()
{
    if (delivering_)
        return;
    QPointer<TIOUnit> self(this);
    delivering_ = true;
    for (;;) {
        ReceiveBuffer.append(held_);
        held_.clear();
        auto hook = OnData;  // a copy: the hook may replace itself
        if (ReceiveBuffer.isEmpty() || !hook)
            break;
        hook(this, ReceiveBuffer);
        if (!self)
            return;
        // QSerialPort does not emit readyRead again while a slot connected
        // to it runs, so what came in the meantime may still wait there.
        if (IsOpen())
            held_.append(port_->readAll());
        if (held_.isEmpty())
            break;
    }
    delivering_ = false;
}

void TIOUnit::PortErrorOccurred(int error)
{
    if (error == QSerialPort::NoError || quietErrors_ || !IsOpen())
        return;
    if (error != QSerialPort::ResourceError && !(error == QSerialPort::ReadError && LineHungUp(port_->handle()))) {
        // A failed read or write: the next one is tried as usual.
        port_->clearError();
        return;
    }
    if (errorReported_)
        return;
    errorReported_ = true;
    // The line has gone.  The port would keep signalling, so it is closed,
    // but not from inside its own signal.
    const QString message = SerialErrorText(QSerialPort::ResourceError, devicePath_);
    const int generation = openCount_;
    QTimer::singleShot(0, this, [this, message, generation] {
        if (generation != openCount_ || !IsOpen())
            return;
        Close();
        Q_EMIT portError(message);
    });
}
