// The relay family's configuration files: sizes, a round trip that keeps
// alternative routes with their receivers, the files of the earlier layout,
// the table limits on saving and loading, and loads that fail changing
// nothing.

#include "RelaySupport.h"
#include "app/engine/SessionEngine.h"
#include "protocol/Records.h"
#include "protocol/Scrambler.h"
#include "sim/SimRelayNode.h"
#include "support/ScriptedUi.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct RelayFile : ::testing::Test, RelayPagesOnHost
{
    QTemporaryDir dir;
    TSessionEngine engine;
    TScriptedUi ui;

    RelayFile() { engine.SetUi(&ui); }
    ~RelayFile() override { engine.SetPage(nullptr); }

    template <typename Page>
    Page* Make(int code)
    {
        // Takes the previous page out before the identity is cleared, so the new page starts
        // without the old one's type code and serial.
        engine.SetPage(nullptr);
        engine.DeviceInfo.Clear();
        engine.DeviceInfo.SetTypeCode(quint16(code));
        auto* page = new Page(&engine);
        page->TypeCode = code;
        engine.SetPage(page);
        page->InitDefaults();
        return page;
    }
    static void AddRoute(TRelayPage* page, int receiver, const QByteArray& bytes)
    {
        TRouteRecord r;
        std::copy(bytes.begin(), bytes.end(), r.Bytes.begin());
        // The key joins the receiver with byte 4 of the route. Routes toward one receiver can then
        // be held side by side when that byte differs, and the receiver may differ from the
        // route's own address.
        page->Routes[PackNodeAddress(quint32(receiver), quint32(ByteAt(bytes, 4)))] = r;
    }
    static void AddObject(TRelayPage* page, const QByteArray& bytes)
    {
        TLocalObjectRecord o;
        std::copy(bytes.begin(), bytes.end(), o.Bytes.begin());
        // The low 12 bits of the first two bytes are the address; the mask drops the upper four,
        // so 0x1015 is filed under 0x015 (21).
        page->LocalObjects[GetLe16(UBytes(bytes)) & 0xFFF] = o;
    }
    // Loads the file into the page as the import does.
    void Load(TRelayPage* page, const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        CfgFileHeader header;
        // Reading the header leaves the file at the body, where LoadFromStream starts. A failed
        // ASSERT ends only this helper, not the test that called it.
        ASSERT_EQ(file.read(reinterpret_cast<char*>(header.Bytes.data()), 16), 16);
        page->LoadFromStream(file, true, header.Seed());
    }
    // A file of the given body (scrambled here) and identity record.
    QString Craft(const QByteArray& plainBody, int code, const QString& name = "crafted.vkf")
    {
        CfgFileHeader header;
        header.InitCfgHeader();
        header.SetVersion(2);
        TScrambler scrambler;
        // The header must carry the seed that InitScrambler returns, since Load hands the header's
        // seed to the page to undo the scrambling.
        header.SetSeed(scrambler.InitScrambler(TScrambler::kFileFactor, 0x4321));
        header.SetTypeCode(quint16(code));
        QByteArray body = plainBody;
        // The length is counted in pairs of bytes: for an odd body, 85 / 2 gives 42 and the last
        // byte is written as it is.
        scrambler.Scramble(UBytes(body), unsigned(body.size() / 2));
        DeviceInfoRecord info;
        info.SetTypeCode(quint16(code));
        // A serial the tests can tell from the page's own, to see whether the file's identity was
        // taken over.
        info.SetSerial(4242);
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(header.Bytes.data()), 16);
        file.write(body);
        file.write(reinterpret_cast<const char*>(info.Data()), DeviceInfoRecord::Size);
        return path;
    }
    // Nine bytes behind the configuration block: the marker, then the route and object counts as
    // 32-bit little-endian numbers at offsets 1 and 5. Marker 0x21 is the earlier layout, without
    // receivers; 0x22 announces them.
    static QByteArray Counts(quint8 marker, qint32 routes, qint32 objects)
    {
        QByteArray b(9, 0);
        b[0] = char(marker);
        PutLe32(UBytes(b) + 1, quint32(routes));
        PutLe32(UBytes(b) + 5, quint32(objects));
        return b;
    }
};
}  // namespace

TEST_F(RelayFile, EmptyFilesHaveTheirSizes)
{
    Make<TVarskQop>(46)->SaveToFile(dir.path() + "/qop.vkf");
    // The header's 16 bytes, then 76 of configuration block and 9 of counts, then the 77-byte
    // identity record. The transmitter's block has 11 bytes: 11 + 9 is 20.
    EXPECT_EQ(QFile(dir.path() + "/qop.vkf").size(), 16 + 85 + 77);
    Make<TVarskTX>(41)->SaveToFile(dir.path() + "/tx.vkf");
    EXPECT_EQ(QFile(dir.path() + "/tx.vkf").size(), 16 + 20 + 77);
}

TEST_F(RelayFile, RoutesAndObjectsLoadBackEqualAlternativesIncluded)
{
    TVarskQop* page = Make<TVarskQop>(46);
    for (size_t i = 0; i < page->ConfigBlock.size(); ++i)
        page->ConfigBlock[i] = quint8(i * 7 + 1);
    AddRoute(page, 5, TSimRelayNode::Route(5, 7, 0));
    AddRoute(page, 12, TSimRelayNode::Route(12, 0, 0, 0, 0, true));
    AddRoute(page, 300, TSimRelayNode::Route(300, 301, 0));
    QByteArray alt = TSimRelayNode::Route(5, 9, 1);
    alt[1] = char(ByteAt(alt, 1) | 0x80);
    AddRoute(page, 5, alt);                              // toward receiver 5
    AddRoute(page, 300, TSimRelayNode::Route(7, 8, 2));  // toward 300, its own address 7
    for (int a : {21, 22, 23, 24, 25})
        AddObject(page, TSimRelayNode::Object(a, a % 2, a % 3, a, a - 40));
    engine.DeviceInfo.SetSerial(777);
    const QString path = dir.path() + "/full.vkf";
    page->SaveToFile(path);
    // Copies, taken before the next Make replaces the page and clears the engine's identity.
    const auto block = page->ConfigBlock;
    const auto routes = page->Routes;
    const auto objects = page->LocalObjects;
    const DeviceInfoRecord info = engine.DeviceInfo;

    TVarskQop* loaded = Make<TVarskQop>(46);
    AddRoute(loaded, 999, TSimRelayNode::Route(999, 1, 0));  // held before: the load replaces it
    Load(loaded, path);
    EXPECT_EQ(loaded->ConfigBlock, block);
    ASSERT_EQ(loaded->Routes.size(), routes.size());
    for (const auto& [key, route] : routes) {
        // Looked up with count first, because operator[] would insert an empty route for an absent
        // key. Equal sizes plus every key found means no extra route remains.
        ASSERT_EQ(loaded->Routes.count(key), 1u) << key;
        EXPECT_EQ(loaded->Routes[key].Bytes, route.Bytes) << key;
    }
    ASSERT_EQ(loaded->LocalObjects.size(), objects.size());
    for (const auto& [address, object] : objects)
        EXPECT_EQ(loaded->LocalObjects[address].Bytes, object.Bytes);
    EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);
}

TEST_F(RelayFile, FilesOfTheEarlierLayoutKeyRoutesByTheirAddress)
{
    TVarskTX* page = Make<TVarskTX>(39);
    QByteArray body(11, '\x05');
    // A body with marker 0x21 holds no receivers, so the loader has just the routes' own addresses
    // for keys.
    body += Counts(0x21, 2, 1) + TSimRelayNode::Route(5, 7, 0) + TSimRelayNode::Route(9, 7, 0) +
            TSimRelayNode::Object(21, true, true, 3, 0);
    Load(page, Craft(body, 39));
    std::vector<RouteKey> keys;
    for (const auto& [key, route] : page->Routes)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<RouteKey>{5, 9}));
    EXPECT_EQ(page->LocalObjects.size(), 1u);
    EXPECT_EQ(page->ConfigBlock, std::vector<quint8>(11, 5));
    EXPECT_EQ(engine.DeviceInfo.Serial(), 4242u);
}

TEST_F(RelayFile, TablesBeyondTheLimitsAreRefusedAndAFailedLoadChangesNothing)
{
    const QByteArray block(76, '\x09');
    // The tables are complete, so these cases are refused for their count and not because the body
    // ends early.
    QByteArray routes11, objects13;
    for (int i = 1; i <= 11; ++i)
        routes11 += TSimRelayNode::Route(i, 1, 0);
    for (int i = 1; i <= 13; ++i)
        objects13 += TSimRelayNode::Object(i, false, false, 0, 0);
    const QByteArray oneRoute = TSimRelayNode::Route(5, 7, 0);
    // Craft puts the 77-byte identity record behind each body, so a body cut short is not a short
    // file: 40 + 77 bytes still exceed the 85 that an empty configuration needs for block and
    // counts.
    const struct
    {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"11 routes", block + Counts(0x21, 11, 0) + routes11},
        {"13 objects", block + Counts(0x21, 0, 13) + objects13},
        {"ends inside a route", block + Counts(0x21, 2, 0) + oneRoute + oneRoute.left(5)},
        {"ends inside an object", block + Counts(0x21, 0, 2) + TSimRelayNode::Object(1, 0, 0, 0, 0) + "\x01"},
        {"receivers missing", block + Counts(0x22, 1, 0) + oneRoute},
        {"no counts", block.left(40)},
    };
    TVarskQop* page = Make<TVarskQop>(46);
    // One route, a block of ones and serial 55 differ from the crafted files (nines, serial 4242),
    // so a part taken over by a failed load would show.
    AddRoute(page, 33, TSimRelayNode::Route(33, 1, 0));
    page->ConfigBlock.assign(76, 1);
    engine.DeviceInfo.SetSerial(55);
    for (const auto& c : cases) {
        try {
            Load(page, Craft(c.body, 46));
            ADD_FAILURE() << c.name;
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, "BadFormat4") << c.name;
        }
        EXPECT_EQ(page->Routes.size(), 1u) << c.name;
        EXPECT_EQ(page->ConfigBlock, std::vector<quint8>(76, 1)) << c.name;
        EXPECT_EQ(engine.DeviceInfo.Serial(), 55u) << c.name;
    }
}

TEST_F(RelayFile, SaveRefusesWhatCouldNotBeLoadedAndKeepsTheOldFile)
{
    TVarskQop* page = Make<TVarskQop>(46);
    const QString path = dir.path() + "/kept.vkf";
    page->SaveToFile(path);
    // The lambda closes the file when it returns, before the saves that follow try to replace it.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (int i = 1; i <= 11; ++i)
        AddRoute(page, i, TSimRelayNode::Route(i, 1, 0));
    EXPECT_THROW(page->SaveToFile(path), TFileError);
    // Emptied so that the second refusal can come from the objects alone.
    page->Routes.clear();
    for (int i = 1; i <= 13; ++i)
        AddObject(page, TSimRelayNode::Object(i, false, false, 0, 0));
    EXPECT_THROW(page->SaveToFile(path), TFileError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}
