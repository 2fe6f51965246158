/*
 * Wires an engine, a UDP session and a simulated module together for each test. The constructor
 * starts the simulator first, because its port goes into a temporary settings file, and selects
 * the UDP port last. Tests then call ReadModule, which runs a read to idle, and compare slices of
 * the page's image through Block.
 */
#pragma once
// The session engine on the UDP link with a simulated Ethernet-RS485 module
// on loopback: the "broadcast" goes to 127.0.0.1 and the module's ephemeral
// port through the settings, the link binds an ephemeral loopback port.

#include "app/engine/SessionEngine.h"
#include "app/engine/Settings.h"
#include "app/window/UdpSession.h"
#include "link/UDPComp.h"
#include "models/ethernet/TovrinEthernet.h"
#include "sim/UdpModuleSim.h"
#include "support/HostedEngine.h"
#include "support/Wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

struct UdpModuleFixture : ::testing::Test
{
    static constexpr qint32 kObject = 0x000102;
    static constexpr quint32 kRemoteCode = 4455667;

    QTemporaryDir dir;
    TUdpModuleSim sim;
    // Declared ahead of engine and ui, which are references into it: members initialise in
    // declaration order.
    THostedEngine hosted;
    TSessionEngine& engine = hosted.engine;
    TScriptedUi& ui = hosted.ui;
    TUdpSession* session = nullptr;
    QStringList log;

    UdpModuleFixture()
    {
        RegisterEthernetPages();
        UseSettingsFile(dir.path() + "/settings.ini");
        if (!sim.Start())
            ADD_FAILURE() << "the simulated module has no port";
        sim.Hardware = TUdpModuleSim::AddressOf(0x00, 0x08, 0xDC, kObject);
        sim.Key = kRemoteCode;
        sim.System = QByteArray::fromHex("0A000B0014000301");
        sim.Network = QByteArray::fromHex("C0A8010A" "C0A80101" "FFFFFF00" "C0A801FE" "3A98" "3A98" "A5" "00");
        {
            auto settings = OpenSettings();
            settings->setValue("Config/UdpPort", sim.Port());
            settings->setValue("Config/UdpBroadcast", "127.0.0.1");
            settings->sync();
        }
        engine.LogShown = true;
        engine.ResponseTimeout = 1000;
        QObject::connect(&engine, &TSessionEngine::logLine, [this](const QString& l) { log << l; });
        engine.RemoteInfo.ObjectNumber = kObject;
        engine.RemoteInfo.RemoteAccessCode = qint32(kRemoteCode);
        session = new TUdpSession(engine);
        // Port 0 lets the system pick a free one; both values are set before SelectPort chooses
        // the link.
        session->LocalPort = 0;
        session->BindAddress = QHostAddress::LocalHost;
        engine.SelectPort("UDP");
    }
    ~UdpModuleFixture() override
    {
        // Runs while log still exists, so lines logged as the port is dropped have somewhere to
        // go.
        engine.SelectPort(QString());
        UseSettingsFile(QString());
    }

    TTovrinEthernet* Page() const { return qobject_cast<TTovrinEthernet*>(engine.CurrentPage()); }
    bool WaitIdle(int ms = 5000)
    {
        // Lets events run first, so a session just triggered is less likely to be taken for idle.
        Spin(5);
        return WaitUntil([&] { return engine.IdleFlag() == 1 && !session->Running(); }, ms);
    }
    bool ReadModule()
    {
        engine.ActionLoadFromDeviceExecute();
        return WaitIdle() && Page();
    }
    QByteArray Block(int from, int count) const
    {
        // Copies the bytes, e.g. Block(4, 2) gives bytes 4 and 5; needs a non-null Page() and a
        // range inside ConfigBlock.
        return QByteArray(reinterpret_cast<const char*>(Page()->ConfigBlock.data()) + from, count);
    }
};
