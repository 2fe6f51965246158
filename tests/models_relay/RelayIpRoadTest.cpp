// The relay/router and the transmitter through the station's receiver: the
// remote-node requests go out as network frames of port 20 and the node's
// replies come back the same way; a whole read and a whole write.

#include "RelaySupport.h"
#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"
#include "support/ReceiverFixture.h"

namespace {
struct RelayIpRoad : ReceiverFixture, ::testing::WithParamInterface<int>, RelayPagesOnHost
{
    std::unique_ptr<TSimRelayNode> node;

    RelayIpRoad() : ReceiverFixture(quint16(GetParam()))
    {
        engine.NetSendWait = 0;
        object->Device.SetModel(SimModelFor(quint16(GetParam())));
        node = std::make_unique<TSimRelayNode>(object->Device);
        node->FillDemo();
        ui.OnRebuildTree = [this] {
            Tree()->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(Tree());
        };
    }
    ~RelayIpRoad() override
    {
        engine.ActionStopExecute();
        engine.SetPage(nullptr);
    }
};
}  // namespace

TEST_P(RelayIpRoad, ReadAndWriteTheTablesThroughTheReceiver)
{
    const bool relayRouter = GetParam() == 46;
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(30000));
    auto* page = dynamic_cast<TRelayPage*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Routes.size(), relayRouter ? 5u : 3u);
    EXPECT_EQ(page->LocalObjects.size(), 2u);
    ASSERT_NE(Top("Маршруты"), nullptr);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
    // The object table was asked for only after the route table's end.
    const QList<QByteArray>& asked = node->Requests;
    ASSERT_GE(asked.size(), 3);
    EXPECT_EQ(Token(asked.first()), "n0.0:0");
    EXPECT_EQ(Token(asked[asked.size() - 3]), "n2.0:0");

    const auto mains = node->MainRoutes;
    const auto alternatives = node->Alternatives;
    const auto objects = node->Objects;
    node->MainRoutes.clear();
    node->Alternatives.clear();
    node->Objects.clear();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(30000));
    EXPECT_EQ(node->MainRoutes, mains);
    EXPECT_EQ(node->Alternatives, alternatives);
    EXPECT_EQ(node->Objects, objects);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Relays, RelayIpRoad, ::testing::Values(46, 39));
