/*
 * Runs the channel as a state machine driven by socket signals and two timers. Resume starts
 * reconnect_, whose timeout leads through Connect, SocketConnected and Register to the acceptance
 * byte in SocketReadyRead, which opens the channel. Outgoing frames pass through sendQueue_ and
 * Flush; incoming bytes pass through receiveBuffer_, ProcessReceived and ExtractFrame to OnPacket.
 * Failures return the state to Idle and schedule another attempt. Callbacks may stop or delete the
 * channel, so code that goes on after one checks the QPointer or the state first.
 */
#include "link/ControlUnit.h"

#include "protocol/Crc16.h"
#include "protocol/Frame.h"

#include <QPointer>
#include <algorithm>
#include <QTcpSocket>

namespace {
// The reasons an installer meets, in the program's language; others as the
// system words them.
QString SocketErrorText(QAbstractSocket::SocketError error, const QString& systemText)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("соединение отклонено");
    case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("приемник закрыл соединение");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("адрес не найден");
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral("нет ответа");
    case QAbstractSocket::NetworkError: return QStringLiteral("сеть недоступна");
    default: return systemText;
    }
}
}  // namespace

TControlSenderThread::TControlSenderThread(quint32 registrationAddress, QObject* parent)
    : QObject(parent), registrationAddress_(registrationAddress)
{
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &TControlSenderThread::SocketConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &TControlSenderThread::SocketReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &TControlSenderThread::SocketDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // In the Open state a lost connection is handled by SocketDisconnected, so the error
        // signal is not reported here.
        if (state_ == State::Connecting || state_ == State::Registering)
            Fail("TControlSenderThread!!!!::" + SocketErrorText(error, socket_->errorString()));
    });
    reconnect_.setSingleShot(true);
    connect(&reconnect_, &QTimer::timeout, this, &TControlSenderThread::Connect);
    registration_.setSingleShot(true);
    connect(&registration_, &QTimer::timeout, this,
            [this] { Fail("TControlSenderThread!!!!::Нет ответа приемника на регистрацию"); });
}

TControlSenderThread::~TControlSenderThread()
{
    // The hooks are cleared and the socket's signals cut before abort(), so closing calls nothing
    // in the owner or in this half-destroyed object.
    OnPacket = nullptr;
    OnError = nullptr;
    OnChannelOpen = nullptr;
    OnConnect = nullptr;
    OnDisconnect = nullptr;
    stopped_ = true;
    reconnect_.stop();
    registration_.stop();
    socket_->disconnect(this);
    socket_->abort();
}

void TControlSenderThread::Resume()
{
    if (!stopped_)
        return;
    stopped_ = false;
    if (state_ == State::Idle)
        reconnect_.start(ConnectPause);
}

void TControlSenderThread::Stop()
{
    // Set before the socket closes: abort() can lead through SocketDisconnected to
    // ScheduleReconnect, which must find the channel stopped.
    stopped_ = true;
    reconnect_.stop();
    registration_.stop();
    if (state_ != State::Idle)
        CloseSocket();
}

void TControlSenderThread::Connect()
{
    if (stopped_ || state_ != State::Idle)
        return;
    state_ = State::Connecting;
    socket_->connectToHost(Host.isEmpty() ? QStringLiteral("127.0.0.1") : Host, quint16(Port));
}

void TControlSenderThread::SocketConnected()
{
    if (state_ != State::Connecting)
        return;
    state_ = State::Registering;
    QPointer<TControlSenderThread> self(this);
    if (OnConnect)
        OnConnect(this);
    // OnConnect may have deleted the channel or stopped it; a registration is then not sent.
    if (!self || state_ != State::Registering)
        return;
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Register();
}

void TControlSenderThread::Register()
{
    if (socket_->write(RegistrationMessage(registrationAddress_, EndMark)) != kRegistrationSize) {
        Fail("!!!WriteBuffer ERROR!!! " + socket_->errorString());
        return;
    }
    // The acceptance byte is awaited in SocketReadyRead.
    registration_.start(RegistrationTimeout);
}

void TControlSenderThread::SocketReadyRead()
{
    QByteArray bytes = socket_->readAll();
    if (state_ == State::Registering && !bytes.isEmpty()) {
        registration_.stop();
        const quint8 answer = quint8(bytes.at(0));
        // The first byte is the answer and the rest already belongs to frames: of 20 bytes read
        // together, 19 go on to Received.
        bytes.remove(0, 1);
        if (answer != EndMark) {
            Fail("TControlSenderThread!!!!::Приемник не принял регистрацию (ответ " + QString::number(answer) + ")");
            return;
        }
        state_ = State::Open;
        QPointer<TControlSenderThread> self(this);
        if (OnChannelOpen)
            OnChannelOpen(this);
        if (!self || state_ != State::Open)
            return;
        Flush();
        if (!self || state_ != State::Open)
            return;
    }
    if (state_ == State::Open && !bytes.isEmpty())
        Received(bytes);
}

void TControlSenderThread::SocketDisconnected()
{
    // False when CloseSocket has already set Idle and makes the report itself, so one loss does
    // not call OnDisconnect twice.
    const bool wasUp = state_ != State::Idle;
    state_ = State::Idle;
    registration_.stop();
    QPointer<TControlSenderThread> self(this);
    if (wasUp && OnDisconnect)
        OnDisconnect(this);
    if (self)
        ScheduleReconnect();
}

void TControlSenderThread::Fail(const QString& text)
{
    // Stored before closing, so that an OnDisconnect called from CloseSocket already finds the
    // reason. OnError follows, and the reconnect comes last so that a Stop made in either callback
    // prevents it.
    ErrorText = text;
    CloseSocket();
    QPointer<TControlSenderThread> self(this);
    if (OnError)
        OnError(ErrorText, this);
    if (self)
        ScheduleReconnect();
}

void TControlSenderThread::CloseSocket()
{
    registration_.stop();
    if (state_ == State::Idle)
        return;
    // Read before abort(), which leaves the socket unconnected.
    const bool wasConnected = socket_->state() == QAbstractSocket::ConnectedState;
    state_ = State::Idle;
    socket_->abort();
    if (wasConnected && OnDisconnect)
        OnDisconnect(this);
}

void TControlSenderThread::ScheduleReconnect()
{
    if (stopped_ || state_ != State::Idle)
        return;
    // With the defaults this is 50 + 500 = 550 ms. Starting a running timer restarts it, so
    // repeated calls still leave one attempt pending.
    reconnect_.start(ConnectPause + WaitInterval);
}

void TControlSenderThread::Send(const QByteArray& frame)
{
    // A frame sent again while it still waits for the channel (the response
    // time-out resends it) is kept once: every copy would be answered, and
    // each answer would take another request off the session's queue.
    if (state_ != State::Open && std::find(sendQueue_.begin(), sendQueue_.end(), frame) != sendQueue_.end())
        return;
    // Even on an open channel the frame goes through the queue, so it cannot overtake frames still
    // waiting.
    sendQueue_.push_back(frame);
    if (state_ == State::Open)
        Flush();
}

void TControlSenderThread::Flush()
{
    while (state_ == State::Open && !sendQueue_.empty()) {
        const QByteArray head = sendQueue_.front();
        if (socket_->write(head) != head.size()) {
            Fail("!!!WriteBuffer ERROR!!! " + socket_->errorString());
            return;  // the frame stays queued for the next connection
        }
        // Removed only after the socket has taken the whole frame.
        PopSent();
    }
    if (state_ == State::Open)
        socket_->flush();
}

void TControlSenderThread::PopSent()
{
    if (!sendQueue_.empty())
        sendQueue_.pop_front();
}

void TControlSenderThread::Received(const QByteArray& bytes)
{
    receiveBuffer_.append(bytes);
    ProcessReceived();
}

int TControlSenderThread::ExtractFrame(const quint8* head, int count, QByteArray* frame)
{
    // A sync pair is dropped in a round of its own and leaves *frame empty; the frame behind it is
    // checked next.
    if (count >= 2 && head[0] == kNetSync && head[1] == kNetSync)
        return 2;
    if (count < NetFrameHeader::Size)
        return 0;
    if (head[6] == 0)
        return 1;
    // head[7] is the payload length, and the 2 is the CRC: with an 8-byte header, a payload of 20
    // makes 30 bytes.
    const int size = head[7] + NetFrameHeader::Size + 2;
    if (size > kMaxFrameSize)
        return 1;
    if (count < size)
        return 0;
    // Run over the data and its own CRC, the checksum of an intact frame comes out as 0. On a
    // mismatch one byte is dropped and the search goes on from the next.
    if (CRC16(0, head, size) != 0)
        return 1;
    if (frame) {
        *frame = QByteArray(2, char(kNetSync));
        frame->append(reinterpret_cast<const char*>(head), size);
    }
    return size;
}

void TControlSenderThread::ProcessReceived()
{
    // A callback that spins the event loop may bring more bytes: they are
    // appended and taken by the loop below, never by a second one.
    if (processing_)
        return;
    processing_ = true;
    QPointer<TControlSenderThread> self(this);
    while (!receiveBuffer_.isEmpty()) {
        const auto* bytes = reinterpret_cast<const quint8*>(receiveBuffer_.constData());
        const int count = int(receiveBuffer_.size());
        QByteArray frame;
        int drop = ExtractFrame(bytes, count, &frame);
        if (drop == 0) {
            // The head may be a frame still under way.  Keep it, unless a
            // whole checked frame already follows it: then the head was
            // garbage.
            for (int at = 1; at < count && drop == 0; ++at) {
                QByteArray later;
                const int n = ExtractFrame(bytes + at, count - at, &later);
                // Results 1 and 2 mean skipped bytes or a sync pair, which prove nothing about the
                // head; a filled frame has passed the CRC.
                if (n > 2 && !later.isEmpty())
                    drop = at;
            }
            if (drop == 0)
                break;
            receiveBuffer_.remove(0, drop);
            continue;
        }
        // Taken out before the callback, because OnPacket may bring in more bytes and change the
        // buffer. The frame is a separate copy, and bytes is not used after this.
        receiveBuffer_.remove(0, drop);
        if (!frame.isEmpty() && OnPacket) {
            OnPacket(this, reinterpret_cast<const quint8*>(frame.constData()), int(frame.size()));
            // The members are gone with the object, so processing_ is not reset on this way out.
            if (!self)
                return;
        }
    }
    processing_ = false;
}
