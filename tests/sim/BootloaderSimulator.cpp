/*
 * Plays the device's half of a page-by-page firmware transfer. Ask sends the request for one page
 * and remembers it in current_; Receive cuts replies out of the byte stream, stores and confirms
 * the matching one, then calls Ask for the next page. The timer sends the open request again
 * through the attached transport. Once silent_ or Done is set, replies are still consumed but not
 * answered until PowerOn.
 */
#include "sim/BootloaderSimulator.h"

#include "protocol/BootFrames.h"
#include "protocol/Bytes.h"
#include "sim/SimTransport.h"

#include <QTimer>

TBootloaderSimulator::TBootloaderSimulator(QObject* parent) : QObject(parent)
{
    repeat_ = new QTimer(this);
    repeat_->setSingleShot(true);
    connect(repeat_, &QTimer::timeout, this, &TBootloaderSimulator::Repeat);
}

TBootloaderSimulator::~TBootloaderSimulator()
{
    // The responder set in Attach captures this object, so it must not outlive it.
    if (transport_)
        transport_->Responder = nullptr;
}

QByteArray TBootloaderSimulator::Frame(quint8 kind, int page) const
{
    BootFrame f;
    f.Kind = kind;
    f.SoftwareVersion = SoftwareVersion;
    f.HardwareMiddle = HardwareMiddle;
    f.HardwareLast = HardwareLast;
    f.HardwareFirst = HardwareFirst;
    // Twelve bits carry the page and four the flags: page 5 with PageFlags 0x3000 gives 0x3005.
    f.PageWord = quint16((page & 0x0FFF) | (PageFlags & 0xF000));
    return f.Bytes();
}

int TBootloaderSimulator::ReplySize() const
{
    // A page of 72 bytes counts as (72 - 8) / 2 = 32 words.
    return BootPageReplySize(PageSize < 8 ? 0 : (PageSize - 8) / 2);
}

QByteArray TBootloaderSimulator::Image() const
{
    QByteArray out;
    for (const auto& [page, bytes] : Pages)
        out += bytes;
    return out;
}

QList<TSimWrite> TBootloaderSimulator::PowerOn()
{
    // Pages and the sent-once fault flags are kept, so those faults do not come back on a second
    // start.
    buffer_.clear();
    silent_ = false;
    Done = false;
    return Ask(0);
}

QList<TSimWrite> TBootloaderSimulator::Ask(int page)
{
    current_ = page;
    QList<TSimWrite> out;
    if (page == FaultAtPage) {
        silent_ = true;
        out.append({Frame(BootFrame::Fault, page), 0});
        return out;
    }
    Requested.append(page);
    if (page == GarbageBeforePage && !garbageSent_) {
        garbageSent_ = true;
        out.append({QByteArray::fromHex("55A1B2"), 0});
    }
    if (page == BadCheckAtPage && !badCheckSent_) {
        badCheckSent_ = true;
        QByteArray bad = Frame(BootFrame::Requested, page);
        bad[10] = char(bad[10] ^ 0x5A);
        out.append({bad, 0});
    }
    out.append({Frame(BootFrame::Requested, page), 0});
    if (RepeatMs > 0)
        repeat_->start(RepeatMs);
    return out;
}

void TBootloaderSimulator::Repeat()
{
    if (silent_ || Done || current_ < 0 || !transport_)
        return;
    transport_->Schedule(Ask(current_));
}

QList<TSimWrite> TBootloaderSimulator::Receive(const QByteArray& bytes)
{
    QList<TSimWrite> out;
    buffer_ += bytes;
    const int size = ReplySize();
    for (;;) {
        const qsizetype start = buffer_.indexOf(char(BootFrame::Start));
        if (start < 0) {
            buffer_.clear();
            break;
        }
        buffer_.remove(0, start);
        if (buffer_.size() < size)
            break;
        QByteArray reply = buffer_.left(size);
        const quint8* p = UBytes(reply);
        const bool valid = p[1] == 0x03 && BootChecksum(p + 1, size - 3) == GetLe16(p + size - 2);
        if (!valid) {
            if (p[1] == 0x03)
                ++BadReplies;
            // Only the start byte goes, since a real reply may begin inside the rejected stretch.
            buffer_.remove(0, 1);
            continue;
        }
        buffer_.remove(0, size);
        if (silent_ || Done)
            continue;
        const quint16 word = GetLe16(p + 2);
        const int page = word & 0x0FFF;
        // The timer keeps running here, so the open request is still repeated.
        if (page != current_) {
            ++BadReplies;
            continue;
        }
        repeat_->stop();
        ReplyPageWords.append(word);
        Pages[page] = reply.mid(4, size - 6);
        out.append({Frame(BootFrame::Confirmed, page), 0});
        const int confirmed = int(Pages.size());
        if (page + 1 >= PageCount) {
            Done = true;
            continue;
        }
        // Checked after a confirmation, so 0 also goes silent only after the first page.
        if (StopAfter >= 0 && confirmed >= StopAfter) {
            silent_ = true;
            continue;
        }
        out += Ask(page + 1);
    }
    return out;
}

// The transport is kept as a bare pointer and must outlive this object.
void TBootloaderSimulator::Attach(TSimTransport& transport, bool powerOn)
{
    transport_ = &transport;
    transport.Responder = [this](const QByteArray& bytes) { return Receive(bytes); };
    if (powerOn)
        transport.Schedule(PowerOn());
}
