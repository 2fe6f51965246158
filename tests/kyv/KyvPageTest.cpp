// The Kyv radio device page without a device: the 221-byte image and the
// replies that fill it, the tree with its user roles, the editor of every
// node, the state panel, key replies, the file and the text report.

#include "KyvSupport.h"
#include "app/engine/ModelTable.h"
#include "editors/AcEditFrmXar.h"
#include "editors/CompactInputForm.h"
#include "editors/CompactTimeForm.h"
#include "editors/InfoForm.h"
#include "editors/ListFrm.h"
#include "editors/OutputEditForm.h"
#include "editors/RadioChannelForm.h"
#include "models/compact/StatistDetail.h"
#include "pages/EditForm.h"
#include "protocol/Records.h"
#include "protocol/Scrambler.h"
#include "support/ReportDating.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstring>

using namespace kyv_test;

// Checks that one 221-byte image is the source of what the page shows and writes. Replies and
// direct record edits change the image; the tree, the file and the report are then made from it
// and compared with literal expectations. The page tests share the fixture's engine, whose device
// information (serial, ranges, counts) lives outside the image and is saved after it. Tests that
// look up nodes of the device tree rebuild it first, after any change to the records it should
// show. Indexes in the calls count from 0, numbers in the texts from 1.
TEST(KyvLayout, TheBlockAndItsRecords)
{
    const TConfigLayout& l = KyvModel().Layout;
    EXPECT_EQ(l.ImageSize, 221);
    // A row gives type, number of records, bytes stored per record, offset of the first and the
    // step between them. The blocks follow one another: 2 + 3 * 10 = 32, 32 + 12 * 6 = 104, 104 +
    // 12 * 7 = 188, 188 + 4 = 192. Type 32 stores 3 bytes in a step of 4, which leaves byte 191
    // reserved.
    ASSERT_NO_FATAL_FAILURE(ExpectLayoutRows(
        l, {{0, 3, 10, 2, 10}, {5, 12, 6, 32, 6}, {7, 12, 7, 104, 7}, {32, 1, 3, 188, 4}, {9, 1, 29, 192, 29}}));
    EXPECT_EQ(l.Records.size(), 5u);  // no network groups
    // 192 + 29 = 221, so the last record ends exactly where the image does.
    EXPECT_EQ(l.Find(9)->End(), 221);
    EXPECT_EQ(TModelTable::ClassForCode(34), "TVarskKyv");
    const QStringList names = KyvModel().FunctionNames;
    ASSERT_EQ(names.size(), 22);
    EXPECT_EQ(names.at(17), "Ошибка пост-ки входа 3");
    EXPECT_EQ(names.at(18), "Считан эл. ключ");
    EXPECT_EQ(names.at(20), "Доступ в помещение");
    EXPECT_EQ(names.at(21), "Дистанционное управление");
}

// Each reply is judged by the whole image, not just by its own record, so a byte written anywhere
// else fails the case too.
TEST_F(KyvPage, DefaultsAndRepliesStayInTheirRecords)
{
    TVarskKyv* p = Page();
    ASSERT_NE(p, nullptr);
    const DeviceInfoRecord& info = engine.DeviceInfo;
    EXPECT_EQ(info.InputCount(), 3);
    EXPECT_EQ(info.OutputCount(), 2);
    EXPECT_EQ(info.UserCount(), 12);
    EXPECT_EQ(info.FunctionsPerOutput(), 6);
    EXPECT_EQ(info.PartitionCount(), 0);
    EXPECT_EQ(p->ConfigBlock, std::vector<quint8>(221, 0));
    EXPECT_EQ(p->DeviceAddressText(), "???");

    // The bytes rise from 0xA0, so they all differ and none is zero: a shifted copy or a lost byte
    // shows. Forty bytes cover the longest count in the table.
    QByteArray data(40, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(0xA0 + i);
    struct Case
    {
        quint8 type, index;
        int count;
        int offset;  // -1: nothing stored
        int stored;
    };
    // A reply is stored when its index is below the record count and it brings at least a whole
    // record; bytes beyond the record's size are dropped. The offset is first + index * step:
    // input index 2 lands at 2 + 2 * 10 = 22, user index 11 at 32 + 11 * 6 = 98, function index 11
    // at 104 + 11 * 7 = 181.
    const Case cases[] = {
        {0, 2, 10, 22, 10},    // the last input
        {0, 3, 10, -1, 0},     // past the inputs
        {0, 0, 9, -1, 0},      // shorter than its record
        {5, 11, 6, 98, 6},     // the last user
        {5, 11, 12, 98, 6},    // only the key's six bytes
        {5, 12, 6, -1, 0},     // past the users
        {5, 200, 6, -1, 0},    // an index that is negative as a signed byte
        {7, 11, 7, 181, 7},    // the indicator's last function
        {7, 12, 7, -1, 0},     // past the functions
        {32, 0, 4, 188, 3},    // the fourth byte stays the reserved byte's
        {9, 0, 29, 192, 29},   // the channel block up to the image's end
        {9, 0, 40, 192, 29},   // nothing past the image
        {9, 1, 29, -1, 0},
        {97, 0, 2, -1, 0},     // no groups on this device
        {98, 0, 2, -1, 0},
        {44, 0, 10, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << "." << int(c.index) << " x" << c.count);
        // Cleared for each case, or the bytes of the case before would count against this one.
        std::fill(p->ConfigBlock.begin(), p->ConfigBlock.end(), 0);
        p->OnParamReply(UBytes(data), c.count, c.type, c.index);
        std::vector<quint8> expected(221, 0);
        if (c.offset >= 0)
            std::memcpy(expected.data() + c.offset, data.constData(), size_t(c.stored));
        EXPECT_EQ(p->ConfigBlock, expected);
    }

    // The number is little-endian: 04 03 02 01 reads as 0x01020304. It goes to the device
    // information, not to the image.
    const QByteArray serial = QByteArray::fromHex("04030201");
    p->OnParamReply(UBytes(serial), 4, 17, 0);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);
    p->OnParamReply(UBytes(serial), 3, 17, 0);  // too short: kept
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0x01020304u);
    // Also little-endian: 10 27 00 00 is 0x2710 = 10000, the start of the range, and e8 03 00 00
    // is 0x3E8 = 1000, its width.
    p->OnParamReply(UBytes(QByteArray::fromHex("10270000")), 4, 18, 0);
    p->OnParamReply(UBytes(QByteArray::fromHex("e8030000")), 4, 19, 0);
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 10000u);
    EXPECT_EQ(engine.DeviceInfo.RangeWidth(), 1000u);
}

TEST_F(KyvPage, TheTreeWithItsChannelOutputsAndUserRoles)
{
    TVarskKyv* p = Page();
    ASSERT_NE(p, nullptr);
    // Only this input and one user are changed in a zeroed image, so their neighbours serve as the
    // inactive counterexamples below. Both edits must come before the rebuild to be seen in the
    // tree.
    p->Input(1).SetEnabled(true);
    // One nonzero byte, here the last of the six, is enough for the user to count as having a
    // code.
    KeyRecord(p->User(3)).SetByte(5, 1);
    Rebuild();
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{"Общая информация о приборе", "Системные настройки", "Канал передачи", "Входы",
                                 "Выходы", "Пользователи"}));
    QTreeWidgetItem* channel = Top("Канал передачи");
    EXPECT_EQ(NodeKind(channel), KindChannel);
    EXPECT_EQ(ImageIndex(channel), 4);
    EXPECT_EQ(StateIndex(channel), 0);
    EXPECT_EQ(channel->childCount(), 0);

    QTreeWidgetItem* inputs = Top("Входы");
    ASSERT_EQ(inputs->childCount(), 3);
    EXPECT_EQ(inputs->child(2)->text(0), "<3> Вход 3");
    // Input index 0 is still disabled and carries the inactive mark; index 1 was enabled above and
    // has no overlay, which reads as -1.
    EXPECT_EQ(OverlayIndex(inputs->child(0)), kInactiveOverlay);
    EXPECT_EQ(OverlayIndex(inputs->child(1)), -1);

    QTreeWidgetItem* outputs = Top("Выходы");
    ASSERT_EQ(outputs->childCount(), 2);
    EXPECT_EQ(outputs->child(0)->text(0), "<1> Выход ");
    EXPECT_EQ(outputs->child(1)->text(0), "<2> Индикатор ");
    EXPECT_EQ(StateIndex(outputs->child(1)), 1);

    QTreeWidgetItem* users = Top("Пользователи");
    ASSERT_EQ(users->childCount(), 12);
    const QStringList expected = {"<1> Польз-тель 1",
                                  "<8> Польз-тель 8",
                                  "<9> Польз-тель 9 (снятие-постановка 24х часовых зон)",
                                  "<10> Польз-тель 10 (ключ отметки)",
                                  "<11> Польз-тель 11 (администратор)",
                                  "<12> Польз-тель 12 (администратор)"};
    // Rows 0 and 7 are the two ends of the ordinary users; rows 8 to 11 are the ones whose role is
    // added to the name. Row 8 is labelled <9>.
    const int rows[] = {0, 7, 8, 9, 10, 11};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(users->child(rows[k])->text(0), expected[k]);
    // Users follow the same rule as inputs: index 3 got a key byte and has no mark, index 4 is all
    // zero and is marked inactive.
    EXPECT_EQ(OverlayIndex(users->child(3)), -1);
    EXPECT_EQ(OverlayIndex(users->child(4)), kInactiveOverlay);
    EXPECT_TRUE(p->UserHasCode(3));
    EXPECT_FALSE(p->UserHasCode(4));
    // Valid indexes are 0 to 11; one past the end must answer false.
    EXPECT_FALSE(p->UserHasCode(12));
}

// The casts give null for an editor of another class, so each check proves the kind of editor and
// not merely that something opened.
TEST_F(KyvPage, EveryNodeOpensItsEditor)
{
    TVarskKyv* p = Page();
    ASSERT_NE(p, nullptr);
    Rebuild();
    EXPECT_NE(dynamic_cast<TInfoForm*>(Select(Top("Общая информация о приборе"))), nullptr);
    auto* system = dynamic_cast<TTimeFormKyv*>(Select(Top("Системные настройки")));
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->PasswordBut, nullptr);
    EXPECT_NE(dynamic_cast<TChEdFrmKyv*>(Select(Top("Канал передачи"))), nullptr);
    EXPECT_NE(dynamic_cast<TListFrm*>(Select(Top("Входы"))), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(dynamic_cast<TInputsFormKyv*>(Select(Top("Входы")->child(i))), nullptr) << i;
    EXPECT_NE(dynamic_cast<TListFrm*>(Select(Top("Выходы"))), nullptr);
    for (int o = 0; o < 2; ++o) {
        auto* output = dynamic_cast<TOutputsForm*>(Select(Top("Выходы")->child(o)));
        ASSERT_NE(output, nullptr) << o;
        // The list offers as many entries as the model has function names, so the last index is
        // 21, the type the report test stores as well.
        EXPECT_EQ(output->TypeComboBox->count(), 22);
        EXPECT_EQ(output->TypeComboBox->itemText(21), "Дистанционное управление");
        // The device reports a partition count of 0, so there is no partition to choose.
        EXPECT_FALSE(output->PartNamesCombo->isEnabled());
    }
    EXPECT_NE(dynamic_cast<TListFrm*>(Select(Top("Пользователи"))), nullptr);
    for (int u = 0; u < 12; ++u)
        EXPECT_NE(dynamic_cast<TAcEditFrmKyv*>(Select(Top("Пользователи")->child(u))), nullptr) << u;
}

TEST_F(KyvPage, TheStatePanelKnowsTheFireZonesAndTakesOnlyItsRecord)
{
    TVarskKyv* p = Page();
    ASSERT_NE(p, nullptr);
    // Input 1: active fire zone; input 2: passive fire zone; input 3: zone
    // function 5 (no fire).
    p->Input(0).SetFunction(4);
    p->Input(1).SetFunction(3);
    p->Input(2).SetFunction(5);
    QTreeWidget* view = hosted.host.ControlView();
    view->clear();
    // The second node exists only to be selected at the end, when leaving the first must take the
    // panel away.
    QTreeWidgetItem* first = AddNode(view, nullptr, "Состояние", 0, 0);
    QTreeWidgetItem* second = AddNode(view, nullptr, "Другое", 0, 0);

    // The panel's spacing depends on the link in use when it is opened: 1 on a COM port, 5 on IP.
    // The port name must therefore be set before the node is selected.
    for (const auto& [port, spacing] : {std::pair<QString, int>{"COM1", 1}, {"IP", 5}}) {
        SCOPED_TRACE(port.toStdString());
        engine.PortName = port;
        // The tree signals a change of current item only when the item differs. Without this reset
        // the second pass would select the node that is already current and find the panel of the
        // first pass.
        view->setCurrentItem(nullptr);
        view->setCurrentItem(first);
        auto* panel = dynamic_cast<TStatistXemForm*>(hosted.host.ShownEditor());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Spacing, spacing);
        // Stopped so that no timer tick comes between the replies given by hand.
        panel->Timer1.stop();
    }
    engine.PortName.clear();
    // The panel of the last pass is still shown; it is fetched again because the loop's pointer
    // was local to the loop.
    auto* panel = dynamic_cast<TStatistXemForm*>(hosted.host.ShownEditor());
    ASSERT_NE(panel, nullptr);
    // An 18-byte record: every input normal.
    QByteArray record(18, '\0');
    record[0] = char(0xB0);
    record[1] = char(0x04);
    // Four bytes more than the 18 of a valid record. Length alone has to rule it out, since type
    // and index are the same as in the accepted reply below.
    QByteArray longer(22, '\0');
    longer[6] = 3;  // an open input: not shown, the record has the wrong length
    p->OnStateReply(UBytes(longer), 22, 4, 134);
    EXPECT_TRUE(panel->Inp[0]->text().isEmpty() || panel->Inp[0]->text() != TStatistDetailForm::StateText(3));
    p->OnStateReply(UBytes(record), 18, 4, 134);
    // The picture joins the reply's state with the zone function from the image: functions 4 and 3
    // both give the fire picture, function 5 the plain one, for the same normal state.
    EXPECT_EQ(TStatistDetailForm::PictureOf(panel->ImageInp[0]), "ImageClosedFire");
    EXPECT_EQ(TStatistDetailForm::PictureOf(panel->ImageInp[1]), "ImageClosedFire");
    EXPECT_EQ(TStatistDetailForm::PictureOf(panel->ImageInp[2]), "ImageClosed");

    view->setCurrentItem(second);
    EXPECT_EQ(hosted.host.ShownEditor(), nullptr);
}

TEST_F(KyvPage, AKeyReadGoesToTheShownUserEditorOnly)
{
    TVarskKyv* p = Page();
    ASSERT_NE(p, nullptr);
    Rebuild();
    const QByteArray key = QByteArray::fromHex("0102030405A6");
    // No key editor shown: nothing happens.
    Select(Top("Входы"));
    // With the inputs' list shown there is no editor to take the key; the call only has to return
    // without harm.
    p->OnKeyReply(UBytes(key), 6, 14, 0);
    auto* user = dynamic_cast<TAcEditFrmKyv*>(Select(Top("Пользователи")->child(1)));
    ASSERT_NE(user, nullptr);
    QStringList shown;
    // Collects the editor's messages, so that silence after the short reply and a single message
    // after the full one can both be checked.
    user->ShowMessage = [&](const QString& t) { shown << t; };
    p->OnKeyReply(UBytes(key), 5, 14, 0);  // not a key
    EXPECT_TRUE(shown.isEmpty());
    p->OnKeyReply(UBytes(key), 6, 14, 0);
    ASSERT_EQ(shown.size(), 1);
    // A6 is the last byte of the key sent, so the message carries this key's own digits.
    EXPECT_TRUE(shown[0].contains("A6")) << shown[0].toStdString();
    // The record changes with the editor's apply only.
    EXPECT_FALSE(p->UserHasCode(1));
}

TEST_F(KyvPage, TheFileHas314BytesAndLoadsBackEqual)
{
    TVarskKyv* p = Page();
    ASSERT_NE(p, nullptr);
    // Multiplying by the odd number 7 gives no repeated value modulo 256 within 221 bytes, so a
    // byte restored to the wrong place is noticed.
    for (size_t i = 0; i < p->ConfigBlock.size(); ++i)
        p->ConfigBlock[i] = quint8(i * 7 + 3);
    engine.DeviceInfo.SetSerial(0xABCDEF);
    // Copies, because the live image and device information are wiped before each load and
    // compared with these afterwards.
    const std::vector<quint8> block = p->ConfigBlock;
    const DeviceInfoRecord info = engine.DeviceInfo;

    QTemporaryDir dir;
    const QString path = dir.path() + "/kyv.vkf";
    p->SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    // 16 bytes of header, 221 of image and 77 of device information make 314.
    ASSERT_EQ(whole.size(), 314);
    CfgFileHeader header;
    std::memcpy(header.Bytes.data(), whole.constData(), CfgFileHeader::Size);
    EXPECT_EQ(header.TypeCode(), 34);
    EXPECT_EQ(ByteAt(whole, 16 + 220), block[220]);  // the odd last byte stays plain
    // The first 220 bytes must differ from the image, being scrambled; the device information
    // after the image is stored as it is.
    EXPECT_NE(whole.mid(16, 220), Span(block.data(), 220));
    EXPECT_EQ(whole.mid(16 + 221), Span(info.Data(), DeviceInfoRecord::Size));

    // Takes the body without its 16-byte header, so the seed needed for descrambling is passed
    // from the header of the saved file.
    const auto load = [&](const QByteArray& body, bool format2 = true) {
        QBuffer buffer;
        buffer.setData(body);
        buffer.open(QIODevice::ReadOnly);
        p->LoadFromStream(buffer, format2, header.Seed());
    };
    // The body is descrambled whatever version the header gives.
    for (const bool format2 : {true, false}) {
        SCOPED_TRACE(format2);
        // Both targets are emptied first, so equality afterwards can only come from the load.
        std::fill(p->ConfigBlock.begin(), p->ConfigBlock.end(), 0);
        engine.DeviceInfo.Clear();
        load(whole.mid(16), format2);
        EXPECT_EQ(p->ConfigBlock, block);
        EXPECT_EQ(Span(engine.DeviceInfo.Data(), DeviceInfoRecord::Size), Span(info.Data(), DeviceInfoRecord::Size));
    }

    // A short body changes nothing.
    std::fill(p->ConfigBlock.begin(), p->ConfigBlock.end(), 0x55);
    const std::vector<quint8> before = p->ConfigBlock;
    // Each size is one byte short of a boundary: 220 of the image's 221, then the full image with
    // 76 of the 77 bytes of device information. The error text tells which part was cut.
    for (const auto& [size, error] : {std::pair<int, QString>{220, "BadFormat4"}, {221 + 76, "BadFormat5"}}) {
        try {
            load(whole.mid(16, size));
            ADD_FAILURE() << size;
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Text, error);
        }
        // In the second case the image itself was complete, yet it must not remain in the page
        // when the device information after it is cut short.
        EXPECT_EQ(p->ConfigBlock, before);
    }
}

TEST_F(KyvPage, TheReportListsThreeInputsTwoOutputsAndTwelveUsersWithTheirLevels)
{
    TVarskKyv* p = Page();
    ASSERT_NE(p, nullptr);
    // Byte b of user u is 0x10 * b + u, so each digit pair names its place. User index 7 holds 07
    // 17 27 37 47 57, and the report prints it last byte first: 57-47-37-27-17-07. Users 2 to 7
    // stay without a code.
    for (int u : {0, 7, 8, 9, 10, 11})
        for (int b = 0; b < 6; ++b)
            KeyRecord(p->User(u)).SetByte(b, quint8(0x10 * b + u));
    p->Input(2).SetEnabled(true);
    p->Input(2).SetFunction(14);
    // Output index 1 and function index 5 become item 5.2.6 of the report; type 21 is the last
    // function name.
    p->OutputFunction(1, 5).SetEnabled(true);
    p->OutputFunction(1, 5).SetType(21);

    const QStringList l = p->ReportLines(QDateTime::currentDateTime());
    ASSERT_GE(l.size(), 4);
    EXPECT_EQ(l[0], QString(51, '*'));
    EXPECT_EQ(l[1], "*   КОНФИГУРАЦИЯ ОБЪЕКТОВОГО ПРИБОРА \"TOVRIN\"      *");
    EXPECT_EQ(l[1].size(), 52);
    EXPECT_EQ(l[2], QString(51, '*'));
    EXPECT_TRUE(l.contains("  2.6 Не сообщать об ошибке передатчика = Нет"));
    EXPECT_TRUE(l.contains("  4.3 Вход 3"));
    EXPECT_FALSE(l.contains("  4.4 Вход 4"));
    EXPECT_TRUE(l.contains("    4.3.2 Выполняемая функция = Вход отметки"));
    EXPECT_TRUE(l.contains("  5.2 Выход 2"));
    EXPECT_FALSE(l.contains("  5.3 Выход 3"));
    EXPECT_TRUE(l.contains("      5.2.6.3 Запуск функции = Дистанционное управление"));

    const qsizetype users = l.indexOf("6. Пользователи");
    ASSERT_GE(users, 0);
    // The comparison runs to the end of the report, so it also proves that users without a code
    // are left out and that nothing follows this section. The levels of users 9 and 10 are worded
    // differently from their roles in the tree.
    const QStringList expected = {
        "  6.1 Пользователь 1",  "    6.1.1 Уровень доступа = Пользователь",          "    6.1.2 Код доступа = 50-40-30-20-10-00",
        "  6.8 Пользователь 8",  "    6.8.1 Уровень доступа = Пользователь",          "    6.8.2 Код доступа = 57-47-37-27-17-07",
        "  6.9 Пользователь 9",  "    6.9.1 Уровень доступа = Доступ в помещение 1",  "    6.9.2 Код доступа = 58-48-38-28-18-08",
        "  6.10 Пользователь 10", "    6.10.1 Уровень доступа = Доступ в помещение 2", "    6.10.2 Код доступа = 59-49-39-29-19-09",
        "  6.11 Пользователь 11", "    6.11.1 Уровень доступа = Администратор",        "    6.11.2 Код доступа = 5A-4A-3A-2A-1A-0A",
        "  6.12 Пользователь 12", "    6.12.1 Уровень доступа = Администратор",        "    6.12.2 Код доступа = 5B-4B-3B-2B-1B-0B"};
    EXPECT_EQ(l.mid(users + 1), expected);
}

TEST_F(KyvPage, TheReportIsDatedInTheOneForm)
{
    ASSERT_NE(Page(), nullptr);
    const ReportMoment moment(engine);
    QTemporaryDir dir;
    const QString path = dir.path() + "/dated.txt";
    Page()->SaveReport(path);
    // The date is the fourth line, after the three lines of the title frame. A shorter report
    // yields an empty string here and fails the comparison instead of reading past the list.
    EXPECT_EQ(ReportFileLines(path).value(3), ReportMoment::Line());
}

TEST_F(KyvPage, TheReportTakesSettingsAndAllThreeChannelsFromItsOwnBlock)
{
    // The page edits one channel; its report lists the three of the channel
    // block, as the compact radio panel's does.
    TVarskKyv* p = Page();
    ASSERT_NE(p, nullptr);
    // Writes straight into the record, bypassing the reply path. A failed ASSERT returns from the
    // lambda only, not from the test.
    const auto put = [&](quint8 type, const char* hex) {
        const QByteArray b = QByteArray::fromHex(hex);
        ASSERT_NE(p->Record(type, 0), nullptr);
        std::memcpy(p->Record(type, 0), b.constData(), size_t(b.size()));
    };
    put(32, "140402");  // period 20 s, 4 repeats, the alarm button restored
    // Little-endian fields, three channels of 8 bytes first: frequency, receiver, repeater.
    // 009f0600 is 0x69F00 = 433920, 2c01 is 300, 0500 is 5. The sender 4d00 = 77 is stored once
    // and printed under each channel; 0a and 14 are the day and night periods 10 and 20, printed
    // under the first only. In all 3 * 8 + 2 + 1 + 1 + 1 = 29 bytes.
    put(9, "009f0600" "2c01" "0500" "509f0600" "2d01" "0600" "00000000" "0000" "0000" "4d00" "0a" "14" "2e");
    const QStringList l = p->ReportLines(QDateTime::currentDateTime());
    const qsizetype from = l.indexOf("2. Системные настройки");
    const qsizetype to = l.indexOf("4. Входы");
    ASSERT_GE(from, 0);
    // A missing heading gives -1; both checks are needed before the difference can serve as a
    // length.
    ASSERT_GT(to, from);
    // Sections 2 and 3 are compared whole, so an added, lost or reordered line fails as well as a
    // wrong value.
    EXPECT_EQ(l.mid(from, to - from), (QStringList{
                                          "2. Системные настройки",
                                          "  2.1 Число повторов тревог = 4",
                                          "  2.2 Период повторов, С = 20",
                                          "  2.3 Разрешить сброс внутреннего источника = Да",
                                          "  2.4 Проверять внутренние зоны = Да",
                                          "  2.5 Разрешить передачу 'коротких пакетов' = Нет",
                                          "  2.6 Не сообщать об ошибке передатчика = Да",
                                          "  2.7 Воспринимать восстановление зоны как событие = Нет",
                                          "  2.8 Восстанавливать кнопку тревоги = Да",
                                          "3. Каналы",
                                          "  3.1 Канал телеметрии",
                                          "    3.1.1 Состояние = Включен",
                                          "    3.1.2 Частота канала, Гц = 433920",
                                          "    3.1.3 Адрес отправителя = 77",
                                          "    3.1.4 Адрес получателя = 300",
                                          "    3.1.5 Адрес ретранслятора = 5",
                                          "    3.1.6 Период телеметрии (день),мин. = 10",
                                          "    3.1.7 Период телеметрии (ночь),мин. = 20",
                                          "  3.2 Тревожный канал",
                                          "    3.2.1 Состояние = Отключен",
                                          "    3.2.2 Частота канала, Гц = 434000",
                                          "    3.2.3 Адрес отправителя = 77",
                                          "    3.2.4 Адрес получателя = 301",
                                          "    3.2.5 Адрес ретранслятора = 6",
                                          "  3.3 Дублирующий канал",
                                          "    3.3.1 Состояние = Включен",
                                          "    3.3.2 Частота канала, Гц = 0",
                                          "    3.3.3 Адрес отправителя = 77",
                                          "    3.3.4 Адрес получателя = 0",
                                          "    3.3.5 Адрес ретранслятора = 0",
                                      }));
}
