// The receiver's TCP channel: frame cutting at the byte level, and the
// registration, queueing and reconnecting against the simulated receiver on
// loopback.

#include "Wait.h"
#include "link/ControlUnit.h"
#include "protocol/Bytes.h"
#include "protocol/Crc16.h"
#include "protocol/Frame.h"
#include "sim/ReceiverSimulator.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
// A frame is 2 sync bytes, 8 header bytes, the payload and 2 CRC bytes, so its size is length +
// 12. The split positions in the tests below rely on this.
QByteArray Frame(quint8 length, quint8 port = PortConfig, quint8 fill = 0x11)
{
    NetFrameHeader h;
    h.firstHop = 4095;
    h.destination = 4095;
    h.source = 5;
    h.port = port;
    h.frameClass = 1;
    return BuildNetFrame(h, QByteArray(length, char(fill)));
}

// Keeps a copy of each delivered packet, as the handler gets just a pointer and a length. Attach
// stores this object's address in the channel, so it must stay in place while packets can arrive.
struct Collect
{
    QList<QByteArray> packets;
    void Attach(TControlSenderThread& c)
    {
        c.OnPacket = [this](TControlSenderThread*, const quint8* d, int n) {
            packets.append(QByteArray(reinterpret_cast<const char*>(d), n));
        };
    }
};
}  // namespace

TEST(ControlChannelFrames, WholeSplitMergedAndGarbage)
{
    const QByteArray a = Frame(6);
    const QByteArray b = Frame(86);  // an 80-byte record reply: 96 bytes after the sync
    const QByteArray big = Frame(255);
    struct Case
    {
        const char* name;
        QList<QByteArray> reads;
        QList<QByteArray> expected;
    };
    // Expected packets include the sync bytes even when the input had none, so the channel puts
    // them back. The header split at 9 leaves 7 of the 8 header bytes in the first read, too few
    // to know the whole frame.
    const Case cases[] = {
        {"one", {a}, {a}},
        {"two in one read", {a + b}, {a, b}},
        {"one in three reads", {b.left(5), b.mid(5, 40), b.mid(45)}, {b}},
        {"split inside the header", {a.left(9), a.mid(9)}, {a}},
        {"largest payload", {big.left(100), big.mid(100)}, {big}},
        {"without sync bytes", {a.mid(2)}, {a}},
        {"garbage ahead", {FromHexLine("00 13 A5 77") + a}, {a}},
    };
    for (const Case& c : cases) {
        // Never started: Received() is fed by hand, so the cutting is tested without a socket.
        TControlSenderThread channel(4095);
        Collect got;
        got.Attach(channel);
        for (const QByteArray& r : c.reads)
            channel.Received(r);
        EXPECT_EQ(got.packets, c.expected) << c.name;
        // Leftover bytes would be glued to the front of the next read.
        EXPECT_TRUE(channel.ReceiveBuffer().isEmpty()) << c.name;
    }
}

TEST(ControlChannelFrames, BadFramesAreNeverDelivered)
{
    QByteArray badCrc = Frame(6);
    // One flipped bit in the last byte, the high byte of the CRC.
    badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x40);
    QByteArray portZero = Frame(6);
    // The port is byte 6 of the header, behind the 2 sync bytes.
    portZero[2 + 6] = 0;
    {
        // Recompute the CRC so that only the port byte is wrong.
        QByteArray body = portZero.mid(2, portZero.size() - 4);
        portZero = QByteArray(2, char(kNetSync)) + body;
        // The CRC covers header and payload without the sync bytes, and is appended low byte
        // first.
        const quint16 crc = CRC16(body);
        portZero.append(char(crc & 0xFF));
        portZero.append(char(crc >> 8));
    }
    const QByteArray good = Frame(4);
    for (const QByteArray& bad : {badCrc, portZero}) {
        TControlSenderThread channel(4095);
        Collect got;
        got.Attach(channel);
        // Both arrive in one read, so rejecting the bad frame must not swallow the good one behind
        // it.
        channel.Received(bad + good);
        ASSERT_EQ(got.packets.size(), 1);
        EXPECT_EQ(got.packets[0], good);
    }
    // Called directly on the bytes after the sync; a wrong CRC and a zero port both give 1.
    EXPECT_EQ(TControlSenderThread::ExtractFrame(UBytes(badCrc) + 2, int(badCrc.size()) - 2, nullptr), 1);
    EXPECT_EQ(TControlSenderThread::ExtractFrame(UBytes(portZero) + 2, int(portZero.size()) - 2, nullptr), 1);
}

TEST(ControlChannelFrames, SendKeepsReceivedBytes)
{
    TControlSenderThread channel(4095);
    Collect got;
    got.Attach(channel);
    const QByteArray a = Frame(20);
    // These 12 bytes are sync, header and 2 bytes of payload. The channel is not open, so Send()
    // just queues, and it must leave this half frame in the buffer.
    channel.Received(a.left(12));
    channel.Send(Frame(2));
    channel.Received(a.mid(12));
    ASSERT_EQ(got.packets.size(), 1);
    EXPECT_EQ(got.packets[0], a);
}

namespace {
struct ReceiverChannel : ::testing::Test
{
    // Declared ahead of the channel, so the channel is destroyed while the receiver still exists.
    TReceiverSimulator receiver;
    std::unique_ptr<TControlSenderThread> channel;
    Collect got;
    int opens = 0;
    QStringList errors;

    void SetUp() override
    {
        ASSERT_TRUE(receiver.Listen());
        Make(3001);
    }
    // Replaces the channel and connects its handlers but does not start it, so a test can queue
    // frames or change settings before Resume(). The receiver has to be listening already, as its
    // port is read here.
    void Make(quint32 address)
    {
        channel = std::make_unique<TControlSenderThread>(address);
        channel->Port = receiver.Port();
        // Both sides must agree on this byte, or the registration counts as refused.
        channel->EndMark = receiver.EndMark;
        got.Attach(*channel);
        channel->OnChannelOpen = [this](TControlSenderThread*) { ++opens; };
        channel->OnError = [this](const QString& text, TControlSenderThread*) { errors << text; };
    }
};
}  // namespace

TEST_F(ReceiverChannel, RegistersAndSendsWhatWasQueuedInOrder)
{
    const QByteArray first = Frame(3, PortConfig, 0x01);
    const QByteArray second = Frame(5, PortControl, 0x02);
    channel->Send(first);
    channel->Send(second);
    channel->Send(first);  // resent by the time-out while waiting: kept once
    EXPECT_EQ(channel->QueueSize(), 2);
    channel->Resume();
    ASSERT_TRUE(WaitUntil([&] { return receiver.Frames.size() == 2; }, 3000));
    ASSERT_EQ(receiver.Registrations.size(), 1);
    // The address 3001 is 0x0BB9 and travels as B9 0B 00 00, behind 52 45 47, the letters REG.
    EXPECT_EQ(HexLine(receiver.Registrations[0]),
              HexLine(FromHexLine("52 45 47 00 00 B9 0B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A")));
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(channel->IsOpen());
    // The receiver records frames without the two sync bytes, hence mid(2).
    EXPECT_EQ(receiver.Frames[0], first.mid(2));
    EXPECT_EQ(receiver.Frames[1], second.mid(2));
    EXPECT_EQ(channel->QueueSize(), 0);
    EXPECT_TRUE(errors.isEmpty());
    // While open every frame goes out, the same one again too.
    channel->Send(first);
    channel->Send(first);
    ASSERT_TRUE(WaitUntil([&] { return receiver.Frames.size() == 4; }, 3000));
    // Leaves time for a surplus frame to arrive before the count is checked again.
    Spin(50);
    EXPECT_EQ(receiver.Frames.size(), 4);
}

TEST_F(ReceiverChannel, SplitAndMergedSegmentsAreEachDeliveredOnce)
{
    channel->Resume();
    // Both ends are awaited, since the data is sent from the receiver's side and needs its client.
    ASSERT_TRUE(WaitUntil([&] { return channel->IsOpen() && receiver.HasClient(); }, 3000));
    const QByteArray a = Frame(86);
    const QByteArray b = Frame(7);
    receiver.SendRaw(a + b);
    ASSERT_TRUE(WaitUntil([&] { return got.packets.size() == 2; }, 3000));
    receiver.SendRaw(a, {10, 40});
    ASSERT_TRUE(WaitUntil([&] { return got.packets.size() == 3; }, 3000));
    Spin(100);
    EXPECT_EQ(got.packets, (QList<QByteArray>{a, b, a}));
}

TEST_F(ReceiverChannel, RefusedRegistrationReconnectsOnTheCadence)
{
    // Any value but the end mark is a refusal; the cast wraps 0xFF + 1 to 0.
    receiver.AnswerByte = quint8(receiver.EndMark + 1);
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&receiver, &TReceiverSimulator::registered, [&] { times << clock.elapsed(); });
    channel->Resume();
    ASSERT_TRUE(WaitUntil([&] { return times.size() >= 4; }, 5000));
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(errors.isEmpty());  // the refusal is reported
    // Gaps between neighbours are measured, as the first registration has no predecessor. The
    // lower bound catches a reconnect without a pause, which would flood the receiver.
    for (int i = 1; i < times.size(); ++i) {
        const qint64 gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 500) << i;
        EXPECT_LE(gap, 1500) << i;  // 550 nominal; timers run late on a loaded machine
    }
}

TEST_F(ReceiverChannel, ConnectionFailureIsReportedAndRetried)
{
    // Saved before Close(), and set again after Make(), which takes whatever port the closed
    // receiver reports.
    const quint16 port = receiver.Port();
    channel.reset();
    receiver.Close();  // nothing listens on the port any more
    Make(1);
    channel->Port = port;
    channel->Resume();
    ASSERT_TRUE(WaitUntil([&] { return errors.size() >= 2; }, 4000));
    EXPECT_TRUE(errors[0].startsWith("TControlSenderThread!!!!::"));
    channel->Stop();
    const int before = int(errors.size());
    // Longer than the nominal 550 ms between attempts, so a retry still pending after Stop() would
    // show up as another error.
    Spin(700);
    EXPECT_EQ(errors.size(), before);  // stopped: no further attempts
}

TEST_F(ReceiverChannel, StopAndDestroyFromInsideACallback)
{
    // The count goes up after Stop(), so the wait below ends only when Stop() has returned inside
    // the callback.
    channel->OnChannelOpen = [this](TControlSenderThread* c) {
        c->Stop();
        ++opens;
    };
    channel->Resume();
    ASSERT_TRUE(WaitUntil([&] { return opens == 1; }, 3000));
    Spin(700);
    EXPECT_EQ(receiver.Registrations.size(), 1);
    EXPECT_FALSE(channel->IsOpen());
    // A packet handler that ends the channel stops the delivery there.
    Make(2);
    // The channel holds the handler that is running, so reset() is the last statement and nothing
    // captured is used after it. opens goes on from 1.
    channel->OnPacket = [this](TControlSenderThread*, const quint8*, int) {
        ++opens;
        channel.reset();
    };
    const QByteArray a = Frame(3);
    // Two frames in one read: after the first the channel is gone, and Received() must return
    // without touching its members. A second delivery would make opens 3.
    channel->Received(a + a);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(channel, nullptr);
}
