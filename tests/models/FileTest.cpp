// Configuration files of the large-series pages.

#include "PageFixture.h"

#include <QBuffer>
#include <QFile>

namespace {
using Files = PageFixture;

// The file is always 93 bytes longer than the image: 16 of header before it and 77 of device
// identity after it. For type 70, 5322 + 93 = 5415.
struct Size
{
    int code;
    int image;
    int file;
    bool lastScrambled;
};
// The last byte is scrambled where the image size is even, as 5322 and 5112 are, and stays plain
// in the odd 5111 and 4339.
const Size kSizes[] = {{70, 5322, 5415, true}, {50, 5111, 5204, false}, {69, 4339, 4432, false}, {57, 5112, 5205, true}};
}  // namespace

TEST_F(Files, EachPageWritesItsFileSizeAndReadsItBack)
{
    for (const Size s : kSizes) {
        SCOPED_TRACE(s.code);
        TLargeSeriesPage* page = Make(s.code);
        ASSERT_EQ(int(page->ConfigBlock.size()), s.image);
        // The step 13 is odd, so 256 neighbouring bytes all differ and a shifted or swapped byte
        // shows.
        for (size_t i = 0; i < page->ConfigBlock.size(); ++i)
            page->ConfigBlock[i] = quint8(i * 13 + 5);
        engine.DeviceInfo.SetSerial(4242);
        const QString path = dir.path() + QString("/%1.vkf").arg(s.code);
        page->SaveToFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        ASSERT_EQ(all.size(), s.file);
        // Nine letters and the closing zero make the ten bytes.
        EXPECT_EQ(all.left(10), QByteArray("VIRIRIRAV", 10));
        EXPECT_EQ(ByteAt(all, 10), 2);
        EXPECT_EQ(GetLe16(UBytes(all) + 14), s.code);
        // An odd image keeps its last byte plain.
        const quint8 last = page->ConfigBlock.back();
        if (!s.lastScrambled) {
            EXPECT_EQ(ByteAt(all, 16 + s.image - 1), last);
        }
        // The identity at the end is stored plain, unlike the image.
        EXPECT_EQ(all.right(77), QByteArray(reinterpret_cast<const char*>(engine.DeviceInfo.Data()), 77));

        const std::vector<quint8> image = page->ConfigBlock;
        const DeviceInfoRecord info = engine.DeviceInfo;
        // Image and identity are wiped first, so a match afterwards can come only from the file.
        std::fill(page->ConfigBlock.begin(), page->ConfigBlock.end(), 0);
        engine.DeviceInfo.Clear();
        QBuffer body;
        // Loading starts behind the 16-byte header; the word at offset 12 is passed in separately.
        body.setData(all.mid(16));
        body.open(QIODevice::ReadOnly);
        page->LoadFromStream(body, true, GetLe16(UBytes(all) + 12));
        EXPECT_EQ(page->ConfigBlock, image);
        EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);
    }
}

TEST_F(Files, ShortFilesAreRefusedByEveryPage)
{
    for (const Size s : kSizes) {
        SCOPED_TRACE(s.code);
        struct Case
        {
            int bytes;
            const char* error;
        };
        // The 8-input GSM page refuses a cut identity record like the others.
        for (const Case c : {Case{s.image - 1, "BadFormat4"}, Case{s.image + 76, "BadFormat5"}}) {
            TLargeSeriesPage* page = Make(s.code);
            page->ConfigBlock[0] = 0x55;
            engine.DeviceInfo.SetSerial(9);
            QBuffer body;
            body.setData(QByteArray(c.bytes, '\x11'));
            body.open(QIODevice::ReadOnly);
            try {
                page->LoadFromStream(body, false, 0);
                ADD_FAILURE() << c.error;
            } catch (const TFileError& e) {
                EXPECT_EQ(e.Text, c.error);
            }
            // A refused file changes nothing: even when the image was complete and only the
            // identity was cut, the old 0x55 and serial 9 remain.
            EXPECT_EQ(page->ConfigBlock[0], 0x55);
            EXPECT_EQ(engine.DeviceInfo.Serial(), 9u);
        }
    }
    // A file of the smaller 8-input GSM page does not fit a 16-input page.
    TLargeSeriesPage* page = Make(70);
    QBuffer body;
    // 4416 bytes, a full body for type 69, but less than the 5322 that the image of type 70 alone
    // needs.
    body.setData(QByteArray(4339 + 77, '\0'));
    body.open(QIODevice::ReadOnly);
    EXPECT_THROW(page->LoadFromStream(body, true, 1), TFileError);
}

TEST_F(Files, NoTextReport)
{
    TLargeSeriesPage* page = Make(50);
    const QString path = dir.path() + "/report.txt";
    // Said so, and no empty file is left.
    try {
        page->SaveReport(path);
        ADD_FAILURE();
    } catch (const TFileError& e) {
        // Only the beginning is compared, so the message may go on after it.
        EXPECT_TRUE(e.Text.startsWith("Текстовый отчет для этого прибора не предусмотрен."));
    }
    EXPECT_FALSE(QFile::exists(path));
}
