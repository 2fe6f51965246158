#pragma once
// The session engine on a real serial port (a pseudo-terminal) with the
// simulated device on the other side: the same path a real device takes.

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "link/SerialPortList.h"
#include "sim/PtySimulator.h"
#include "support/ScriptedUi.h"
#include "support/Wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

struct SimFixture : ::testing::Test
{
    QTemporaryDir dir;
    TPtySimulator sim;
    TSessionEngine engine;
    TScriptedUi ui;
    QStringList log;

    SimFixture()
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        engine.SetUi(&ui);
        engine.Timer2.stop();
        engine.LogShown = true;
        QObject::connect(&engine, &TSessionEngine::logLine, [this](const QString& l) { log << l; });
        QString error;
        if (!sim.Start(&error))
            ADD_FAILURE() << error.toStdString();
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM9", sim.SlavePath());
        settings->sync();
        engine.SelectPort("COM9");
    }
    ~SimFixture() override
    {
        engine.SelectPort(QString());
        UseSettingsFile(QString());
    }
    bool WaitIdle(int ms = 5000)
    {
        Spin(5);
        return WaitUntil([&] { return engine.IdleFlag() == 1; }, ms);
    }
    // The request frames the device received, without the ESC and CRC.
    QList<QByteArray> Requests() const { return sim.Device.Requests(); }
};
