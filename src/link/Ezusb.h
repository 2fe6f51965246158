#pragma once
// The RS232-USB adaptor (an EZ-USB chip) as the link sees it: a small driver
// interface that the libusb backend implements for real adaptors and a fake
// implements for tests.  Adaptors are named "Ezusb-0".."Ezusb-9": the name's
// digit is the adaptor's place among the attached adaptors.
//
// All calls are synchronous.  A handle may be used from the reader, the
// writer and the main thread at once; EzusbAbortPipe releases a transfer
// blocked on that pipe in another thread.

#include "link/IntelHex.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace Ezusb {
constexpr quint16 kVendor = 0x0547;
constexpr quint16 kProductNoFirmware = 0x1485;
constexpr quint16 kProductRunning = 0x0485;
constexpr quint16 kRelease = 0x0000;
constexpr int kReadPipe = 0;
constexpr int kWritePipe = 1;
constexpr int kReadSize = 1440;     // one bulk read asks for this much
constexpr int kMaxFrame = 1440;     // the largest frame Send takes
constexpr int kPacketSize = 64;     // a chunk of a multiple of this ends with a zero-length packet
constexpr quint16 kCpuControl = 0x7F92;  // the 8051's reset register
}  // namespace Ezusb

using EzusbDescriptor = std::array<quint8, 18>;

// One opened adaptor.  Closing is destruction.
class TEzusbHandle
{
public:
    virtual ~TEzusbHandle() = default;
    // The adaptor answers: the libusb backend has no driver version or frame
    // number to ask, so an adaptor that opens and answers its descriptor is alive.
    virtual bool EzusbCheckAlive() = 0;
    virtual bool EzusbGetDeviceDescriptor(EzusbDescriptor& descriptor) = 0;
    // Blocks until data, an error or an abort of the pipe; data may be empty.
    virtual bool EzusbBulkRead(int pipe, QByteArray& data, int maxSize) = 0;
    // Writes the bytes (none: a zero-length packet).
    virtual bool EzusbBulkWrite(int pipe, const QByteArray& data) = 0;
    // Places the bytes at the address of the adaptor's memory.
    virtual bool EzusbAnchorDownload(quint16 address, const QByteArray& data) = 0;
    // Releases a transfer blocked on the pipe; later transfers on it fail
    // until the handle is closed.
    virtual bool EzusbAbortPipe(int pipe) = 0;
};

// The driver: opens adaptors by name and tells when adaptors come and go.
class TEzusbDriver
{
public:
    virtual ~TEzusbDriver() = default;
    // Null when no adaptor answers to the name.
    virtual std::unique_ptr<TEzusbHandle> EzusbOpen(const QString& name) = 0;
    // Called in the main thread when adaptors were plugged in or removed.
    std::function<void()> OnDeviceChange;
};

// The descriptor's vendor, product and release number match.
bool EzusbIsDevice(TEzusbHandle& handle, quint16 vendor, quint16 product, quint16 release);
// Holds (true) or runs (false) the adaptor's CPU.
bool EzusbResetCpu(TEzusbHandle& handle, bool hold);
// Holds the CPU, downloads every data record at its address, releases the
// CPU.  Nothing is downloaded unless the image parses whole; the CPU is
// released only when every record went down.  False with a message in
// error otherwise.
bool EzusbDownloadFirmware(TEzusbHandle& handle, const QByteArray& hexImage, QString& error);
