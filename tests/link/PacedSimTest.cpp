// The simulator's paced line: a request counts as received when its last
// byte would have arrived, and the reply's bytes follow at the line's speed.

#include "Wait.h"
#include "link/IOUnit.h"
#include "protocol/Bytes.h"
#include "sim/PtySimulator.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(PacedSimulator, RepliesTakeTheLinesTime)
{
    TPtySimulator sim;
    sim.PaceBaud = 9600;
    sim.Device.TypeCode = 65;
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    TIOUnit unit;
    ASSERT_TRUE(unit.Open(sim.SlavePath(), 9600, &error)) << error.toStdString();
    QSignalSpy sent(&sim, &TSimTransport::bytesSent);
    QList<qint64> arrivals;
    QElapsedTimer clock;
    unit.OnData = [&](TIOUnit*, QByteArray& buffer) {
        arrivals << clock.elapsed();
        Q_UNUSED(buffer);
    };
    const QByteArray probe = FromHexLine("1B D0 04 07 00 00 E9 FE");  // the type code read
    const QByteArray reply = FromHexLine("1B D0 06 07 00 00 41 00");
    clock.start();
    unit.Send(probe);
    ASSERT_TRUE(WaitUntil([&] { return unit.ReceiveBuffer.size() >= reply.size() + 2; }, 3000));
    EXPECT_TRUE(unit.ReceiveBuffer.startsWith(reply));
    // Ten request bytes (with the two zero bytes) and ten reply bytes at
    // 1.04 ms each: nothing of the reply before the request is through, the
    // last of it not before both are.  (A busy machine only delays the
    // reading, so these are lower bounds; how the bytes coalesce depends on
    // when the reader runs.)
    ASSERT_FALSE(arrivals.isEmpty());
    EXPECT_GE(arrivals.first(), 10);
    EXPECT_GE(arrivals.last(), 20);
    // The whole reply is reported once.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(0).toByteArray(), unit.ReceiveBuffer.left(sent.at(0).at(0).toByteArray().size()));
}
