// The RS232-USB adaptor as the engine's "USB" link: created at the first
// selection of the link, opened and closed with it, and its state shown.

#include "app/engine/SessionEngine.h"

#include "app/engine/Settings.h"
#include "link/EzusbLibusb.h"
#include "link/USBThreads.h"

#include <QStandardPaths>
#include <stdexcept>

std::function<std::unique_ptr<TEzusbDriver>()> TSessionEngine::DefaultUsbDriver = [] {
    return std::make_unique<TLibusbDriver>();
};

void TSessionEngine::OpenUsbAdaptor()
{
    if (!usb_) {
        if (!UsbDriver) {
            ownUsbDriver_ = DefaultUsbDriver();
            UsbDriver = ownUsbDriver_.get();
        }
        QString folder = UsbLockFolder;
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        try {
            usb_ = new TUSBThreads(*UsbDriver, folder, [this](const QString& text) { Ui->ShowMessage(text); }, this);
        } catch (const std::exception& e) {
            // No adaptor object is kept: the next selection of "USB" tries again.
            Ui->ShowMessage(QString::fromUtf8(e.what()));
            return;
        }
        usb_->OnOpen = [this] { UsbOpened(); };
        usb_->OnClose = [this] { UsbClosed(); };
        usb_->OnNotice = [this](const QString& text) { Ui->ShowMessage(text); };
        // A plugged adaptor is taken up only while "USB" is the selected link.
        usb_->OpenOnDeviceChange = [this] { return PortName == "USB"; };
        UsbLink = usb_;
    }
    usb_->FirmwarePath = OpenSettings()->value("Config/UsbAdaptorFirmware").toString();
    if (!usb_->IsOpen())
        usb_->Open();
}

void TSessionEngine::CloseUsbAdaptor()
{
    if (usb_ && usb_->IsOpen())
        usb_->Close();
}

void TSessionEngine::UsbOpened()
{
    usb_->OnClose = [this] { UsbClosed(); };
    usb_->OnData = [this] { UsbData(); };
    PortState = TLinkState::Open;
    ComStateText = "USB " + usb_->DeviceName();
    Log("Открыт порт связи USB " + usb_->DeviceName());
    Q_EMIT linkStateChanged();
}

void TSessionEngine::UsbClosed()
{
    CloseRemoteSession();
    PortState = TLinkState::Closed;
    ComStateText = "Откл.";
    Log("Порт связи USB отключен");
    Q_EMIT linkStateChanged();
}

void TSessionEngine::UsbData()
{
    QList<QByteArray> chunks;
    QByteArray chunk;
    while (usb_ && usb_->Receive(chunk))
        chunks.append(chunk);
    CollectUsbFrames(chunks);
}

void TSessionEngine::DestroyUsb()
{
    if (!usb_)
        return;
    TUSBThreads* usb = usb_;
    usb_ = nullptr;
    if (UsbLink == usb)
        UsbLink = nullptr;
    usb->OnOpen = nullptr;
    usb->OnClose = nullptr;
    usb->OnData = nullptr;
    usb->OnError = nullptr;
    usb->OnNotice = nullptr;
    delete usb;
}
