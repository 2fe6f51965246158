// The compact GSM panel, the small GSM panels and the small radio panel
// against the simulated device on a pseudo-terminal: whole reads and writes,
// the GPRS node, files, state replies and the remote access code.

#include "pages/StoredValue.h"
#include "compact_gsm/GsmPagesSupport.h"

#include "editors/AcEditFrmXeb.h"
#include "editors/InfoForm.h"
#include "models/compact/CompactGprs.h"
#include "editors/SmallStatusForms.h"
#include "models/compact/StatistDetail.h"
#include "support/Typing.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace gsm_test;

namespace {
// Adds the full round trip to the shared fixture. Its ASSERTs leave only the helper, so a calling
// test goes on after a fatal failure in it.
struct Road : GsmRoad
{
    // Reads, blanks the device, writes everything back: the device holds
    // what it held.
    void ReadBlankWrite(int typeCode)
    {
        const QStringList read = ReadList(typeCode), write = WriteList(typeCode);
        ASSERT_NE(ReadAll(), nullptr);
        // The comparison starts at the first token of the list and runs to the end of the log, so
        // an extra or repeated request behind it fails too.
        EXPECT_EQ(SentAfter(read.first()), read);
        // The log also holds requests sent before the first one of the list.
        EXPECT_GT(Sent().size(), read.size());
        const auto before = Held(sim.Device);
        // With the records blanked, the device can match the snapshot again only through what the
        // page writes.
        Blank(sim.Device);
        // The log is emptied so that the requests of the read cannot mix with those of the write.
        sim.Device.ClearLog();
        engine.ActionSaveToDeviceExecute();
        ASSERT_TRUE(WaitIdle(30000));
        EXPECT_EQ(SentAfter(write.first()), write);
        EXPECT_EQ(Held(sim.Device), before);
    }
};
}  // namespace

TEST_F(Road, CompactGsmPanelReadsAndWritesItsWholeConfiguration)
{
    for (int code : {67, 73, 49, 58}) {
        SCOPED_TRACE(code);
        Use(quint16(code));
        sim.Device.ClearLog();
        ReadBlankWrite(code);
        auto* page = Page();
        ASSERT_NE(dynamic_cast<TVarskXebGSM*>(page), nullptr);
        EXPECT_EQ(page->ConfigBlock.size(), 952u);
        ASSERT_NE(Top("Настройки GPRS"), nullptr);
        ASSERT_NE(Top("Состояние прибора"), nullptr);
        EXPECT_EQ(Top("Каналы"), nullptr);
        // Code 73 shares the page class and the 952-byte block with the others but shows three
        // outputs instead of seven.
        if (code == 73)
            EXPECT_EQ(Children("Выходы"), (QStringList{"<1> Реле ", "<2> Пожарная сирена ", "<3> Индикатор "}));
        else
            EXPECT_EQ(Children("Выходы").size(), 7);
        // The page is dropped before the next code is set up. After 58, the last one, it stays, so
        // the fixture is torn down with a page still set.
        if (code != 58)
            engine.SetPage(nullptr);
    }
}

TEST_F(Road, SmallPanelsReadAndWriteTheirLists)
{
    struct Case
    {
        int Code;
    };
    for (const Case& c : {Case{68}, Case{61}, Case{63}}) {
        SCOPED_TRACE(c.Code);
        Use(quint16(c.Code));
        sim.Device.ClearLog();
        ReadBlankWrite(c.Code);
        // The two bytes between 594 and 596 are the delivery record, which the layout for code 63
        // does not have.
        EXPECT_EQ(Page()->ConfigBlock.size(), c.Code == 63 ? 594u : 596u);
        EXPECT_EQ(Children("Выходы").last(), c.Code == 63 ? "<3> Индикатор 1" : "<3> Индикатор");
        EXPECT_EQ(Children("Пользователи").at(9), "Пользователь 10 (ключ отметки)");
        // The small radio panel has a channels node where the two GSM ones have the GPRS node.
        EXPECT_EQ(Top("Настройки GPRS") != nullptr, c.Code != 63);
        EXPECT_EQ(Top("Каналы") != nullptr, c.Code == 63);
        engine.SetPage(nullptr);
    }
}

TEST_F(Road, TheGprsNodeEditsAndWritesTheSimServerAndPhoneRecords)
{
    for (int code : {67, 68, 61}) {
        SCOPED_TRACE(code);
        Use(quint16(code));
        ASSERT_NE(ReadAll(), nullptr);
        // Kept from before the edit, because the bytes behind the new texts are compared with it
        // below.
        const QByteArray server = sim.Device.Record(90, 0);
        ASSERT_EQ(server.size(), 22);
        auto* form = dynamic_cast<TLargeGprsForm*>(Select(Top("Настройки GPRS")));
        ASSERT_NE(form, nullptr);
        form->AccessPointEdit2->setText("internet");
        form->SocketEdit->setText("10.1.2.3");
        form->SocketPortUD->setValue(32000);
        form->SMS1PhoneEdit->setText("+79001234567");
        form->SMS2PhoneEdit2->setText("112");
        sim.Device.ClearLog();
        form->Apply();
        ASSERT_TRUE(WaitIdle());
        // Steps turns each type and count into single writes, so {89, 2} stands for w89.0 and
        // w89.1. The order counts: code 67 sends record 9 before 101, code 68 after it, and code
        // 61 sends neither 92 nor 101.
        QStringList expected = Steps('w', {{89, 2}, {90, 2}, {91, 2}});
        if (code == 67)
            expected += Steps('w', {{92, 2}, {9, 1}, {101, 1}});
        else if (code == 68)
            expected += Steps('w', {{92, 2}, {101, 1}, {9, 1}});
        else
            expected += Steps('w', {{9, 1}});
        EXPECT_EQ(SentAfter("w89.0"), expected);
        EXPECT_EQ(sim.Device.Record(89, 1).left(9), QByteArray("internet\0", 9));
        // Address and port each end with a NUL; the bytes behind them are
        // the ones the device had.
        EXPECT_EQ(sim.Device.Record(90, 0), QByteArray("10.1.2.3\0", 9) + server.mid(9, 7) + QByteArray("32000\0", 6));
        EXPECT_EQ(sim.Device.Record(91, 0), QByteArray("+79001234567\0", 13));
        // Code 61 does not write the second phone record, so there is nothing to compare for it.
        if (code != 61)
            EXPECT_EQ(sim.Device.Record(92, 1), QByteArray("112         \0", 13));
        // The flag byte of the channel block carries the GPRS mark.
        EXPECT_TRUE(quint8(sim.Device.Record(9, 0).at(28)) & 0x80);
        engine.SetPage(nullptr);
    }
}

TEST_F(Road, ADeliveryModeBeyondTheListIsShownAsItIsAndReachesTheDeviceUnchanged)
{
    for (int code : {67, 68}) {
        SCOPED_TRACE(code);
        // Set before the read, so that the value comes to the page the way a real reply would.
        // These two codes are the ones whose GPRS write includes record 101.
        Use(quint16(code));
        // Period 12 h; byte 1: mode 5 (none of the list), limit off, bit 5 set.
        sim.Device.SetRecord(101, 0, QByteArray::fromHex("0C25"));
        ASSERT_NE(ReadAll(), nullptr);
        auto* form = dynamic_cast<TLargeGprsForm*>(Select(Top("Настройки GPRS")));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->SMS_GPRS_Mode->currentText(), "5 (вне списка)");
        EXPECT_FALSE(form->SMSLimit->isChecked());
        EXPECT_EQ(form->SMSTelemUpDown->value(), 12);
        sim.Device.ClearLog();
        // Apply is called with no field edited and still writes the records.
        form->Apply();
        ASSERT_TRUE(WaitIdle());
        // The record would be equal below even if nothing had been sent, so the write itself is
        // checked first.
        EXPECT_TRUE(SentAfter("w89.0").contains("w101.0"));
        EXPECT_EQ(sim.Device.Record(101, 0), QByteArray::fromHex("0C25"));
        engine.SetPage(nullptr);
    }
}

TEST_F(Road, FilesSaveAndLoadBackEqualAtTheirSizes)
{
    for (int code : {67, 68, 63}) {
        SCOPED_TRACE(code);
        Use(quint16(code));
        TCompactPage* page = ReadAll();
        ASSERT_NE(page, nullptr);
        // A copy, since the page's own block is cleared before the file is loaded back.
        const std::vector<quint8> block = page->ConfigBlock;
        const QString path = dir.path() + QString("/c%1.vkf").arg(code);
        page->SaveToFile(path);
        // A file is a 16-byte header, the block and a 77-byte identity record: 16 + 952 + 77 =
        // 1045, and likewise 689 and 687.
        EXPECT_EQ(QFileInfo(path).size(), code == 67 ? 1045 : code == 68 ? 689 : 687);
        // With the block zeroed, equality after loading can come only from the file.
        std::fill(page->ConfigBlock.begin(), page->ConfigBlock.end(), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Reading the header also moves the file on, so LoadFromStream starts at the block. It is
        // given the u16 from header byte 12.
        const QByteArray header = file.read(16);
        page->LoadFromStream(file, true, GetLe16(reinterpret_cast<const quint8*>(header.constData()) + 12));
        EXPECT_EQ(page->ConfigBlock, block);
        engine.SetPage(nullptr);
    }
}

TEST_F(Road, OnlyTheCompactGsmDefaultsClearTheRadioRangeMinimum)
{
    for (const int code : {67, 68}) {
        SCOPED_TRACE(code);
        // The page of the previous pass goes first, before the identity it worked with is cleared
        // and filled anew.
        engine.SetPage(nullptr);
        engine.DeviceInfo.Clear();
        engine.DeviceInfo.SetTypeCode(quint16(code));
        engine.DeviceInfo.SetRangeStart(433000);
        engine.DeviceInfo.SetRangeWidth(2000);
        TDevicePage* page = engine.CreateModelPage(code);
        engine.SetPage(page);
        ASSERT_NE(page, nullptr);
        page->InitDefaults();
        // Code 67 clears the minimum and code 68 keeps it; the width stays for both.
        const quint32 start = code == 67 ? 0u : 433000u;
        EXPECT_EQ(engine.DeviceInfo.RangeStart(), start);
        // The page has a DeviceInfo of its own beside the engine's, and the two must agree after
        // the defaults.
        EXPECT_EQ(page->DeviceInfo.RangeStart(), start);
        EXPECT_EQ(engine.DeviceInfo.RangeWidth(), 2000u);
        EXPECT_EQ(engine.DeviceInfo.UserCount(), code == 67 ? 24 : 12);
    }
}

TEST_F(Road, TheGsmPanelsInformationNodeClearsTheRadioRangeMinimumThatASaveStores)
{
    // The identity record follows the block in the file; its radio range
    // minimum is the u32 at its byte 14, the width the u32 at 18.
    struct Case
    {
        int Code;
        int Block;
        quint32 Minimum;  // after the information node was opened
        quint32 Width;
    };
    // The small radio panel keeps the range in kHz and changes nothing.
    for (const Case& c : {Case{67, 952, 0, 2000000}, Case{68, 596, 0, 2000000}, Case{63, 594, 433000, 2000}}) {
        SCOPED_TRACE(c.Code);
        Use(quint16(c.Code));
        TCompactPage* page = ReadAll();
        ASSERT_NE(page, nullptr);
        // If the minimum were zero already, opening the node could not be seen to clear it.
        ASSERT_NE(engine.DeviceInfo.RangeStart(), 0u);
        // Selecting the node is what changes the identity, with no edit and no Apply. A file saved
        // afterwards therefore differs from one saved before.
        auto* info = dynamic_cast<TInfoForm*>(Select(Top("Общая информация о приборе")));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(engine.DeviceInfo.RangeStart(), c.Minimum);
        // A minimum of zero is not shown as a figure; its field is hidden.
        EXPECT_EQ(info->MinF->isHidden(), c.Minimum == 0);
        const QString path = dir.path() + QString("/info%1.vkf").arg(c.Code);
        page->SaveToFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.size(), 16 + c.Block + 77);
        // For code 67 the range starts at file byte 16 + 952 + 14 = 982.
        const QByteArray range = bytes.mid(16 + c.Block + 14, 8);
        QByteArray expected(8, '\0');
        // Both numbers are laid out low byte first: 2000000 = 0x1E8480 becomes 80 84 1e 00.
        for (int i = 0; i < 4; ++i) {
            expected[i] = char((c.Minimum >> (8 * i)) & 0xFF);
            expected[4 + i] = char((c.Width >> (8 * i)) & 0xFF);
        }
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(range.toHex(' '), expected.toHex(' '));
        engine.SetPage(nullptr);
    }
}

TEST_F(Road, TheUserEditorRefusesAKeyAnotherUserHoldsAlsoWhenOnlyTheCodeChanges)
{
    Use(68);
    // Users 7 and 9 of the device hold the same key (bytes 6-11) and no code.
    const QByteArray user = QByteArray::fromHex("0102 00000000 F6E5D4C3B2A1 0D0E");
    sim.Device.SetRecord(5, 6, user);
    sim.Device.SetRecord(5, 8, user);
    ASSERT_NE(ReadAll(), nullptr);
    auto* form = dynamic_cast<TAcEditXebBase*>(Select(Top("Пользователи")->child(8)));
    ASSERT_NE(form, nullptr);
    host.Panel()->show();
    // The key is left alone. The clash was already in the device, and a change of the code is
    // enough to bring the refusal.
    TypeInto(form->KodeEdit, "3333");
    sim.Device.ClearLog();
    QString refused;
    // Apply reports a refusal by throwing, and the text is kept for the check below.
    try {
        form->Apply();
    } catch (const TEditError& e) {
        refused = e.Text;
    }
    EXPECT_EQ(refused, "Данный ключ уже используется у 'Пользователя 7'");
    // Gives a write that was queued in spite of the refusal time to reach the device; without the
    // wait an empty log would prove little.
    Spin(50);
    EXPECT_TRUE(sim.Device.Frames.isEmpty());
    EXPECT_EQ(sim.Device.Record(5, 8), user);
    // The refusal comes before the page is touched, so the block and the device still agree.
    EXPECT_EQ(Span(Page()->User(8) + 2, 4), QByteArray(4, '\0'));  // the code is not stored either
}

TEST_F(Road, RepliesStoreOnlyWithinTheirTablesAndTheBytesReceived)
{
    TCompactPage* page = ReadAll();
    ASSERT_NE(page, nullptr);
    const std::vector<quint8> before = page->ConfigBlock;
    // Large enough for the lengths passed below, so each reply is refused for its index or its
    // length. The non-zero start would show in the block if one were stored.
    const quint8 big[80] = {1, 2, 3};
    page->OnParamReply(big, 68, 89, 2);   // beyond the two SIM cards
    page->OnParamReply(big, 22, 90, 7);
    // Index 0 is valid here; 5 bytes are too few for a 68-byte record, and no part of them is
    // stored.
    page->OnParamReply(big, 5, 89, 0);    // shorter than its record
    page->OnParamReply(big, 13, 92, 255);
    EXPECT_EQ(page->ConfigBlock, before);
}

TEST_F(Road, StateRepliesReachTheDetailedPanel)
{
    TCompactPage* page = ReadAll();
    ASSERT_NE(page, nullptr);
    auto* panel = dynamic_cast<TStatistXebDForm*>(Select(Top("Состояние прибора")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Spacing, 1);
    // The panel's own first poll went to the device and came back.
    ASSERT_TRUE(WaitUntil([&] { return !panel->OutVL->text().isEmpty(); }, 5000));
    EXPECT_EQ(panel->OutVL->text(), "12.34");
    EXPECT_EQ(panel->GSMState->text(), "Подключено");
    // Input 1 is a fire zone (function 4): its picture is the fire variant.
    EXPECT_EQ(TStatistDetailForm::PictureOf(panel->ImageInp[0]), "ImageClosedFire");
    // Older firmware: 10 bytes, the notice shows, no SIM.
    const quint8 old[10] = {0x1A, 0x04, 20, 0, 4, 3, 0, 0, 0, 0};
    page->OnStateReply(old, 10, 4, 128);
    EXPECT_FALSE(panel->Label1->isHidden());
    EXPECT_TRUE(panel->Image1->isHidden());
    EXPECT_EQ(panel->OutVL->text(), "10.50");
    EXPECT_EQ(panel->Inp[0]->text(), "Сработал");
    // Other lengths are not shown.
    const quint8 other[16] = {0xFF, 0xFF};
    page->OnStateReply(other, 16, 4, 128);
    EXPECT_EQ(panel->OutVL->text(), "10.50");
}

TEST_F(Road, SmallGsmPanelTakesEighteenAndSixteenByteStates)
{
    Use(68);
    TCompactPage* page = ReadAll();
    ASSERT_NE(page, nullptr);
    auto* panel = dynamic_cast<TStatistWyvDForm*>(Select(Top("Состояние прибора")));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !panel->OutVL->text().isEmpty(); }, 5000));
    EXPECT_EQ(panel->LevelLabel->text(), "Плохой");  // 10.49 V
    EXPECT_EQ(panel->GSMLevelLabel->text(), "Плохой, 25%");
    // The shorter state of 16 bytes. The panel hides the groups and labels it has no data for and
    // still shows the signal level.
    const quint8 old[16] = {0xB0, 0x04, 31, 0, 4, 0, 3, 1, 0, 0, 10, 0, 20, 0, 30, 0xFF};
    page->OnStateReply(old, 16, 4, 134);
    EXPECT_TRUE(panel->ModeGroup->isHidden());
    EXPECT_TRUE(panel->DischLabel->isHidden());
    EXPECT_TRUE(panel->FireLabel->isHidden());
    EXPECT_EQ(panel->GSMLevelLabel->text(), "Отличный, 97%");
}

TEST_F(Road, TheRemoteAccessCodeIsANumberInItsRange)
{
    for (const int code : {67, 68}) {
        SCOPED_TRACE(code);
        Use(quint16(code));
        TCompactPage* page = ReadAll();
        auto* gsm = dynamic_cast<TCompactGsmPage*>(page);
        ASSERT_NE(gsm, nullptr);
        const QString refusal = code == 67 ? "Код доступа должен быть числом\nв диапазоне '1-999999999'!"
                                           : "Код удаленного доступа должен быть числом\nв диапазоне '1-999999999'!";
        // One below the range, one above it, a text with letters and an empty text.
        for (const char* refused : {"0", "1000000000", "12ab", ""}) {
            // The answer is queued before the call, because ChangeRemoteCode asks for the text
            // itself.
            ui.Texts.push_back(QString(refused));
            sim.Device.ClearLog();
            // A refused text ends the exchange: no continuation, the end mark set.
            engine.OnQueueEmpty = [] {};
            // Cleared first, so that the 1 checked below must have been set by the refusal.
            engine.SetIdleFlag(0);
            gsm->ChangeRemoteCode();
            EXPECT_EQ(engine.IdleFlag(), 1) << refused;
            EXPECT_FALSE(engine.OnQueueEmpty) << refused;
            EXPECT_EQ(ui.Messages.last(), refusal) << refused;
            // The refused code must not reach the device.
            EXPECT_FALSE(Sent().contains("w55.0"));
        }
        ui.Texts.push_back(QString("999999999"));
        sim.Device.ClearLog();
        gsm->ChangeRemoteCode();
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Sent().contains("w55.0"));
        // Sent and Requests run in step, so the position of the token finds the raw request.
        const QByteArray w55 = Requests().at(Sent().indexOf("w55.0"));
        // The upper limit goes out as four bytes, low byte first: 999999999 = 0x3B9AC9FF.
        EXPECT_EQ(RequestData(w55), QByteArray::fromHex("ffc99a3b"));
        EXPECT_EQ(engine.AccessCode, 777u);  // logins keep their code
    }
}

TEST_F(Road, SmallGsmPanelFollowsTheCurrentTypeCode)
{
    // The page was made while a code-68 panel was identified; then the
    // configuration of a code-61 panel came from its file (its identity
    // record carries 61 and the device's serial).  The GPRS write follows 61.
    Use(61);
    // The simulated device stays a 61 while the engine is told 68, so that the page is made for
    // the other code.
    engine.DeviceInfo.SetTypeCode(68);
    TDevicePage* made = engine.CreateModelPage(68);
    engine.SetPage(made);
    auto* page = dynamic_cast<TWyv*>(made);
    ASSERT_NE(page, nullptr);
    page->InitDefaults();
    // The configuration is of the device's current type: the single write
    // checks it before it writes.
    made->TypeCode = 61;
    engine.DeviceInfo.SetTypeCode(61);
    // The serial of the loaded configuration is set to the device's own as well, so that the two
    // match when the single write is made.
    engine.DeviceInfo.SetSerial(sim.Device.Serial());
    engine.LoadedSerial = sim.Device.Serial();
    page->WriteGprsSettings(0, 0);
    ASSERT_TRUE(WaitIdle());
    // For code 68 the list would go on with 92 and 101. Their absence shows that the page looks at
    // the type code when it writes, not when it is made.
    EXPECT_EQ(SentAfter("w89.0"), Steps('w', {{89, 2}, {90, 2}, {91, 2}, {9, 1}}));
}

TEST_F(Road, SmallRadioPanelShowsItsSixteenByteState)
{
    Use(63);
    TCompactPage* page = ReadAll();
    ASSERT_NE(page, nullptr);
    // The radio range arrives in Hz and is kept in kHz.
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 433000u);
    EXPECT_EQ(engine.DeviceInfo.RangeWidth(), 2000u);
    QTreeWidget* view = host.ControlView();
    view->clear();
    // Two nodes, because the state view shows the panel for the first and nothing for the other.
    AddNode(view, nullptr, "Состояние", 0, 0);
    AddNode(view, nullptr, "Другое", 0, 0);
    view->setCurrentItem(view->topLevelItem(0));
    auto* panel = dynamic_cast<TLargeStatusForm*>(host.ShownEditor());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return panel->OutV->text() == "12.00"; }, 5000));
    // The length the small GSM panel takes is refused here. Had the zeros been used, the voltage
    // would have dropped from 12.00.
    const quint8 eighteen[18] = {};
    page->OnStateReply(eighteen, 18, 4, 135);
    EXPECT_EQ(panel->OutV->text(), "12.00");
    view->setCurrentItem(view->topLevelItem(1));
    // Moving to the other node also takes the status panel away.
    EXPECT_EQ(host.ShownEditor(), nullptr);
}
