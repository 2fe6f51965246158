// The session engine with the real serial port on a pseudo-terminal against
// the simulated device.

#include "support/SimFixture.h"

#include "link/ComSearcher.h"
#include "protocol/Bytes.h"
#include "protocol/Frame.h"

#include <QElapsedTimer>
#include <pty.h>
#include <unistd.h>

namespace {
QByteArray H(const char* hex) { return FromHexLine(QString::fromLatin1(hex)); }

struct ComRoad : SimFixture
{
    ComRoad()
    {
        sim.Device.AccessCode = 0xC3C2C1C0;
        ui.DefaultAccessCode = QString::number(0xC3C2C1C0u);
    }
};
}  // namespace

TEST_F(ComRoad, PortOpensAndShowsItsState)
{
    EXPECT_EQ(engine.PortState, TLinkState::Open);
    EXPECT_EQ(engine.ComStateText, "COM9");
    engine.SelectPort("COM5");  // not in the port list
    EXPECT_EQ(engine.PortState, TLinkState::Error);
    EXPECT_EQ(engine.ComStateText, "Ошибка");
    engine.SelectPort(QString());
    EXPECT_EQ(engine.PortName, "");
}

TEST_F(ComRoad, IdentificationWithLoginOnTheWire)
{
    engine.StartIdentification();
    ASSERT_TRUE(WaitUntil([&] { return sim.Device.Frames.size() >= 3 && engine.ConfigQueue.IsEmpty(); }));
    const QByteArray login = BuildDirectFrame(MakeLoginRequest(0xC3C2C1C0));
    const QByteArray expected = H("1B D0 04 07 00 00 E9 FE 00 00") + login + H("00 00") +
                                H("1B D0 04 07 00 00 E9 FE 00 00");
    EXPECT_EQ(HexLine(sim.Device.RawReceived), HexLine(expected));
    EXPECT_EQ(HexLine(login.left(10)), "1B D0 08 04 00 00 C0 C1 C2 C3 ");
    EXPECT_EQ(engine.DeviceInfo.TypeCode(), sim.Device.TypeCode);
}

TEST_F(ComRoad, BusyAndCrcErrorAreSentAgainAfterTheirWaits)
{
    engine.AccessCode = sim.Device.AccessCode;
    struct Case
    {
        int* fault;
        int wait;
    };
    for (const Case c : {Case{&sim.Device.Faults.Busy, 200}, Case{&sim.Device.Faults.CrcError, 100}}) {
        engine.QueueLogin();
        engine.SendNext();
        ASSERT_TRUE(WaitUntil([&] { return engine.ConfigQueue.IsEmpty() && sim.Device.LoggedIn(); }));
        Spin(20);
        *c.fault = 1;
        sim.Device.ClearLog();
        engine.QueueReadParam(17, 0);
        engine.SendNext();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(WaitUntil([&] { return engine.ConfigQueue.IsEmpty(); }));
        ASSERT_EQ(sim.Device.Frames.size(), 2);
        EXPECT_EQ(sim.Device.Frames[0], sim.Device.Frames[1]);
        EXPECT_GE(clock.elapsed(), c.wait);
    }
}

TEST_F(ComRoad, SilentDeviceEndsTheSessionAfterTenFrames)
{
    engine.ResponseTimeout = 60;
    engine.AccessCode = sim.Device.AccessCode;
    sim.Device.Faults.Silent = 100;
    engine.QueueReadParam(17, 0);
    engine.SendNext();
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 5000));
    EXPECT_EQ(ui.Messages, QStringList{"Нет ответа от прибора. Сеанс связи будет завершен!"});
    EXPECT_EQ(sim.Device.Frames.size(), 10);
    for (const QByteArray& f : sim.Device.Frames)
        EXPECT_EQ(f, BuildDirectFrame(MakeShortRequest(2, 17, 0)));
    EXPECT_EQ(engine.AccessCode, 0u);
}

TEST_F(ComRoad, SplitMergedGarbageAndWrongCrc)
{
    engine.AccessCode = sim.Device.AccessCode;
    sim.Device.SetSerial(4242);
    sim.Device.Faults.Split = 1;
    sim.Device.Faults.SplitPauseMs = 80;
    sim.Device.Faults.Garbage = H("00 1B 55 D0 13");
    engine.QueueLogin();
    engine.QueueReadParam(17, 0);
    engine.QueueReadParam(18, 0);
    bool done = false;
    engine.OnQueueEmpty = [&] { done = true; };
    engine.SendNext();
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(sim.Device.Frames.size(), 3);  // each request once

    // A reply with a wrong CRC is dropped; the time-out sends the head again.
    engine.ResponseTimeout = 100;
    sim.Device.ClearLog();
    sim.Device.Faults.CorruptCrc = 1;
    done = false;
    engine.QueueReadParam(17, 0);
    engine.OnQueueEmpty = [&] { done = true; };
    engine.SendNext();
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(sim.Device.Frames.size(), 2);
}

TEST_F(ComRoad, WrongAccessCodeIsReportedOnceAndEmptiesTheQueue)
{
    ui.DefaultAccessCode = QString("111");
    engine.StartIdentification();
    ASSERT_TRUE(WaitIdle());
    Spin(100);
    // The identity reply before the login names a model without a page yet.
    EXPECT_EQ(ui.Messages.count("Введен некорректный код доступа!"), 1);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(engine.AccessCode, 0u);
    EXPECT_EQ(sim.Device.Frames.size(), 2);  // identity, login
}

TEST_F(ComRoad, AutoSelectFindsTheAnsweringPort)
{
    engine.SelectPort(QString());
    // A second pseudo-terminal whose other side never answers.
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    {
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM8", QString::fromLatin1(name));
    }
    engine.AutoPort = true;
    engine.SelectPort("AUTO");
    EXPECT_EQ(engine.PortState, TLinkState::Error);
    ASSERT_TRUE(WaitUntil([&] { return engine.PortName == "COM9"; }, 3000));
    EXPECT_EQ(engine.PortState, TLinkState::Open);
    ::close(master);
    ::close(slave);
}
