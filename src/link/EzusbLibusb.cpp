/*
 * Finds the attached adaptors through libusb, numbers them by their place on the bus and opens one
 * of them as a handle for blocking transfers. Opening lists the devices afresh, takes the n-th in
 * order and, when the adaptor runs its firmware, claims the interface with its bulk pipes. Bulk
 * transfers run in short slices so that another thread can end them through an atomic flag.
 * Arrivals and removals, whether from a libusb callback or from comparing lists, set a shared flag
 * that the main-thread timer turns into OnDeviceChange.
 */
#include "link/EzusbLibusb.h"

#include <QList>
#include <algorithm>
#include <libusb.h>
#include <vector>

namespace {
constexpr unsigned kTransferSlice = 250;   // ms; a blocked transfer looks at its abort flag this often
constexpr unsigned kControlTimeout = 1000;  // ms
constexpr uint8_t kAnchorRequest = 0xA0;   // the EZ-USB firmware load request

bool IsAdaptor(const libusb_device_descriptor& d)
{
    return d.idVendor == Ezusb::kVendor
           && (d.idProduct == Ezusb::kProductNoFirmware || d.idProduct == Ezusb::kProductRunning);
}

struct Place
{
    // Borrowed from the device list, so it must be used or opened before that list is freed.
    libusb_device* device;
    std::vector<uint8_t> key;  // bus, then the port path
};

// The attached adaptors in bus and port order.
std::vector<Place> Adaptors(libusb_device** list, ssize_t count)
{
    std::vector<Place> out;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != 0 || !IsAdaptor(d))
            continue;
        // Keys compare byte by byte: bus 1, port 2, then port 3 gives {1, 2, 3}, which sorts after
        // {1, 2} and before {1, 10}. The product number is not in the key, so loading firmware
        // does not move an adaptor in the order.
        Place p{list[i], {libusb_get_bus_number(list[i])}};
        uint8_t ports[8];
        // A negative result is an error; the loop then adds nothing and the key is the bus number
        // alone.
        const int n = libusb_get_port_numbers(list[i], ports, int(sizeof ports));
        for (int k = 0; k < n; ++k)
            p.key.push_back(ports[k]);
        out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(), [](const Place& a, const Place& b) { return a.key < b.key; });
    return out;
}

class TLibusbHandle : public TEzusbHandle
{
public:
    // Takes over the open handle and closes it in the destructor. An interface of -1 means none
    // was claimed, and an endpoint of 0 means the pipe does not exist, so transfers on it fail at
    // once.
    TLibusbHandle(libusb_device_handle* h, int interfaceNo, uint8_t in, uint8_t out)
        : h_(h), interface_(interfaceNo), in_(in), out_(out)
    {
    }
    ~TLibusbHandle() override
    {
        if (interface_ >= 0)
            libusb_release_interface(h_, interface_);
        libusb_close(h_);
    }

    bool EzusbCheckAlive() override
    {
        EzusbDescriptor d{};
        return EzusbGetDeviceDescriptor(d);
    }

    bool EzusbGetDeviceDescriptor(EzusbDescriptor& d) override
    {
        // A short answer counts as failure: callers read fixed offsets from all 18 bytes.
        return libusb_get_descriptor(h_, LIBUSB_DT_DEVICE, 0, d.data(), int(d.size())) == int(d.size());
    }

    bool EzusbBulkRead(int pipe, QByteArray& data, int maxSize) override
    {
        data.clear();
        if (pipe != Ezusb::kReadPipe || in_ == 0 || maxSize <= 0)
            return false;
        data.resize(maxSize);
        while (!aborted_[pipe]) {
            int got = 0;
            const int rc = libusb_bulk_transfer(h_, in_, reinterpret_cast<unsigned char*>(data.data()), maxSize,
                                                &got, kTransferSlice);
            got = std::clamp(got, 0, maxSize);
            // Bytes that arrived before the slice ran out are delivered, not dropped: if 64 of
            // 1440 came within 250 ms, the caller gets 64. A zero-length packet ends the read with
            // success and empty data. A timeout with nothing received goes round again and looks
            // at the abort flag.
            if (rc == 0 || (rc == LIBUSB_ERROR_TIMEOUT && got > 0)) {
                data.resize(got);
                return true;
            }
            if (rc != LIBUSB_ERROR_TIMEOUT)
                break;
        }
        data.clear();
        return false;
    }

    bool EzusbBulkWrite(int pipe, const QByteArray& data) override
    {
        if (pipe != Ezusb::kWritePipe || out_ == 0)
            return false;
        int done = 0;
        // The body runs at least once, so empty data still goes out as one zero-length packet.
        do {
            if (aborted_[pipe])
                return false;
            int sent = 0;
            auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData())) + done;
            const int rc = libusb_bulk_transfer(h_, out_, bytes, int(data.size()) - done, &sent, kTransferSlice);
            // A slice may time out after sending part of the data. With 512 of 1440 bytes sent,
            // the next round starts at byte 512 and asks for the remaining 928, so nothing is sent
            // twice.
            done += std::clamp(sent, 0, int(data.size()) - done);
            if (rc == 0 && done == data.size())
                return true;
            if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT)
                return false;
        } while (true);
    }

    bool EzusbAnchorDownload(quint16 address, const QByteArray& data) override
    {
        auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData()));
        // The target address travels in the request's value field and the index stays 0. The
        // result is the number of bytes moved or a negative error, so a partial write also reports
        // failure.
        const int rc = libusb_control_transfer(h_, uint8_t(LIBUSB_REQUEST_TYPE_VENDOR) | uint8_t(LIBUSB_ENDPOINT_OUT), kAnchorRequest,
                                               address, 0, bytes, uint16_t(data.size()), kControlTimeout);
        return rc == data.size();
    }

    bool EzusbAbortPipe(int pipe) override
    {
        if (pipe < 0 || pipe > 1)
            return false;
        // A transfer in progress notices the flag when its slice ends, up to 250 ms later.
        aborted_[pipe] = true;
        return true;
    }

private:
    libusb_device_handle* h_;
    int interface_;
    uint8_t in_;
    uint8_t out_;
    // Indexed by pipe number; atomic because the aborting thread is not the one in the transfer.
    std::atomic<bool> aborted_[2]{false, false};
};

// The first bulk IN and bulk OUT endpoints of the first interface that has
// them; the alternate setting that carries them is selected.
bool FindBulkPipes(libusb_device* device, int& interfaceNo, int& alt, uint8_t& in, uint8_t& out)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0 || !config)
        return false;
    bool found = false;
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting && !found; ++a) {
            const libusb_interface_descriptor& d = itf.altsetting[a];
            // Both endpoints must come from the same alternate setting, since one setting of an
            // interface is active at a time; they start afresh for each setting. Bit 7 of the
            // address gives the direction: 0x82 is IN, 0x02 is OUT.
            uint8_t bin = 0, bout = 0;
            for (int e = 0; e < d.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = d.endpoint[e];
                if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                    continue;
                if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) && !bin)
                    bin = ep.bEndpointAddress;
                else if (!(ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) && !bout)
                    bout = ep.bEndpointAddress;
            }
            if (bin && bout) {
                interfaceNo = d.bInterfaceNumber;
                alt = d.bAlternateSetting;
                in = bin;
                out = bout;
                found = true;
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

int HotplugCallback(libusb_context*, libusb_device*, libusb_hotplug_event, void* user)
{
    // Runs in whichever thread handles libusb events: only a flag is set.
    static_cast<std::atomic<bool>*>(user)->store(true);
    // Zero keeps the callback registered; libusb drops it on any other value.
    return 0;
}
}  // namespace

TLibusbDriver::TLibusbDriver(QObject* parent) : QObject(parent)
{
    // Without a context the timer is never started, so Poll cannot run, and EzusbOpen returns
    // null.
    if (libusb_init(&context_) != 0) {
        context_ = nullptr;
        return;
    }
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        hotplug_ = libusb_hotplug_register_callback(
                       context_,
                       libusb_hotplug_event(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
                       LIBUSB_HOTPLUG_NO_FLAGS, Ezusb::kVendor, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                       HotplugCallback, &changed_, &hotplugHandle_)
                   == LIBUSB_SUCCESS;
    }
    // The starting list keeps adaptors that are already attached from being reported as a change
    // on the first poll.
    if (!hotplug_)
        lastList_ = AdaptorList();
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(hotplug_ ? 200 : 1000);
}

TLibusbDriver::~TLibusbDriver()
{
    // The callback points at changed_, so it is removed before the context goes. Handles from
    // EzusbOpen must be destroyed before the driver, because libusb_exit expects all devices to be
    // closed.
    timer_.stop();
    if (!context_)
        return;
    if (hotplug_)
        libusb_hotplug_deregister_callback(context_, hotplugHandle_);
    libusb_exit(context_);
}

QByteArray TLibusbDriver::AdaptorList()
{
    QByteArray out;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0)
        return out;
    for (const Place& p : Adaptors(list, count)) {
        libusb_device_descriptor d{};
        libusb_get_device_descriptor(p.device, &d);
        out.append(reinterpret_cast<const char*>(p.key.data()), qsizetype(p.key.size()));
        // The product number shows a switch between the two firmware states. The device address
        // normally differs after a replug into the same port, so a removal and return between two
        // polls can still be seen.
        out.append(char(d.idProduct >> 8)).append(char(d.idProduct)).append(char(libusb_get_device_address(p.device)));
        out.append('|');
    }
    libusb_free_device_list(list, 1);
    return out;
}

void TLibusbDriver::Poll()
{
    if (hotplug_) {
        // A zero timeout handles the events already pending and returns without blocking the main
        // thread.
        timeval zero{0, 0};
        libusb_handle_events_timeout_completed(context_, &zero, nullptr);
    } else {
        const QByteArray now = AdaptorList();
        if (now != lastList_) {
            lastList_ = now;
            changed_ = true;
        }
    }
    // Several events since the last poll become one call. The flag is cleared before the hook
    // runs, so a change that comes during the hook is kept for the next poll.
    if (changed_.exchange(false) && OnDeviceChange)
        OnDeviceChange();
}

std::unique_ptr<TEzusbHandle> TLibusbDriver::EzusbOpen(const QString& name)
{
    if (!context_ || !name.startsWith(QLatin1String("Ezusb-")))
        return nullptr;
    bool ok = false;
    // Skips the six characters of the prefix: "Ezusb-3" gives 3, while a bare "Ezusb-" fails the
    // conversion.
    const int n = name.mid(6).toInt(&ok);
    if (!ok || n < 0)
        return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_, &list);
    if (count < 0)
        return nullptr;
    std::unique_ptr<TEzusbHandle> result;
    const std::vector<Place> adaptors = Adaptors(list, count);
    if (n < int(adaptors.size())) {
        libusb_device* device = adaptors[size_t(n)].device;
        libusb_device_descriptor d{};
        libusb_device_handle* h = nullptr;
        if (libusb_get_device_descriptor(device, &d) == 0 && libusb_open(device, &h) == 0) {
            if (d.idProduct == Ezusb::kProductNoFirmware) {
                // Only control transfers go to an adaptor without firmware.
                result = std::make_unique<TLibusbHandle>(h, -1, 0, 0);
            } else {
                int itf = 0, alt = 0;
                uint8_t in = 0, out = 0;
                // Set before the claim, so that libusb detaches a kernel driver when claiming and
                // gives the interface back to it on release.
                libusb_set_auto_detach_kernel_driver(h, 1);
                if (FindBulkPipes(device, itf, alt, in, out) && libusb_claim_interface(h, itf) == 0) {
                    if (alt == 0 || libusb_set_interface_alt_setting(h, itf, alt) == 0)
                        result = std::make_unique<TLibusbHandle>(h, itf, in, out);
                    else
                        libusb_release_interface(h, itf);
                }
                // No handle object took ownership, so the raw handle is closed here.
                if (!result)
                    libusb_close(h);
            }
        }
    }
    // Dropping the list's references does not harm an opened adaptor: the open handle holds its
    // own.
    libusb_free_device_list(list, 1);
    return result;
}
