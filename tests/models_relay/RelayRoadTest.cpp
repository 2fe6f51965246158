// The relay/router and the transmitter end to end: the session engine on a
// pseudo-terminal against the simulated node.  A whole read puts the
// configuration requests on the wire first, then the route table (main
// routes and their alternatives), then the object table; a whole write
// replaces the node's tables with the page's.

#include "RelaySupport.h"
#include "models/relay/RelayEditors.h"
#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"
#include "support/SimFixture.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

namespace {
struct RelayRoad : SimFixture, RelayPagesOnHost
{
    TSimRelayNode node{sim.Device};

    RelayRoad()
    {
        sim.Device.AccessCode = 777;
        ui.DefaultAccessCode = QString("777");
        engine.RemoteBusyWait = 20;
        engine.RemoteCrcWait = 20;
        ui.OnRebuildTree = [this] {
            Tree()->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(Tree());
        };
    }
    ~RelayRoad() override { engine.SetPage(nullptr); }

    void Device(int code)
    {
        sim.Device.TypeCode = quint16(code);
        sim.Device.SetModel(SimModelFor(quint16(code)));
        sim.Device.SetRange(433000, 2000);
        node.FillDemo();
    }
    // The tokens of the requests the device received after the given count.
    QStringList Received(int from = 0) const { return Tokens(Requests().mid(from)); }

    static QByteArray Bytes(const std::array<quint8, 12>& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), 12); }
    static QByteArray Bytes(const std::array<quint8, 4>& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), 4); }
};

const QStringList kQopConfigReads = {"i0", "L", "i0", "r17.0", "r18.0", "r19.0", "i1", "i2", "i3",
                                     "r87.0", "r88.0", "r5.0", "r5.1", "r5.2", "r5.3"};
}  // namespace

TEST_F(RelayRoad, RelayRouterIsReadRoutesFirstThenObjects)
{
    Device(46);
    sim.Device.SetRecord(88, 0, Hex("20a7060005000c003c1e030a05"));
    sim.Device.SetRecord(5, 1, Hex("0800" "39300000" "00000000000000"));
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(20000));
    auto* page = dynamic_cast<TVarskQop*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    const QStringList tables = {
        "n0.0:0",                                // main route 5
        "n0.1:5/15", "n0.1:5/15", "n0.1:5/15",  // two alternatives, end
        "n0.1:0",    "n0.1:12/15",              // main route 12
        "n0.1:0",    "n0.1:300/15",             // main route 300
        "n0.1:0",                               // end of the table
        "n2.0:0",    "n2.1:0",    "n2.1:0",     // two objects, end
    };
    EXPECT_EQ(Received(), kQopConfigReads + tables);
    std::vector<RouteKey> keys;
    for (const auto& [key, route] : page->Routes)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<RouteKey>{5, 12, 300, 0x1005, 0x2005}));
    EXPECT_EQ(page->LocalObjects.size(), 2u);
    EXPECT_EQ(Bytes(page->LocalObjects[21].Bytes), node.Objects[21]);
    EXPECT_EQ(GetLe32(page->RelaySystemSettings()), 436000u);
    EXPECT_EQ(page->UserCode(1), 12345u);
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 433000u);
    EXPECT_EQ(TopTexts(), (QStringList{"Общая информация о приборе", "Системные настройки", "Настройки маршрутизации",
                                       "Маршруты", "Локальные объекты", "Статистика уд. объектов", "Пользователи"}));
    QTreeWidgetItem* users = Top("Пользователи");
    ASSERT_EQ(users->childCount(), 4);
    EXPECT_EQ(users->child(1)->text(0), "<2> Польз-тель 2");
    EXPECT_EQ(OverlayIndex(users->child(0)), kInactiveOverlay);
    EXPECT_EQ(OverlayIndex(users->child(1)), -1);
}

TEST_F(RelayRoad, BusyAndCrcAnswersAreResentAndTheReadCompletes)
{
    Device(46);
    int remote = 0;
    auto inner = sim.Device.RemoteNode;
    sim.Device.RemoteNode = [&, inner](const QByteArray& frame, bool ok) {
        ++remote;
        if (remote == 2)
            sim.Device.Faults.Busy = 2;  // the first alternative read, twice
        if (remote == 7)
            sim.Device.Faults.CrcError = 1;
        return inner(frame, ok);
    };
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(20000));
    auto* page = dynamic_cast<TVarskQop*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Routes.size(), 5u);
    EXPECT_EQ(page->LocalObjects.size(), 2u);
    const QStringList received = Received(kQopConfigReads.size());
    EXPECT_EQ(received.mid(0, 5), (QStringList{"n0.0:0", "n0.1:5/15", "n0.1:5/15", "n0.1:5/15", "n0.1:5/15"}));
    EXPECT_EQ(received.size(), 12 + 3);  // three resends, no extra follow-ups
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(RelayRoad, WholeWriteReplacesTheNodesTablesAlternativesToTheirReceiver)
{
    Device(46);
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(20000));
    auto* page = dynamic_cast<TVarskQop*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    // Edit the tables: a new alternative toward 300, one object less, one more.
    TRouteRecord alternative;
    const QByteArray altBytes = TSimRelayNode::Route(300, 44, 1, 434000, 3);
    std::copy(altBytes.begin(), altBytes.end(), alternative.Bytes.begin());
    alternative.Bytes[1] |= 0x80;
    page->Routes[PackNodeAddress(300, 1)] = alternative;
    page->LocalObjects.erase(22);
    TLocalObjectRecord object;
    const QByteArray objectBytes = TSimRelayNode::Object(40, true, true, 10, 5);
    std::copy(objectBytes.begin(), objectBytes.end(), object.Bytes.begin());
    page->LocalObjects[40] = object;
    engine.DeviceInfo.SetSystemId(0x1234);
    PutLe16(page->RelaySystemSettings() + 4, 77);
    node.MainRoutes.clear();
    node.Alternatives.clear();
    node.Objects.clear();
    node.Objects[99] = TSimRelayNode::Object(99, false, false, 0, 0);
    const int before = int(Requests().size());

    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(20000));
    EXPECT_EQ(Received(before), (QStringList{"L", "i0", "w88.0", "w87.0", "n2.3:0", "n2.2:0", "n2.2:0",
                                             "n0.3:0", "n0.2:5", "n0.2:12", "n0.2:300", "n0.2:5/1", "n0.2:300/1",
                                             "n0.2:5/2", "w5.0", "w5.1", "w5.2", "w5.3", "w26.0"}));
    // The node holds the page's tables, the alternatives with their flag clear.
    std::vector<QByteArray> mains;
    std::map<int, std::vector<QByteArray>> alternatives;
    for (const auto& [key, route] : page->Routes) {
        QByteArray sent = Bytes(route.Bytes);
        sent[1] = char(ByteAt(sent, 1) & 0x7F);
        if (key >> 12)
            alternatives[int(key & 0xFFF)].push_back(sent);
        else
            mains.push_back(sent);
    }
    EXPECT_EQ(node.MainRoutes, mains);
    EXPECT_EQ(node.Alternatives, alternatives);
    ASSERT_EQ(node.Objects.size(), 2u);
    EXPECT_EQ(node.Objects[40], objectBytes);
    EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(88, 0)) + 4), 77);
    EXPECT_EQ(sim.Device.SystemId(), 0x1234);
}

TEST_F(RelayRoad, TransmitterIsReadAndWrittenWithItsSettings)
{
    Device(39);
    sim.Device.SetRecord(9, 0, Hex("0a0014001e05"));
    sim.Device.SetRecord(32, 0, Hex("1e0300"));
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(20000));
    auto* page = dynamic_cast<TVarskTX*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Received(), (QStringList{"i0", "L", "i0", "r17.0", "r18.0", "r19.0", "i1", "i2", "i3", "r9.0", "r32.0",
                                       "n0.0:0", "n0.1:0", "n0.1:0", "n0.1:0", "n2.0:0", "n2.1:0", "n2.1:0"}));
    EXPECT_EQ(page->Routes.size(), 3u);
    EXPECT_EQ(GetLe16(page->TransmitterSettings() + 2), 20);
    EXPECT_EQ(TopTexts(), (QStringList{"Общая информация о приборе", "Системные настройки", "Маршруты",
                                       "Локальные объекты"}));
    // The range arrived in the page's copy only.
    EXPECT_EQ(page->DeviceInfo.RangeStart(), 433000u);
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 0u);

    // The defaults take no range from the main record: it is another
    // device's.
    engine.DeviceInfo.SetRangeStart(868000);
    engine.DeviceInfo.SetRangeWidth(500);
    page->InitDefaults();
    EXPECT_EQ(page->DeviceInfo.RangeStart(), 0u);
    EXPECT_EQ(page->DeviceInfo.RangeWidth(), 0u);
    page->DeviceInfo.SetRangeStart(433000);
    page->DeviceInfo.SetRangeWidth(2000);
    engine.DeviceInfo.SetRangeStart(0);
    engine.DeviceInfo.SetRangeWidth(0);

    // A whole write rewrites the tables; the range is 0 until it is read
    // again.
    node.MainRoutes.clear();
    int before = int(Requests().size());
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(20000));
    EXPECT_EQ(Received(before), (QStringList{"L", "i0", "w9.0", "w32.0", "n2.3:0", "n2.2:0", "n2.2:0", "n0.3:0",
                                             "n0.2:5", "n0.2:12", "n0.2:300"}));
    EXPECT_EQ(node.MainRoutes.size(), 3u);
    EXPECT_EQ(page->DeviceInfo.RangeStart(), 0u);
    EXPECT_EQ(page->DeviceInfo.RangeWidth(), 0u);

    // The system settings editor: type 9, then type 32, in one bracket.
    Tree()->setCurrentItem(Top("Системные настройки"));
    auto* form = dynamic_cast<TTimeFormTX*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    form->SenderEdit->setText("33");
    form->NumRepeatUpDown->setValue(7);
    before = int(Requests().size());
    form->Apply();
    ASSERT_TRUE(WaitIdle(20000));
    EXPECT_EQ(Received(before), (QStringList{"L", "i0", "r17.0", "w9.0", "w32.0"}));
    EXPECT_EQ(sim.Device.Record(9, 0).toHex(), "0a0021001e05");
    EXPECT_EQ(sim.Device.Record(32, 0).toHex(), "1e0700");
}
