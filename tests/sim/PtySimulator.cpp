/*
 * Puts the simulated device behind a pseudo-terminal whose non-blocking master side is driven by
 * two socket notifiers. Bytes read from the master go to Received(), and answers come in through
 * SendBytes() to out_, which WriteMaster() drains as far as the terminal takes them. Stop() is the
 * common cleanup: the destructor runs it, and so does Start(), both before it opens anything and
 * after a failed step. A countdown fed by frameReceived can silence the device and then stop the
 * line.
 */
#include "sim/PtySimulator.h"

#include <QSocketNotifier>

#include <limits>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

TPtySimulator::TPtySimulator(QObject* parent) : TSimTransport(parent) {}

TPtySimulator::~TPtySimulator()
{
    Stop();
}

bool TPtySimulator::Start(QString* error)
{
    Stop();
    const auto fail = [&](const char* step) {
        // The message is built before Stop(), since closing the descriptors could overwrite errno.
        if (error)
            *error = QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        Stop();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail("unlockpt");
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0)
        return fail("ptsname");
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return fail("open");
    // Raw line: no echo, no line editing, no character translation.
    termios tio {};
    if (::tcgetattr(slave_, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    // ReadMaster() reads until the terminal has nothing more, so on a blocking master its last
    // read would hang the event loop.
    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

    slavePath_ = QString::fromLocal8Bit(name);
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &TPtySimulator::ReadMaster);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    // A terminal with room is ready for writing all the time, so this notifier is on only while
    // out_ holds bytes that were not taken.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &TPtySimulator::WriteMaster);
    return true;
}

void TPtySimulator::Stop()
{
    DropPending();
    // The notifiers go before the descriptors they watch are closed; otherwise they would watch a
    // closed or reused number.
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    out_.clear();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
    slavePath_.clear();
}

void TPtySimulator::VanishAfter(int requests, bool lineGoes)
{
    vanishLeft_ = requests;
    vanishLineGoes_ = lineGoes;
    if (requests < 0)
        Device.Faults.Silent = 0;
    // Connected once for the object's life: a second connection would count each request twice.
    if (!vanishHooked_) {
        vanishHooked_ = true;
        connect(this, &TSimTransport::frameReceived, this, &TPtySimulator::CountTowardsVanishing);
    }
    if (vanishLeft_ == 0)
        Device.Faults.Silent = std::numeric_limits<int>::max();
}

void TPtySimulator::CountTowardsVanishing()
{
    if (vanishLeft_ < 0)
        return;
    // With a count of 2, the first request leaves 1, the second leaves 0 and silences the device,
    // and the third finds 0 and goes on to the part below.
    if (vanishLeft_ > 0) {
        // This one is answered; from the last one on, none is.
        if (--vanishLeft_ == 0)
            Device.Faults.Silent = std::numeric_limits<int>::max();
        return;
    }
    // The request left unanswered: the line goes once the reading is done.
    vanishLeft_ = -1;
    if (!vanishLineGoes_)
        return;
    // Queued, because Stop() deletes the read notifier and closes the master, which ReadMaster()
    // may still be using further up the stack. Silent is cleared so that the device answers again
    // after a new Start().
    QMetaObject::invokeMethod(
        this,
        [this] {
            Stop();
            Device.Faults.Silent = 0;
            Q_EMIT vanished();
        },
        Qt::QueuedConnection);
}

void TPtySimulator::ReadMaster()
{
    char block[512];
    for (;;) {
        const ssize_t n = ::read(master_, block, sizeof block);
        if (n > 0) {
            Received(QByteArray(block, int(n)));
            if (master_ < 0)
                return;  // stopped by a handler
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A line that is gone stays ready for reading, so the notifier would otherwise fire
        // without end.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && readNotifier_)
            readNotifier_->setEnabled(false);  // the line is gone
        return;
    }
}

void TPtySimulator::SendBytes(const QByteArray& bytes)
{
    if (master_ < 0)
        return;
    out_.append(bytes);
    WriteMaster();
}

void TPtySimulator::WriteMaster()
{
    while (!out_.isEmpty()) {
        const ssize_t n = ::write(master_, out_.constData(), size_t(out_.size()));
        if (n > 0) {
            // The terminal may take only a part; the rest stays at the front of out_ and keeps its
            // order.
            out_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        out_.clear();  // the line is gone
        break;
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
}
