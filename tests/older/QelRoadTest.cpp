// The older 16-input page end to end: the session engine on a
// pseudo-terminal against the simulated type-7 device holding a distinctive
// configuration.  A read fills the image and the tree, an editor's change
// reaches the device, a whole write gives the configuration back, and a file
// keeps it.

#include "OlderSupport.h"
#include "app/engine/ModelTable.h"
#include "editors/InputsCfgDlg.h"
#include "pages/TreeNodes.h"
#include "support/SimFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <map>

namespace {
struct QelRoad : SimFixture
{
    THeadlessHost host;
    QTreeWidget* tree = host.TreeView1();

    QelRoad()
    {
        TCommForm::DefaultHost = &host;
        RegisterOlderPages();
        sim.Device.AccessCode = 777;
        ui.DefaultAccessCode = QString("777");
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
            SortTreeByState(tree);
        };
        sim.Device.TypeCode = 7;
        sim.Device.SetModel(SimModelFor(7));
        FillDistinctive(sim.Device, 16);
        // An administrator, so that writes are allowed.
        QByteArray admin = sim.Device.Record(5, 1);
        admin[0] = 8;
        sim.Device.SetRecord(5, 1, admin);
        // Input 4 is an active guard input.
        QByteArray input = QByteArray::fromHex("0001020a000a00050000000000000430");
        sim.Device.SetRecord(0, 3, input);
    }
    ~QelRoad() override
    {
        engine.SetPage(nullptr);  // before the host goes
        TCommForm::DefaultHost = nullptr;
    }

    QTreeWidgetItem* Top(const QString& text) const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }

    std::map<std::pair<int, int>, QByteArray> Snapshot() const
    {
        std::map<std::pair<int, int>, QByteArray> records;
        for (const TSimRecordKind& k : sim.Device.Model())
            for (int i = 0; i < k.Count; ++i)
                records[{k.Type, i}] = sim.Device.Record(k.Type, quint8(i));
        return records;
    }
};
}  // namespace

TEST_F(QelRoad, ReadEditWriteAndKeepAConfiguration)
{
    // ---- read ----
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitIdle(60000));
    auto* page = dynamic_cast<TVarskQel*>(engine.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList read = Tokens(Requests());
    EXPECT_EQ(read.mid(0, 3), (QStringList{"i0", "L", "i0"}));
    Seq s;
    s.R(17).I({1, 2, 3}).R(18).R(19);
    s.R(16).R(9).R(32).R(28).R(27).R(30, 4).R(10, 4).Each('r', {2, 0}, 16).R(7, 30).R(29, 5);
    s.Each('r', {6, 5, 31}, 64).Each('r', {13, 12}, 16).R(15, 4).R(14, 4).R(11, 4).R(25);
    EXPECT_EQ(read.mid(3), s.t);
    std::vector<quint8> expected = ImageOf(sim.Device, PanelConfigLayout(), 16);
    std::fill(expected.begin() + 3841, expected.begin() + 3841 + 16 * 76, 0);  // measuring records are not read
    std::fill(expected.begin() + 5399, expected.begin() + 5499, '.');
    EXPECT_EQ(page->ConfigBlock, expected);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);

    // ---- tree ----
    ASSERT_NE(Top("Входы"), nullptr);
    EXPECT_EQ(Top("Входы")->childCount(), 16);
    EXPECT_EQ(Top("Входы")->child(0)->text(0), "<1> Имя2-0");
    EXPECT_EQ(Top("Пользователи")->child(62)->text(0), "<63> Имя6-63");
    ASSERT_EQ(Top("Разделы")->childCount(), 4);
    EXPECT_EQ(Top("Разделы")->child(2)->text(0), "<3> Имя30-2");

    // ---- an input edited in its editor reaches the device ----
    host.Panel()->show();
    tree->setCurrentItem(Top("Входы")->child(3));
    auto* input = dynamic_cast<TInputsForm*>(host.ShownEditor());
    ASSERT_NE(input, nullptr);
    input->NameEdit->selectAll();
    QTest::keyClicks(input->NameEdit, "Porch");
    sim.Device.ClearLog();
    input->Apply();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Tokens(Requests()).mid(0, 4), (QStringList{"L", "r17.0", "w2.3", "w0.3"}));
    EXPECT_EQ(sim.Device.Record(2, 3), DeviceName("Porch"));

    // ---- whole write: the device forgets, the page gives it back ----
    const auto held = Snapshot();
    for (const auto& [key, bytes] : held)
        if (key.first != 3 && key.first < 17)  // the measuring blocks stay as the device has them
            sim.Device.SetRecord(quint8(key.first), quint8(key.second), QByteArray(bytes.size(), '\0'));
    sim.Device.ClearLog();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList written = Tokens(Requests());
    EXPECT_EQ(written.count("L") - 1, 9);
    for (const QString& t : written)
        EXPECT_FALSE(t.startsWith("w3.")) << t.toStdString();
    for (const auto& [key, bytes] : held) {
        if (key.first >= 17 && key.first <= 26)
            continue;  // the device's own records
        if (key.first == 12) {  // the device keeps the bits it uses
            QByteArray masked = bytes;
            for (int i = 0; i < 16; ++i)
                masked[i] = char(masked[i] & 7);
            masked[16] = char(masked[16] & 3);
            EXPECT_EQ(sim.Device.Record(12, quint8(key.second)), masked) << key.second;
        } else if (key.first == 27) {
            EXPECT_EQ(sim.Device.Record(27, 0), bytes);
        } else {
            EXPECT_EQ(sim.Device.Record(quint8(key.first), quint8(key.second)), bytes)
                << key.first << "." << key.second;
        }
    }

    // ---- file ----
    const QString path = dir.path() + "/qel.cfg";
    page->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 5672);
    CfgFileHeader header;
    ASSERT_EQ(file.read(reinterpret_cast<char*>(header.Bytes.data()), 16), 16);
    std::unique_ptr<TDevicePage> loaded(TModelTable::Create(7, &engine));
    auto* other = dynamic_cast<TVarskQel*>(loaded.get());
    ASSERT_NE(other, nullptr);
    const DeviceInfoRecord info = engine.DeviceInfo;
    engine.DeviceInfo.Clear();
    other->LoadFromStream(file, true, header.Seed());
    EXPECT_EQ(other->ConfigBlock, page->ConfigBlock);
    EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);
}
