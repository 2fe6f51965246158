#pragma once
// The TCP channel to the monitoring station's receiver ("IP" link).
//
// The channel connects to the receiver, registers the configurator's network
// address with RegistrationMessage and waits for the one-byte acceptance (the
// end mark).  From then on it writes the network frames queued with Send, in
// order, and cuts what the receiver sends into checked frames, each handed
// to OnPacket with its two sync bytes A5 A5 in front.  A lost connection, a
// failed connect, a refused or unanswered registration close the socket;
// the channel connects again after ConnectPause + WaitInterval ms until it is
// stopped.  Frames queued while the channel is not open stay queued and go
// out after the next accepted registration.
//
// Everything runs in the main thread on Qt's asynchronous socket: the
// callbacks are plain calls, and stopping or destroying the channel never
// waits for anything.  The callbacks may send, stop the channel or schedule
// its deletion while they run.

#include "link/FrameLink.h"
#include "protocol/ControlPacket.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

class QTcpSocket;

class TControlSenderThread : public QObject, public TFrameLink
{
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 8808;
    // Header, a payload of up to 255 bytes and the CRC.
    static constexpr int kMaxFrameSize = 8 + 255 + 2;

    TControlSenderThread(quint32 registrationAddress, QObject* parent = nullptr);
    ~TControlSenderThread() override;

    QString Host;  // empty: 127.0.0.1
    int Port = kDefaultPort;
    quint8 EndMark = kDefaultRegistrationEndMark;
    int WaitInterval = 500;          // between connection attempts
    int ConnectPause = 50;           // before each attempt
    int RegistrationTimeout = 1000;  // for the acceptance byte

    quint32 RegistrationAddress() const { return registrationAddress_; }

    // Starts connecting (the channel is created idle).
    void Resume();
    // Ends the channel: no further attempts; an open socket is closed.
    void Stop();
    bool IsStopped() const { return stopped_; }
    // Registration accepted and the socket connected.
    bool IsOpen() const { return state_ == State::Open; }

    // Queues a whole network frame; it is written at once while the channel
    // is open, else after the next accepted registration.  A frame already
    // waiting is not queued a second time.
    void Send(const QByteArray& frame) override;
    int QueueSize() const { return int(sendQueue_.size()); }

    // Bytes from the receiver (the socket's reads; tests feed them here).
    void Received(const QByteArray& bytes);
    // Cuts the receive buffer into frames and delivers them.  A frame not
    // yet complete stays in the buffer for the next read.
    void ProcessReceived();
    const QByteArray& ReceiveBuffer() const { return receiveBuffer_; }
    // Looks at the head of a buffer: the number of bytes to drop there, 0
    // when the head may be a frame that has not fully arrived.  When the
    // head is a checked frame, *frame gets A5 A5 and the frame.
    static int ExtractFrame(const quint8* head, int count, QByteArray* frame);

    std::function<void(TControlSenderThread* sender, const quint8* data, int length)> OnPacket;
    std::function<void(const QString& text, TControlSenderThread* sender)> OnError;
    std::function<void(TControlSenderThread* sender)> OnChannelOpen;
    // The socket's connect and disconnect events.
    std::function<void(TControlSenderThread* sender)> OnConnect;
    std::function<void(TControlSenderThread* sender)> OnDisconnect;
    QString ErrorText;

private:
    enum class State { Idle, Connecting, Registering, Open };
    void Connect();
    void SocketConnected();
    void Register();
    void PopSent();
    void SocketReadyRead();
    void SocketDisconnected();
    void Fail(const QString& text);
    void CloseSocket();
    void ScheduleReconnect();
    void Flush();

    quint32 registrationAddress_;
    QTcpSocket* socket_ = nullptr;
    QTimer reconnect_;
    QTimer registration_;
    std::deque<QByteArray> sendQueue_;
    QByteArray receiveBuffer_;
    State state_ = State::Idle;
    bool stopped_ = true;
    bool processing_ = false;
};
