#pragma once
// The adaptor driver on libusb-1.0.  "Ezusb-n" is the n-th attached adaptor
// (vendor 0x0547, with or without its firmware) in bus and port order.
// Adaptor arrival and removal come from libusb's hotplug callback where the
// platform has it, else from a timer that compares the attached adaptors;
// either way OnDeviceChange runs in the main thread.

#include "link/Ezusb.h"

#include <QObject>
#include <QTimer>
#include <atomic>

struct libusb_context;

class TLibusbDriver : public QObject, public TEzusbDriver
{
public:
    explicit TLibusbDriver(QObject* parent = nullptr);
    ~TLibusbDriver() override;

    // libusb could not start: nothing opens.
    bool Available() const { return context_ != nullptr; }
    std::unique_ptr<TEzusbHandle> EzusbOpen(const QString& name) override;

private:
    void Poll();
    QByteArray AdaptorList();

    libusb_context* context_ = nullptr;
    int hotplugHandle_ = 0;
    bool hotplug_ = false;
    std::atomic<bool> changed_{false};
    QByteArray lastList_;
    QTimer timer_;
};
