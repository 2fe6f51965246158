// The compact GSM panel's text report: a configuration laid into the block
// byte by byte against the kept report (no item 2.6: bit 5 of the option
// byte is traffic saving on this panel), a code with no name in its list
// leaving the report unprepared and no file, and the panels without a report
// saying so.

#include "GsmPagesSupport.h"
#include "models/compact/ZukPage.h"
#include "support/KeptText.h"
#include "support/ReportDating.h"

#include <QTemporaryDir>
#include <cstring>

namespace {
struct XebGsmReport : TPanelPage<TVarskXebGSM>
{
    QTemporaryDir dir;

    XebGsmReport() : TPanelPage(RegisterCompactGsmPages, 67) {}

    void Put(quint8 type, int index, const char* hex)
    {
        const QByteArray bytes = QByteArray::fromHex(hex);
        quint8* place = Page()->Record(type, index);
        ASSERT_NE(place, nullptr);
        std::memcpy(place, bytes.constData(), size_t(bytes.size()));
    }
    void PutInfo(int offset, const QByteArray& bytes)
    {
        std::memcpy(engine.DeviceInfo.Data() + offset, bytes.constData(), size_t(bytes.size()));
    }
};
}  // namespace

TEST_F(XebGsmReport, TheReportMatchesTheKeptOne)
{
    ASSERT_NE(Page(), nullptr);
    engine.DeviceInfo.Clear();
    PutInfo(60, ToCp1251("Склад 3") + QByteArray(10, '\0'));
    PutInfo(43, QByteArray("HW 1.0") + QByteArray(11, '\0'));
    PutInfo(26, QByteArray("SW 2.5") + QByteArray(11, '\0'));
    PutInfo(22, QByteArray::fromHex("87d61200"));  // 1234567
    PutInfo(14, QByteArray::fromHex("689b0600"));  // 433000
    PutInfo(18, QByteArray::fromHex("d0070000"));  // 2000
    // Period 30 s, 3 repeats, restore as event and alarm button restored.
    Put(32, 0, "1e0303");
    // Telemetry 433920 Hz to 300 through 5, alarm channel on at 434000 Hz to
    // 301 through 6, duplicate off; own address 77, periods 10 and 20;
    // options: alarm channel, reset of the internal supply, traffic saving.
    Put(9, 0, "009f0600" "2c01" "0500" "509f0600" "2d01" "0600" "00000000" "0000" "0000" "4d00" "0a" "14" "25");
    // Input 1: delayed zone, delays 15 and 30, times 4 and 8; input 2: fast
    // zone (its delays not printed); input 3: a delayed zone not in use.
    Put(0, 0, "000000000f1e04080040");
    Put(0, 1, "00000000090902030045");
    Put(0, 2, "000000000f1e04080001");
    // Output 1 function 1: inverse remote control, 5.0 s, period 1.0 s,
    // pulse 0.5 s; output 3 function 2: direct faulty zone.
    Put(7, 0, "320005000a00d7");
    Put(7, 13, "0000000000004a");
    // Users 1, 22 and 24 have keys (bytes 6-11); user 5 only a keypad code.
    Put(5, 0, "0000000000000102030405a60000");
    Put(5, 21, "0000000000001122334455660000");
    Put(5, 23, "00000000000000000000000f0000");
    Put(5, 4, "0000393000000000000000000000");

    ExpectKeptLines(SavedReport(Page(), dir.path() + "/gsm.txt"), KeptFile(__FILE__, "xebgsm.txt").chopped(1));
}

TEST_F(XebGsmReport, TheReportIsDatedInTheOneForm)
{
    ASSERT_NE(Page(), nullptr);
    const ReportMoment moment(engine);
    const QString path = dir.path() + "/dated.txt";
    Page()->SaveReport(path);
    EXPECT_EQ(ReportFileLines(path).value(3), ReportMoment::Line());
}

TEST_F(XebGsmReport, ACodeWithNoNameLeavesTheReportUnpreparedAndNoFile)
{
    // Zone functions 0-12 and output function types 0-23 have names.
    const struct
    {
        quint8 type;
        int index;
        const char* record;
    } cases[] = {
        {0, 4, "0000000000000000004d"},      // input 5 in use, zone function 13
        {7, 41, "00000000000058"},           // output 7 function 6 enabled, type 24
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        engine.SetPage(nullptr);
        engine.CreateDeviceItemClick(67);
        ASSERT_NE(Page(), nullptr);
        Put(c.type, c.index, c.record);
        ExpectNoReport(Page(), dir.path() + "/unprepared.txt");
    }
    // The same codes where nothing prints them: an input not in use, a
    // function not enabled.
    engine.SetPage(nullptr);
    engine.CreateDeviceItemClick(67);
    Put(0, 4, "0000000000000000000d");
    Put(7, 41, "00000000000018");
    EXPECT_FALSE(SavedReport(Page(), dir.path() + "/written.txt").isEmpty());
}

TEST(PanelsWithoutAReport, SayTheyHaveNoneAndWriteNothing)
{
    RegisterCompactGsmPages();
    RegisterZukPages();
    QTemporaryDir dir;
    for (quint16 code : {quint16(61), quint16(63), quint16(60)}) {
        SCOPED_TRACE(code);
        THostedEngine hosted;
        hosted.engine.CreateDeviceItemClick(code);
        TDevicePage* page = hosted.engine.CurrentPage();
        ASSERT_NE(page, nullptr);
        ExpectNoReport(page, dir.path() + QString("/%1.txt").arg(code), "Текстовый отчет для этого прибора не предусмотрен.");
        hosted.engine.SetPage(nullptr);
    }
}
