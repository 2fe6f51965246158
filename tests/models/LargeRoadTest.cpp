// Each large-series page end to end: the session engine on a pseudo-terminal
// against the simulated device holding a distinctive configuration.  A read
// fills the image, the tree shows it, a whole write gives it back to the
// device, and a file keeps it.

#include "LargeSupport.h"
#include "app/engine/ModelTable.h"
#include "pages/TreeNodes.h"
#include "support/SimFixture.h"

#include <QFile>
#include <QTreeWidget>
#include <map>

namespace {
// Joins the simulated device, the session engine and the headless host, and takes over the tree
// rebuild that the engine asks for through the ui. Bases are constructed before members, so the
// host already exists when the tree pointer is taken from it. The test then runs as one chain in
// which each stage uses what the last one left: the read fills the page, the write sends that page
// back, and the file is saved from it.
struct LargeRoad : SimFixture, ::testing::WithParamInterface<LargeCase>, LargePagesOnHost
{
    QTreeWidget* tree = host.TreeView1();

    LargeRoad()
    {
        sim.Device.AccessCode = 777;
        ui.DefaultAccessCode = QString("777");
        // The main window's rebuild at the end of a read.
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
            SortTreeByState(tree);
        };
    }
    // Bases are destroyed in reverse order, so the host would go before the engine; this body runs
    // ahead of both and makes the engine let go of its page first.
    ~LargeRoad() override { engine.SetPage(nullptr); }  // before the host goes

    // Copies records under {type, index}, so blanking the device afterwards leaves the copy
    // intact.
    std::map<std::pair<int, int>, QByteArray> Snapshot() const
    {
        std::map<std::pair<int, int>, QByteArray> records;
        for (const TSimRecordKind& k : SimModelFor(quint16(GetParam().Code)))
            for (int i = 0; i < k.Count; ++i)
                records[{k.Type, i}] = sim.Device.Record(k.Type, quint8(i));
        return records;
    }
};

std::string CaseName(const ::testing::TestParamInfo<LargeCase>& info)
{
    return std::string(info.param.ClassName) + "_" + std::to_string(info.param.Code);
}
}  // namespace

TEST_P(LargeRoad, ReadShowWriteAndKeepAConfiguration)
{
    const LargeCase c = GetParam();
    sim.Device.TypeCode = quint16(c.Code);
    // The model must be set before the fill, because FillDistinctive walks the records of the
    // device's current model.
    sim.Device.SetModel(SimModelFor(quint16(c.Code)));
    FillDistinctive(sim.Device, c.Inputs);

    // ---- read ----
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(60000));
    auto* page = dynamic_cast<TLargeSeriesPage*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), c.ClassName);
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList read = Tokens(Requests());
    EXPECT_EQ(read.mid(0, 3), (QStringList{"i0", "L", "i0"}));
    EXPECT_EQ(read.mid(3), ExpectedRead(c));
    // The expected image is built from the device's records, not from the page. Record 27, for
    // instance, has 0x42 as its fifth byte, so it is expected in slot 2 although the device keeps
    // it at index 0.
    EXPECT_EQ(page->ConfigBlock, ImageOf(sim.Device, page->Model().Layout, c.Inputs));
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);
    EXPECT_EQ(engine.LoadedSerial, 0x01020304u);
    EXPECT_EQ(engine.DeviceInfo.Name(), sim.Device.Name);

    // ---- tree ----
    EXPECT_EQ(ui.TreeRebuilds, 1);
    ASSERT_NE(Top("Входы"), nullptr);
    EXPECT_EQ(Top("Входы")->childCount(), c.Inputs);
    EXPECT_EQ(Top("Входы")->child(0)->text(0), "<1> Имя2-0");
    // A user's number equals its record index, so row 62 shows record 63; inputs are numbered one
    // above theirs, so row 0 shows "<1>" with record 0.
    EXPECT_EQ(Top("Пользователи")->child(62)->text(0), "<63> Имя6-63");
    EXPECT_EQ(Top("Типы постановок")->child(3)->text(0), "<4> Имя13-3");
    QTreeWidgetItem* partitions = Top("Разделы");
    ASSERT_NE(partitions, nullptr);
    ASSERT_EQ(partitions->childCount(), 4);
    EXPECT_EQ(partitions->child(2)->text(0), "<3> Имя30-2");
    EXPECT_EQ(Top("Настройки GPRS") != nullptr, c.Gsm);
    EXPECT_EQ(Top("Шлюзы")->childCount(), c.Gsm ? 1 + c.Rs485 : 4);

    // ---- write: the device forgets everything, the page gives it back ----
    const auto held = Snapshot();
    // Zeros of the same length replace each record, so one that the write leaves out fails the
    // comparison with the snapshot below.
    for (const auto& [key, bytes] : held)
        sim.Device.SetRecord(quint8(key.first), quint8(key.second), QByteArray(bytes.size(), '\0'));
    sim.Device.ClearLog();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList written = Tokens(Requests());
    EXPECT_EQ(written.mid(0, 2), (QStringList{"L", "i0"}));
    EXPECT_EQ(written.mid(2), ExpectedWrite(c));
    // The login of the identification is taken off first. The other pages log in twice around
    // record 10 and seven times among the group records, which makes 9; TVarskJux does so once,
    // before record 16.
    EXPECT_EQ(written.count("L") - 1, QString(c.ClassName) == "TVarskJux" ? 1 : 9);
    EXPECT_TRUE(written.contains("w27.0"));
    for (const QString& t : written)
        EXPECT_FALSE(t.startsWith("w27.") && t != "w27.0") << t.toStdString();
    for (const auto& [key, bytes] : held)
        EXPECT_EQ(sim.Device.Record(quint8(key.first), quint8(key.second)), bytes) << key.first << "." << key.second;
    EXPECT_EQ(ui.TreeRebuilds, 2);

    // ---- file ----
    const QString path = dir.path() + "/config.vkf";
    page->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // With the 5322-byte image of TVarskVyr_GSM this comes to 16 + 5322 + 77 = 5415 bytes.
    EXPECT_EQ(file.size(), 16 + page->Model().Layout.ImageSize + 77);
    CfgFileHeader header;
    // Reading the header moves the file to byte 16, where LoadFromStream takes over with the
    // header's seed.
    ASSERT_EQ(file.read(reinterpret_cast<char*>(header.Bytes.data()), 16), 16);
    EXPECT_TRUE(header.SignatureValid());
    EXPECT_EQ(header.Version(), 2);
    EXPECT_EQ(header.TypeCode(), c.Code);
    std::unique_ptr<TDevicePage> loaded(TModelTable::Create(c.Code, &engine));
    auto* other = dynamic_cast<TLargeSeriesPage*>(loaded.get());
    ASSERT_NE(other, nullptr);
    const DeviceInfoRecord info = engine.DeviceInfo;
    // Both pages share one engine, so its device info is copied and cleared before loading;
    // otherwise the last check would pass on what the read had left there.
    engine.DeviceInfo.Clear();
    other->LoadFromStream(file, true, header.Seed());
    EXPECT_EQ(other->ConfigBlock, page->ConfigBlock);
    EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);
}

// The four page classes are all covered; code 79 adds the GSM case with no RS-485 gateway, so its
// tree must show a single gateway.
INSTANTIATE_TEST_SUITE_P(Pages, LargeRoad,
                         ::testing::Values(kLargeCases[0], kLargeCases[3], kLargeCases[4], kLargeCases[6],
                                           kLargeCases[7], kLargeCases[8]),
                         CaseName);
