// The firmware file: the head's checks, the page offsets of both kinds, the
// format's limits and the version texts.

#include "firmware/BootFile.h"
#include "firmware/BootFileBuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Only the presence of an image is compared, not its contents. The three kind specs differ from
// the good file in nothing but their ten kind bytes, so a refusal there can only come from the
// kind.
TEST(BootFile, HeadChecks)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        bool loads;
    };
    TBootFileSpec base;
    const QByteArray good = BuildBootFile(base);

    TBootFileSpec otherKind = base;
    // The explicit length of 10 makes the tenth byte part of the test. In a good file that byte is
    // the NUL that ends the literal; here it is an x, and in the next spec a space.
    otherKind.Kind = QByteArray("BOOT_FILEx", 10);
    TBootFileSpec noNul = base;
    noNul.Kind = QByteArray("BOOT_FILE ", 10);
    TBootFileSpec lower = base;
    lower.Kind = QByteArray("boot_file\0", 10);
    TBootFileSpec h21 = base;
    h21.Hardware.assign(21, 3);
    // With 21 entries the lists end at 26 + 42 + 4 + 2 = 74 and three pages of 12 bytes end at
    // 110. Padding to 2000 rules out a short file as the reason for the refusal, which leaves the
    // count itself.
    h21.PadTo = 2000;
    TBootFileSpec h20 = base;
    h20.Hardware.assign(20, 3);
    // Without pages the contents end at 26 + 40 + 4 + 2 = 72, far below 302. The pair of rows with
    // 302 and 301 bytes therefore tests a minimum file size and not the end of the lists or pages.
    h20.PageCount = 0;
    h20.PadTo = 302;

    const Case cases[] = {
        {"a good file", good, true},
        {"25 bytes", good.left(25), false},
        {"the head only", good.left(26), false},
        {"BOOT_FILEx", BuildBootFile(otherKind), false},
        {"no NUL after the kind", BuildBootFile(noNul), false},
        {"lower-case kind", BuildBootFile(lower), false},
        {"H = 21", BuildBootFile(h21), false},
        {"H = 20 in 302 bytes", BuildBootFile(h20), true},
        {"H = 20 in 301 bytes", BuildBootFile(h20).left(301), false},
    };
    for (const Case& c : cases) {
        const auto image = ParseBootImage(c.file);
        EXPECT_EQ(image.has_value(), c.loads) << c.name;
    }
}

TEST(BootFile, EveryPageAndListLiesInsideTheFile)
{
    TBootFileSpec s;
    s.PageCount = 10;
    s.PageSize = 40;
    // No padding, so the last page ends exactly at the end of the file: 36 + 10 * 40 = 436 bytes.
    // With padding, cutting one byte would leave the pages whole and the test would prove nothing.
    s.PadTo = 0;
    const QByteArray whole = BuildBootFile(s);
    // The file must be long enough by itself, or the refusals below could come from the minimum
    // size and not from the missing page.
    ASSERT_GE(whole.size(), 282);
    EXPECT_TRUE(ParseBootImage(whole));
    // One byte short of the last page.
    EXPECT_FALSE(ParseBootImage(whole.left(whole.size() - 1)));
    // A head that announces more pages than the file holds.
    QByteArray more = whole;
    // Offset 12 holds the page count. Eleven pages would end at 36 + 440 = 476, beyond the 436
    // bytes present.
    PutLe16(UBytes(more) + 12, 11);
    EXPECT_FALSE(ParseBootImage(more));
    // A software list longer than the file.
    QByteArray lists = whole;
    // Offset 24 holds the number of software entries. 65535 of them would take 131070 bytes.
    PutLe16(UBytes(lists) + 24, 0xFFFF);
    EXPECT_FALSE(ParseBootImage(lists));
}

// Two limits are tested: a page must hold at least its 8 header bytes, and in a double-speed file,
// where the pages start at offset PageSize, the gap after the lists may be 0 to 2048 bytes. Page
// size 34 would put the first page inside the lists, which end at 36.
TEST(BootFile, PageSizeAndGapLimits)
{
    struct Case
    {
        const char* name;
        bool doubleSpeed;
        int pageSize;
        bool loads;
    };
    // The lists of the default spec end at 26 + 4 + 4 + 2 = 36.
    const Case cases[] = {
        {"page size 8", false, 8, true},
        {"page size 7", false, 7, false},
        {"page size 0", false, 0, false},
        {"double speed, gap 0", true, 36, true},
        {"double speed, page size 200", true, 200, true},
        {"double speed, lists past the first page", true, 34, false},
        {"double speed, gap 2048", true, 36 + 2048, true},
        {"double speed, gap 2049", true, 36 + 2049, false},
    };
    for (const Case& c : cases) {
        TBootFileSpec s;
        s.DoubleSpeed = c.doubleSpeed;
        s.PageSize = c.pageSize;
        s.PageCount = 2;
        QByteArray file = BuildBootFile(s);
        if (c.pageSize < 8)
            PutLe16(UBytes(file) + 14, quint16(c.pageSize));
        const auto image = ParseBootImage(file);
        EXPECT_EQ(image.has_value(), c.loads) << c.name;
    }
}

// The expected first offset is 26 + 2 * H + 2 * S + 2 for single speed, so H 2 and S 1 give 34.
// For double speed it is the page size, whatever the lists hold: with H 20 and S 60 they end at
// 188 and a gap of 12 bytes leads to 200.
TEST(BootFile, PageOffsetsOfBothKinds)
{
    struct Case
    {
        const char* name;
        bool doubleSpeed;
        int pageSize;
        int hardware;
        int software;
        qint64 firstPage;
    };
    const Case cases[] = {
        {"single speed, H 2, S 1", false, 12, 2, 1, 34},
        {"single speed, no lists", false, 12, 0, 0, 28},
        {"double speed, page size 200", true, 200, 2, 1, 200},
        {"double speed, page size 200, long lists", true, 200, 20, 60, 200},
        {"page size 8", false, 8, 2, 1, 34},
        {"odd page size", false, 13, 2, 1, 34},
    };
    for (const Case& c : cases) {
        TBootFileSpec s;
        s.DoubleSpeed = c.doubleSpeed;
        s.PageSize = c.pageSize;
        s.PageCount = 3;
        s.Hardware.assign(size_t(c.hardware), 3);
        s.Software_.assign(size_t(c.software), 0x1A05);
        const QByteArray file = BuildBootFile(s);
        const auto image = ParseBootImage(file);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->Head.FirstPageOffset(), c.firstPage) << c.name;
        const int words = (c.pageSize - 8) / 2;
        // Pages follow each other at the size they use, not at the size in the head. Page size 13
        // gives 2 words and 12 used bytes, so the pages start at 34, 46 and 58.
        const int used = 8 + 2 * words;
        ASSERT_EQ(int(image->Pages.size()), 3) << c.name;
        for (int k = 0; k < 3; ++k) {
            const TVarLoadPage& page = image->Pages.at(k);
            const qint64 at = c.firstPage + qint64(k) * used;
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(page.Header.data()), 8), file.mid(at, 8)) << c.name;
            ASSERT_EQ(int(page.Words.size()), words) << c.name;
            for (int w = 0; w < words; ++w)
                EXPECT_EQ(page.Words[size_t(w)], GetLe16(UBytes(file) + at + 8 + 2 * w)) << c.name << " page " << k;
        }
    }
}

TEST(BootFile, ListsAndHeadValues)
{
    TBootFileSpec s;
    s.Hardware = {3, 4, 7};
    s.Software_ = {0x1A05, 0x0102};
    // A file without pages still loads, as the empty page list below shows.
    s.PageCount = 0;
    const auto image = ParseBootImage(BuildBootFile(s));
    ASSERT_TRUE(image);
    // Each value is put at the front: the file's order reversed.
    EXPECT_EQ(image->CompatibleHardware, (std::vector<quint16>{7, 4, 3}));
    EXPECT_EQ(image->CompatibleSoftware, (std::vector<quint16>{0x0102, 0x1A05}));
    EXPECT_EQ(image->Head.HardwareFirst, 9);
    EXPECT_EQ(image->Head.HardwareMiddle, 1);
    EXPECT_EQ(image->Head.HardwareLast, 3);
    EXPECT_EQ(image->Head.SoftwareVersion, 0x1A05);
    EXPECT_FALSE(image->DoubleSpeed());
    EXPECT_TRUE(image->Pages.empty());
}

// A cut file, a missing one and a folder in place of a file must each give no image at all.
TEST(BootFile, LoadsFromDiskWholeOrNotAtAll)
{
    QTemporaryDir dir;
    TBootFileSpec s;
    const QString good = dir.filePath("good.bsk");
    const QString cut = dir.filePath("cut.bsk");
    ASSERT_TRUE(WriteFile(good, BuildBootFile(s)));
    ASSERT_TRUE(WriteFile(cut, BuildBootFile(s).left(25)));
    EXPECT_TRUE(LoadBootImage(good));
    EXPECT_FALSE(LoadBootImage(cut));
    EXPECT_FALSE(LoadBootImage(dir.filePath("missing.bsk")));
    EXPECT_FALSE(LoadBootImage(dir.path()));
}

TEST(BootFile, VersionTexts)
{
    EXPECT_EQ(HardwareVersionText(9, 1, 3), "9.1.3");
    EXPECT_EQ(HardwareVersionText(0, 0, 0), "0.0.0");
    EXPECT_EQ(HardwareVersionText(255, 65535, 255), "255.65535.255");
    // The software version is one hexadecimal digit per part, highest first: 0x1A05 splits into 1,
    // A, 0 and 5, which reads 1.10.0.5.
    EXPECT_EQ(SoftwareVersionText(0x1A05), "1.10.0.5");
    EXPECT_EQ(SoftwareVersionText(0xFFFF), "15.15.15.15");
    EXPECT_EQ(SoftwareVersionText(0x0000), "0.0.0.0");
}
