// The UDP link against the simulated module on loopback, which answers with
// and without a CRC after its responses: searches, identity, reads and
// writes, and what the link refuses to take.

#include "link/UDPComp.h"
#include "protocol/Bytes.h"
#include "protocol/Records.h"
#include "sim/UdpModuleSim.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUdpSocket>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Joins one link and one simulated module over loopback. Messages the link delivers pile up in
// results, so tests wait for a running total and not for a single reply. The link is given a
// pointer to info, which is declared before comp and therefore outlives it.
struct UdpLinkTest : ::testing::Test
{
    TUdpModuleSim sim;
    DeviceInfoRecord info;
    std::unique_ptr<TUDPComp> comp;
    std::vector<UdpMessage> results;
    QStringList errors;

    void SetUp() override
    {
        // Gives the address 00:08:DC:00:01:02, which the search tests expect to see.
        sim.Hardware = TUdpModuleSim::AddressOf(0x00, 0x08, 0xDC, 0x000102);
        sim.Key = 5555;
        ASSERT_TRUE(sim.Start());
        // Local port 0 leaves the choice to the system, so test programs running side by side do
        // not collide.
        comp = std::make_unique<TUDPComp>(0, &info);
        comp->BindAddress = QHostAddress::LocalHost;
        // The search goes to loopback in place of a real broadcast, so it reaches the simulator
        // and not the network.
        comp->BroadcastAddress = "127.0.0.1";
        comp->ModulePort = sim.Port();
        comp->ResultHandler = [this](const UdpMessage& m) { results.push_back(m); };
        comp->OnError = [this](const QString& text) { errors << text; };
        ASSERT_TRUE(comp->Resume());
    }

    // Counts from the last time results was cleared. It returns false after WaitUntil's default
    // 3000 ms, so callers wrap it in ASSERT_TRUE before indexing results.
    bool WaitResults(size_t n) { return WaitUntil([&] { return results.size() >= n; }); }
};
}  // namespace

// Also a module whose remote access code is 0: it enciphers its responses
// under the key 0 and is read like any other.
TEST_F(UdpLinkTest, IdentifyThenReadTheRecordsWithAndWithoutCrc)
{
    sim.System = QByteArray::fromHex("0100020003000401");
    sim.Network = QByteArray::fromHex("C0A8010AC0A80101FFFFFF00C0A80101983A983AA500");
    for (const auto& [key, crc] : {std::pair{5555u, false}, std::pair{5555u, true}, std::pair{0u, false}}) {
        SCOPED_TRACE(testing::Message() << key << " " << crc);
        sim.Key = key;
        sim.Crc = crc;
        sim.Received.clear();
        results.clear();
        info.Clear();
        // Emptied in each round, as info is, so the values checked below can only come from this
        // round's replies and not from the one before.
        comp->ReadSystem = comp->ReadNetwork = QByteArray();
        comp->Identify(sim.Hardware, 0, sim.Key, true);
        ASSERT_TRUE(WaitResults(1));
        EXPECT_EQ(results[0].Command(), Udp::CmdIdentity);
        EXPECT_EQ(results[0].Type(), 0);
        EXPECT_EQ(comp->ModuleAddress, "127.0.0.1");
        // The simulator notes a request as command:type. The identity request follows only after
        // the search was answered.
        EXPECT_EQ(sim.Received, QStringList({"search", "7:0"}));

        comp->RequestIdentity(1, sim.Key);
        comp->ReadParam(17, 0x00345678, sim.Key);
        comp->ReadParam(94, 0x7ABCDEF0, sim.Key);
        comp->ReadParam(93, 0x00000001, sim.Key);
        // One result is left from Identify and four more come from the requests above, which makes
        // five.
        ASSERT_TRUE(WaitResults(5));
        EXPECT_EQ(info.Name(), "RS485-Ethernet");
        EXPECT_EQ(info.Serial(), sim.Serial);
        EXPECT_EQ(comp->ReadSystem, sim.System);
        EXPECT_EQ(comp->ReadNetwork, sim.Network);
    }
}

TEST_F(UdpLinkTest, IdentityTextsFitTheirFields)
{
    // Thirty characters are more than either field holds, so both texts have to be cut.
    sim.Name = QString(30, 'N');
    sim.HardwareVersion = QString(30, 'H');
    // Set beforehand so that the check below shows an overlong text did not run over into this
    // value.
    info.SetSystemId(0x1234);
    comp->Identify(sim.Hardware, 1, sim.Key, true);
    comp->RequestIdentity(2, sim.Key);
    ASSERT_TRUE(WaitResults(2));
    // One byte of the field is kept for the terminating zero, hence NameSize - 1 characters.
    EXPECT_EQ(info.Name(), QString(DeviceInfoRecord::NameSize - 1, 'N'));
    EXPECT_EQ(info.HardwareVersion(), QString(DeviceInfoRecord::HardwareSize - 1, 'H'));
    EXPECT_EQ(info.SystemId(), 0x1234);
    EXPECT_EQ(info.Data()[DeviceInfoRecord::Size - 1], 0);
}

TEST_F(UdpLinkTest, ShortTextStoresNothingAndShortRecordsLeaveTheOldOnes)
{
    // The address and key are set by hand because no Identify runs here; the datagrams are passed
    // straight to TakeDatagram.
    comp->ModuleAddress = "127.0.0.1";
    comp->Key = 77;
    comp->ReadNetwork = QByteArray(22, '\x42');
    // A name reply with L = 1: an empty text; a 93 reply with L = 21: kept.
    const QByteArray name = QByteArray::fromHex("09000000 0B 03 0000  01 07 01 00  414243");
    info.SetName(QStringLiteral("old"));
    comp->TakeDatagram(TUdpModuleWire::Seal(name, 77), QHostAddress::LocalHost);
    // L counts two bytes besides the data, so 19 data bytes give L = 21, three bytes short of the
    // 22-byte record.
    const QByteArray network = TUdpModuleWire::Response(9, Udp::CmdRead, 93, QByteArray(19, '\x01'), false);
    comp->TakeDatagram(TUdpModuleWire::Seal(network, 77), QHostAddress::LocalHost);
    // Both replies are still reported to the handler, although neither brings a usable value.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(info.Name(), "");
    // The old record stays whole: the 19 bytes that did arrive are not copied over its start.
    EXPECT_EQ(comp->ReadNetwork, QByteArray(22, '\x42'));
}

TEST_F(UdpLinkTest, AnswersOfOtherModules)
{
    // Written out from the table: module 00:08:DC:0A:0B:0C at 127.0.0.1.
    const QByteArray other = QByteArray::fromHex("00000000 2C 01 0000  0008DC0A0B0C  7F000001") + QByteArray(30, '\0');
    // During identification an answer of another module starts nothing.
    sim.AnswerSearch = false;
    comp->Identify(sim.Hardware, 0, sim.Key, true);
    comp->TakeDatagram(other, QHostAddress::LocalHost);
    // Time for a wrongly started request to reach the simulator; without it the check below would
    // pass too early.
    Spin(100);
    EXPECT_EQ(sim.Received, QStringList({"search"}));
    EXPECT_TRUE(results.empty());
    // The list search reports every module.
    std::vector<QString> listed;
    comp->StartSearch([&](const UdpSearchAnswer& a) { listed.push_back(HardwareAddressText(a.Hardware())); });
    sim.AnswerSearch = true;
    comp->StartSearch([&](const UdpSearchAnswer& a) { listed.push_back(HardwareAddressText(a.Hardware())); });
    comp->TakeDatagram(other, QHostAddress::LocalHost);
    // The answers may come in either order, so each address is looked up in the list and no
    // position is compared.
    ASSERT_TRUE(WaitUntil([&] { return listed.size() >= 2; }));
    EXPECT_NE(std::find(listed.begin(), listed.end(), "00:08:DC:00:01:02"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "00:08:DC:0A:0B:0C"), listed.end());
    // The addressed module's own answer in the same layout starts the request.
    sim.Received.clear();
    sim.AnswerSearch = false;
    comp->Identify(sim.Hardware, 0, sim.Key, true);
    comp->TakeDatagram(QByteArray::fromHex("00000000 2C 01 0000  0008DC000102  7F000001") + QByteArray(30, '\0'),
                       QHostAddress::LocalHost);
    ASSERT_TRUE(WaitUntil([&] { return sim.Received.size() >= 2; }));
    EXPECT_EQ(sim.Received, QStringList({"search", "7:0"}));
}

TEST_F(UdpLinkTest, WritesReachTheModule)
{
    comp->Identify(sim.Hardware, 0, sim.Key, true);
    ASSERT_TRUE(WaitResults(1));
    comp->WriteSystemConfig(QByteArray::fromHex("0A000B000C000301"));
    ASSERT_TRUE(WaitResults(2));
    EXPECT_EQ(sim.System, QByteArray::fromHex("0A000B000C000301"));
    comp->WriteNetworkConfig(QByteArray(22, '\x07'));
    ASSERT_TRUE(WaitResults(3));
    EXPECT_EQ(sim.Network, QByteArray(22, '\x07'));
    // Two bytes of system id and then four of access code, both low byte first: 321 is stored as
    // 41 01 and 87654321 as B1 7F 39 05.
    QByteArray codeAndId(6, '\0');
    PutLe16(UBytes(codeAndId), 321);
    PutLe32(UBytes(codeAndId) + 2, 87654321);
    comp->WriteCodeAndId(codeAndId);
    ASSERT_TRUE(WaitResults(4));
    EXPECT_EQ(sim.SystemId, 321);
    EXPECT_EQ(sim.AccessCode, 87654321u);
    // Comes last because it changes the simulator's key from 5555 to 999, and an exchange that
    // still used the old key would no longer match.
    comp->WriteRemoteCode(999);
    ASSERT_TRUE(WaitResults(5));
    EXPECT_EQ(sim.Key, 999u);
    // Each write is preceded by a search of its own, so four writes after the identification add
    // eight entries.
    EXPECT_EQ(sim.Received, QStringList({"search", "7:0", "search", "1:94", "search", "1:93", "search", "1:54",
                                         "search", "1:55"}));
    EXPECT_EQ(results.back().Command(), Udp::CmdWrite);
    EXPECT_EQ(results.back().Type(), Udp::ParamRemoteCode);
}

TEST_F(UdpLinkTest, SilentModuleReportsNothing)
{
    sim.Silent = true;
    comp->Identify(sim.Hardware, 0, sim.Key, true);
    Spin(200);
    // The search did arrive, so the empty results come from the module's silence and not from a
    // lost datagram.
    EXPECT_EQ(sim.Received, QStringList({"search"}));
    EXPECT_TRUE(results.empty());
}

TEST_F(UdpLinkTest, QuietSocketIsRebuiltAndKeepsWorking)
{
    // The interval counts from the socket's opening.
    comp->QuietInterval = 30;
    // Opens a new socket, so that the 30 ms set above applies from its start.
    ASSERT_TRUE(comp->Resume());
    // Without this the old socket, still waiting for its deferred deletion, would be counted below
    // and could be the one findChild returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the socket SetUp opened
    ASSERT_EQ(comp->findChildren<QUdpSocket*>().size(), 1);
    // The pointer turns null when the socket object is destroyed, which is how the test notices
    // the rebuild.
    const QPointer<QUdpSocket> first = comp->findChild<QUdpSocket*>();
    ASSERT_TRUE(WaitUntil([&] { return first.isNull(); }, 1000));
    ASSERT_TRUE(comp->IsOpen());
    EXPECT_NE(comp->findChild<QUdpSocket*>(), nullptr);
    comp->Identify(sim.Hardware, 0, sim.Key, true);
    ASSERT_TRUE(WaitResults(1));
}

TEST_F(UdpLinkTest, PortInUseIsReported)
{
    // Asks for the very port the fixture's link already holds, so the bind has to fail.
    TUDPComp second(comp->BoundPort(), &info);
    second.BindAddress = QHostAddress::LocalHost;
    QStringList secondErrors;
    second.OnError = [&](const QString& text) { secondErrors << text; };
    EXPECT_FALSE(second.Resume());
    EXPECT_EQ(secondErrors, QStringList({"Ошибка при привязке сокета."}));
    // A dead link is not rebuilt by itself.
    second.QuietInterval = 10;
    // Six times the quiet interval, long enough for a rebuild to show if one were tried.
    Spin(60);
    EXPECT_FALSE(second.IsOpen());
}
