// The named port list in the settings.

#include "link/SerialPortList.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {
using Ports = QList<QPair<QString, QString>>;

class SerialPortListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Reopen();
    }
    // A fresh settings object on the same file, as in the next run.
    void Reopen()
    {
        settings.reset();
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("fyx.conf")), QSettings::IniFormat);
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};
}  // namespace

TEST_F(SerialPortListTest, SystemPortsGetStableComNumbers)
{
    TSerialPortList::Refresh(*settings, {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")});
    EXPECT_EQ(TSerialPortList::Ports(*settings),
              (Ports{{"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyUSB0"}}));

    // Next run: the order of the system's list does not change the names, a
    // port that has gone keeps its entry, a new one takes the first free
    // number and numbers sort as numbers.
    settings->sync();
    Reopen();
    TSerialPortList::Add(*settings, QStringLiteral("COM3"), QStringLiteral("/dev/pts/4"));
    for (int i = 4; i <= 9; ++i)
        TSerialPortList::Add(*settings, QStringLiteral("COM%1").arg(i), QStringLiteral("/dev/x%1").arg(i));
    TSerialPortList::Refresh(*settings, {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyUSB0")});
    const Ports ports = TSerialPortList::Ports(*settings);
    ASSERT_EQ(ports.size(), 10);
    EXPECT_EQ(ports.at(1), (QPair<QString, QString>{"COM2", "/dev/ttyUSB0"}));
    EXPECT_EQ(ports.at(2), (QPair<QString, QString>{"COM3", "/dev/pts/4"}));
    EXPECT_EQ(ports.at(9), (QPair<QString, QString>{"COM10", "/dev/ttyACM0"}));
    EXPECT_EQ(ports.at(0), (QPair<QString, QString>{"COM1", "/dev/ttyS0"}));

    // The entries are in the group "SerialComm" of the file.
    settings->sync();
    QSettings raw(dir.filePath(QStringLiteral("fyx.conf")), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("SerialComm/COM10")).toString(), QStringLiteral("/dev/ttyACM0"));

    // Refreshing again changes nothing.
    TSerialPortList::Refresh(*settings, {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyS0")});
    EXPECT_EQ(TSerialPortList::Ports(*settings), ports);
}

TEST_F(SerialPortListTest, ResolveGivesTheDevicePath)
{
    TSerialPortList::Add(*settings, QStringLiteral("COM9"), QStringLiteral("/dev/pts/5"));
    struct Case
    {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"COM9", "/dev/pts/5"},            // named in the group
        {"/dev/pts/7", "/dev/pts/7"},      // a path as it is
        {"ttyUSB1", "/dev/ttyUSB1"},       // the system's own device name
        {"AUTO", "/dev/AUTO"},             // names no port: opening it fails
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TSerialPortList::Resolve(*settings, QString::fromLatin1(c.name)), QString::fromLatin1(c.path));
    }
    // Add replaces an entry.
    TSerialPortList::Add(*settings, QStringLiteral("COM9"), QStringLiteral("/dev/pts/6"));
    EXPECT_EQ(TSerialPortList::Resolve(*settings, QStringLiteral("COM9")), QStringLiteral("/dev/pts/6"));
    EXPECT_EQ(TSerialPortList::Ports(*settings).size(), 1);
}
