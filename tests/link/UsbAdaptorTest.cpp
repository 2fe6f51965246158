// The RS232-USB adaptor link on the fake driver: the firmware image reader,
// the firmware download, the bulk write rules, the data and error paths, and
// the name claim between processes.

#include "Wait.h"
#include "link/EzusbName.h"
#include "link/IntelHex.h"
#include "link/USBThreads.h"
#include "support/FakeEzusb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray HexLine(quint8 type, quint16 address, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(data.size())).append(char(address >> 8)).append(char(address)).append(char(type));
    bytes.append(data);
    quint8 sum = 0;
    for (char b : bytes)
        sum = quint8(sum + quint8(b));
    bytes.append(char(quint8(-sum)));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

// An image like the adaptor's: 16-byte records from 0x0000 up, then the end.
QByteArray Image(int records, QList<HexRecord>* expected = nullptr)
{
    QByteArray text;
    for (int i = 0; i < records; ++i) {
        QByteArray data(16, '\0');
        for (int k = 0; k < 16; ++k)
            data[k] = char(i * 16 + k);
        text += HexLine(0, quint16(i * 16), data);
        if (expected)
            expected->append(HexRecord{quint16(i * 16), data});
    }
    return text + ":00000001FF\r\n";
}

struct Link
{
    QTemporaryDir locks;
    FakeEzusbDriver driver;
    std::shared_ptr<FakeAdaptor> adaptor;
    std::unique_ptr<TUSBThreads> usb;
    QStringList messages, notices, events;

    explicit Link(quint16 product = Ezusb::kProductRunning)
    {
        adaptor = driver.Attach(0, product);
        usb = std::make_unique<TUSBThreads>(driver, locks.path(), [this](const QString& m) { messages << m; });
        usb->OnOpen = [this] { events << "open"; };
        usb->OnClose = [this] { events << "close"; };
        usb->OnError = [this] { events << "error"; };
        usb->OnData = [this] { events << "data"; };
        usb->OnNotice = [this](const QString& t) { notices << t; };
    }
    ~Link() { usb.reset(); }
};

// A second process that claims count names and holds them until released.
struct OtherProgram
{
    pid_t pid = -1;
    int hold = -1;
    QList<int> names;

    OtherProgram(const QString& folder, int count)
    {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            for (int i = 0; i < count; ++i) {
                int fd = -1;
                const char n = char(ClaimEzusbName(folder, fd));
                if (::write(up[1], &n, 1) != 1)
                    ::_exit(1);
            }
            char c;
            while (::read(down[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        hold = down[1];
        for (int i = 0; i < count; ++i) {
            char n = -2;
            if (::read(up[0], &n, 1) != 1)
                break;
            names << int(n);
        }
        ::close(up[0]);
    }
    void Exit()
    {
        if (hold >= 0)
            ::close(hold);
        hold = -1;
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OtherProgram() { Exit(); }
};
}  // namespace

// ---- the firmware image -------------------------------------------------------

TEST(UsbFirmwareImage, ReadsDataRecordsAtTheirAddresses)
{
    QList<HexRecord> records;
    QString error;
    ASSERT_TRUE(ParseIntelHex(":0300300002337A1E\r\n:00000001FF\r\n", records, error)) << error.toStdString();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].address, 0x0030);
    EXPECT_EQ(records[0].data, QByteArray::fromHex("02337A"));

    QList<HexRecord> expected;
    ASSERT_TRUE(ParseIntelHex(Image(92, &expected), records, error));
    ASSERT_EQ(records.size(), 92);
    EXPECT_EQ(records.last().address, 91 * 16);
    EXPECT_EQ(records.last().data, expected.last().data);
    // Lines ending in LF alone, and lower-case digits, read the same.
    ASSERT_TRUE(ParseIntelHex(":0300300002337a1e\n:00000001ff\n", records, error));
    EXPECT_EQ(records.size(), 1);
}

TEST(UsbFirmwareImage, RefusesEveryBadFileWhole)
{
    const QByteArray good = HexLine(0, 0, QByteArray(16, '\x55'));
    const QByteArray end = ":00000001FF\r\n";
    QByteArray badSum = good;
    badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
    const struct
    {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"checksum", good + badSum + end},
        {"count longer than the line", good + ":1000000001FF\r\n" + end},
        {"count shorter than the line", good + ":010000000102FC\r\n" + end},
        {"record over 32 bytes", good + HexLine(0, 0x100, QByteArray(33, '\x01')) + end},
        {"extended address record", good + HexLine(4, 0, QByteArray(2, '\0')) + end},
        {"unknown record type", good + HexLine(7, 0, QByteArray(1, '\0')) + end},
        {"no start code", good + good.mid(1) + end},
        {"not hexadecimal", good + ":0100000G00FF\r\n" + end},
        {"odd digit count", good + ":0100000000FF0\r\n" + end},
        {"no end record", good},
        {"records after the end", good + end + good},
        {"end record with data", good + HexLine(1, 0, QByteArray(1, '\0'))},
        {"past the 16-bit space", HexLine(0, 0xFFF8, QByteArray(16, '\0')) + end},
        {"no data", end},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        QList<HexRecord> records{HexRecord{1, "x"}};
        QString error;
        EXPECT_FALSE(ParseIntelHex(c.text, records, error)) << c.what;
        EXPECT_TRUE(records.isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(UsbFirmwareDownload, HoldsTheCpuDownloadsEveryRecordAndReleasesIt)
{
    FakeEzusbDriver driver;
    auto adaptor = driver.Attach(0, Ezusb::kProductNoFirmware);
    auto handle = driver.EzusbOpen("Ezusb-0");
    QList<HexRecord> expected;
    QString error;
    ASSERT_TRUE(EzusbDownloadFirmware(*handle, Image(91, &expected), error)) << error.toStdString();
    const QList<HexRecord> d = adaptor->Downloads();
    ASSERT_EQ(d.size(), 93);
    EXPECT_EQ(d.first().address, 0x7F92);
    EXPECT_EQ(d.first().data, QByteArray(1, '\x01'));
    for (int i = 0; i < 91; ++i) {
        EXPECT_EQ(d[i + 1].address, expected[i].address);
        EXPECT_EQ(d[i + 1].data, expected[i].data);
    }
    EXPECT_EQ(d.last().address, 0x7F92);
    EXPECT_EQ(d.last().data, QByteArray(1, '\x00'));
}

TEST(UsbFirmwareDownload, ABadFileDownloadsNothingAndAFailedRecordLeavesTheCpuHeld)
{
    FakeEzusbDriver driver;
    auto adaptor = driver.Attach(0, Ezusb::kProductNoFirmware);
    auto handle = driver.EzusbOpen("Ezusb-0");
    QString error;
    QByteArray bad = Image(5);
    bad.replace(":10001000", ":10001100");  // the second record's checksum no longer holds
    EXPECT_FALSE(EzusbDownloadFirmware(*handle, bad, error));
    EXPECT_TRUE(adaptor->Downloads().isEmpty());

    adaptor->failDownloadAt = 3;
    EXPECT_FALSE(EzusbDownloadFirmware(*handle, Image(5), error));
    const QList<HexRecord> d = adaptor->Downloads();
    ASSERT_EQ(d.size(), 3);
    EXPECT_EQ(d.first().data, QByteArray(1, '\x01'));
    for (const HexRecord& r : d)
        EXPECT_FALSE(r.address == 0x7F92 && r.data == QByteArray(1, '\x00'));
}

// ---- opening -------------------------------------------------------------------

TEST(UsbAdaptorOpen, AnAdaptorWithoutFirmwareGetsItAndOpensOnlyWhenItComesBackRunning)
{
    Link link(Ezusb::kProductNoFirmware);
    QTemporaryDir dir;
    const QString path = dir.filePath("adaptor.hex");
    QList<HexRecord> expected;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Image(91, &expected));
    }
    link.usb->FirmwarePath = path;
    EXPECT_FALSE(link.usb->Open());
    EXPECT_FALSE(link.usb->IsOpen());
    const QList<HexRecord> d = link.adaptor->Downloads();
    ASSERT_EQ(d.size(), 93);
    EXPECT_EQ(d.first().data, QByteArray(1, '\x01'));
    EXPECT_EQ(d.last().data, QByteArray(1, '\x00'));
    EXPECT_TRUE(link.events.isEmpty());
    EXPECT_TRUE(link.notices.isEmpty());

    // The restarted adaptor enumerates under its firmware.
    link.adaptor->product = Ezusb::kProductRunning;
    link.driver.Changed();
    EXPECT_TRUE(link.usb->IsOpen());
    EXPECT_EQ(link.events, QStringList{"open"});
    EXPECT_EQ(link.adaptor->Downloads().size(), 93);
}

TEST(UsbAdaptorOpen, WithoutAFirmwareFileItSaysSoOnceAndDownloadsNothing)
{
    Link link(Ezusb::kProductNoFirmware);
    EXPECT_FALSE(link.usb->Open());
    link.driver.Changed();
    EXPECT_EQ(link.notices.size(), 1);
    EXPECT_TRUE(link.notices.value(0).contains("UsbAdaptorFirmware"));
    EXPECT_TRUE(link.adaptor->Downloads().isEmpty());

    link.usb->FirmwarePath = "/nonexistent/adaptor.hex";
    link.driver.Changed();
    EXPECT_EQ(link.notices.size(), 2);
    EXPECT_FALSE(link.usb->IsOpen());
}

TEST(UsbAdaptorOpen, OtherDevicesAndDeadAdaptorsStayClosed)
{
    Link link;
    link.adaptor->product = 0x1234;
    EXPECT_FALSE(link.usb->Open());
    link.adaptor->product = Ezusb::kProductRunning;
    link.adaptor->release = 1;
    EXPECT_FALSE(link.usb->Open());
    link.adaptor->release = 0;
    link.adaptor->alive = false;
    EXPECT_FALSE(link.usb->Open());
    link.driver.adaptors.clear();
    EXPECT_FALSE(link.usb->Open());
    EXPECT_TRUE(link.events.isEmpty());
}

// ---- sending and receiving -------------------------------------------------------

TEST(UsbAdaptorSend, AFullLastPacketIsFollowedByAZeroLengthPacketAndBadSizesSendNothing)
{
    Link link;
    ASSERT_TRUE(link.usb->Open());
    const struct
    {
        int size;
        QList<int> writes;
    } cases[] = {
        {64, {64, 0}}, {128, {128, 0}}, {63, {63}}, {65, {65}}, {1, {1}}, {1440, {1440}}, {0, {}}, {1441, {}},
    };
    for (const auto& c : cases) {
        const int before = int(link.adaptor->Written().size());
        link.usb->Send(QByteArray(c.size, 'a'));
        // A marker frame after it: once it is out, everything before it is.
        link.usb->Send("m");
        ASSERT_TRUE(WaitUntil([&] { return link.adaptor->Written().size() >= before + c.writes.size() + 1; }, 3000))
            << c.size;
        QList<int> sizes;
        for (const QByteArray& w : link.adaptor->Written().mid(before))
            sizes << int(w.size());
        EXPECT_EQ(sizes, c.writes + QList<int>{1}) << c.size;
    }
    EXPECT_TRUE(link.messages.isEmpty());
    EXPECT_TRUE(link.notices.isEmpty());
}

TEST(UsbAdaptorSend, SendAndReceiveWhileClosedDoNothing)
{
    Link link;
    link.usb->Send("abc");
    QByteArray out;
    EXPECT_FALSE(link.usb->Receive(out));
    ASSERT_TRUE(link.usb->Open());
    Spin(30);
    EXPECT_TRUE(link.adaptor->Written().isEmpty());
}

TEST(UsbAdaptorReceive, ChunksReachTheMainThreadInOrder)
{
    Link link;
    ASSERT_TRUE(link.usb->Open());
    QList<QByteArray> got;
    link.usb->OnData = [&] {
        QByteArray chunk;
        while (link.usb->Receive(chunk))
            got << chunk;
    };
    link.adaptor->Deliver("one");
    link.adaptor->Deliver(QByteArray(2000, 'x'));  // more than one read takes
    link.adaptor->Deliver("three");
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 3; }, 3000));
    EXPECT_EQ(got[0], "one");
    EXPECT_EQ(got[1].size(), Ezusb::kReadSize);
    EXPECT_EQ(got[2], "three");
}

TEST(UsbAdaptorErrors, AFailedReadOrWriteClosesTheLink)
{
    for (const bool reading : {true, false}) {
        Link link;
        ASSERT_TRUE(link.usb->Open());
        if (reading) {
            link.adaptor->FailReads();
        } else {
            {
                std::lock_guard<std::mutex> lock(link.adaptor->m);
                link.adaptor->failWrite = true;
            }
            link.usb->Send("frame");
        }
        ASSERT_TRUE(WaitUntil([&] { return !link.usb->IsOpen(); }, 3000)) << reading;
        EXPECT_EQ(link.events, (QStringList{"open", "error", "close"})) << reading;
        QByteArray out;
        EXPECT_FALSE(link.usb->Receive(out));

        // Plugged in again: the next device change opens it.
        link.driver.Attach(0);
        link.driver.Changed();
        EXPECT_TRUE(link.usb->IsOpen()) << reading;
    }
}

TEST(UsbAdaptorErrors, CloseReleasesTheBlockedThreadsAndIgnoresTheirLateNotices)
{
    Link link;
    ASSERT_TRUE(link.usb->Open());
    link.adaptor->Deliver("late");
    // Read and noticed, but the notice not yet handled when the link closes.
    const auto taken = [&] {
        std::lock_guard<std::mutex> lock(link.adaptor->m);
        return link.adaptor->inbound.empty();
    };
    const QElapsedTimer clock = [] { QElapsedTimer c; c.start(); return c; }();
    while (!taken() && clock.elapsed() < 3000)
        QThread::msleep(2);
    ASSERT_TRUE(taken());
    QThread::msleep(20);
    link.usb->Close();
    EXPECT_FALSE(link.usb->IsOpen());
    ASSERT_TRUE(link.usb->Open());
    Spin(30);
    EXPECT_EQ(link.events, (QStringList{"open", "close", "open"}));
    QByteArray out;
    EXPECT_FALSE(link.usb->Receive(out));
}

// ---- the name claim --------------------------------------------------------------

TEST(UsbAdaptorName, TheFirstProgramTakesNameZeroSilently)
{
    QTemporaryDir dir;
    FakeEzusbDriver driver;
    QStringList messages;
    TUSBThreads usb(driver, dir.path(), [&](const QString& m) { messages << m; });
    EXPECT_EQ(usb.DeviceName(), "Ezusb-0");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(EzusbLockPath(dir.path(), 0)));
}

TEST(UsbAdaptorName, ASecondProgramTakesTheNextNameWithItsMessage)
{
    QTemporaryDir dir;
    OtherProgram other(dir.path(), 1);
    ASSERT_EQ(other.names, QList<int>{0});
    FakeEzusbDriver driver;
    QStringList messages;
    {
        TUSBThreads usb(driver, dir.path(), [&](const QString& m) { messages << m; });
        EXPECT_EQ(usb.DeviceName(), "Ezusb-1");
        EXPECT_EQ(messages,
                  QStringList{"Переход RS232-USB используется другой программой.\n"
                              "Подключение будет произведено к устройству №2!"});
    }
    // The lock goes with the other program.
    other.Exit();
    messages.clear();
    TUSBThreads usb(driver, dir.path(), [&](const QString& m) { messages << m; });
    EXPECT_EQ(usb.DeviceName(), "Ezusb-0");
    EXPECT_TRUE(messages.isEmpty());
}

TEST(UsbAdaptorName, WithAllTenTakenConstructionFailsWithoutTheOtherProgramMessage)
{
    QTemporaryDir dir;
    OtherProgram other(dir.path(), 10);
    ASSERT_EQ(other.names, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    FakeEzusbDriver driver;
    QStringList messages;
    try {
        TUSBThreads usb(driver, dir.path(), [&](const QString& m) { messages << m; });
        FAIL() << "constructed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Все переходы RS232-USB заняты!");
    }
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(driver.OnDeviceChange, nullptr);
}
