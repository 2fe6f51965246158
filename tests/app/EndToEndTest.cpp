// The session engine with the real serial port on a pseudo-terminal against
// the simulated device.

#include "support/SimFixture.h"
#include "support/StandInPage.h"

#include "app/engine/ModelTable.h"
#include "link/ComSearcher.h"
#include "pages/CommForm.h"
#include "protocol/Bytes.h"
#include "protocol/Frame.h"

#include <QElapsedTimer>
#include <pty.h>
#include <unistd.h>

namespace {
QByteArray H(const char* hex) { return FromHexLine(QString::fromLatin1(hex)); }

// Gives both sides the same access code, the device as a number and the interface as decimal text,
// so a login with the default code succeeds unless a test changes one of them.
struct ComRoad : SimFixture
{
    // The simulated device's type (65) needs a page, or its first identity
    // reply ends the exchange.
    TStandInPage standIn{"TVarskXeb"};
    ComRoad()
    {
        sim.Device.AccessCode = 0xC3C2C1C0;
        ui.DefaultAccessCode = QString::number(0xC3C2C1C0u);
    }
    // The page is detached while standIn still exists: members of this struct are destroyed before
    // the base class.
    ~ComRoad() override { engine.SetPage(nullptr); }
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
    // An empty queue alone would not prove that all three frames went out, so the frame count is
    // awaited too.
    ASSERT_TRUE(WaitUntil([&] { return sim.Device.Frames.size() >= 3 && engine.ConfigQueue.IsEmpty(); }));
    const QByteArray login = BuildDirectFrame(MakeLoginRequest(0xC3C2C1C0));
    // The login goes out between two identity requests of the same bytes: the engine asks again
    // once it has logged in.
    const QByteArray expected = H("1B D0 04 07 00 00 E9 FE 00 00") + login + H("00 00") +
                                H("1B D0 04 07 00 00 E9 FE 00 00");
    EXPECT_EQ(HexLine(sim.Device.RawReceived), HexLine(expected));
    // The length 08 is 4 plus the four code bytes, and 0xC3C2C1C0 travels low byte first.
    EXPECT_EQ(HexLine(login.left(10)), "1B D0 08 04 00 00 C0 C1 C2 C3 ");
    EXPECT_EQ(engine.DeviceInfo.TypeCode(), sim.Device.TypeCode);
}

TEST_F(ComRoad, BusyAndCrcErrorAreSentAgainAfterTheirWaits)
{
    engine.AccessCode = sim.Device.AccessCode;
    // The device's counter for one fault, and the least time in milliseconds until the exchange
    // may be complete.
    struct Case
    {
        int* fault;
        int wait;
    };
    for (const Case c : {Case{&sim.Device.Faults.Busy, 200}, Case{&sim.Device.Faults.CrcError, 100}}) {
        engine.QueueLogin();
        engine.SendNext();
        // The login must be over before the fault is armed; otherwise it could use the fault up,
        // and the log would not hold the read alone.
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
        // Only a lower bound is checked, since the time also contains both exchanges and varies
        // with the machine.
        EXPECT_GE(clock.elapsed(), c.wait);
    }
}

TEST_F(ComRoad, SilentDeviceEndsTheSessionAfterTenFrames)
{
    // Ten waits of 60 ms come to about 0.6 s, well inside the 5000 ms allowed below.
    engine.ResponseTimeout = 60;
    engine.AccessCode = sim.Device.AccessCode;
    // More than the ten frames expected, so the device stays silent until the engine gives up.
    sim.Device.Faults.Silent = 100;
    engine.QueueReadParam(17, 0);
    engine.SendNext();
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 5000));
    EXPECT_EQ(ui.Messages, QStringList{"Нет ответа от прибора. Сеанс связи будет завершен!"});
    EXPECT_EQ(sim.Device.Frames.size(), 10);
    for (const QByteArray& f : sim.Device.Frames)
        EXPECT_EQ(f, BuildDirectFrame(MakeShortRequest(2, 17, 0)));
    // Ending the session also forgets the access code set above.
    EXPECT_EQ(engine.AccessCode, 0u);
}

TEST_F(ComRoad, SplitMergedGarbageAndWrongCrc)
{
    engine.AccessCode = sim.Device.AccessCode;
    sim.Device.SetSerial(4242);
    sim.Device.Faults.Split = 1;
    sim.Device.Faults.SplitPauseMs = 80;
    // The noise contains 1B and D0, the bytes that open a request frame, but not side by side.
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
    // The flag is still true from the first exchange; without this reset the wait below would end
    // at once.
    done = false;
    engine.QueueReadParam(17, 0);
    engine.OnQueueEmpty = [&] { done = true; };
    engine.SendNext();
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(sim.Device.Frames.size(), 2);
}

TEST_F(ComRoad, WrongAccessCodeIsReportedOnceAndEmptiesTheQueue)
{
    // Differs from the code ComRoad gave the device, so the login is refused.
    ui.DefaultAccessCode = QString("111");
    engine.StartIdentification();
    ASSERT_TRUE(WaitIdle());
    // Leaves time for a second message or a further frame to turn up before they are counted.
    Spin(100);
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
    // Choosing AUTO leaves the state at Error until the search finds a port, which happens while
    // WaitUntil runs.
    EXPECT_EQ(engine.PortState, TLinkState::Error);
    ASSERT_TRUE(WaitUntil([&] { return engine.PortName == "COM9"; }, 3000));
    EXPECT_EQ(engine.PortState, TLinkState::Open);
    ::close(master);
    ::close(slave);
}

namespace {
// A page described by a small layout table: the base reads, stores and writes
// it.
const TConfigLayout kSmallLayout = {4 * 6 + 5, {{5, 4, 6, 0, -1}, {63, 1, 5, 24, -1}}};

// A page whose image follows the layout: four records of type 5 with 6 bytes each from offset 0,
// then one of type 63 with 5 bytes at offset 24, 29 bytes in all. ReadAll and WriteAll queue their
// requests first and call StartTransfer last.
struct TablePage : TCommForm
{
    explicit TablePage(TSessionEngine* m) : TCommForm(m, &kSmallLayout) {}
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override
    {
        // The serial number goes to the engine, not into the image. The count guards the four-byte
        // read; a shorter reply falls through to StoreRecord.
        if (type == 17 && count >= 4) {
            Main()->DeviceInfo.SetSerial(GetLe32(data));
            Main()->SerialReceived(GetLe32(data));
            return;
        }
        StoreRecord(type, index, data, count);
    }
    void ReadAll() override
    {
        Main()->BeginReadAll();
        QueueReadRange(5, 4);
        QueueRead(63);
        Main()->StartTransfer();
    }
    void WriteAll() override
    {
        Main()->BeginWriteAll();
        for (int i = 0; i < 4; ++i)
            QueueWrite(5, i);
        // The login is queued between the type 5 records and record 63, so the write order on the
        // wire is four records, login, last record.
        Main()->QueueLogin();
        QueueWrite(63);
        Main()->StartTransfer();
    }
};

// Makes the device match the page's layout and registers the page's class for the length of one
// test.
struct TablePageRoad : ComRoad
{
    TablePageRoad()
    {
        TModelTable::RegisterPageClass("TVarskXeb", [](TSessionEngine* m) { return new TablePage(m); });
        sim.Device.TypeCode = 65;
        // The size comes before the count here, the other way round than in kSmallLayout: {5, 6,
        // 4} means four records of 6 bytes.
        sim.Device.SetModel({{5, 6, 4}, {63, 5, 1}});
        // Each record gets its own fill byte, 0x10 to 0x40, so records stored under a wrong index
        // show up.
        for (int i = 0; i < 4; ++i)
            sim.Device.SetRecord(5, quint8(i), QByteArray(6, char(0x10 * (i + 1))));
        sim.Device.SetRecord(63, 0, H("01 02 03 04 05"));
        sim.Device.SetSerial(777);
    }
    // Takes the factory out again so that later tests do not get this page.
    ~TablePageRoad() override { TModelTable::RegisterPageClass("TVarskXeb", nullptr); }
    TablePage* Page() { return dynamic_cast<TablePage*>(engine.CurrentPage()); }
};
}  // namespace

TEST_F(TablePageRoad, ReadFillsTheImageAndWriteSendsItBack)
{
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle());
    // Page() is null when the current page is of another class, and the checks below dereference
    // it.
    ASSERT_NE(Page(), nullptr);
    QStringList commands;
    // Skips the channel and the length and keeps command, type and index: 02 3F 00 reads parameter
    // 63.
    for (const QByteArray& r : Requests())
        commands << HexLine(r.mid(2, 3)).trimmed();
    // The last five entries are the page's own reads. Before them come identity, login, identity
    // again, the other identity items and the reads of parameters 17, 18 and 19.
    EXPECT_EQ(commands.join(" | "), "07 00 00 | 04 00 00 | 07 00 00 | 02 11 00 | 07 01 00 | 07 02 00 | 07 03 00 | "
                                    "02 12 00 | 02 13 00 | 02 05 00 | 02 05 01 | 02 05 02 | 02 05 03 | 02 3F 00");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Page()->Record(5, i)), 6), sim.Device.Record(5, quint8(i)));
    EXPECT_EQ(HexLine(Page()->Record(63), 5), "01 02 03 04 05 ");
    EXPECT_EQ(engine.LoadedSerial, 777u);

    // The device forgets its records; the whole write brings them back.
    for (int i = 0; i < 4; ++i)
        sim.Device.SetRecord(5, quint8(i), QByteArray(6, '\0'));
    sim.Device.SetRecord(63, 0, QByteArray(5, '\0'));
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sim.Device.Record(5, quint8(i)), QByteArray(6, char(0x10 * (i + 1))));
    EXPECT_EQ(HexLine(sim.Device.Record(63, 0)), "01 02 03 04 05 ");
}

TEST_F(TablePageRoad, WriteToAnotherDeviceTypeSendsNoWrite)
{
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle());
    // Changed after the load, so the configuration belongs to type 65 while the save meets a
    // device of type 67.
    sim.Device.TypeCode = 67;
    sim.Device.ClearLog();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle());
    // Gives a stray write time to reach the device before the log is searched.
    Spin(50);
    EXPECT_EQ(ui.Messages.last(), "Произвести запись невозможно, так как тип подключенного\n"
                                  "прибора отличается от указанного в конфигурации!");
    // Other requests may appear, since the engine has to ask for the type; byte 2, the command,
    // tells them from writes.
    for (const QByteArray& r : Requests())
        EXPECT_NE(ByteAt(r, 2), CmdWriteParam);
}
