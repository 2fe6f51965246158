// The main of every test program that needs Qt: widgets run headless.
#include "app/engine/SessionEngine.h"
#include "app/window/Application.h"
#include "link/SerialPortList.h"
#include "pages/SystemNumbers.h"
#include "support/FakeEzusb.h"

#include <QApplication>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
