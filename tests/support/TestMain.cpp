// The main of every test program that needs Qt: widgets run headless.
#include "app/engine/SessionEngine.h"
#include "app/window/Application.h"
#include "app/window/UdpSession.h"
#include "link/SerialPortList.h"
#include "pages/SystemNumbers.h"
#include "support/FakeEzusb.h"

#include <QApplication>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>

namespace {
// A loopback TCP port held for the whole test program and never listened
// on: a receiver channel that a test opens without a receiver of its own
// is refused there, and never reaches a receiver (or the program) that
// runs on this computer.
int HeldRefusingPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(address.sin_port);  // the socket stays open until the end
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // Tests use pseudo-terminals only: the machine's own serial ports are
    // never listed or probed.
    TSerialPortList::SystemPorts = [] { return QStringList(); };
    // Nor the machine's USB: the adaptor driver sees no adaptor, and the
    // adaptor name locks of this program are its own.
    TSessionEngine::DefaultUsbDriver = [] { return std::make_unique<FakeEzusbDriver>(); };
    // Nor the program's own ports: receiver channels go to a port that
    // refuses them unless a test gives its receiver's, and UDP links bind
    // loopback on a port of the system's choice.
    const int refusing = HeldRefusingPort();
    if (refusing == 0) {
        std::fprintf(stderr, "no loopback port could be held for the receiver channels\n");
        return 1;
    }
    TSessionEngine::DefaultReceiverPort = refusing;
    TUdpSession::DefaultLocalPort = 0;
    TUdpSession::DefaultBindAddress() = QHostAddress::LocalHost;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The data folders (network profiles, presets) of each test program are
    // its own: what another program left there, or writes meanwhile, never
    // decides which profile a window starts with.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    // Dates and numbers as the program shows them, whatever the machine's
    // language.
    UseRussianLocale();
    // Decimal fractions on the status panels with a point, unless a test
    // gives the system another separator.
    SystemNumberLocale() = QLocale::c();
    QApplication app(argc, argv);
    // The wheel as the program's own application object takes it.
    InstallWheelGuard();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
