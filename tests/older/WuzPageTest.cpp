// The measuring panel page on an in-memory link: its image, defaults, tree,
// reply storage, whole and single writes, the three-wire partner and the
// three file layouts it reads.

#include "OlderSupport.h"
#include "app/engine/ModelTable.h"
#include "models/older/VarskWuz.h"
#include "pages/TreeNodes.h"
#include "protocol/Cp1251.h"
#include "protocol/Scrambler.h"

#include <QBuffer>
#include <QFile>
#include <QTreeWidget>

namespace {
// Gives the request order that a whole read must queue, compared entry by entry with Queue(), so
// moving a call here changes the expectation. Table 109, the measuring settings, has to come last.
QStringList ExpectedWuzRead()
{
    Seq s;
    s.R(17).I({1, 2, 3}).R(18).R(19);
    s.R(16).R(9).R(32).R(10, 4).Each('r', {2, 0, 3}, 16).R(7, 30).Each('r', {6, 5}, 33).Each('r', {13, 12}, 4);
    s.R(15).R(14, 4).R(11, 4).R(109);
    return s.t;
}

// masks: the user partition masks are written too.
QStringList ExpectedWuzWrite(bool masks)
{
    Seq s;
    // Each count is the number of records in the table: 16 inputs, 33 users, and 30 for table 7,
    // which is 5 outputs times 6 functions.
    s.W(16).W(9).W(109).L().W(10, 4).L().W(11, 4).Each('w', {2, 0}, 16).L().W(7, 30).L().L();
    // With masks, table 31 joins tables 6 and 5 in the same 33 rounds instead of following as a
    // block of its own.
    if (masks)
        s.Each('w', {6, 5, 31}, 33);
    else
        s.Each('w', {6, 5}, 33);
    s.L().W(14, 4).L().Each('w', {12, 13}, 4).L().W(15).L().W(32);
    return s.t;
}

struct WuzFixture : OlderFixture
{
    // The cast gives null when the code yields another page class. The first test asserts this for
    // codes 14 and 21; the others use the pointer directly.
    TVarskWuz* MakeWuz(int code = 14) { return dynamic_cast<TVarskWuz*>(Make(code)); }
    TVarskWuz* OpenWuz(int code = 14) { return dynamic_cast<TVarskWuz*>(Open(code)); }

    // A saved file of the page, whole.
    QByteArray SavedFile(TVarskWuz* page)
    {
        const QString path = dir.path() + "/wuz.vkf";
        page->SaveToFile(path);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Loads file bytes into the page as the import does: header read first.
    static void Load(TVarskWuz* page, const QByteArray& bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CfgFileHeader header;
        // Reading the 16 header bytes also moves the buffer on, so LoadFromStream starts at the
        // first byte of the body.
        buffer.read(reinterpret_cast<char*>(header.Bytes.data()), 16);
        // Version 2 marks a scrambled body and the seed comes from the same header; for version 1
        // the flag is false and the body is taken in clear.
        page->LoadFromStream(buffer, header.Version() == 2, header.Seed());
    }
};

QByteArray Header(int version, quint16 seed, int code)
{
    CfgFileHeader header;
    header.InitCfgHeader();
    header.SetVersion(quint8(version));
    header.SetSeed(seed);
    header.SetTypeCode(quint16(code));
    return QByteArray(reinterpret_cast<const char*>(header.Bytes.data()), 16);
}
}  // namespace

// ---- image and defaults --------------------------------------------------------------------

TEST_F(WuzFixture, TheImageIsThePanelImageWithTheMeasuringSettingsBehind)
{
    for (int code : {14, 21}) {
        TVarskWuz* page = MakeWuz(code);
        ASSERT_NE(page, nullptr) << code;
        EXPECT_STREQ(page->metaObject()->className(), "TVarskWuz");
        // 5583 is the 5579 bytes of the panel image plus the 4 bytes of measuring settings behind
        // it.
        EXPECT_EQ(page->ConfigBlock.size(), 5583u);
        EXPECT_EQ(page->MeasureSettings() - page->ConfigBlock.data(), 5579);
        EXPECT_EQ(page->Record(3, 15) - page->ConfigBlock.data(), 3841 + 15 * 76);
        // Partition masks take two bytes each, so the mask with index 63 lies 126 bytes into its
        // table.
        EXPECT_EQ(page->Record(31, 63) - page->ConfigBlock.data(), 5254 + 126);
        EXPECT_EQ(page->Record(33, 5) - page->ConfigBlock.data(), 5398);
        // The dots fill 5399 to 5498 and the zeros run from 5499 to the image's end, so a fresh
        // page has zero measuring settings too.
        EXPECT_EQ(At(page, 5399, 100), QByteArray(100, '.'));
        EXPECT_EQ(At(page, 5499, 84), QByteArray(84, '\0'));
        const DeviceInfoRecord& info = engine.DeviceInfo;
        EXPECT_EQ(info.InputCount(), 16);
        EXPECT_EQ(info.OutputCount(), 5);
        EXPECT_EQ(info.SounderCount(), 0);
        EXPECT_EQ(info.RadioGatewayCount(), 3);
        EXPECT_EQ(info.Rs485GatewayCount(), 1);
        EXPECT_EQ(info.PartitionCount(), 1);
        EXPECT_EQ(info.TimerCount(), 4);
        EXPECT_EQ(info.UserCount(), 33);
        EXPECT_EQ(info.FunctionsPerOutput(), 6);
        EXPECT_EQ(info.CapabilityBits(), 0xBF);
        EXPECT_EQ(engine.ZoneFunctionCodes, (std::array<quint32, 6>{1, 0, 4, 3, 6, 7}));
        EXPECT_EQ(page->DeviceInfo.Bytes, info.Bytes);
    }
    EXPECT_EQ(WuzZoneFunctionNames().size(), 20);
    EXPECT_EQ(WuzZoneFunctionNames()[3], "Пожарн. зона ");
    EXPECT_EQ(WuzZoneFunctionNames()[19], "Внеоч. передача");
}

TEST_F(WuzFixture, RepliesLandInTheirRecords)
{
    TVarskWuz* page = MakeWuz();
    Reply(page, 109, 0, QByteArray::fromHex("3c001e00"));
    EXPECT_EQ(At(page, 5579, 4), QByteArray::fromHex("3c001e00"));
    // Record 1 would start at 5583, just past the image's end, so the reply has to be dropped and
    // record 0 keeps its bytes.
    Reply(page, 109, 1, QByteArray::fromHex("01020304"));  // no second record
    EXPECT_EQ(At(page, 5579, 4), QByteArray::fromHex("3c001e00"));
    // A measuring block longer than 76 bytes fills its own record only.
    Reply(page, 3, 15, QByteArray(90, '\x07'));
    // Record 15 covers 4981 to 5056. The 14 surplus bytes of the reply would begin at 5057, which
    // must still be zero.
    EXPECT_EQ(At(page, 3841 + 15 * 76, 76), QByteArray(76, '\x07'));
    EXPECT_EQ(At(page, 5057, 4), QByteArray(4, '\0'));
    Reply(page, 3, 16, QByteArray(76, '\x01'));
    // Inputs are numbered 0 to 15. At 16 bytes a record, input 16 would land at 256, and the check
    // of that offset below shows that nothing was written there.
    Reply(page, 0, 16, QByteArray(16, '\x01'));
    // The 32 input name slots are all the device's; a 33rd is not stored.
    Reply(page, 2, 16, ToCp1251("Вход семнадцать"));
    Reply(page, 2, 31, ToCp1251("Последний"));
    Reply(page, 2, 32, ToCp1251("Лишний"));
    // A name slot is 17 bytes: the text padded with spaces to 16, then a zero. This name has 15
    // characters and so gets one space.
    EXPECT_EQ(At(page, 3297 + 16 * 17, 17), ToCp1251("Вход семнадцать").leftJustified(16, ' ') + QByteArray(1, '\0'));
    EXPECT_EQ(At(page, 3297 + 31 * 17, 17), ToCp1251("Последний").leftJustified(16, ' ') + QByteArray(1, '\0'));
    // Slot 32 would start at 3297 + 32 * 17 = 3841, the first byte of the measuring blocks, so a
    // stored 33rd name would damage input 0's block.
    EXPECT_EQ(At(page, 3841, 1), QByteArray(1, '\0'));
    EXPECT_EQ(At(page, 256, 4), QByteArray(4, '\0'));
    EXPECT_EQ(page->DeviceAddressText(), "0");
    // The address is the low byte first: ff 1f reads as 0x1FFF, which is 8191.
    Reply(page, 10, 0, QByteArray::fromHex("ff1f") + QByteArray(11, '\0'));
    EXPECT_EQ(page->DeviceAddressText(), "8191");
}

// ---- tree ---------------------------------------------------------------------------------------

TEST_F(WuzFixture, TheTreeHasOperatingModesAndTheStateButNoPartitions)
{
    TVarskWuz* page = OpenWuz();
    QTreeWidget* tree = host.TreeView1();
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, QStringList({"Общая информация о приборе", "Системные настройки", "Текстовые описания",
                                 "Режимы работы", "Каналы", "Шлюзы", "Входы", "Выходы", "Типы постановок",
                                 "Локальные пульты", "Таймеры", "Пользователи", "Состояние прибора"}));
    EXPECT_EQ(NodeKind(Top("Режимы работы")), 13);
    EXPECT_EQ(NodeKind(Top("Состояние прибора")), 25);
    EXPECT_EQ(ImageIndex(Top("Состояние прибора")), 21);
    EXPECT_EQ(Top("Каналы")->childCount(), 4);
    EXPECT_EQ(Top("Каналы")->child(3)->text(0), "Измерительный канал");
    // Labels count from 1 while children count from 0. The RS-485 gateway follows the three radio
    // gateways and is therefore child 3.
    EXPECT_EQ(Top("Шлюзы")->child(3)->text(0), "<4> Шлюз 4 (485)");
    // The tree shows 32 users although the device info counts 33 and whole transfers run through
    // 33 user records.
    EXPECT_EQ(Top("Пользователи")->childCount(), 32);
    EXPECT_EQ(Top("Пользователи")->child(0)->text(0).left(4), "<1> ");
    (void)page;
}

TEST_F(WuzFixture, AThreeWireMeasuringInputShowsItsPartnerInactive)
{
    struct Case
    {
        int kind;
        bool threeWire;
        bool partnerShown;
    };
    // Only kind 1 together with range 1 takes the partner away; the other rows change one of the
    // two conditions and must leave input 10 as it is.
    for (const Case c : {Case{1, true, false}, Case{1, false, true}, Case{0, true, true}, Case{2, true, true}}) {
        TVarskWuz* page = MakeWuz();
        page->Input(2).SetKind(quint8(c.kind));
        page->Input(2).SetActive(true);
        page->Input(2).SetRange(c.threeWire ? 1 : 0);
        // Input 10 is the partner of input 2. It is active in its own record, so an inactive mark
        // on it can only come from input 2's wiring.
        page->Input(10).SetActive(true);
        QTreeWidget* tree = host.TreeView1();
        tree->clear();
        page->BuildTree(tree);
        // Overlay 16 is the inactive mark and -1 means no overlay. Input 2 itself must stay
        // unmarked in each case.
        EXPECT_EQ(OverlayIndex(Top("Входы")->child(10)), c.partnerShown ? -1 : 16) << c.kind << c.threeWire;
        EXPECT_EQ(OverlayIndex(Top("Входы")->child(2)), -1);
    }
}

// ---- whole transfers ---------------------------------------------------------------------------

TEST_F(WuzFixture, AWholeReadAsksForItsListEndingWithTheMeasuringSettings)
{
    for (int code : {14, 21}) {
        Reset();
        TVarskWuz* page = MakeWuz(code);
        page->ReadAll();
        EXPECT_EQ(Queue(), ExpectedWuzRead()) << code;
    }
}

TEST_F(WuzFixture, AWholeWriteSendsPartitionMasksOnlyWhereTheImageHoldsThem)
{
    TVarskWuz* page = MakeWuz();
    MakeAdministrator(page, 1);
    page->WriteAll();
    // Never read: the device's masks are left alone.
    EXPECT_EQ(Queue(), ExpectedWuzWrite(false));
    EXPECT_EQ(Sent("w32.0").size(), 4);
    EXPECT_EQ(Sent("w109.0").size(), 4);

    // A mask the device sent goes back; so do all of a loaded file.
    Reset();
    // One reply makes only its own mask known: user 4's goes out with the next whole write, while
    // user 3's is still held back.
    Reply(page, 31, 4, QByteArray::fromHex("0100"));
    page->WriteAll();
    EXPECT_TRUE(Queue().contains("w31.4"));
    EXPECT_FALSE(Queue().contains("w31.3"));

    Reset();
    // The saving page had received just one mask, yet the page that loads the file sends all 33,
    // because loading counts every mask as held.
    const QByteArray file = SavedFile(page);
    TVarskWuz* loaded = MakeWuz();
    Load(loaded, file);
    Reset();
    loaded->WriteAll();
    EXPECT_EQ(Queue(), ExpectedWuzWrite(true));
}

TEST_F(WuzFixture, GuardInputsAreWrittenWithoutTheirMeasuringBlocks)
{
    TVarskWuz* page = OpenWuz();
    MakeAdministrator(page, 1);
    page->Input(2).SetKind(1);
    // Kind 3 carries a measuring block just like kind 1. Input 0 keeps kind 0, the guard kind, and
    // so serves as the counterexample.
    page->Input(5).SetKind(3);
    Reply(page, 3, 2, QByteArray(76, '\x02'));
    Reply(page, 3, 5, QByteArray(76, '\x05'));
    page->WriteAll();
    EXPECT_TRUE(Queue().contains("w3.2"));
    EXPECT_TRUE(Queue().contains("w3.5"));
    EXPECT_FALSE(Queue().contains("w3.0"));
    // Empties the queue before each write, so the result holds only what this one WriteInput asked
    // for; the kinds set above remain in force.
    const auto single = [&](int input) {
        Reset();
        page->WriteInput(input, 0);
        return Queue();
    };
    EXPECT_EQ(single(0), Session({"w2.0", "w0.0", "w15.0"}));
    // The measuring block goes after the input's name and record and before the closing w15.0.
    EXPECT_EQ(single(5), Session({"w2.5", "w0.5", "w3.5", "w15.0"}));
}

TEST_F(WuzFixture, ThePartnerIsWrittenUntilTheInputEditorOpensAgain)
{
    TVarskWuz* page = OpenWuz();
    page->Input(2).SetKind(1);
    page->SetThreeWirePartner(10);
    // The second round shows that writing does not use up the partner: both rounds must send the
    // same list.
    for (int write = 0; write < 2; ++write) {
        Reset();
        page->WriteInput(2, 0);
        // Only the partner's input record, w0.10, is added, directly after the input's own; its
        // name and measuring block are not sent.
        EXPECT_EQ(Queue(), Session({"w2.2", "w0.2", "w0.10", "w3.2", "w15.0"})) << write;
    }
    // Opening the input editor forgets the partner.
    host.TreeView1()->setCurrentItem(Top("Входы")->child(2));
    // Zero stands for no partner, so the next write of input 2 drops w0.10 from its list.
    EXPECT_EQ(page->ThreeWirePartner, 0);
    Reset();
    page->WriteInput(2, 0);
    EXPECT_EQ(Queue(), Session({"w2.2", "w0.2", "w3.2", "w15.0"}));
}

TEST_F(WuzFixture, SingleWritesSendTheirRecords)
{
    TVarskWuz* page = OpenWuz();
    const auto check = [&](std::function<void()> write, QStringList expected) {
        Reset();
        write();
        EXPECT_EQ(Queue(), Session(expected));
    };
    check([&] { page->WriteAdditional(0, 0); }, {"w9.0", "w109.0"});
    check([&] { page->WriteSystemSettings(0, 0); }, {"w9.0", "w32.0"});
    // Output 1 owns functions 1 * 6 to 1 * 6 + 5, hence w7.6 to w7.11, followed by its own record
    // in table 29.
    check([&] { page->WriteOutput(1, 0); }, {"w7.6", "w7.7", "w7.8", "w7.9", "w7.10", "w7.11", "w29.1"});
    check([&] { page->WriteSetType(3, 0); }, {"w12.3", "w13.3", "w15.0"});
    check([&] { page->WriteExtDevice(3, 0); }, {"w11.3"});
    check([&] { page->WriteTimer(2, 0); }, {"w14.2"});
}

// ---- files ---------------------------------------------------------------------------------------

TEST_F(WuzFixture, AFileIs5676BytesAndLoadsBackEqual)
{
    TVarskWuz* page = MakeWuz();
    for (size_t i = 0; i < page->ConfigBlock.size(); ++i)
        page->ConfigBlock[i] = quint8(i * 13 + 7);
    engine.DeviceInfo.SetSerial(0x0A0B0C0D);
    const QByteArray bytes = SavedFile(page);
    // 16 header bytes, 5583 image bytes and 77 bytes of device info make 5676.
    ASSERT_EQ(bytes.size(), 5676);
    CfgFileHeader header;
    std::memcpy(header.Bytes.data(), bytes.constData(), 16);
    EXPECT_EQ(header.Version(), 2);
    EXPECT_EQ(header.TypeCode(), 14);
    // Scrambling works on two-byte words. 5583 bytes hold 2791 whole words, so the byte at 16 +
    // 5582 = 5598 is left over and stays readable.
    EXPECT_EQ(ByteAt(bytes, 5598), quint8(5582 * 13 + 7));  // the image's last byte in clear
    EXPECT_NE(ByteAt(bytes, 16), quint8(7));

    const std::vector<quint8> saved = page->ConfigBlock;
    const DeviceInfoRecord info = engine.DeviceInfo;
    engine.DeviceInfo.Clear();
    TVarskWuz* other = MakeWuz();
    // Making a page fills the engine's device info again, so it is cleared a second time;
    // otherwise the last comparison could pass without the file.
    engine.DeviceInfo.Clear();
    Load(other, bytes);
    EXPECT_EQ(other->ConfigBlock, saved);
    EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);
}

TEST_F(WuzFixture, OldFilesMoveTheirBytesIntoPlace)
{
    TVarskWuz* page = MakeWuz();
    // Marks byte 15 of each input record with A0 to AF. The old layout has no such byte, so these
    // marks must survive the load.
    for (int i = 0; i < 16; ++i)
        page->ConfigBlock[size_t(16 * i + 15)] = quint8(0xA0 + i);
    page->MeasureSettings()[0] = 0x55;
    const std::vector<quint8> before = page->ConfigBlock;

    // 5660 bytes: 15-byte input records, then the image from offset 256 on,
    // in a version 1 file (nothing scrambled).
    QByteArray body;
    for (int i = 0; i < 16; ++i)
        for (int b = 0; b < 15; ++b)
            body.append(char(i * 16 + b));
    for (int k = 256; k < 5583; ++k)
        body.append(char(k % 251));
    // 16 * 15 = 240 input bytes plus 5583 - 256 = 5327 others. With the header and 77 info bytes
    // the file is 5660 long, the size that selects this layout.
    ASSERT_EQ(body.size(), 5567);
    DeviceInfoRecord info;
    info.SetTypeCode(14);
    info.SetSerial(42);
    const QByteArray infoBytes(reinterpret_cast<const char*>(info.Data()), DeviceInfoRecord::Size);
    Load(page, Header(1, 0, 14) + body + infoBytes);
    for (int i = 0; i < 16; ++i) {
        for (int b = 0; b < 15; ++b)
            EXPECT_EQ(page->ConfigBlock[size_t(16 * i + b)], quint8(i * 16 + b));
        EXPECT_EQ(page->ConfigBlock[size_t(16 * i + 15)], quint8(0xA0 + i)) << "byte 15 stays";
    }
    // File body offset 240 must land at image offset 256. Each value follows from its image
    // offset, so a load that forgot the 16-byte shift would fail here.
    for (int k = 256; k < 5583; ++k)
        ASSERT_EQ(page->ConfigBlock[size_t(k)], quint8(k % 251)) << k;
    EXPECT_EQ(engine.DeviceInfo.Serial(), 42u);

    // 5672 bytes: the image without measuring settings, which keep theirs.
    TVarskWuz* second = MakeWuz();
    second->MeasureSettings()[0] = 0x66;
    Load(second, Header(1, 0, 14) + QByteArray(5579, '\x11') + infoBytes);
    EXPECT_EQ(At(second, 0, 5579), QByteArray(5579, '\x11'));
    EXPECT_EQ(second->MeasureSettings()[0], 0x66);

    // Scrambled alike: the 5660-byte layout descrambles its 2783 words.
    TVarskWuz* third = MakeWuz();
    QByteArray scrambled = body;
    TScrambler scrambler;
    scrambler.ScramblerAddend = TScrambler::AddendFor(TScrambler::kFileFactor);
    // 5567 / 2 rounds down to 2783 words, leaving the last body byte in clear. The addend must be
    // set beforehand, and the seed must equal the one in the header.
    scrambler.ScrambleWithSeed(0x1234, UBytes(scrambled), 5567 / 2);
    EXPECT_NE(scrambled, body);
    Load(third, Header(2, 0x1234, 14) + scrambled + infoBytes);
    EXPECT_EQ(At(third, 256, 5327), body.mid(240));
    (void)before;
}

TEST_F(WuzFixture, AFileOfAnotherSizeOrCutShortChangesNothing)
{
    TVarskWuz* page = MakeWuz();
    const QByteArray good = SavedFile(page);
    TVarskWuz* other = MakeWuz();
    other->ConfigBlock[100] = 0x77;
    other->MeasureSettings()[1] = 0x12;
    const std::vector<quint8> before = other->ConfigBlock;
    const DeviceInfoRecord info = engine.DeviceInfo;
    // One byte short, one byte over, the header alone, and 5700, which matches none of the three
    // layouts. Sizes above 5676 are reached by padding with zeros.
    for (const int size : {5675, 5677, 16, 5660 + 40}) {
        QByteArray bytes = good.left(size);
        bytes.append(QByteArray(std::max(0, size - int(bytes.size())), '\0'));
        try {
            Load(other, bytes);
            ADD_FAILURE() << size;
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, "BadFormat5") << size;
        }
        // The comparison covers the whole image, including the marked bytes, so a load that copied
        // something before rejecting the size would show.
        EXPECT_EQ(other->ConfigBlock, before) << size;
        EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);
    }
}
