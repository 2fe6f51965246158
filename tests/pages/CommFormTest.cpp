/*
 * Checks the configuration page on a made-up 47-byte image: finding records, queueing them for the
 * device, saving and loading files, and owning editors. Most tests build a page on the fixture's
 * engine, fill ConfigBlock with recognisable bytes, and then look at the block, the engine's
 * queue, the file or the host. A saved file is a 16-byte header, the image and 77 further bytes;
 * loading takes the stream after the header together with the header's seed. The last test stands
 * apart and checks the sorting and marking of tree nodes.
 */
#include "support/HostedEngine.h"
#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "support/ScriptedUi.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace {
// A row gives the table number, record count, record size, offset in the image and wire size. The
// tables lie end to end: 2 * 14 = 28, 28 + 2 * 7 = 42, 42 + 5 = 47. The last one would need 42 + 6
// = 48 bytes on the wire, one more than the image has.
const TConfigLayout kLayout = {47,
                               {
                                   {5, 2, 14, 0, -1},  // two 14-byte records
                                   {11, 2, 7, 28, 8},  // 7 bytes kept, 8 on the wire
                                   {63, 1, 5, 42, 6},  // ends the image; 6 bytes would run past it
                               }};

struct Fixture : ::testing::Test, THostedEngine
{
};

// While it lives, a write that would make a file longer than `bytes` fails
// (and raises no signal).
struct TFileSizeLimit
{
    rlimit before{};
    void (*handler)(int) = nullptr;
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        // The default action of SIGXFSZ ends the process; with the signal ignored, the write
        // returns an error that the code under test can handle.
        handler = std::signal(SIGXFSZ, SIG_IGN);
        // Lowers the soft limit and keeps the hard one, because an ordinary process could not
        // raise a lowered hard limit again in the destructor.
        const rlimit limit{bytes, before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        // The limit goes back first, while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
};
}  // namespace

TEST_F(Fixture, RecordsAreFoundOnlyInsideTheirTable)
{
    TCommForm page(&engine, &kLayout);
    ASSERT_EQ(page.ConfigBlock.size(), 47u);
    EXPECT_EQ(page.Record(5, 0), page.ConfigBlock.data());
    EXPECT_EQ(page.Record(5, 1), page.ConfigBlock.data() + 14);
    EXPECT_EQ(page.Record(5, 2), nullptr);
    EXPECT_EQ(page.Record(5, -1), nullptr);
    EXPECT_EQ(page.Record(99, 0), nullptr);

    const QByteArray reply = FromHexLine("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10");
    // The 16-byte reply fills bytes 14 to 27 and its last two bytes are dropped. Byte 28 belongs
    // to table 11 and must stay untouched.
    EXPECT_EQ(page.StoreRecord(5, 1, UBytes(reply), int(reply.size())), 14);  // cut to the record
    EXPECT_EQ(page.ConfigBlock[14], 0x01);
    EXPECT_EQ(page.ConfigBlock[27], 0x0E);
    EXPECT_EQ(page.ConfigBlock[28], 0x00);
    // -1 means that there is no such record, as opposed to the number of bytes stored.
    EXPECT_EQ(page.StoreRecord(5, 7, UBytes(reply), 16), -1);
    EXPECT_EQ(page.StoreRecord(11, 0, UBytes(reply), 3), 3);  // a short reply: only what it carries
    EXPECT_EQ(page.ConfigBlock[28], 0x01);
    EXPECT_EQ(page.ConfigBlock[31], 0x00);
}

TEST_F(Fixture, WritesSendTheWireBytesOfTheImage)
{
    TCommForm page(&engine, &kLayout);
    // Each byte holds its own offset, so a frame shows where its data came from: record 11.0
    // starts at 28, which is 0x1C, and its eighth byte 0x23 is the first byte of record 11.1.
    for (size_t i = 0; i < page.ConfigBlock.size(); ++i)
        page.ConfigBlock[i] = quint8(i);
    EXPECT_TRUE(page.QueueWrite(11, 0));
    ASSERT_EQ(engine.ConfigQueue.Count(), 1);
    // 8 bytes: the keypad's 7 and the byte behind them.
    EXPECT_EQ(HexLine(engine.ConfigQueue.Head()), "D0 0C 01 0B 00 1C 1D 1E 1F 20 21 22 23 ");
    // Starts at 35 and ends before 43, so its extra byte still lies inside the image.
    EXPECT_TRUE(page.QueueWrite(11, 1));
    EXPECT_FALSE(page.QueueWrite(63, 0));  // its wire bytes would run past the image
    EXPECT_FALSE(page.QueueWrite(11, 2));
    page.QueueReadRange(5, 9);             // clamped to the table
    // Two accepted writes plus reads of records 5.0 and 5.1; the refused writes queue nothing.
    EXPECT_EQ(engine.ConfigQueue.Count(), 2 + 2);
}

TEST_F(Fixture, FileBodyRoundTripsAndIsOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.vkf";
    TCommForm page(&engine, &kLayout);
    for (size_t i = 0; i < page.ConfigBlock.size(); ++i)
        page.ConfigBlock[i] = quint8(0xA0 + i);
    engine.DeviceInfo.SetTypeCode(52);
    engine.DeviceInfo.SetSerial(777);
    page.SaveToFile(path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 16 + 47 + 77);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const QByteArray all = file.readAll();
    CfgFileHeader header;
    std::memcpy(header.Bytes.data(), all.constData(), 16);
    EXPECT_TRUE(header.SignatureValid());
    EXPECT_EQ(header.Version(), 2);
    EXPECT_EQ(header.TypeCode(), 52);
    // The image is not stored as plain bytes, which is why loading below needs the header's seed.
    EXPECT_NE(all.mid(16, 47), QByteArray(reinterpret_cast<const char*>(page.ConfigBlock.data()), 47));

    TCommForm other(&engine, &kLayout);
    // Cleared so that the serial number 777 found after loading can come from nowhere but the
    // file.
    engine.DeviceInfo.Clear();
    QBuffer body;
    body.setData(all.mid(16));
    body.open(QIODevice::ReadOnly);
    other.LoadFromStream(body, true, header.Seed());
    EXPECT_EQ(other.ConfigBlock, page.ConfigBlock);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 777u);
}

TEST_F(Fixture, ShortBodiesAreRefusedAndChangeNothing)
{
    TCommForm page(&engine, &kLayout);
    page.ConfigBlock[0] = 0x55;
    engine.DeviceInfo.SetSerial(9);
    struct Case
    {
        int bytes;
        const char* error;
    };
    // Each case is one byte short: 46 of the image's 47, then a whole image with 76 of the 77
    // bytes behind it. In the second case the image could already be read, yet it must not reach
    // ConfigBlock before the rest is known to be there.
    for (const Case c : {Case{46, "BadFormat4"}, Case{47 + 76, "BadFormat5"}}) {
        QBuffer body;
        body.setData(QByteArray(c.bytes, '\x11'));
        body.open(QIODevice::ReadOnly);
        try {
            page.LoadFromStream(body, false, 0);
            ADD_FAILURE() << c.error;
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, c.error);
        }
        EXPECT_EQ(page.ConfigBlock[0], 0x55);
        EXPECT_EQ(engine.DeviceInfo.Serial(), 9u);
    }
}

TEST_F(Fixture, SaveFailureKeepsTheOldFile)
{
    QTemporaryDir dir;
    TCommForm page(&engine, &kLayout);
    // Expects the save to throw with the full path in its text; returning normally is recorded as
    // a failure.
    const auto failedSave = [&](const QString& name) {
        try {
            page.SaveToFile(name);
            ADD_FAILURE() << name.toStdString();
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, "Не удалось записать конфигурацию в файл:\n'" + name + "'!");
        }
    };
    failedSave(dir.path() + "/missing/folder/a.vkf");
    // An old file whose replacement cannot be written whole: the files this
    // process writes may not grow past 64 bytes (a limit even the superuser
    // keeps to), so the save fails midway.  The old file is as it was and
    // nothing else is left in its folder.
    const QString old = dir.path() + "/old.vkf";
    const QByteArray content("the configuration saved before");
    {
        QFile before(old);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        ASSERT_EQ(before.write(content), content.size());
    }
    {
        // The old content is 30 bytes and a whole save takes 16 + 47 + 77 = 140, so 64 stops it
        // partway. The enclosing block lifts the limit before the files are checked.
        const TFileSizeLimit limit(64);
        failedSave(old);
    }
    QFile after(old);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), content);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.vkf"});
}

TEST_F(Fixture, EditorsDieWithTheirPage)
{
    // A QPointer turns null when its object is destroyed, so both can be checked after their
    // editors are gone.
    QPointer<TEditForm> shown, hidden;
    // A child widget counts as visible only while its parents are, so the panel must be shown for
    // the isVisible() checks.
    host.Panel()->show();
    {
        TCommForm page(&engine, &kLayout);
        shown = new TEditForm(&page);
        hidden = new TEditForm(&page);
        page.ShowEditor(shown);
        EXPECT_EQ(host.ShownEditor(), shown.data());
        EXPECT_TRUE(shown->isVisible());
        page.ShowEditor(hidden);  // the previous editor is destroyed, once
        // Hidden at once, freed once control is back in the event loop.
        ASSERT_FALSE(shown.isNull());
        EXPECT_FALSE(shown->isVisible());
        EXPECT_TRUE(hidden->isVisible());
        // No event loop runs in this test, so the deferred deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
    }
    // The page's destructor has run at the end of the block, taking the editor still shown with it
    // and leaving the host with none.
    EXPECT_TRUE(hidden.isNull());
    EXPECT_EQ(host.ShownEditor(), nullptr);
}

TEST(TreeNodes, SortByStateIndexAtEveryLevel)
{
    QTreeWidget tree;
    QTreeWidgetItem* root = AddNode(&tree, nullptr, "Входы", KindList, 8);
    // Added in the order 3, 1, 2 with state indexes 2, 0, 1, so the expected order appears only if
    // the sort goes by state index.
    for (int s : {2, 0, 1})
        AddNode(&tree, root, NumberedText(s + 1, "x"), KindInput, 8, s);
    SortTreeByState(&tree);
    EXPECT_EQ(root->child(0)->text(0), "<1> x");
    EXPECT_EQ(root->child(2)->text(0), "<3> x");
    EXPECT_EQ(SiblingIndex(root->child(1)), 1);
    SetNodeActive(root->child(0), false);
    EXPECT_EQ(OverlayIndex(root->child(0)), kInactiveOverlay);
    SetNodeActive(root->child(0), true);
    // -1 means no overlay: making the node active again removes the inactive mark.
    EXPECT_EQ(OverlayIndex(root->child(0)), -1);
}
