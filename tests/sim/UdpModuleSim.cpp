#include "sim/UdpModuleSim.h"

#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>

TUdpModuleSim::TUdpModuleSim(QObject* parent) : QObject(parent), socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &TUdpModuleSim::ReadPending);
}

TUdpModuleSim::~TUdpModuleSim() = default;

bool TUdpModuleSim::Start(const QHostAddress& address, quint16 port, QString* error)
{
    if (!address.isLoopback()) {
        if (error)
            *error = QStringLiteral("only a loopback address is served");
        return false;
    }
    if (!socket_->bind(address, port)) {
        if (error)
            *error = socket_->errorString();
        return false;
    }
    return true;
}

quint16 TUdpModuleSim::Port() const
{
    return socket_->localPort();
}

void TUdpModuleSim::ReadPending()
{
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        Take(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void TUdpModuleSim::Take(const QByteArray& datagram, const QHostAddress& sender, quint16 port)
{
    if (datagram.size() < Udp::kHeaderSize)
        return;
    QByteArray reply;
    QString what;
    if (ByteAt(datagram, 5) == Udp::KindSearch) {
        what = QStringLiteral("search");
        if (AnswerSearch)
            reply = UdpSearchAnswerDatagram(Hardware, Ipv4, QRandomGenerator::global()->generate());
    } else if (const auto request = OpenUdpMessage(datagram, Key, Udp::KindRequest)) {
        what = QStringLiteral("%1:%2").arg(request->Command()).arg(request->Type());
        const quint32 key = Key;  // a new remote code applies from the next request
        reply = SealDatagram(Answer(*request), key);
    } else {
        what = QStringLiteral("bad");
    }
    Received << what;
    Q_EMIT datagramReceived(what);
    if (!Silent && !reply.isEmpty())
        socket_->writeDatagram(reply, sender, port);
}

QByteArray TUdpModuleSim::Answer(const UdpMessage& request)
{
    const quint32 word0 = QRandomGenerator::global()->generate();
    const QByteArray& data = request.Data;
    const quint8 type = request.Type();
    switch (request.Command()) {
    case Udp::CmdIdentity: {
        QByteArray text;
        switch (type) {
        case 0:
            text = QByteArray(2, '\0');
            PutLe16(UBytes(text), TypeCode);
            break;
        case 1: text = ToCp1251(Name); break;
        case 2: text = ToCp1251(HardwareVersion); break;
        case 3: text = ToCp1251(SoftwareVersion); break;
        default: return {};
        }
        return UdpResponse(word0, Udp::CmdIdentity, type, text);
    }
    case Udp::CmdRead: {
        QByteArray record;
        if (type == Udp::ParamSerial) {
            record = QByteArray(4, '\0');
            PutLe32(UBytes(record), Serial);
        } else if (type == Udp::ParamSystem) {
            record = System;
        } else if (type == Udp::ParamNetwork) {
            record = Network;
        } else {
            return {};
        }
        return UdpResponse(word0, Udp::CmdRead, type, record);
    }
    case Udp::CmdWrite: {
        if (WriteStatus == 0) {
            if (type == Udp::ParamSystem && data.size() >= Udp::kSystemSize)
                System = data.left(Udp::kSystemSize);
            else if (type == Udp::ParamNetwork && data.size() >= Udp::kNetworkSize)
                Network = data.left(Udp::kNetworkSize);
            else if (type == Udp::ParamCodeAndId && data.size() >= Udp::kCodeAndIdSize) {
                SystemId = GetLe16(UBytes(data));
                AccessCode = GetLe32(UBytes(data) + 2);
            } else if (type == Udp::ParamRemoteCode && data.size() >= Udp::kRemoteCodeSize)
                Key = GetLe32(UBytes(data));
            else
                return {};
        }
        return UdpResponse(word0, Udp::CmdWrite, type, QByteArray(1, char(WriteStatus)));
    }
    default:
        return {};
    }
}
