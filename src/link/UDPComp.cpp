/*
 * Finds a module by broadcast and then exchanges one request and reply with it over a single UDP
 * socket. An operation stores its data in members, arms answerHook_ and broadcasts the search;
 * ReadPending hands datagrams to TakeDatagram, which runs the hook for a fitting answer, and the
 * hook sends the request from the stored members. There is one hook slot, so a new operation
 * replaces one still waiting for its answer. The write operations use Target and Key as they
 * stand, so these must be set first, as Identify does.
 */
#include "link/UDPComp.h"

#include "protocol/Bytes.h"
#include "protocol/Request.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>

namespace {
constexpr int kIdentityTextMax = 17;
}  // namespace

TUDPComp::TUDPComp(quint16 localPort, DeviceInfoRecord* info, QObject* parent)
    : QObject(parent), info_(info), localPort_(localPort)
{
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, &TUDPComp::QuietTimeout);
}

TUDPComp::~TUDPComp()
{
    CloseSocket();
}

bool TUDPComp::Resume()
{
    // A failed bind sets dead_, which keeps SetPort and QuietTimeout from opening a socket; this
    // is the only place that clears it.
    dead_ = false;
    return OpenSocket();
}

bool TUDPComp::IsOpen() const
{
    return socket_ && socket_->state() == QAbstractSocket::BoundState;
}

quint16 TUDPComp::BoundPort() const
{
    return socket_ ? socket_->localPort() : 0;
}

void TUDPComp::SetPort(quint16 port)
{
    if (port == localPort_)
        return;
    localPort_ = port;
    recreate_ = true;
    CloseSocket();
    if (!dead_) {
        recreate_ = false;
        OpenSocket();
    }
}

bool TUDPComp::OpenSocket()
{
    CloseSocket();
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(BindAddress, localPort_)) {
        // CloseSocket also leaves the quiet timer stopped, so a failed bind is not retried by
        // itself.
        CloseSocket();
        dead_ = true;
        if (OnError)
            OnError("Ошибка при привязке сокета.");
        return false;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &TUDPComp::ReadPending);
    quiet_.start(QuietInterval);
    return true;
}

void TUDPComp::CloseSocket()
{
    quiet_.stop();
    if (!socket_)
        return;
    // The call may come from inside the socket's own readyRead signal, when a handler changes the
    // port, so the object is cut off here and deleted later from the event loop.
    socket_->disconnect(this);
    socket_->close();
    socket_->deleteLater();
    socket_ = nullptr;
}

void TUDPComp::QuietTimeout()
{
    if (dead_)
        return;
    recreate_ = false;
    // A quiet socket is rebuilt, so that a lost interface or address is
    // picked up again.
    OpenSocket();
}

void TUDPComp::ReadPending()
{
    // socket_ is tested on every pass, because a handler run by TakeDatagram may close or replace
    // it.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(Udp::kReceiveSize);
        quiet_.start(QuietInterval);
        TakeDatagram(datagram.data(), datagram.senderAddress());
    }
}

void TUDPComp::Drop(const QString& why)
{
    if (OnDropped)
        OnDropped(why);
}

void TUDPComp::TakeDatagram(const QByteArray& datagram, const QHostAddress& sender)
{
    // Length and sender are recorded even for datagrams that are then ignored. The length test
    // below also guarantees that the kind byte at offset 5 exists.
    ReceivedLength = int(datagram.size());
    LastSender = sender;
    if (datagram.size() <= 10)
        return;
    switch (ByteAt(datagram, 5)) {
    case Udp::KindSearchAnswer: {
        const auto answer = ParseSearchAnswer(datagram);
        if (!answer) {
            Drop("UDP: ответ на поиск короче 48 байт");
            return;
        }
        LastSearchAnswer = *answer;
        if (!answerHook_ || !(SearchFlag || IsTarget(*answer)))
            return;
        // The hook runs from a copy, and the member is cleared first: a hook may start another
        // operation, and the hook which that arms must not be wiped out on return.
        AnswerHook hook = answerHook_;
        // One answer starts one request: a repeated answer sends nothing more.
        if (!SearchFlag)
            answerHook_ = nullptr;
        hook(*answer);
        return;
    }
    case Udp::KindResponse:
        DecodeResponse(datagram);
        return;
    default:
        return;
    }
}

bool TUDPComp::IsTarget(const UdpSearchAnswer& answer) const
{
    return answer.Hardware() == Target;
}

void TUDPComp::DecodeResponse(const QByteArray& datagram)
{
    // The reply is opened with the member Key, whatever key argument RequestIdentity or ReadParam
    // was given.
    const auto response = OpenUdpResponse(datagram, Key);
    if (!response) {
        Drop("UDP: ответ короче, чем указано в его длине");
        return;
    }
    const UdpMessage& m = *response;
    const QByteArray& data = m.Data;
    const auto* d = UBytes(data);
    // A read reply too short for its type leaves the stored data as it was but still reaches
    // ResultHandler; an unknown command changes nothing and does not reach it.
    switch (m.Command()) {
    case Udp::CmdWrite:
        break;
    case Udp::CmdRead:
        if (m.Type() == Udp::ParamSerial && data.size() >= 4) {
            if (info_)
                info_->SetSerial(GetLe32(d));
        } else if (m.Type() == Udp::ParamNetwork && m.L() > 21 && data.size() >= Udp::kNetworkSize) {
            ReadNetwork = data.left(Udp::kNetworkSize);
        } else if (m.Type() == Udp::ParamSystem && m.L() > 9 && data.size() >= Udp::kSystemSize) {
            ReadSystem = data.left(Udp::kSystemSize);
        }
        break;
    case Udp::CmdIdentity: {
        // Two of the L() bytes are not counted as text: L() 12 with 20 data bytes gives 10
        // characters, L() 30 with 40 gives the limit 17, and L() 2 gives none.
        const int count = m.L() < 3 ? 0 : std::min({kIdentityTextMax, m.L() - 2, int(data.size())});
        if (info_) {
            if (m.Type() == InfoName)
                info_->SetName(d, count);
            else if (m.Type() == InfoHardware)
                info_->SetHardwareVersion(d, count);
            else if (m.Type() == InfoSoftware)
                info_->SetSoftwareVersion(d, count);
        }
        break;
    }
    default:
        return;
    }
    ResponseHead = m.Head;
    if (ResultHandler)
        ResultHandler(m);
}

void TUDPComp::SendDatagram(const QString& address, quint16 port, quint32 key, const QByteArray& bytes)
{
    const QByteArray sealed = SealDatagram(bytes, key);
    if (sealed.isEmpty() || !socket_)
        return;
    socket_->writeDatagram(sealed, QHostAddress(address), port);
}

// ---- operations -----------------------------------------------------------------

void TUDPComp::Broadcast(AnswerHook hook)
{
    answerHook_ = std::move(hook);
    SendDatagram(BroadcastAddress, ModulePort, 0, UdpSearchDatagram());
}

void TUDPComp::StartSearch(AnswerHook hook)
{
    // Keeps the hook armed after an answer, so that more modules can reply; it stays set until
    // Identify or a write operation clears it.
    SearchFlag = true;
    Broadcast(std::move(hook));
}

void TUDPComp::Identify(const Udp::HardwareAddress& hardware, quint8 item, quint32 key, bool storeAddress)
{
    SearchFlag = false;
    // Without storeAddress the answer is still matched against the earlier Target, not against
    // hardware.
    if (storeAddress)
        Target = hardware;
    PendingItem = item;
    KeyWord = Udp::kKeyWord;
    Key = key;
    Broadcast([this](const UdpSearchAnswer& a) { IdentifyAnswered(a); });
}

void TUDPComp::RequestIdentity(quint8 item, quint32 key)
{
    SendDatagram(ModuleAddress, ModulePort, key, UdpIdentityRequest(item));
}

void TUDPComp::ReadParam(quint8 type, quint32 word0, quint32 key)
{
    // Sent without a search, so ModuleAddress must already hold an address from an earlier answer.
    SendDatagram(ModuleAddress, ModulePort, key, UdpReadRequest(type, word0));
}

void TUDPComp::WriteSystemConfig(const QByteArray& record)
{
    SearchFlag = false;
    // Cut or zero-filled to the exact size: a 6-byte record for the 8-byte block gains two zero
    // bytes. It is kept in a member because it is sent only when the search answer arrives.
    WriteSystem = record.left(Udp::kSystemSize).leftJustified(Udp::kSystemSize, '\0');
    PendingItem = Udp::ParamSystem;
    Broadcast([this](const UdpSearchAnswer& a) { SendSystemConfig(a); });
}

void TUDPComp::WriteNetworkConfig(const QByteArray& record)
{
    SearchFlag = false;
    WriteNetwork = record.left(Udp::kNetworkSize).leftJustified(Udp::kNetworkSize, '\0');
    PendingItem = Udp::ParamNetwork;
    Broadcast([this](const UdpSearchAnswer& a) { SendNetworkConfig(a); });
}

void TUDPComp::WriteCodeAndId(const QByteArray& record)
{
    SearchFlag = false;
    CodeAndId = record.left(Udp::kCodeAndIdSize).leftJustified(Udp::kCodeAndIdSize, '\0');
    PendingItem = Udp::ParamCodeAndId;
    Broadcast([this](const UdpSearchAnswer& a) { SendCodeAndId(a); });
}

void TUDPComp::WriteRemoteCode(quint32 code)
{
    SearchFlag = false;
    RemoteCodeToWrite = code;
    PendingItem = Udp::ParamRemoteCode;
    Broadcast([this](const UdpSearchAnswer& a) { SendRemoteCode(a); });
}

void TUDPComp::IdentifyAnswered(const UdpSearchAnswer& answer)
{
    ModuleAddress = answer.Address();
    RequestIdentity(quint8(PendingItem), Key);
}

void TUDPComp::SendSystemConfig(const UdpSearchAnswer& answer)
{
    ModuleAddress = answer.Address();
    SendDatagram(ModuleAddress, ModulePort, Key, UdpWriteRequest(Udp::ParamSystem, WriteSystem));
}

void TUDPComp::SendNetworkConfig(const UdpSearchAnswer& answer)
{
    ModuleAddress = answer.Address();
    SendDatagram(ModuleAddress, ModulePort, Key, UdpWriteRequest(Udp::ParamNetwork, WriteNetwork));
}

void TUDPComp::SendCodeAndId(const UdpSearchAnswer& answer)
{
    ModuleAddress = answer.Address();
    SendDatagram(ModuleAddress, ModulePort, Key, UdpWriteRequest(Udp::ParamCodeAndId, CodeAndId));
}

void TUDPComp::SendRemoteCode(const UdpSearchAnswer& answer)
{
    ModuleAddress = answer.Address();
    // The block starts as zeros, and PutLe32 writes the code at its beginning.
    QByteArray code(Udp::kRemoteCodeSize, '\0');
    PutLe32(UBytes(code), RemoteCodeToWrite);
    SendDatagram(ModuleAddress, ModulePort, Key, UdpWriteRequest(Udp::ParamRemoteCode, code));
}
