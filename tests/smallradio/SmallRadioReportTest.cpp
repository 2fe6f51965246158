// The small radio panel's text report: a fresh configuration against the kept
// report, a user's key line, texts cut at their NUL, and a code beyond the
// names leaving the report unprepared.

#include "SmallRadioSupport.h"
#include "SmallRadioReportFixture.h"
#include "protocol/Cp1251.h"
#include "support/ReportDating.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Saves the page's text report into a temporary directory and compares the lines with expected
// text. Each test runs on its own fixture object, so settings made in one do not reach another. A
// test changes records through the page's accessors first and saves afterwards, because the
// comparison uses the lines of the saved report.
struct XarReport : TPanelPage<TSmallRadioPage>
{
    QTemporaryDir dir;

    XarReport() : TPanelPage(RegisterSmallRadioPages, 32) {}
    // The saved report's lines, the date line masked.
    QStringList Saved() { return SavedReport(Page(), dir.path() + "/report.txt"); }
};
}  // namespace

TEST_F(XarReport, AFreshConfigurationMatchesTheKeptReport)
{
    ASSERT_NE(Page(), nullptr);
    const QStringList lines = Saved();
    ExpectKeptLines(lines, FreshXarReport());
}

TEST_F(XarReport, TheReportIsDatedInTheOneForm)
{
    ASSERT_NE(Page(), nullptr);
    const ReportMoment moment(engine);
    const QString path = dir.path() + "/dated.txt";
    // Saved() would mask the line under test, so the report is saved directly here.
    Page()->SaveReport(path);
    // value(3) is the fourth line; a shorter file gives an empty string and fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(ReportFileLines(path).value(3), ReportMoment::Line());
}

TEST_F(XarReport, KeysTextsAndSwitches)
{
    TSmallRadioPage* p = Page();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 6; ++i)
        p->Key(11).SetByte(i, quint8(i + 1));
    engine.DeviceInfo.SetName("Склад");
    p->Channels().SetFlag(4, true);  // short packets only
    p->Input(0).SetEnabled(true);
    p->Input(0).SetFunction(2);
    p->Input(1).SetEnabled(true);
    p->Input(1).SetFunction(1);
    p->Input(1).SetEntryDelay(30);
    const QStringList lines = Saved();
    const int users = lines.indexOf("6. Пользователи");
    ASSERT_GE(users, 0);
    // Key index 11 is user 12, and its bytes 1 to 6 print last byte first. mid() runs to the end
    // of the report, so this also proves that no other user is listed.
    EXPECT_EQ(lines.mid(users + 1), (QStringList{"  6.12 Пользователь 12", "    6.12.1 Уровень доступа = Администратор",
                                                 "    6.12.2 Код доступа = 06-05-04-03-02-01"}));
    EXPECT_TRUE(lines.contains("  1.1 Наименование: = Склад"));
    EXPECT_TRUE(lines.contains("  2.5 Разрешить передачу 'коротких пакетов' = Да"));
    EXPECT_TRUE(lines.contains("  2.4 Проверять внутренние зоны = Нет"));
    // Function 2 prints four lines under its heading, function 1 six.
    const int first = lines.indexOf("  4.1 Вход 1");
    // The fifth line is the next input's heading, which proves that nothing follows the four.
    EXPECT_EQ(lines.mid(first + 1, 5),
              (QStringList{"    4.1.1 Состояние = Активен", "    4.1.2 Выполняемая функция = 24х.часовая",
                           "    4.1.3 Время сработки * 50 мсек. = 0", "    4.1.4 Время восстанов. * 50 мсек. = 0",
                           "  4.2 Вход 2"}));
    const int second = lines.indexOf("  4.2 Вход 2");
    EXPECT_EQ(lines[second + 5], "    4.2.5 Задержка на вход, C = 30");
    EXPECT_EQ(lines[second + 6], "    4.2.6 Задержка на выход, C = 0");
}

TEST_F(XarReport, ACodeBeyondTheNamesLeavesTheReportUnpreparedAndNoFile)
{
    // Function types 0-22 and zone functions 0-12 have names.
    TSmallRadioPage* p = Page();
    ASSERT_NE(p, nullptr);
    // Output 6, function 5 counts from zero, hence the 5.7.6 in the expected line.
    const PackedOutputFunctionRecord f = p->OutputFunction(6, 5);
    f.SetEnabled(true);
    f.SetType(22);
    p->Input(4).SetEnabled(true);
    p->Input(4).SetFunction(12);
    EXPECT_TRUE(Saved().contains("      5.7.6.3 Запуск функции = Доступ в помещение"));
    for (int step = 0; step < 2; ++step) {
        if (step == 0)
            f.SetType(23);
        else {
            // Back to a named type, so that only the zone function 13 can stop the second report.
            f.SetType(22);
            p->Input(4).SetFunction(13);
        }
        ExpectNoReport(p, dir.path() + "/codes.txt");
    }
}
