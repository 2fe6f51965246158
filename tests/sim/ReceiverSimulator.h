#pragma once
// The monitoring station's receiver on loopback TCP with simulated objects
// behind it.
//
// A configurator connects and sends the 22-byte registration message; the
// receiver answers one byte (the end mark, or AnswerByte when set, after
// which it closes the connection).  Then it takes network frames (A5 A5,
// header, payload, CRC) and routes each by its destination address to an
// object:
// - port 19, control packets: the cipher-code request is answered with the
//   object's CipherCode enciphered under its remote access code plus its
//   address; the start of a session (command 3) deciphered with the cipher
//   code must carry the object's access code, else nothing is answered;
//   command 4 ends the session; every command is answered with a reply of
//   the same command (kind 10, message type 2).
// - port 15, configuration requests: while the object's session is open,
//   the request goes to the object's TDeviceSimulator as a direct frame and
//   each reply comes back in a network frame (seed 00 00, the reply from its
//   length byte on).  The bulk load (read of type 96, index 0, after a
//   login) streams every record of the model and the identity items 1-3,
//   except those in DropInBulk, then ends with the failure reply 0x82 96 1.
// - port 20, remote-node requests: while the session is open, the request
//   goes to the object's device as a direct frame of channel D1 (answered by
//   its RemoteNode, e.g. a relay node) and the reply comes back the same way.
// An object can be told to answer its logins with a network answer code (21,
// 22) and to refuse chosen writes with a failure reply.
// Frames with a bad CRC, to an unknown address or of another port are
// recorded and not answered.

#include "sim/DeviceSimulator.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

struct TSimObject
{
    int Number = 1;  // object number: 1-4095, or 10001-14095
    quint32 RemoteAccessCode = 0;
    quint32 CipherCode = 0x5EC0DE01;
    TDeviceSimulator Device;  // Device.AccessCode is the object's access code
    // Left out of the bulk load: (type << 8) | index; identity items as
    // 0xFF00 | item.
    QSet<int> DropInBulk;
    bool SessionOpen = false;
    // Answers nothing at all (an object that is switched off or out of reach).
    bool Silent = false;
    // When set, every login is answered with this network answer code (21
    // wrong code, 22 code blocked) instead of reaching the device.
    std::optional<quint8> LoginAnswer;
    // Writes answered with a failure code instead of reaching the device:
    // (type << 8) | index -> answer code.  Code 0 ("<ОК>") refuses nothing:
    // the write reaches the device, and only its answer has the failure bit.
    QMap<int, quint8> RefusedWrites;
    // Control blocks of the commands received, deciphered.
    QList<QByteArray> ControlBlocks;

    quint16 Address() const { return quint16((Number > 10000 ? Number - 10000 : Number) & 0x0FFF); }
    bool HighNumbers() const { return Number > 10000; }
};

class TReceiverSimulator : public QObject
{
    Q_OBJECT
public:
    explicit TReceiverSimulator(QObject* parent = nullptr);
    ~TReceiverSimulator() override;

    // Listens on the address (loopback by default); port 0 picks a free one.
    bool Listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0, QString* error = nullptr);
    quint16 Port() const;
    // Stops listening and drops every connection.
    void Close();

    quint8 EndMark = 0x5A;
    // The byte answered to a registration; unset: the end mark.
    std::optional<quint8> AnswerByte;
    // Sessions need the control-protocol start; false serves port 15 always.
    bool RequireSession = true;

    TSimObject& AddObject(int number, quint16 typeCode, quint32 accessCode, quint32 remoteAccessCode);
    TSimObject* Object(int number);
    std::vector<std::unique_ptr<TSimObject>> Objects;

    // What went on.
    int Connections = 0;
    QList<QByteArray> Registrations;
    QList<QByteArray> Frames;  // checked frames received, without A5 A5
    QList<QByteArray> Sent;    // frames sent, with A5 A5

    // Writes raw bytes to every connected configurator in pieces of the
    // given sizes, PauseMs apart (tests of split and merged deliveries).
    void SendRaw(const QByteArray& bytes, const QList<int>& pieces = {});
    int PauseMs = 30;
    bool HasClient() const;

    // A link without the TCP channel (the USB adaptor carries the same
    // network frames): bytes fed here are taken as from a registered
    // configurator, and what the receiver answers goes to StreamSink.
    void FeedStream(const QByteArray& bytes);
    std::function<void(const QByteArray&)> StreamSink;

Q_SIGNALS:
    void registered(const QByteArray& message);
    void frameReceived(const QByteArray& frame);
    void bytesSent(const QByteArray& bytes);

private:
    struct Client;
    void Accept();
    void Read(Client* client);
    void TakeFrames(Client* client);
    void HandleFrame(Client* client, const QByteArray& frame);
    void HandleControl(Client* client, TSimObject& object, const QByteArray& packet, quint16 to);
    void HandleConfig(Client* client, TSimObject& object, const QByteArray& request, quint16 to);
    void HandleRemoteNode(Client* client, TSimObject& object, const QByteArray& request, quint16 to);
    void Reply(Client* client, TSimObject& object, quint16 to, quint8 port, const QByteArray& payload);
    void Write(Client* client, const QByteArray& bytes);

    QTcpServer* server_ = nullptr;
    std::vector<std::unique_ptr<Client>> clients_;
    std::unique_ptr<Client> stream_;
};
