// Each large-series page through the receiver: the session engine's TCP
// channel to the simulated receiver on loopback, the remote session, a whole
// read (the GSM pages by the bulk load, re-reading what did not arrive) and
// a whole write.

#include "LargeSupport.h"
#include "pages/TreeNodes.h"
#include "support/ReceiverFixture.h"

#include <QTreeWidget>
#include <map>

namespace {
struct LargeIpRoad : ReceiverFixture, ::testing::WithParamInterface<LargeCase>, LargePagesOnHost
{
    QTreeWidget* tree = host.TreeView1();

    LargeIpRoad() : ReceiverFixture(quint16(GetParam().Code))
    {
        engine.NetSendWait = 0;
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
        };
    }
    ~LargeIpRoad() override
    {
        engine.ActionStopExecute();
        engine.SetPage(nullptr);
    }
};

std::string CaseName(const ::testing::TestParamInfo<LargeCase>& info)
{
    return std::string(info.param.ClassName) + "_" + std::to_string(info.param.Code);
}
}  // namespace

TEST_P(LargeIpRoad, ReadAndWriteThroughTheReceiver)
{
    const LargeCase c = GetParam();
    TDeviceSimulator& device = object->Device;
    device.SetModel(SimModelFor(quint16(c.Code)));
    FillDistinctive(device, c.Inputs);
    // Told to leave these out of the bulk load: the page must ask for them.
    object->DropInBulk = {(5 << 8) | 3, (62 << 8) | 10, (2 << 8) | 1, 0xFF00 | InfoHardware};

    // ---- read ----
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(60000));
    auto* page = dynamic_cast<TLargeSeriesPage*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), c.ClassName);
    const QStringList read = Tokens(Requests());
    EXPECT_EQ(read.mid(0, 3), (QStringList{"i0", "L", "i0"}));
    if (c.Gsm) {
        // One bulk load, then only what did not arrive.
        ASSERT_GE(read.size(), 4);
        EXPECT_EQ(read[3], "r96.0");
        const QStringList missing = read.mid(4);
        for (const char* t : {"r5.3", "r62.10", "r2.1"})
            EXPECT_TRUE(missing.contains(t)) << t << " " << missing.join(' ').toStdString();
        // The 8-input GSM page keeps no count of identity items.
        EXPECT_EQ(missing.contains("i2"), c.Inputs == 16);
        EXPECT_LT(missing.size(), 40) << missing.join(' ').toStdString();
        EXPECT_TRUE(LogHas("Завершено дочитывание непринятых параметров"));
    } else {
        EXPECT_EQ(read.mid(3), ExpectedRead(c));
    }
    EXPECT_FALSE(engine.RereadMode);
    EXPECT_EQ(page->ConfigBlock, ImageOf(device, page->Model().Layout, c.Inputs));
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);
    EXPECT_EQ(engine.DeviceInfo.Name(), device.Name);
    EXPECT_EQ(ui.TreeRebuilds, 1);
    ASSERT_NE(Top("Входы"), nullptr);
    EXPECT_EQ(Top("Входы")->child(0)->text(0), "<1> Имя2-0");
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();

    // ---- write: the object forgets everything, the page gives it back ----
    std::map<std::pair<int, int>, QByteArray> held;
    for (const TSimRecordKind& k : SimModelFor(quint16(c.Code)))
        for (int i = 0; i < k.Count; ++i)
            held[{k.Type, i}] = device.Record(k.Type, quint8(i));
    for (const auto& [key, bytes] : held)
        device.SetRecord(quint8(key.first), quint8(key.second), QByteArray(bytes.size(), '\0'));
    receiver.Frames.clear();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList written = Tokens(Requests());
    EXPECT_EQ(written.mid(0, 3), (QStringList{"i0", "L", "i0"}));
    EXPECT_EQ(written.mid(3), ExpectedWrite(c));
    for (const auto& [key, bytes] : held)
        EXPECT_EQ(device.Record(quint8(key.first), quint8(key.second)), bytes) << key.first << "." << key.second;
    EXPECT_EQ(ui.TreeRebuilds, 2);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, LargeIpRoad,
                         ::testing::Values(kLargeCases[0], kLargeCases[4], kLargeCases[6], kLargeCases[8]), CaseName);
