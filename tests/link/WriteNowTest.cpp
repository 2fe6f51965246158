// A request is on the line when Send returns, not at a later turn of the
// event loop: nothing that loop would run first (a repaint) delays it.

#include "Wait.h"
#include "link/IOUnit.h"
#include "protocol/Bytes.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
struct Pty
{
    int master = -1;
    int slave = -1;
    QString path;
    Pty()
    {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = QString::fromLocal8Bit(name);
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    // What the program has put on the line so far, without waiting.
    QByteArray Take() const
    {
        QByteArray out;
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }
};
}  // namespace

TEST(WriteNow, SendIsOnTheLineBeforeTheEventLoopRuns)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    TIOUnit unit;
    QString error;
    ASSERT_TRUE(unit.Open(pty.path, 9600, &error)) << error.toStdString();
    int writesDone = 0;
    unit.OnWriteDone = [&](TIOUnit*) { ++writesDone; };

    const QByteArray first = FromHexLine("1B D0 04 07 00 00 E9 FE");
    const QByteArray second = FromHexLine("1B D0 06 01 11 00 AA BB");
    unit.Send(first);
    EXPECT_EQ(pty.Take(), first + QByteArray(2, '\0'));
    // A second request right after the first, still without the loop.
    unit.Write(second);
    EXPECT_EQ(pty.Take(), second);

    // The write's completion is still reported through the loop.
    EXPECT_TRUE(WaitUntil([&] { return writesDone > 0 && unit.TransmitBuffer.isEmpty(); }, 3000));
}
