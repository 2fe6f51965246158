// The identification, read and write of a module through the UDP session,
// against the simulated module on loopback.

#include "udp/UdpFixture.h"

#include "protocol/Bytes.h"
#include "protocol/Names.h"

using UdpSession = UdpModuleFixture;

// Follows a whole read: the search, four identity requests, then the serial number and the two
// configuration records. The order is part of the check, as are the progress steps and the absence
// of messages.
TEST_F(UdpSession, ReadIdentifiesAndReadsTheModule)
{
    QList<int> steps;
    // Resets to zero and progress with another maximum are left out, and a repeated position is
    // noted once. The list therefore shows the order in which the positions first appeared, and a
    // skipped step would leave a gap.
    QObject::connect(&engine, &TSessionEngine::progressChanged, [&](int pos, int max) {
        if (max == 6 && pos > 0 && !steps.contains(pos))
            steps << pos;
    });
    sim.Crc = true;
    ASSERT_TRUE(ReadModule());
    EXPECT_EQ(sim.Received, QStringList({"search", "7:0", "7:3", "7:2", "7:1", "2:17", "2:94", "2:93"}));
    EXPECT_EQ(engine.ProgressPos(), 6);
    EXPECT_EQ(engine.ProgressMax(), 6);
    EXPECT_EQ(steps, QList<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(engine.DeviceInfo.TypeCode(), 51);
    EXPECT_EQ(engine.DeviceInfo.Serial(), sim.Serial);
    EXPECT_EQ(engine.DeviceInfo.Name(), sim.Name);
    EXPECT_EQ(engine.DeviceInfo.SoftwareVersion(), sim.SoftwareVersion);
    // The system record takes 8 bytes from offset 2 of the block and the network record 22 bytes
    // from offset 10, so they lie next to each other and end before offset 32.
    EXPECT_EQ(Block(2, 8), sim.System);
    EXPECT_EQ(Block(10, 22), sim.Network);
    EXPECT_GE(ui.TreeRebuilds, 1);
    EXPECT_TRUE(log.contains("_____Старт сеанса связи...")) << log.join('\n').toStdString();
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('\n').toStdString();
}

TEST_F(UdpSession, WriteSendsTheSystemThenTheNetworkRecord)
{
    ASSERT_TRUE(ReadModule());
    // Drops the requests of the read, so the list below holds the write alone.
    sim.Received.clear();
    Page()->ConfigBlock[2] = 0x21;  // given back in the confirmation, which means nothing
    // The network record starts at offset 10, so index 14 is its byte 4, the one checked at the
    // end.
    Page()->ConfigBlock[14] = 10;  // the receiver's first octet
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(sim.Received, QStringList({"search", "1:94", "search", "1:93"}));
    // Progress counts the two records; the searches before them are not steps.
    EXPECT_EQ(engine.ProgressPos(), 2);
    EXPECT_EQ(engine.ProgressMax(), 2);
    EXPECT_EQ(sim.System, Block(2, 8));
    EXPECT_EQ(sim.Network, Block(10, 22));
    EXPECT_EQ(quint8(sim.Network[4]), 10);
}

TEST_F(UdpSession, AnUnconfirmedWriteEndsWithTheTimeOut)
{
    ASSERT_TRUE(ReadModule());
    sim.Received.clear();
    // The simulator receives the write but does not confirm it.
    sim.ConfirmWrites = false;
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle());
    // The network record is never sent: it has to wait for the confirmation of the system record.
    EXPECT_EQ(sim.Received, QStringList({"search", "1:94"}));
    EXPECT_EQ(ui.Messages, QStringList({"Нет ответа от прибора. Сеанс связи будет завершен!"}));
    EXPECT_EQ(engine.ProgressPos(), 0);
}

TEST_F(UdpSession, AnotherModuleOrSilenceEndsWithTheTimeOut)
{
    // The first round has a module that answers under a neighbouring number, the second has the
    // right module saying nothing. Both must look the same to the user: one search, one message
    // and no page.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        ui.Messages.clear();
        sim.Received.clear();
        sim.Silent = silent;
        sim.Hardware = TUdpModuleSim::AddressOf(0x00, 0x08, 0xDC, silent ? kObject : kObject + 1);
        engine.ActionLoadFromDeviceExecute();
        ASSERT_TRUE(WaitIdle(4000));
        EXPECT_EQ(sim.Received, QStringList({"search"}));
        EXPECT_EQ(ui.Messages, QStringList({"Нет ответа от прибора. Сеанс связи будет завершен!"}));
        EXPECT_TRUE(log.filter("Таймаут").size() == 1) << log.join('\n').toStdString();
        // Emptied for the next round, where the time-out line is again expected exactly once.
        log.clear();
        EXPECT_EQ(engine.CurrentPage(), nullptr);
    }
}

TEST_F(UdpSession, StopLeavesTheRestUnasked)
{
    // The functor runs directly inside the simulator's signal, so the stop falls in the middle of
    // the exchange, just as request 7:3 arrives.
    QObject::connect(&sim, &TUdpModuleSim::datagramReceived, [&](const QString& what) {
        if (what == "7:3")
            engine.ActionStopExecute();
    });
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return sim.Received.contains("7:3"); }));
    // Leaves time for a further request to appear, which would show that the stop had not held.
    Spin(300);
    EXPECT_EQ(sim.Received, QStringList({"search", "7:0", "7:3"}));
    EXPECT_FALSE(session->Running());
    EXPECT_EQ(engine.IdleFlag(), 1);
    // The link stays usable: the next read runs whole and shows it open.
    sim.Received.clear();
    // Otherwise the handler would stop the next read at 7:3 as well.
    QObject::disconnect(&sim, &TUdpModuleSim::datagramReceived, nullptr, nullptr);
    ASSERT_TRUE(ReadModule());
    // The search and seven requests, as in an undisturbed read.
    EXPECT_EQ(sim.Received.size(), 8);
    EXPECT_EQ(engine.PortState, TLinkState::Open);
}

// Covers two rules: the engine takes over a new access code only after the module has confirmed
// it, and the code does not appear in the log in any of three notations.
TEST_F(UdpSession, NewAccessCodeOnlyOnceAcceptedAndNeverLogged)
{
    const quint32 code = 918273645;
    QByteArray bytes(4, '\0');
    PutLe32(UBytes(bytes), code);
    engine.AccessCode = 111;
    sim.ConfirmWrites = false;
    session->WriteCodeAndId(300, code);
    // The request has arrived and the response timer no longer runs, so the unconfirmed attempt is
    // over and the old code can be checked.
    ASSERT_TRUE(WaitUntil([&] { return sim.Received.contains("1:54") && !engine.ResponseTimerActive(); }));
    Spin(50);
    EXPECT_EQ(engine.AccessCode, 111u);
    EXPECT_EQ(sim.AccessCode, 0u);

    sim.ConfirmWrites = true;
    sim.Received.clear();
    session->WriteCodeAndId(300, code);
    // Waits on the engine's own copy, which changes from 111 only once the confirmation has come
    // in.
    ASSERT_TRUE(WaitUntil([&] { return engine.AccessCode == code; }));
    EXPECT_EQ(sim.AccessCode, code);
    EXPECT_EQ(sim.SystemId, 300);

    session->WriteRemoteCode(code);
    ASSERT_TRUE(WaitUntil([&] { return sim.Key == code; }));
    // Lets log lines that follow the confirmation be written before the log is searched.
    Spin(50);
    const QString all = log.join('\n');
    EXPECT_FALSE(all.contains(QString::number(code)));
    // The bytes as a dump would show them, low byte first: 6D BE BB 36. The trailing space is
    // trimmed so that a dump at the end of a line is found too.
    EXPECT_FALSE(all.contains(HexLine(bytes).trimmed()));
    // The number in hexadecimal, 36bbbe6d, whichever letter case the log uses.
    EXPECT_FALSE(all.contains(QString::number(code, 16), Qt::CaseInsensitive));
}

TEST_F(UdpSession, SearchListsEveryModule)
{
    QStringList found;
    session->StartSearch([&](const Udp::HardwareAddress& a) { found << HardwareAddressText(a); });
    ASSERT_TRUE(WaitUntil([&] { return !found.isEmpty(); }));
    // A single module answers, so the list must hold it exactly once.
    EXPECT_EQ(found, QStringList({"00:08:DC:00:01:02"}));
}

TEST_F(UdpSession, SettingsChooseThePortAndTheSearchAddress)
{
    // Nothing set: the modules' own port and the broadcast address.
    UseSettingsFile(dir.path() + "/empty.ini");
    // The port is dropped and chosen again so that the link is set up anew from the settings now
    // in force.
    engine.SelectPort(QString());
    engine.SelectPort("UDP");
    ASSERT_TRUE(session->UDPComp());
    EXPECT_EQ(session->UDPComp()->ModulePort, 41973);
    EXPECT_EQ(session->UDPComp()->BroadcastAddress, "255.255.255.255");
    {
        // The inner scope ends the settings object's life, so its values are written before the
        // port is selected again.
        auto settings = OpenSettings();
        // Above 65535, the highest port number, so the default 41973 is expected. Cutting it to 16
        // bits would give 4464 instead.
        settings->setValue("Config/UdpPort", 70000);
        settings->setValue("Config/UdpBroadcast", "10.0.0.255");
    }
    engine.SelectPort(QString());
    engine.SelectPort("UDP");
    EXPECT_EQ(session->UDPComp()->ModulePort, 41973);
    EXPECT_EQ(session->UDPComp()->BroadcastAddress, "10.0.0.255");
}

// Each response is logged once: one "CFG++>>" line for every request the
// module was sent, so every "Чтение параметра …" line stands alone.
TEST_F(UdpSession, EveryResponseOfAReadIsLoggedOnce)
{
    ASSERT_TRUE(ReadModule());
    ASSERT_EQ(sim.Received, QStringList({"search", "7:0", "7:3", "7:2", "7:1", "2:17", "2:94", "2:93"}));
    // Eight entries less the search, which has no such line, leaves seven.
    EXPECT_EQ(log.filter("CFG++>>").size(), sim.Received.size() - 1) << log.join('\n').toStdString();
    const QStringList reads = log.filter("Чтение параметра");
    ASSERT_EQ(reads.size(), 3) << log.join('\n').toStdString();
    for (const int type : {17, 94, 93}) {
        const QString line = "CFG++>>" + CommandDescription(2, quint8(type), 0);
        // With three read lines in total and one match for each of the three types, neither a
        // duplicate nor a stray line can hide.
        EXPECT_EQ(reads.filter(line).size(), 1) << line.toStdString();
    }
}

// A module that answers a read short: the read goes on to its end, ends
// incomplete and names the record, and the page keeps what it held; the next
// whole read is complete again.
TEST_F(UdpSession, ARecordAnsweredShortEndsTheReadIncompleteAndNamesIt)
{
    // This whole read fills the page with the values that a later short record must leave alone.
    ASSERT_TRUE(ReadModule());
    ASSERT_FALSE(engine.ReadIncomplete);
    struct Case
    {
        quint8 type;
        int size;
    };
    // Each type with its full record size: 4 bytes of serial number, 8 of system and 22 of network
    // configuration.
    for (const Case c : {Case{17, 4}, Case{94, 8}, Case{93, 22}}) {
        SCOPED_TRACE(c.type);
        // Copied before the simulator's records change, to compare with what the page holds
        // afterwards.
        const QByteArray system = Block(2, 8);
        const QByteArray network = Block(10, 22);
        // The module's records have changed since: none of the new bytes of
        // a short record may land.
        sim.System[0] = char(sim.System[0] + 1);
        sim.Network[0] = char(sim.Network[0] + 1);
        sim.ShortReads = {c.type};
        sim.Received.clear();
        log.clear();
        ASSERT_TRUE(ReadModule());
        // The short record does not cut the read off: the requests after it are still sent.
        EXPECT_EQ(sim.Received, QStringList({"search", "7:0", "7:3", "7:2", "7:1", "2:17", "2:94", "2:93"}));
        const QString which = TSessionEngine::RecordName(2, c.type, 0);
        EXPECT_TRUE(engine.ReadIncomplete);
        EXPECT_EQ(engine.ShortRecords(), QStringList({which}));
        // The simulator leaves out one byte, so for type 93 the line speaks of 21 bytes out of 22.
        const QString said = "Запись " + which + " получена не полностью: " + QString::number(c.size - 1) +
                             " байт из " + QString::number(c.size) + ".";
        EXPECT_EQ(log.filter(said).size(), 1) << log.join('\n').toStdString();
        EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('\n').toStdString();
        // The serial number is not kept from the previous read as the page's records are: a short
        // reply leaves it 0.
        if (c.type == 17)
            EXPECT_EQ(engine.DeviceInfo.Serial(), 0u);
        else
            EXPECT_EQ(engine.DeviceInfo.Serial(), sim.Serial);
        // Only the short record keeps its old bytes; the other one arrived whole and must show the
        // changed first byte.
        EXPECT_EQ(Block(2, 8), c.type == 94 ? system : sim.System);
        EXPECT_EQ(Block(10, 22), c.type == 93 ? network : sim.Network);
    }
    sim.ShortReads.clear();
    ASSERT_TRUE(ReadModule());
    // The incomplete mark and the list of short records belong to one read, and the next whole
    // read clears both.
    EXPECT_FALSE(engine.ReadIncomplete);
    EXPECT_TRUE(engine.ShortRecords().isEmpty());
    EXPECT_EQ(engine.DeviceInfo.Serial(), sim.Serial);
}
