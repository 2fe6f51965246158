// The compact GSM panel's configuration files: the current layout and the
// two older ones that are converted on loading.

#include "models/compact/CompactGsmPages.h"

#include "protocol/Records.h"
#include "protocol/Scrambler.h"
#include "support/HostedEngine.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

namespace {
struct XebGsmFiles : ::testing::Test, THostedEngine
{
    std::unique_ptr<TVarskXebGSM> page = std::make_unique<TVarskXebGSM>(&engine);

    // A file: header, the block scrambled with the header's seed, the
    // identity record, and extra bytes.
    static QByteArray File(std::vector<quint8> block, quint32 serial, int extra = 0)
    {
        CfgFileHeader header;
        header.InitCfgHeader();
        header.SetVersion(2);
        header.SetTypeCode(67);
        TScrambler scrambler;
        header.SetSeed(scrambler.InitScrambler(TScrambler::kFileFactor, 0x1234));
        scrambler.Scramble(block.data(), unsigned(block.size() / 2));
        DeviceInfoRecord info;
        info.SetTypeCode(67);
        info.SetSerial(serial);
        QByteArray bytes(reinterpret_cast<const char*>(header.Bytes.data()), CfgFileHeader::Size);
        bytes += QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size()));
        bytes += QByteArray(reinterpret_cast<const char*>(info.Data()), DeviceInfoRecord::Size);
        return bytes + QByteArray(extra, '\x5A');
    }
    // Loads as the import action does: header read, the page reads the rest.
    void Load(QByteArray bytes)
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        buffer.read(CfgFileHeader::Size);
        page->LoadFromStream(buffer, true, 0x1234);
    }
    static std::vector<quint8> Pattern(int size)
    {
        std::vector<quint8> b(size_t(size), 0);
        for (int i = 0; i < size; ++i)
            b[size_t(i)] = quint8(i * 11 + 5);
        return b;
    }
};
}  // namespace

TEST_F(XebGsmFiles, SizesDecideTheLayout)
{
    const std::vector<quint8> current = Pattern(952);
    Load(File(current, 11));
    EXPECT_EQ(page->ConfigBlock, current);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 11u);
    Load(File(current, 12, 10));  // bytes behind the identity record are ignored
    EXPECT_EQ(engine.DeviceInfo.Serial(), 12u);

    for (int oldSize : {950, 948}) {
        SCOPED_TRACE(oldSize);
        // The converted block lies over what the page held: what the older
        // layout does not name stays.
        std::fill(page->ConfigBlock.begin(), page->ConfigBlock.end(), 0xEE);
        const std::vector<quint8> old = Pattern(oldSize);
        const QByteArray file = File(old, 13);
        ASSERT_EQ(file.size(), oldSize == 950 ? 1043 : 1041);
        Load(file);
        std::vector<quint8> expected(952, 0xEE);
        ASSERT_TRUE(ConvertOlderXebGsmBlock(old.data(), oldSize, expected.data()));
        EXPECT_EQ(page->ConfigBlock, expected);
        EXPECT_EQ(page->ConfigBlock[950], 0xEE);
        EXPECT_EQ(page->ConfigBlock[951], 0xEE);
        EXPECT_EQ(page->ConfigBlock[948], oldSize == 950 ? old[948] : 0xEE);
        EXPECT_EQ(page->ConfigBlock[684], quint8(0xE0 | (old[684] & 0x0F)));
        EXPECT_EQ(page->ConfigBlock[685], old[686]);
        EXPECT_EQ(engine.DeviceInfo.Serial(), 13u);
    }
}

TEST_F(XebGsmFiles, OtherSizesAreRefusedAndChangeNothing)
{
    const std::vector<quint8> current = Pattern(952);
    Load(File(current, 21));
    for (int body : {951, 949, 700}) {
        SCOPED_TRACE(body);
        const QByteArray file = File(Pattern(body), 22);
        try {
            Load(file);
            ADD_FAILURE() << "loaded";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, "BadFormat4");
        }
        EXPECT_EQ(page->ConfigBlock, current);
        EXPECT_EQ(engine.DeviceInfo.Serial(), 21u);
    }
    // 1044 and 1042 bytes in all.
    EXPECT_EQ(File(Pattern(951), 1).size(), 1044);
    EXPECT_EQ(File(Pattern(949), 1).size(), 1042);
}
