// The compact radio panel end to end: the session engine on a
// pseudo-terminal against the simulated panel.  A whole read puts its 75
// requests on the wire and builds the tree; a whole write gives the
// configuration back; the file keeps it and refuses what is cut short.

#include "CompactSupport.h"
#include "app/engine/ModelTable.h"
#include "protocol/Records.h"

#include <QBuffer>
#include <QFile>
#include <map>
#include <memory>


TEST_F(XebRoad, ReadBuildsTheTreeAndAWholeWriteGivesItBack)
{
    TVarskXeb* page = ReadAll();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList read = Sent();
    ASSERT_EQ(read.mid(0, 3), (QStringList{"i0", "L", "i0"}));
    EXPECT_EQ(read.mid(3, 6), (QStringList{"r17.0", "i1", "i2", "i3", "r18.0", "r19.0"}));
    EXPECT_EQ(read.mid(9), XebReadList());
    EXPECT_EQ(XebReadList().size(), 75);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Span(page->Record(0, i), 10), sim.Device.Record(0, quint8(i)));
    for (int u = 0; u < 24; ++u)
        EXPECT_EQ(Span(page->ConfigBlock.data() + 52 + 14 * u, 14), sim.Device.Record(5, quint8(u)));
    EXPECT_EQ(Span(page->ConfigBlock.data() + 388 + 7 * 41, 7), sim.Device.Record(7, 41));
    EXPECT_EQ(Span(page->ConfigBlock.data() + 682, 3), sim.Device.Record(32, 0).left(3));
    EXPECT_EQ(page->ConfigBlock[685], 0);
    EXPECT_EQ(Span(page->ConfigBlock.data() + 686, 29), sim.Device.Record(9, 0));
    EXPECT_EQ(page->ConfigBlock[715], 3);
    EXPECT_EQ(GetLe16(page->ConfigBlock.data() + 716), 2);  // 4 groups
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 433000u);

    // The tree, with the users whose keys are set in use.
    QTreeWidgetItem* users = Top("Пользователи");
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->childCount(), 24);
    EXPECT_EQ(OverlayIndex(users->child(0)), kInactiveOverlay);
    EXPECT_EQ(OverlayIndex(users->child(1)), -1);
    QTreeWidgetItem* inputs = Top("Входы");
    EXPECT_EQ(OverlayIndex(inputs->child(0)), kInactiveOverlay);
    EXPECT_EQ(OverlayIndex(inputs->child(1)), -1);

    // Whole write: the device forgets everything, the page gives it back.
    const auto held = ForgetConfiguration(sim.Device);
    ASSERT_NO_FATAL_FAILURE(WriteAll());
    const QStringList written = Sent();
    EXPECT_EQ(written.mid(0, 2), (QStringList{"L", "i0"}));
    EXPECT_EQ(written.mid(2), XebWriteList());
    EXPECT_EQ(XebWriteList().size(), 75);
    for (const auto& [key, bytes] : held) {
        if (DeviceOwnRecord(key.first))
            continue;
        const QByteArray now = sim.Device.Record(quint8(key.first), quint8(key.second));
        if (key.first == 32)  // three kept bytes and the spare one
            EXPECT_EQ(now, bytes.left(3) + QByteArray(1, '\0'));
        else
            EXPECT_EQ(now, bytes) << key.first << "." << key.second;
    }
    // Type 97 went as the number and the group count's low byte, 98 doubled.
    for (const QByteArray& r : Requests()) {
        if (Token(r) == "w97.0")
            EXPECT_EQ(RequestData(r), QByteArray::fromHex("0302"));
        if (Token(r) == "w98.0")
            EXPECT_EQ(RequestData(r), QByteArray::fromHex("0400"));
    }
}

TEST_F(XebRoad, FilesKeepTheBlockAndRefuseWhatIsCutShort)
{
    TVarskXeb* page = ReadAll();
    ASSERT_NE(page, nullptr);
    page->ConfigBlock[0] = 0x11;  // carried through files
    page->ConfigBlock[717] = 0x22;
    const QString path = dir.path() + "/xeb.vkf";
    page->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    ASSERT_EQ(whole.size(), 811);
    CfgFileHeader header;
    std::memcpy(header.Bytes.data(), whole.constData(), 16);
    EXPECT_EQ(header.TypeCode(), 65);
    EXPECT_EQ(header.Version(), 2);
    EXPECT_EQ(whole.mid(16 + 718), Span(engine.DeviceInfo.Data(), 77));
    EXPECT_NE(whole.mid(16, 718), Span(page->ConfigBlock.data(), 718));

    // Another save has another seed, and loads back the same block.
    page->SaveToFile(dir.path() + "/again.vkf");
    QFile again(dir.path() + "/again.vkf");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll().size(), 811);

    const DeviceInfoRecord info = engine.DeviceInfo;
    std::unique_ptr<TDevicePage> loaded(TModelTable::Create(65, &engine));
    auto* other = dynamic_cast<TVarskXeb*>(loaded.get());
    ASSERT_NE(other, nullptr);
    const auto load = [&](int size, bool format2) {
        QBuffer body;
        QByteArray bytes = whole.mid(16, size - 16);
        if (size > 811)
            bytes += QByteArray(size - 811, '\x55');
        body.setData(bytes);
        body.open(QIODevice::ReadOnly);
        other->LoadFromStream(body, format2, header.Seed());
    };
    for (bool format2 : {true, false}) {
        std::fill(other->ConfigBlock.begin(), other->ConfigBlock.end(), 0);
        load(811, format2);
        EXPECT_EQ(other->ConfigBlock, page->ConfigBlock) << format2;
        EXPECT_EQ(Span(engine.DeviceInfo.Data(), 77), Span(info.Data(), 77));
    }
    std::fill(other->ConfigBlock.begin(), other->ConfigBlock.end(), 0);
    load(900, true);
    EXPECT_EQ(other->ConfigBlock, page->ConfigBlock);

    // Cut short: the failure code, and nothing of the page or identity changes.
    const std::pair<int, const char*> cuts[] = {{810, "BadFormat5"}, {733, "BadFormat4"}, {16, "BadFormat4"}};
    for (const auto& [size, code] : cuts) {
        std::fill(other->ConfigBlock.begin(), other->ConfigBlock.end(), 0x66);
        engine.DeviceInfo.SetSerial(77);
        try {
            load(size, true);
            ADD_FAILURE() << size << " loaded";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, code) << size;
        }
        EXPECT_EQ(other->ConfigBlock, std::vector<quint8>(718, 0x66)) << size;
        EXPECT_EQ(engine.DeviceInfo.Serial(), 77u) << size;
    }
}
