/*
 * Runs the link to the RS232-USB adaptor with a reader and a writer thread on one shared handle.
 * Send queues frames in outChunks_ for WriterBody, and ReaderBody queues blocks in inChunks_ for
 * Receive, each queue under its own lock. The threads report back through calls queued to the
 * object's thread and stamped with generation_, so a call left over from a closed link is dropped.
 * Send and Receive test open_ without a lock, so they belong in the same thread as Open and Close.
 */
#include "link/USBThreads.h"

#include "link/EzusbName.h"

#include <QFile>
#include <QThread>
#include <chrono>
#include <stdexcept>

const char* const TUSBThreads::kAllBusy = "Все переходы RS232-USB заняты!";

TUSBThreads::TUSBThreads(TEzusbDriver& driver, const QString& lockFolder,
                         const std::function<void(const QString&)>& showMessage, QObject* parent)
    : QObject(parent), driver_(driver)
{
    const int n = ClaimEzusbName(lockFolder, lockFd_);
    if (n < 0)
        throw std::runtime_error(kAllBusy);
    deviceName_ = QStringLiteral("Ezusb-%1").arg(n);
    // For n = 1 the name is "Ezusb-1" and the message speaks of device 2; for n = 0 nothing is
    // shown.
    if (n > 0 && showMessage)
        showMessage(QStringLiteral("Переход RS232-USB используется другой программой.\n"
                                   "Подключение будет произведено к устройству №%1!")
                        .arg(n + 1));
    driver_.OnDeviceChange = [this] { DeviceChanged(); };
}

TUSBThreads::~TUSBThreads()
{
    // The threads use this object, so they are joined before the rest is taken down. The name is
    // released last, when no handle is held on the device under it.
    Close();
    StopThreads();
    driver_.OnDeviceChange = nullptr;
    ReleaseEzusbName(lockFd_);
}

bool TUSBThreads::Open()
{
    if (open_)
        return true;
    QThread::yieldCurrentThread();
    std::unique_ptr<TEzusbHandle> handle = driver_.EzusbOpen(deviceName_);
    if (!handle)
        return false;
    if (handle->EzusbCheckAlive()) {
        if (EzusbIsDevice(*handle, Ezusb::kVendor, Ezusb::kProductNoFirmware, Ezusb::kRelease)) {
            // The adaptor restarts under its firmware and comes back as a new
            // device; the device change that follows opens it.
            LoadFirmware(*handle);
        } else if (EzusbIsDevice(*handle, Ezusb::kVendor, Ezusb::kProductRunning, Ezusb::kRelease)) {
            handle_ = std::move(handle);
            if (CreateThreads()) {
                open_ = true;
                lastNotice_.clear();
                if (OnOpen)
                    OnOpen();
                // OnOpen may already have closed the link, so open_ is returned and not a fixed
                // true.
                return open_;
            }
            handle_.reset();
        }
    }
    return false;
}

void TUSBThreads::LoadFirmware(TEzusbHandle& handle)
{
    if (FirmwarePath.isEmpty()) {
        Notice(QStringLiteral("Переход RS232-USB подключен без своей программы, а файл программы (Intel HEX) "
                              "не указан: задайте его в настройке Config/UsbAdaptorFirmware."));
        return;
    }
    QFile file(FirmwarePath);
    if (!file.open(QIODevice::ReadOnly)) {
        Notice(QStringLiteral("Не удалось открыть файл программы перехода RS232-USB %1").arg(FirmwarePath));
        return;
    }
    // The image is a few kilobytes; anything far larger is not one.
    const QByteArray image = file.read(1 << 20);
    QString error;
    if (!EzusbDownloadFirmware(handle, image, error))
        Notice(QStringLiteral("Программа перехода RS232-USB не загружена: %1").arg(error));
}

void TUSBThreads::Notice(const QString& text)
{
    // Every device change retries; the same trouble is told once.
    if (text == lastNotice_)
        return;
    lastNotice_ = text;
    if (OnNotice)
        OnNotice(text);
}

void TUSBThreads::Close()
{
    if (!open_)
        return;
    // Runs while open_ is still true, so the handler can still fetch queued blocks with Receive.
    if (OnClose)
        OnClose();
    // The threads hold a bare pointer to the handle, so they are joined before it is freed.
    StopThreads();
    handle_.reset();
    open_ = false;
}

void TUSBThreads::Send(const QByteArray& frame)
{
    if (!open_ || frame.isEmpty() || frame.size() > Ezusb::kMaxFrame)
        return;
    {
        std::lock_guard<std::mutex> lock(outLock_);
        outChunks_.push_back(frame);
        // Remembers the wake-up for a writer that is busy sending and not yet waiting.
        wakeSet_ = true;
    }
    wake_.notify_one();
}

bool TUSBThreads::Receive(QByteArray& out)
{
    if (!open_)
        return false;
    std::lock_guard<std::mutex> lock(inLock_);
    if (inChunks_.empty())
        return false;
    out = std::move(inChunks_.front());
    inChunks_.pop_front();
    return true;
}

void TUSBThreads::DeviceChanged()
{
    if (!open_ && (!OpenOnDeviceChange || OpenOnDeviceChange()))
        Open();
}

bool TUSBThreads::CreateThreads()
{
    if (!handle_)
        return false;
    // StopThreads() sets terminate_, so it must come before the reset below. The new generation_
    // makes calls queued by earlier threads stale.
    StopThreads();
    ++generation_;
    terminate_ = false;
    {
        std::lock_guard<std::mutex> lock(inLock_);
        inChunks_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(outLock_);
        outChunks_.clear();
        wakeSet_ = false;
    }
    // Both threads use the link's handle: libusb lets one handle serve
    // transfers from several threads, and an interface is claimed once.
    readerFinished_ = false;
    writerFinished_ = false;
    try {
        reader_ = std::thread(&TUSBThreads::ReaderBody, this, handle_.get(), generation_);
        writer_ = std::thread(&TUSBThreads::WriterBody, this, handle_.get(), generation_);
    } catch (const std::system_error&) {
        // If the reader failed to start there is nothing to wait for; if only the writer failed,
        // StopThreads() ends the running reader.
        if (!reader_.joinable())
            readerFinished_ = true;
        writerFinished_ = true;
        StopThreads();
        return false;
    }
    return true;
}

void TUSBThreads::StopThreads()
{
    // Set before waking and aborting, so that a thread which comes out of its wait or transfer
    // sees it and ends. This must run outside the reader and writer threads, since a thread cannot
    // join itself.
    terminate_ = true;
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(outLock_);
            wakeSet_ = true;
        }
        wake_.notify_one();
        if (!writerFinished_ && handle_)
            handle_->EzusbAbortPipe(Ezusb::kWritePipe);
        writer_.join();
    }
    if (reader_.joinable()) {
        if (!readerFinished_ && handle_)
            handle_->EzusbAbortPipe(Ezusb::kReadPipe);
        reader_.join();
    }
    readerFinished_ = true;
    writerFinished_ = true;
}

void TUSBThreads::ReaderBody(TEzusbHandle* handle, quint64 generation)
{
    while (!terminate_) {
        QByteArray data;
        const bool ok = handle->EzusbBulkRead(Ezusb::kReadPipe, data, Ezusb::kReadSize);
        // A read cut short by StopThreads() is not an error, so the flag is tested before the
        // result.
        if (terminate_)
            break;
        if (!ok) {
            PostError(1, generation);
            break;
        }
        {
            std::lock_guard<std::mutex> lock(inLock_);
            inChunks_.push_back(std::move(data));
        }
        PostData(generation);
    }
    readerFinished_ = true;
}

void TUSBThreads::WriterBody(TEzusbHandle* handle, quint64 generation)
{
    while (true) {
        QByteArray chunk;
        bool have = false;
        {
            std::unique_lock<std::mutex> lock(outLock_);
            if (!outChunks_.empty()) {
                chunk = std::move(outChunks_.front());
                outChunks_.pop_front();
                have = true;
            }
            if (terminate_)
                break;
            if (!have) {
                // The predicate catches a flag set before the wait began. After a wake-up or ten
                // seconds the loop looks at the queue again, and one flag serves several queued
                // frames because the queue is emptied before the next wait.
                wake_.wait_for(lock, std::chrono::milliseconds(10000), [this] { return wakeSet_; });
                wakeSet_ = false;
                continue;
            }
        }
        // With a packet size of 64, for example, 128 bytes are followed by an empty write and 100
        // are not.
        bool ok = handle->EzusbBulkWrite(Ezusb::kWritePipe, chunk);
        // A zero-length packet ends a transfer whose last packet is full.
        if (ok && chunk.size() % Ezusb::kPacketSize == 0)
            ok = handle->EzusbBulkWrite(Ezusb::kWritePipe, QByteArray());
        if (!ok) {
            if (!terminate_)
                PostError(3, generation);
            break;
        }
    }
    writerFinished_ = true;
}

void TUSBThreads::PostError(int from, quint64 generation)
{
    Q_UNUSED(from);
    // Queued, because Close() joins the calling thread, which would otherwise wait for itself.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // When both threads fail, the first call closes the link and the second finds open_
            // false.
            if (generation != generation_ || !open_)
                return;
            if (OnError)
                OnError();
            Close();
        },
        Qt::QueuedConnection);
}

void TUSBThreads::PostData(quint64 generation)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != generation_ || !open_)
                return;
            if (OnData)
                OnData();
        },
        Qt::QueuedConnection);
}
