/*
 * Plays a receiver that stands between TCP clients and a set of simulated objects, each with its
 * own device. A client first sends a registration of fixed size; after that its bytes are cut into
 * network frames, which are routed by destination to an object and by port to one of three
 * handlers. The handlers turn a request into the device's direct frame where needed and send the
 * replies back to the same client. When RequireSession is set, the control port must open a
 * session before the other two ports answer. FeedStream() takes the same path without a socket or
 * a registration.
 */
#include "sim/ReceiverSimulator.h"

#include "protocol/Bytes.h"
#include "protocol/ControlPacket.h"
#include "protocol/Crc16.h"
#include "protocol/Frame.h"
#include "protocol/Rc5Cipher.h"
#include "protocol/Request.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// The receiving state of one peer. A null socket marks the stream peer of FeedStream(), whose
// output Write() hands to StreamSink. The buffer keeps an unfinished registration or frame until
// more bytes come.
struct TReceiverSimulator::Client
{
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool registered = false;
};

namespace {
constexpr quint8 kBulkType = 96;
constexpr quint8 kBulkEndCode = 19;

// The direct frame of a request given from its length byte on.
QByteArray DirectRequest(const QByteArray& request)
{
    QByteArray f;
    f.append(char(kEsc));
    f.append(char(kConfigChannel));
    f.append(request);
    // The CRC covers the request from its length byte on, not the two bytes before it, and goes
    // low byte first.
    const quint16 crc = CRC16(request);
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

// The replies in the device's direct frames, each from its length byte on.
QList<QByteArray> DirectReplies(const QByteArray& bytes)
{
    QList<QByteArray> out;
    int at = 0;
    while (at + 2 < bytes.size()) {
        if (quint8(bytes[at]) != kEsc) {
            ++at;
            continue;
        }
        // The length counts itself but not the two leading bytes or the CRC: a length of 5 makes a
        // frame of 9 bytes, of which the 5 from the length byte on are kept. An unfinished frame
        // at the end is dropped.
        const int length = quint8(bytes[at + 2]);
        if (at + 2 + length + 2 > bytes.size())
            break;
        out.append(bytes.mid(at + 2, length));
        at += 2 + length + 2;
    }
    return out;
}
}  // namespace

TReceiverSimulator::TReceiverSimulator(QObject* parent) : QObject(parent)
{
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &TReceiverSimulator::Accept);
}

TReceiverSimulator::~TReceiverSimulator()
{
    // Disconnected from this object first, since abort() can emit disconnected(), whose handler
    // erases from clients_ while this loop walks it.
    for (auto& c : clients_) {
        c->socket->disconnect(this);
        c->socket->abort();
    }
}

bool TReceiverSimulator::Listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (server_->listen(address, port))
        return true;
    if (error)
        *error = server_->errorString();
    return false;
}

quint16 TReceiverSimulator::Port() const { return server_->serverPort(); }

void TReceiverSimulator::Close()
{
    server_->close();
    for (auto& c : clients_) {
        c->socket->disconnect(this);
        c->socket->abort();
        // The disconnected() handler, which normally frees the socket, has just been cut off, so
        // it is done here.
        c->socket->deleteLater();
    }
    clients_.clear();
}

TSimObject& TReceiverSimulator::AddObject(int number, quint16 typeCode, quint32 accessCode, quint32 remoteAccessCode)
{
    auto object = std::make_unique<TSimObject>();
    object->Number = number;
    object->Device.TypeCode = typeCode;
    object->Device.AccessCode = accessCode;
    object->RemoteAccessCode = remoteAccessCode;
    // Each object is held through its own pointer, so the reference returned stays good when more
    // are added. With a number used twice, Object() finds the first.
    Objects.push_back(std::move(object));
    return *Objects.back();
}

TSimObject* TReceiverSimulator::Object(int number)
{
    for (auto& o : Objects)
        if (o->Number == number)
            return o.get();
    return nullptr;
}

bool TReceiverSimulator::HasClient() const
{
    // Peers still registering, or refused, do not count, nor does the stream peer.
    for (const auto& c : clients_)
        if (c->registered && c->socket->state() == QAbstractSocket::ConnectedState)
            return true;
    return false;
}

void TReceiverSimulator::Accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++Connections;
        auto client = std::make_unique<Client>();
        client->socket = socket;
        // The handlers below keep this plain pointer; it stays valid when clients_ grows, because
        // the list holds pointers and not the clients themselves.
        Client* c = client.get();
        clients_.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { Read(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            for (auto it = clients_.begin(); it != clients_.end(); ++it)
                if (it->get() == c) {
                    // Deleted later, because the socket is still emitting the signal that led
                    // here.
                    c->socket->deleteLater();
                    clients_.erase(it);
                    break;
                }
        });
    }
}

void TReceiverSimulator::Read(Client* client)
{
    client->buffer.append(client->socket->readAll());
    if (!client->registered) {
        if (client->buffer.size() < kRegistrationSize)
            return;
        const QByteArray message = client->buffer.left(kRegistrationSize);
        // Only the registration is taken off: frames that came in the same read stay for
        // TakeFrames().
        client->buffer.remove(0, kRegistrationSize);
        Registrations.append(message);
        Q_EMIT registered(message);
        // A set AnswerByte other than EndMark refuses even a well-formed registration.
        const quint8 answer = AnswerByte.value_or(EndMark);
        client->socket->write(QByteArray(1, char(answer)));
        const bool accepted = message.startsWith("REG") && quint8(message.at(kRegistrationSize - 1)) == EndMark &&
                              answer == EndMark;
        if (!accepted) {
            client->socket->flush();
            // The client may be erased during this call by the disconnected() handler, so nothing
            // may touch it afterwards.
            client->socket->disconnectFromHost();
            return;
        }
        client->registered = true;
    }
    TakeFrames(client);
}

void TReceiverSimulator::FeedStream(const QByteArray& bytes)
{
    if (!stream_) {
        stream_ = std::make_unique<Client>();
        stream_->registered = true;
    }
    // The buffer lives on between calls, so a frame may be fed in several pieces.
    stream_->buffer.append(bytes);
    TakeFrames(stream_.get());
}

void TReceiverSimulator::TakeFrames(Client* client)
{
    // Frames: A5 A5, header, payload, CRC; anything else is skipped.
    QByteArray& b = client->buffer;
    while (b.size() >= 2 + NetFrameHeader::Size) {
        if (quint8(b[0]) != kNetSync || quint8(b[1]) != kNetSync) {
            // One byte at a time, so that a sync pair starting at the very next byte is not
            // missed.
            b.remove(0, 1);
            continue;
        }
        // The size leaves out the two sync bytes: a payload length of 10 gives the header plus 12,
        // and 2 more are removed from the buffer.
        const int size = quint8(b[2 + 7]) + NetFrameHeader::Size + 2;
        if (b.size() < 2 + size)
            return;
        const QByteArray frame = b.mid(2, size);
        b.remove(0, 2 + size);
        // Recorded and signalled before the check, so frames with a wrong CRC show up here too,
        // though they get no answer.
        Frames.append(frame);
        Q_EMIT frameReceived(frame);
        // Run over a frame together with its own CRC, the sum is 0 when the frame is intact.
        if (CRC16(frame) == 0)
            HandleFrame(client, frame);
    }
}

void TReceiverSimulator::HandleFrame(Client* client, const QByteArray& frame)
{
    const NetFrameHeader h = NetFrameHeader::Decode(UBytes(frame));
    if (h.frameClass != 1 || h.length < 2)
        return;
    for (auto& o : Objects) {
        // The address alone does not settle the object; the high-number flag has to agree as well.
        if (o->Address() != h.destination || o->HighNumbers() != (h.highNumbers != 0))
            continue;
        if (o->Silent)
            return;
        const QByteArray payload = frame.mid(NetFrameHeader::Size + 2, h.length - 2);  // behind the seed word
        if (h.port == PortControl)
            HandleControl(client, *o, payload, h.source);
        else if (h.port == PortConfig)
            HandleConfig(client, *o, payload, h.source);
        else if (h.port == PortRemoteNode)
            HandleRemoteNode(client, *o, payload, h.source);
        return;
    }
}

void TReceiverSimulator::HandleControl(Client* client, TSimObject& object, const QByteArray& packet, quint16 to)
{
    if (packet.size() < kControlHeadSize || quint8(packet[0]) != 1)
        return;
    const int kind = quint8(packet[2]) >> 2;
    const quint8 command = quint8(packet[3]);
    if (kind != ObjectDevice)
        return;
    QByteArray reply = packet.left(kControlHeadSize);
    reply[2] = char(ControlKindByte(ObjectDevice, ControlReply));
    if (command == CtlCipherCode) {
        // Answered from the head alone, before the access code is looked at; the key for the reply
        // comes from the remote access code and the object's number.
        const QByteArray r = CipherCodeReply(object.CipherCode, CipherReplyKey(object.RemoteAccessCode, object.Number));
        Reply(client, object, to, PortControl, r);
        return;
    }
    if (packet.size() < kControlPacketSize)
        return;
    QByteArray block = packet.mid(kControlHeadSize, kControlBlockSize);
    Rc5Cipher(object.CipherCode).Decrypt(UBytes(block), 1);
    // Kept before the access code is compared, so blocks with a wrong one can be inspected too.
    object.ControlBlocks.append(block);
    if (GetLe32(UBytes(block)) != object.Device.AccessCode)
        return;  // a wrong key or code: the object stays silent
    if (command == CtlStartSession)
        object.SessionOpen = true;
    else if (command == CtlEndSession)
        object.SessionOpen = false;
    // The block goes back as it came, still encrypted; only the kind byte in the head differs from
    // the request.
    reply.append(packet.mid(kControlHeadSize, kControlBlockSize));
    Reply(client, object, to, PortControl, reply);
}

void TReceiverSimulator::HandleConfig(Client* client, TSimObject& object, const QByteArray& request, quint16 to)
{
    if (RequireSession && !object.SessionOpen)
        return;
    // Byte 0 is the length, itself included, and at least 4 so that command, type and index can be
    // read below. Bytes beyond it are cut off.
    if (request.isEmpty() || quint8(request[0]) > request.size() || quint8(request[0]) < 4)
        return;
    const QByteArray req = request.left(quint8(request[0]));
    TDeviceSimulator& dev = object.Device;
    QList<QByteArray> replies;
    // A failure reply: length 5, the command with bit 7 set, type, index,
    // the answer code.
    const auto refusal = [&req](quint8 code) {
        QByteArray r;
        r.append(char(5));
        r.append(char(0x80 | quint8(req[1])));
        r.append(req[2]);
        r.append(req[3]);
        r.append(char(code));
        return r;
    };
    const quint8 command = quint8(req[1]);
    // Type in the high byte, index in the low one: type 5, index 3 gives 0x0503.
    const int key = (quint8(req[2]) << 8) | quint8(req[3]);
    if (command == CmdLogin && object.LoginAnswer) {
        // The device does not see this login, so its own login state stays as it was.
        replies.append(refusal(*object.LoginAnswer));
    } else if (command == CmdWriteParam && object.RefusedWrites.contains(key)) {
        // Code 0 ("<ОК>") refuses nothing: the device takes the write.
        const quint8 code = object.RefusedWrites.value(key);
        // The device's own answer is discarded; the client gets the one built below.
        if (code == TDeviceSimulator::AnswerOk)
            dev.Receive(DirectRequest(req));
        replies.append(refusal(code));
    } else if (quint8(req[1]) == CmdReadParam && quint8(req[2]) == kBulkType && quint8(req[3]) == 0 && dev.LoggedIn()) {
        // The serial number first, then the identity texts, then the records
        // in the model's order: the order of a direct read.
        QByteArray asked;
        constexpr quint8 kSerialType = 17;
        if (!object.DropInBulk.contains(kSerialType << 8))
            asked.append(DirectRequest(MakeShortRequest(CmdReadParam, kSerialType, 0).mid(1)));
        // Identity texts have no record type, so DropInBulk lists them under the high byte 0xFF.
        for (int item = InfoName; item <= InfoSoftware; ++item)
            if (!object.DropInBulk.contains(0xFF00 | item))
                asked.append(DirectRequest(MakeShortRequest(CmdReadInfo, quint8(item), 0).mid(1)));
        for (const TSimRecordKind& k : dev.Model())
            for (int i = 0; i < k.Count; ++i)
                if (k.Type != kSerialType && !object.DropInBulk.contains((k.Type << 8) | i))
                    asked.append(DirectRequest(MakeShortRequest(CmdReadParam, k.Type, quint8(i)).mid(1)));
        // The faults are set aside so that none disturbs this batch or is used up by it.
        const TSimFaults faults = dev.Faults;
        dev.Faults = {};
        for (const TSimWrite& w : dev.Receive(asked))
            replies.append(DirectReplies(w.Bytes));
        dev.Faults = faults;
        // The end mark has the form of a failure reply, with index 1 where the request had 0.
        QByteArray end;
        end.append(char(5));
        end.append(char(0x80 | CmdReadParam));
        end.append(char(kBulkType));
        end.append(char(1));
        end.append(char(kBulkEndCode));
        replies.append(end);
    } else {
        // A bulk read before login also comes here and is left to the device.
        for (const TSimWrite& w : dev.Receive(DirectRequest(req)))
            replies.append(DirectReplies(w.Bytes));
    }
    for (const QByteArray& r : replies)
        Reply(client, object, to, PortConfig, QByteArray(2, '\0') + r);
}

void TReceiverSimulator::Reply(Client* client, TSimObject& object, quint16 to, quint8 port, const QByteArray& payload)
{
    NetFrameHeader h;
    h.firstHop = to;
    h.destination = to;
    h.source = object.Address();
    h.highNumbers = object.HighNumbers() ? 1 : 0;
    h.port = port;
    h.frameClass = 1;
    // The payload starts with a two-byte word, which HandleFrame() strips from requests. It is
    // added here for the control port only; the other two handlers put it in front themselves.
    const QByteArray frame = BuildNetFrame(h, port == PortControl ? QByteArray(2, '\0') + payload : payload);
    // Recorded even when the client has gone and Write() drops the frame.
    Sent.append(frame);
    Write(client, frame);
}

void TReceiverSimulator::Write(Client* client, const QByteArray& bytes)
{
    if (!client->socket) {
        if (StreamSink)
            StreamSink(bytes);
        Q_EMIT bytesSent(bytes);
        return;
    }
    if (client->socket->state() != QAbstractSocket::ConnectedState)
        return;
    client->socket->write(bytes);
    Q_EMIT bytesSent(bytes);
}

void TReceiverSimulator::SendRaw(const QByteArray& bytes, const QList<int>& pieces)
{
    QList<QByteArray> parts;
    int at = 0;
    // Ten bytes with pieces 3 and 4 go out as 3, 4 and the remaining 3, at 0, 1 and 2 times
    // PauseMs.
    for (int n : pieces) {
        parts.append(bytes.mid(at, n));
        at += n;
    }
    if (at < bytes.size())
        parts.append(bytes.mid(at));
    for (auto& c : clients_) {
        if (!c->registered)
            continue;
        QTcpSocket* socket = c->socket;
        for (int i = 0; i < parts.size(); ++i) {
            const QByteArray part = parts[i];
            // With the socket as context, a piece still waiting is dropped if the socket is
            // deleted first.
            QTimer::singleShot(i * PauseMs, socket, [socket, part] {
                socket->write(part);
                socket->flush();
            });
        }
    }
}

void TReceiverSimulator::HandleRemoteNode(Client* client, TSimObject& object, const QByteArray& request, quint16 to)
{
    if (RequireSession && !object.SessionOpen)
        return;
    if (request.isEmpty() || quint8(request[0]) > request.size() || quint8(request[0]) < 6)
        return;
    QByteArray frame = DirectRequest(request.left(quint8(request[0])));
    // The channel can be changed after the CRC was made, since the CRC does not cover it.
    frame[1] = char(kRemoteNodeChannel);
    for (const TSimWrite& w : object.Device.Receive(frame))
        for (const QByteArray& r : DirectReplies(w.Bytes))
            Reply(client, object, to, PortRemoteNode, QByteArray(2, '\0') + r);
}
