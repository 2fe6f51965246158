/*
 * Drives an Ethernet module over UDP as a chain in which each response triggers the next request.
 * BeginUdpSession and WriteModule send the first request; UdpResult picks the follow-up by command
 * and type, restarts the time-out and advances the progress. running_ and the engine's idle flag
 * mark an operation under way, and once running_ is false, identity, read and record responses are
 * ignored. Requests need udp_, which OpenUdp sets and CloseUdp clears.
 */
#include "app/window/UdpSession.h"

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "link/UDPComp.h"
#include "pages/CommForm.h"
#include "connection/RemoteProfile.h"

#include <QRandomGenerator>

namespace {
const std::array<quint8, 3> kDefaultPrefix{0x00, 0x08, 0xDC};

// The module's port and the search address: settings with the defaults of
// the modules' protocol.
quint16 ModulePortSetting()
{
    // Text that is no number, or a port outside 1 to 65535, gives the default. 70000 parses but
    // fails the range test; cast straight to quint16 it would have become port 4464.
    bool ok = false;
    const int port = OpenSettings()->value("Config/UdpPort", Udp::kModulePort).toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : Udp::kModulePort;
}

QString BroadcastSetting()
{
    // A host name leaves QHostAddress null and an IPv6 address fails the protocol test, so both
    // fall back to the default.
    const QString text = OpenSettings()->value("Config/UdpBroadcast", Udp::kBroadcastAddress).toString();
    const QHostAddress address(text);
    return !address.isNull() && address.protocol() == QAbstractSocket::IPv4Protocol
               ? address.toString()
               : QString::fromLatin1(Udp::kBroadcastAddress);
}
}  // namespace

quint16 TUdpSession::DefaultLocalPort = Udp::kModulePort;

QHostAddress& TUdpSession::DefaultBindAddress()
{
    // Built on the first call, so it does not depend on the order in which other files' statics
    // are initialised. Assigning through the reference changes the address later sessions start
    // with.
    static QHostAddress address = QHostAddress::AnyIPv4;
    return address;
}

TUdpSession::TUdpSession(TSessionEngine& main) : QObject(&main), main_(main)
{
    main_.OpenUdp = [this] { OpenUdp(); };
    main_.CloseUdp = [this] { CloseUdp(); };
    main_.UdpRead = [this] { BeginUdpSession(); };
    main_.UdpWrite = [this] { WriteModule(); };
    // The UDP time-out has shown its message: the operation is over.
    connect(&main_.Timer1, &QTimer::timeout, this, [this] {
        // If Timer1 is active again by now, the wait goes on and the operation is left running.
        if (running_ && !main_.Timer1.isActive()) {
            running_ = false;
            main_.SetIdleFlag(1);
        }
    });
    // "Стоп": later responses lead nowhere.
    connect(&main_, &TSessionEngine::idleChanged, this, [this](int idle) {
        if (idle == 1)
            running_ = false;
    });
}

TUdpSession::~TUdpSession()
{
    // The hooks capture this, so they are cleared before the session goes; the engine outlives it.
    main_.OpenUdp = nullptr;
    main_.CloseUdp = nullptr;
    main_.UdpRead = nullptr;
    main_.UdpWrite = nullptr;
    // The link's handlers capture this too, so it is deleted while the members still exist, not
    // later with the other QObject children. After CloseUdp the pointer is null and the delete
    // does nothing.
    delete udp_.data();
}

TUdpSession* TUdpSession::Of(const TSessionEngine* main)
{
    return main ? main->findChild<TUdpSession*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

quint32 TUdpSession::RandomWord()
{
    return QRandomGenerator::global()->generate() & 0x7FFFFFFFu;
}

quint32 TUdpSession::Key() const
{
    return quint32(main_.RemoteInfo.RemoteAccessCode);
}

Udp::HardwareAddress TUdpSession::SelectedModule() const
{
    // A prefix that does not parse is replaced by kDefaultPrefix; the object number supplies the
    // rest of the address.
    const auto prefix = ParsePrefixOctets(NetworkProfile::HardwareAddressPrefix()).value_or(kDefaultPrefix);
    return ModuleHardwareAddress(prefix, quint32(main_.RemoteInfo.ObjectNumber));
}

// Precondition: udp_ is set. Each write method tests it before calling.
void TUdpSession::AddressSelected()
{
    // Writes go to the module selected now, under its key.
    udp_->Target = SelectedModule();
    udp_->Key = Key();
}

// ---- the link ---------------------------------------------------------------------

void TUdpSession::OpenUdp()
{
    CloseUdp();
    auto* udp = new TUDPComp(LocalPort, &main_.DeviceInfo, this);
    udp->BindAddress = BindAddress;
    // The settings are read at each open, so a changed port or broadcast address takes effect at
    // the next OpenUdp.
    udp->ModulePort = ModulePortSetting();
    udp->BroadcastAddress = BroadcastSetting();
    udp->ResultHandler = [this](const UdpMessage& m) { UdpResult(m); };
    udp->OnDropped = [this](const QString& text) { main_.Log(text); };
    udp->OnError = [this](const QString& text) {
        main_.LastPortError = text;
        main_.ShowNetLinkState(TLinkState::Error);
        main_.Log(text);
        main_.Ui->ShowMessage(text);
    };
    udp_ = udp;
    // On failure udp_ stays set, which is why ShowOpen asks IsOpen() as well as testing the
    // pointer.
    if (udp->Resume())
        main_.ShowNetLinkState(TLinkState::Open);
}

void TUdpSession::CloseUdp()
{
    if (!udp_)
        return;
    // An exchange under way ends by its time-out.
    udp_->ResultHandler = nullptr;
    udp_->OnError = nullptr;
    // Deletion waits for the event loop, so the two handlers are cleared first: until then the old
    // link can deliver no result or error to the session.
    udp_->deleteLater();
    udp_ = nullptr;
}

void TUdpSession::StartSearch(std::function<void(const Udp::HardwareAddress&)> found)
{
    if (!udp_)
        return;
    udp_->StartSearch([found](const UdpSearchAnswer& a) {
        if (found)
            found(a.Hardware());
    });
}

// ---- identification and read ---------------------------------------------------

void TUdpSession::BeginUdpSession()
{
    main_.SetProgress(0, 0);
    main_.WriteModeTag = 0;
    main_.DeviceInfo.SetTypeCode(0);
    running_ = true;
    main_.SetIdleFlag(0);
    ShowOpen();
    // With no link nothing is sent, but the time-out below still starts and ends the operation.
    if (udp_)
        udp_->Identify(SelectedModule(), 0, Key(), true);
    // Six steps: the four identity replies, the system record and the network record each call
    // Step. The reply with the serial does not, so adding a Step there would overrun the maximum.
    main_.SetProgress(0, 6);
    main_.StartUdpTimeout();
    main_.LogRaw(QString());
    main_.LogRaw("_____Старт сеанса связи...");
    main_.LogRaw(QString());
}

void TUdpSession::ShowOpen()
{
    // "Стоп" greys every link; the UDP socket stays open all the same.
    if (udp_ && udp_->IsOpen() && main_.PortState != TLinkState::Open)
        main_.ShowNetLinkState(TLinkState::Open);
}

void TUdpSession::Step()
{
    main_.SetProgress(main_.ProgressPos() + 1, main_.ProgressMax());
}

// Serves the two early ends, no page and no network record. A completed read or write clears
// running_ itself and ends in TXQueueIsEmptyEvent.
void TUdpSession::Finish()
{
    running_ = false;
    main_.SetIdleFlag(1);
}

// Returns a copy, empty when the current page is no TCommForm or has no such record. Any type
// other than ParamSystem gets the network record's size.
QByteArray TUdpSession::PageRecord(quint8 type) const
{
    auto* page = qobject_cast<TCommForm*>(main_.CurrentPage());
    const quint8* record = page ? page->Record(type) : nullptr;
    const int size = type == Udp::ParamSystem ? Udp::kSystemSize : Udp::kNetworkSize;
    return record ? QByteArray(reinterpret_cast<const char*>(record), size) : QByteArray();
}

void TUdpSession::StorePageRecord(quint8 type, const QByteArray& record)
{
    if (TDevicePage* page = main_.CurrentPage())
        page->OnParamReply(reinterpret_cast<const quint8*>(record.constData()), int(record.size()), type, 0);
}

void TUdpSession::UdpResult(const UdpMessage& m)
{
    // Each branch below that sends a follow-up starts the time-out anew; a new branch must do the
    // same, or a lost reply would leave running_ set.
    main_.StopResponseTimer();
    // One response, one line, as its request went out once.
    main_.LogCommand(m.Command(), m.Type(), m.Index());

    // A write confirmation's data means nothing: the confirmation itself is
    // the module's acceptance.
    if (m.Command() == Udp::CmdWrite && m.Type() == Udp::ParamCodeAndId) {
        // The code writes do not set running_, so their confirmations are handled before it is
        // tested. pendingCode_ allows one change per write: a duplicate confirmation finds it
        // false and leaves AccessCode alone.
        if (pendingCode_)
            main_.AccessCode = newAccessCode_;
        pendingCode_ = false;
        return;
    }
    if (m.Command() == Udp::CmdWrite && m.Type() == Udp::ParamRemoteCode)
        return;
    if (!running_ || !udp_)
        return;

    const quint32 key = Key();
    if (m.Command() == Udp::CmdIdentity) {
        switch (m.Type()) {
        case InfoTypeCode: {
            main_.Ui->ClearTree();
            main_.DeviceInfo.Clear();
            main_.DeviceInfo.SetTypeCode(Udp::kModuleTypeCode);
            main_.Log("Обнаружено устройство с кодом: " + QString::number(Udp::kModuleTypeCode));
            main_.Ui->HideEditor();
            main_.SetPage(main_.CreateModelPage(Udp::kModuleTypeCode));
            TDevicePage* page = main_.CurrentPage();
            // Without a page there is nowhere to put the records, so the chain ends before the
            // next request.
            if (!page) {
                main_.SetProgress(0, 0);
                Finish();
                return;
            }
            main_.Ui->PageAttached(page);
            page->AttachTreeEvents();
            // Defaults go in first, so that the system record the link already holds lands on top
            // of them. The read proper requests that record again after the serial.
            page->InitDefaults();
            StorePageRecord(Udp::ParamSystem, udp_->ReadSystem);
            udp_->RequestIdentity(InfoSoftware, key);
            main_.StartUdpTimeout();
            Step();
            return;
        }
        case InfoSoftware:
            udp_->RequestIdentity(InfoHardware, key);
            main_.StartUdpTimeout();
            Step();
            return;
        case InfoHardware:
            udp_->RequestIdentity(InfoName, key);
            main_.StartUdpTimeout();
            Step();
            return;
        case InfoName:
            Q_EMIT main_.namePanelChanged(main_.DeviceInfo.NamePanelText());
            udp_->ReadParam(Udp::ParamSerial, RandomWord(), key);
            main_.StartUdpTimeout();
            Step();
            return;
        default:
            return;
        }
    }
    if (m.Command() == Udp::CmdRead) {
        switch (m.Type()) {
        case Udp::ParamSerial:
            // The page takes each record of the read as it came, as on every
            // other link: a reply short of the record is noted, and the read
            // ends incomplete naming it.
            StorePageRecord(Udp::ParamSerial, m.Data);
            udp_->ReadParam(Udp::ParamSystem, RandomWord(), key);
            main_.StartUdpTimeout();
            Q_EMIT main_.namePanelChanged(main_.DeviceInfo.NamePanelText());
            return;
        case Udp::ParamSystem:
            StorePageRecord(Udp::ParamSystem, m.Data);
            udp_->ReadParam(Udp::ParamNetwork, RandomWord(), key);
            Step();
            main_.StartUdpTimeout();
            return;
        case Udp::ParamNetwork:
            StorePageRecord(Udp::ParamNetwork, m.Data);
            Step();
            // Cleared before the event, so that code run by it already sees Running() as false.
            running_ = false;
            main_.TXQueueIsEmptyEvent();
            return;
        default:
            return;
        }
    }
    if (m.Command() == Udp::CmdWrite) {
        if (m.Type() == Udp::ParamSystem) {
            const QByteArray network = PageRecord(Udp::ParamNetwork);
            if (!network.isEmpty()) {
                udp_->WriteNetworkConfig(network);
                main_.StartUdpTimeout();
            }
            Step();
            // With no network record nothing more is sent: the progress stops at 1 of 2 and the
            // operation ends here.
            if (network.isEmpty())
                Finish();
        } else if (m.Type() == Udp::ParamNetwork) {
            // The module confirmed both records: the write is complete, and
            // screen and module agree.
            Step();
            running_ = false;
            main_.TXQueueIsEmptyEvent();
        }
    }
}

// ---- writes ---------------------------------------------------------------------

void TUdpSession::WriteModule(bool change)
{
    const QByteArray system = PageRecord(Udp::ParamSystem);
    if (system.isEmpty() || !udp_)
        return;
    // Announced only after the tests above, so a write that cannot start is not begun as a single
    // change.
    if (change)
        main_.BeginDirectSingleWrite();
    running_ = true;
    main_.SetIdleFlag(0);
    ShowOpen();
    AddressSelected();
    udp_->WriteSystemConfig(system);
    main_.SetProgress(0, 2);
    main_.StartUdpTimeout();
}

void TUdpSession::WriteCodeAndId(quint16 systemId, quint32 accessCode)
{
    if (!udp_)
        return;
    // Both values are little-endian: systemId in bytes 0 and 1, accessCode in bytes 2 to 5. For
    // example, 0x0102 and 0x03040506 are stored as 02 01 06 05 04 03.
    QByteArray record(Udp::kCodeAndIdSize, '\0');
    PutLe16(reinterpret_cast<quint8*>(record.data()), systemId);
    PutLe32(reinterpret_cast<quint8*>(record.data()) + 2, accessCode);
    // The new code is kept aside until UdpResult sees the confirmation; if none comes, the session
    // keeps its old AccessCode.
    pendingCode_ = true;
    newAccessCode_ = accessCode;
    AddressSelected();
    udp_->WriteCodeAndId(record);
    main_.StartUdpTimeout();
}

void TUdpSession::WriteRemoteCode(quint32 code)
{
    if (!udp_)
        return;
    // The request goes out under the current key. The confirmation does not change
    // RemoteInfo.RemoteAccessCode, so Key() returns the new code only after a caller stores it
    // there.
    AddressSelected();
    udp_->WriteRemoteCode(code);
    main_.StartUdpTimeout();
}
