// The COM link on a real pseudo-terminal with the simulated device on the
// other side.

#include "Wait.h"
#include "link/ComSearcher.h"
#include "link/IOUnit.h"
#include "link/SerialLine.h"
#include "protocol/Bytes.h"
#include "protocol/Frame.h"
#include "sim/PtySimulator.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
QByteArray H(const char* hex) { return FromHexLine(QString::fromLatin1(hex)); }

const QByteArray kProbe = H("1B D0 04 07 00 00 E9 FE");
const QByteArray kTypeReply = BuildDirectFrame(H("D0 06 07 00 00 41 00"));

class IOUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
        ASSERT_TRUE(unit.Open(sim.SlavePath(), 9600, &error)) << error.toStdString();
    }

    bool WaitRaw(int size, int ms = 2000)
    {
        return WaitUntil([&] { return sim.Device.RawReceived.size() >= size; }, ms);
    }

    TPtySimulator sim;
    TIOUnit unit;
};
}  // namespace

TEST_F(IOUnitTest, OpensAt9600AndPutsFramesOnTheWire)
{
    EXPECT_TRUE(unit.IsOpen());
    EXPECT_EQ(unit.Baud(), 9600);
    EXPECT_EQ(unit.DevicePath(), sim.SlavePath());

    int writesDone = 0;
    QList<QByteArray> offered;
    unit.OnWriteDone = [&](TIOUnit* sender) {
        EXPECT_EQ(sender, &unit);
        ++writesDone;
    };
    unit.OnData = [&](TIOUnit*, QByteArray& buffer) {
        offered << buffer;
        if (buffer.size() >= kTypeReply.size())
            buffer.remove(0, kTypeReply.size());
    };

    // Send: the frame and two zero bytes.
    unit.Send(kProbe);
    ASSERT_TRUE(WaitRaw(10));
    EXPECT_EQ(sim.Device.RawReceived, kProbe + H("00 00"));
    ASSERT_TRUE(WaitUntil([&] { return unit.ReceiveBuffer.isEmpty() && !offered.isEmpty(); }, 2000));
    EXPECT_EQ(offered.join(), kTypeReply);
    EXPECT_TRUE(unit.TransmitBuffer.isEmpty());
    EXPECT_GE(writesDone, 1);

    // Write: the bytes as they are.
    sim.Device.ClearLog();
    unit.Write(kProbe);
    ASSERT_TRUE(WaitRaw(8));
    Spin(50);
    EXPECT_EQ(sim.Device.RawReceived, kProbe);

    unit.Close();
    EXPECT_FALSE(unit.IsOpen());
    unit.Close();  // closing twice is harmless
}

TEST_F(IOUnitTest, SplitReplyIsOfferedUntilConsumed)
{
    sim.Device.Faults.Split = 1;
    sim.Device.Faults.SplitAt = 4;
    sim.Device.Faults.SplitPauseMs = 150;
    QList<QByteArray> offered;
    unit.OnData = [&](TIOUnit*, QByteArray& buffer) {
        offered << buffer;
        if (buffer.size() >= kTypeReply.size())
            buffer.remove(0, kTypeReply.size());  // a parser takes whole frames only
    };
    unit.Send(kProbe);
    ASSERT_TRUE(WaitUntil([&] { return offered.size() == 2; }, 2000));
    EXPECT_EQ(offered, (QList<QByteArray>{kTypeReply.left(4), kTypeReply}));
    EXPECT_TRUE(unit.ReceiveBuffer.isEmpty());
}

TEST_F(IOUnitTest, UnconsumedBytesAreOfferedAgainWhenTheLineIsQuiet)
{
    unit.IdleOfferMs = 60;
    sim.Device.Faults.Tamper = [](const QByteArray& r) { return r.left(6); };
    int offers = 0;
    unit.OnData = [&](TIOUnit*, QByteArray& buffer) {
        EXPECT_EQ(buffer, kTypeReply.left(6));
        ++offers;
    };
    unit.Send(kProbe);
    ASSERT_TRUE(WaitUntil([&] { return offers >= 3; }, 2000));
}

TEST_F(IOUnitTest, DataHookIsNotReentered)
{
    const QByteArray nameProbe = BuildDirectFrame(H("D0 04 07 01 00"));
    int depth = 0, maxDepth = 0;
    QList<QByteArray> offered;
    unit.OnData = [&](TIOUnit* sender, QByteArray& buffer) {
        maxDepth = qMax(maxDepth, ++depth);
        offered << buffer;
        if (offered.size() == 1) {
            // A modal dialog inside the hook: the next reply arrives meanwhile.
            const qsizetype before = buffer.size();
            sender->Send(nameProbe);
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
            EXPECT_EQ(buffer.size(), before);
            EXPECT_EQ(sim.Device.Frames.size(), 2);  // the device got it and answered
        }
        buffer.clear();
        --depth;
    };
    unit.Send(kProbe);
    ASSERT_TRUE(WaitUntil([&] { return offered.size() == 2; }, 3000));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(offered.at(0), kTypeReply);
    EXPECT_TRUE(offered.at(1).startsWith(H("1B D0 14 07 01 00")));
    EXPECT_EQ(offered.at(1).size(), 2 + 0x14 + 2);
}

TEST_F(IOUnitTest, BytesSentWhileClosedGoOutWithTheNextOpen)
{
    unit.Close();
    unit.Send(kProbe);
    EXPECT_EQ(unit.TransmitBuffer, kProbe + H("00 00"));
    Spin(50);
    EXPECT_TRUE(sim.Device.RawReceived.isEmpty());

    QString error;
    ASSERT_TRUE(unit.Open(sim.SlavePath(), 9600, &error)) << error.toStdString();
    ASSERT_TRUE(WaitRaw(10));
    EXPECT_EQ(sim.Device.RawReceived, kProbe + H("00 00"));
    ASSERT_TRUE(WaitUntil([&] { return unit.TransmitBuffer.isEmpty(); }, 1000));
}

TEST_F(IOUnitTest, LineGoneIsReportedOnce)
{
    QSignalSpy spy(&unit, &TIOUnit::portError);
    sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() > 0; }, 2000));
    EXPECT_FALSE(unit.IsOpen());
    EXPECT_FALSE(spy.at(0).at(0).toString().isEmpty());
    Spin(100);
    EXPECT_EQ(spy.count(), 1);

    // The same unit opens again once the line is back.
    QString error;
    ASSERT_TRUE(sim.Start(&error));
    ASSERT_TRUE(unit.Open(sim.SlavePath(), 9600, &error)) << error.toStdString();
    unit.Send(kProbe);
    EXPECT_TRUE(WaitRaw(10));
}

// A port that cannot be opened says why in the installer's words.
TEST(IOUnit, OpenFailureSaysWhyInRussian)
{
    TPtySimulator sim;
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    TIOUnit holder;  // another program holding the port
    ASSERT_TRUE(holder.Open(sim.SlavePath(), 9600, &error)) << error.toStdString();

    const struct
    {
        QString path;
        QString says;
    } cases[] = {
        {QStringLiteral("/nonexistent/ttyFYX0"), QStringLiteral(", CreateFile, такого порта нет в системе")},
        {QString(), QStringLiteral(", CreateFile, такого порта нет в системе")},
        {sim.SlavePath(), QStringLiteral(", CreateFile, порт занят другой программой")},
    };
    TIOUnit unit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        error.clear();
        EXPECT_FALSE(unit.Open(c.path, 9600, &error));
        EXPECT_TRUE(error.startsWith(c.says)) << error.toStdString();
        EXPECT_FALSE(unit.IsOpen());
        EXPECT_EQ(unit.Baud(), 0);
    }
}

TEST(IOUnit, PortErrorTexts)
{
    const struct
    {
        int error;
        bool accessible;
        const char* group;
        const char* says;
    } cases[] = {
        {QSerialPort::DeviceNotFoundError, false, "", "такого порта нет в системе"},
        {QSerialPort::PermissionError, true, "dialout", "порт занят другой программой"},
        {QSerialPort::PermissionError, false, "dialout", "нет прав на доступ к порту (группа dialout)"},
        {QSerialPort::PermissionError, false, "", "нет прав на доступ к порту"},
        {QSerialPort::ResourceError, true, "", "порт перестал отвечать"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const QString text = SerialErrorText(c.error, c.accessible, QString::fromUtf8(c.group));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.says))) << text.toStdString();
    }
}

TEST(IOUnit, WithoutAPortTheSinkTakesTheBytes)
{
    TIOUnit unit;
    QList<QByteArray> sunk;
    int writesDone = 0;
    unit.TestSink = [&](const QByteArray& b) { sunk << b; };
    unit.OnWriteDone = [&](TIOUnit*) { ++writesDone; };
    unit.Send(H("1B D0"));
    unit.Write(H("55 AA"));
    EXPECT_EQ(sunk, (QList<QByteArray>{H("1B D0 00 00"), H("55 AA")}));
    EXPECT_EQ(writesDone, 2);
    EXPECT_TRUE(unit.TransmitBuffer.isEmpty());

    // Injected bytes are offered like received ones; what is left stays.
    QList<QByteArray> offered;
    unit.OnData = [&](TIOUnit* sender, QByteArray& buffer) {
        EXPECT_EQ(sender, &unit);
        offered << buffer;
        buffer.remove(0, 1);
    };
    unit.InjectReceived(H("01 02"));
    unit.InjectReceived(H("03"));
    EXPECT_EQ(offered, (QList<QByteArray>{H("01 02"), H("02 03")}));
    EXPECT_EQ(unit.ReceiveBuffer, H("03"));

    // Bytes that come while the hook runs are offered after it returns.
    int depth = 0, maxDepth = 0;
    offered.clear();
    unit.ReceiveBuffer.clear();
    unit.OnData = [&](TIOUnit* sender, QByteArray& buffer) {
        maxDepth = qMax(maxDepth, ++depth);
        offered << buffer;
        if (offered.size() == 1)
            sender->InjectReceived(H("06"));
        buffer.clear();
        --depth;
    };
    unit.InjectReceived(H("05"));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(offered, (QList<QByteArray>{H("05"), H("06")}));

    // A hook may replace itself while it runs.
    unit.OnData = [&](TIOUnit* sender, QByteArray& buffer) {
        sender->OnData = nullptr;
        buffer.clear();
    };
    unit.InjectReceived(H("04"));
    EXPECT_FALSE(unit.OnData);
    EXPECT_TRUE(unit.ReceiveBuffer.isEmpty());
}
