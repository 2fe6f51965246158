/*
 * Stands in for a USB adaptor driver by passing bytes between a test and the code under test
 * through shared adaptor state. The test attaches an adaptor to a numbered slot, and opening the
 * slot's name gives a handle that shares ownership of it, so both sides see the same queues and
 * switches. Handle calls take the adaptor's mutex, and its condition variable wakes a blocked
 * read. Attaching announces nothing by itself; the test calls Changed() for that.
 */
#pragma once
// A fake adaptor driver for tests: adaptors held in memory, each with its
// descriptor, the bulk data it will deliver, a record of every bulk write
// (zero-length packets included) and anchor download, and switches that
// make its transfers fail.  Reads block like the real pipe until data, a
// failure or an abort of the pipe.

#include "link/Ezusb.h"

#include <QList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

struct FakeAdaptor
{
    std::mutex m;
    std::condition_variable cv;
    quint16 vendor = Ezusb::kVendor;
    quint16 product = Ezusb::kProductRunning;
    quint16 release = Ezusb::kRelease;
    bool alive = true;
    bool failRead = false;
    bool failWrite = false;
    int failDownloadAt = -1;  // the index of the anchor download that fails
    std::deque<QByteArray> inbound;
    QList<QByteArray> written;
    QList<HexRecord> downloads;
    // Called in the writer's thread with every bulk write.
    std::function<void(const QByteArray&)> onWrite;

    // One call makes one packet: each queued array is handed out by a single bulk read, never
    // joined with the next.
    void Deliver(const QByteArray& bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            inbound.push_back(bytes);
        }
        cv.notify_all();
    }
    // The switch stays on, and reads fail from then on even when packets are still queued.
    void FailReads()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            failRead = true;
        }
        cv.notify_all();
    }
    QList<QByteArray> Written()
    {
        std::lock_guard<std::mutex> lock(m);
        return written;
    }
    QList<HexRecord> Downloads()
    {
        std::lock_guard<std::mutex> lock(m);
        return downloads;
    }
};

class FakeEzusbHandle : public TEzusbHandle
{
public:
    explicit FakeEzusbHandle(std::shared_ptr<FakeAdaptor> a) : a_(std::move(a)) {}
    bool EzusbCheckAlive() override
    {
        std::lock_guard<std::mutex> lock(a_->m);
        return a_->alive;
    }
    bool EzusbGetDeviceDescriptor(EzusbDescriptor& d) override
    {
        std::lock_guard<std::mutex> lock(a_->m);
        if (!a_->alive)
            return false;
        d = {};
        d[0] = 18;
        d[1] = 1;
        // Low byte first, as USB descriptors store words: 0x1234 put at 8 gives d[8] = 0x34 and
        // d[9] = 0x12.
        const auto put = [&d](int at, quint16 v) {
            d[at] = quint8(v);
            d[at + 1] = quint8(v >> 8);
        };
        put(8, a_->vendor);
        put(10, a_->product);
        put(12, a_->release);
        return true;
    }
    bool EzusbBulkRead(int pipe, QByteArray& data, int maxSize) override
    {
        std::unique_lock<std::mutex> lock(a_->m);
        a_->cv.wait(lock, [&] { return !a_->inbound.empty() || a_->failRead || aborted_[pipe & 1]; });
        // Failure and abort are tested before the queue, so a woken read leaves waiting packets
        // where they are.
        if (a_->failRead || aborted_[pipe & 1] || pipe != Ezusb::kReadPipe)
            return false;
        // The whole packet is popped even when cut: 100 bytes read with maxSize 64 give 64, and
        // the other 36 are dropped.
        data = a_->inbound.front().left(maxSize);
        a_->inbound.pop_front();
        return true;
    }
    bool EzusbBulkWrite(int pipe, const QByteArray& data) override
    {
        std::function<void(const QByteArray&)> sink;
        {
            std::lock_guard<std::mutex> lock(a_->m);
            if (a_->failWrite || aborted_[pipe & 1] || pipe != Ezusb::kWritePipe)
                return false;
            a_->written.append(data);
            sink = a_->onWrite;
        }
        // Called with the mutex released, so the callback may call Deliver() to answer; under the
        // non-recursive lock that would deadlock.
        if (sink)
            sink(data);
        return true;
    }
    bool EzusbAnchorDownload(quint16 address, const QByteArray& data) override
    {
        std::lock_guard<std::mutex> lock(a_->m);
        // A refused download is not recorded, so the count stands still: with 2, two succeed and
        // each later one fails until the switch changes.
        if (a_->failDownloadAt == a_->downloads.size())
            return false;
        a_->downloads.append(HexRecord{address, data});
        return true;
    }
    bool EzusbAbortPipe(int pipe) override
    {
        {
            std::lock_guard<std::mutex> lock(a_->m);
            aborted_[pipe & 1] = true;
        }
        a_->cv.notify_all();
        return true;
    }

private:
    std::shared_ptr<FakeAdaptor> a_;
    // Belongs to this handle but is guarded by the adaptor's mutex; nothing resets it, so reading
    // again after an abort takes a newly opened handle.
    bool aborted_[2]{false, false};
};

class FakeEzusbDriver : public TEzusbDriver
{
public:
    // adaptors[n] answers to "Ezusb-n"; null: nothing attached there.
    std::vector<std::shared_ptr<FakeAdaptor>> adaptors;
    int opens = 0;

    std::shared_ptr<FakeAdaptor> Attach(int n, quint16 product = Ezusb::kProductRunning)
    {
        if (int(adaptors.size()) <= n)
            adaptors.resize(size_t(n) + 1);
        // A slot attached again gets a fresh adaptor, while handles already open keep the old one.
        adaptors[size_t(n)] = std::make_shared<FakeAdaptor>();
        adaptors[size_t(n)]->product = product;
        return adaptors[size_t(n)];
    }
    void Changed()
    {
        if (OnDeviceChange)
            OnDeviceChange();
    }
    std::unique_ptr<TEzusbHandle> EzusbOpen(const QString& name) override
    {
        // Counts failed attempts too.
        ++opens;
        bool ok = false;
        const int n = name.mid(6).toInt(&ok);
        if (!name.startsWith(QLatin1String("Ezusb-")) || !ok || n < 0 || n >= int(adaptors.size())
            || !adaptors[size_t(n)])
            return nullptr;
        return std::make_unique<FakeEzusbHandle>(adaptors[size_t(n)]);
    }
};
