// The main of every test program that needs Qt: widgets run headless.
#include "link/SerialPortList.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // Tests use pseudo-terminals only: the machine's own serial ports are
    // never listed or probed.
    TSerialPortList::SystemPorts = [] { return QStringList(); };
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
