#pragma once
// The RS232-USB adaptor link.  The object claims one adaptor name at
// construction, opens that adaptor (loading the adaptor's own firmware when
// it comes up without it), and runs a reader and a writer thread on the bulk
// pipes.  The threads never call the owner: they queue notices ("error",
// "data") that the main thread handles in order, so every hook runs in the
// main thread.  Frames go out through Send and come in through Receive.

#include "link/Ezusb.h"
#include "link/FrameLink.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A QObject only as the context of the queued notices: it declares no signals.
class TUSBThreads : public QObject, public TFrameLink
{
public:
    // Claims the first free name "Ezusb-0".."Ezusb-9" with a lock file in
    // lockFolder; throws std::runtime_error("Все переходы RS232-USB заняты!")
    // when all are held.  A name other than the first is told through
    // showMessage.  The driver outlives the object.
    TUSBThreads(TEzusbDriver& driver, const QString& lockFolder,
                const std::function<void(const QString&)>& showMessage, QObject* parent = nullptr);
    ~TUSBThreads() override;

    QString DeviceName() const { return deviceName_; }
    bool IsOpen() const { return open_; }

    // Opens the adaptor; the result is whether it is open.
    bool Open();
    void Close();
    // A frame of 1..1440 bytes goes to the writer; any other is dropped
    // silently.  Nothing happens while closed.
    void Send(const QByteArray& frame) override;
    // Moves the oldest received chunk into out; false when there is none or
    // the link is closed.
    bool Receive(QByteArray& out);
    void StopThreads();
    // Adaptors came or went: a closed link tries to open (when the owner
    // wants it open).
    void DeviceChanged();

    // The adaptor firmware (Intel HEX) for an adaptor that comes up without it.
    QString FirmwarePath;

    // Hooks, run in the main thread.
    std::function<void()> OnError;
    std::function<void()> OnOpen;
    std::function<void()> OnClose;
    std::function<void()> OnData;
    // A text for the user: the firmware is missing or did not load.
    std::function<void(const QString&)> OnNotice;
    // Asked before a device change opens the link; unset: always open.
    std::function<bool()> OpenOnDeviceChange;

    static const char* const kAllBusy;

private:
    bool CreateThreads();
    void ReaderBody(TEzusbHandle* handle, quint64 generation);
    void WriterBody(TEzusbHandle* handle, quint64 generation);
    void PostError(int from, quint64 generation);
    void PostData(quint64 generation);
    void LoadFirmware(TEzusbHandle& handle);
    void Notice(const QString& text);

    TEzusbDriver& driver_;
    std::unique_ptr<TEzusbHandle> handle_;
    QString deviceName_;
    int lockFd_ = -1;
    bool open_ = false;
    QString lastNotice_;

    // One generation per opened link: notices of an earlier one are ignored.
    quint64 generation_ = 0;
    std::thread reader_;
    std::thread writer_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> readerFinished_{true};
    std::atomic<bool> writerFinished_{true};
    std::mutex inLock_;
    std::deque<QByteArray> inChunks_;
    std::mutex outLock_;
    std::condition_variable wake_;
    bool wakeSet_ = false;
    std::deque<QByteArray> outChunks_;
};
