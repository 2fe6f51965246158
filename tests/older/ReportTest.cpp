// The older family's text reports: fresh configurations against the kept
// reports, and the lines whose values need care.

#include "OlderSupport.h"
#include "OlderReports.h"

#include "protocol/Cp1251.h"
#include "support/ReportDating.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {
// The kept report's lines; the date line (the fourth) is not compared.
void ExpectKept(QStringList lines, const QString& kept)
{
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[3].startsWith("Дата отчета: ")) << lines[3].toStdString();
    lines[3] = kept.split('\n').value(3);
    ExpectKeptLines(lines, kept);
}
}  // namespace

TEST_F(OlderFixture, FreshReportsMatchTheKeptOnes)
{
    ExpectKept(Make(7)->ReportLines(), FreshQelReport());
    ExpectKept(Make(9)->ReportLines(), FreshQimReport());
    // The variants print the 16-input report (the RS-485 one with its
    // default input names).
    for (int code : {5, 26})
        ExpectKept(Make(code)->ReportLines(), FreshQelReport());
    const QStringList vox = Make(22)->ReportLines();
    EXPECT_EQ(vox.size(), FreshQelReport().split('\n').size());
    EXPECT_TRUE(vox.contains("  4.1 <1> 'Вход 1'"));
}

TEST_F(OlderFixture, EveryOlderReportIsDatedInTheOneForm)
{
    const ReportMoment moment(engine);
    const auto keep = TVarskQel::OpenReport;
    TVarskQel::OpenReport = nullptr;
    // The 16-input page and its variants, the 8-input page and the
    // measuring panel; the saved file carries the same line.
    for (int code : {7, 5, 22, 26, 9, 14}) {
        SCOPED_TRACE(code);
        TVarskQel* page = Make(code);
        ASSERT_NE(page, nullptr);
        const QStringList lines = page->ReportLines();
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[3], ReportMoment::Line());
        const QString path = dir.path() + "/dated.txt";
        page->SaveReport(path);
        EXPECT_EQ(ReportFileLines(path).value(3), ReportMoment::Line());
    }
    TVarskQel::OpenReport = keep;
}

TEST_F(OlderFixture, TheEightInputReportPrintsItsValues)
{
    TVarskQel* page = Make(9);
    page->Name(13, 0).SetText("Полная");
    page->Name(13, 1).SetText("Ночь");
    page->Name(13, 2).SetText("Периметр");
    // Users 3 and 7 only, numbered 1 and 2.
    quint8* u3 = page->Record(5, 3);
    for (int b = 6; b < 12; ++b)
        u3[b] = quint8(0x10 + b);  // byte 11 first
    u3[1] = 8;
    u3[12] = 0x0F;
    page->Name(6, 3).SetText("Иванов");
    page->User(7).SetKeypadCode(4321);
    page->User(7).SetCodeLevel(6);
    page->Record(5, 7)[12] = 0x28;  // key arms by type 3; type 4 forbidden
    // Timers: hourly, daily, monthly with a minute past 59; action 2.
    const auto timer = [&](int t, int action, int day, int hour, int minute) {
        quint8* r = page->Record(14, t);
        r[0] = quint8(action), r[1] = quint8(day), r[2] = quint8(hour), r[3] = quint8(minute), r[4] = 1;
    };
    timer(0, 2, 1, 25, 30);
    timer(1, 4, 33, 8, 30);
    timer(2, 9, 5, 7, 61);
    // Arming type 1: only internal zones analysed; input 1 with exit delay only.
    *page->SetTypeFlags(0) = 0x01;
    page->SetTypeZoneFlags(0)[0] = 0x04;
    // Output 2 function 1: type 11 is the faulty zone in the report's list.
    quint8* f = page->Record(7, 6);
    f[0] = 11;
    f[13] = 0x01;

    const QStringList l = page->ReportLines();
    const auto has = [&](const QString& line) {
        EXPECT_TRUE(l.contains(line)) << line.toStdString();
    };
    has("  12.1 Пользователь №3 'Иванов'");
    has("    12.1.1 Уровень доступа эл. ключа = Администратор");
    has("    12.1.2 Код доступа эл. ключа = '1B-1A-19-18-17-16'");
    has("    12.1.3 Уровень доступа с пульта = Отсутствует");
    has("    12.1.4 Типы постановки, разрешенные с пульта   = Нет");
    has("  12.2 Пользователь №7 ''");
    has("    12.2.2 Код доступа эл. ключа = 'Отсутствует'");
    has("    12.2.3 Уровень доступа с пульта = Мастер");
    has("    12.2.4 Код доступа с пульта = '4321'");
    has("    12.2.3 Действия при вводе ключа = Постановка по типу 3 'Периметр'");
    has("    12.2.4 Типы постановки, разрешенные с пульта   = 'Полная', 'Ночь', 'Периметр'");
    EXPECT_FALSE(l.contains("  12.3 Пользователь №1 ''"));
    has("    11.1.1 Периодичность срабатывания = Ежечасно в 30 минут");
    has("    11.1.2 Действие, выполняемое таймером = Постановка по типу 3 'Периметр'");
    has("    11.2.1 Периодичность срабатывания = Ежедневно в 08:30");
    has("    11.2.2 Действие, выполняемое таймером = Снятие с охраны");
    has("    11.3.1 Периодичность срабатывания = Ежемесячно 05 числа в 07:00");
    EXPECT_FALSE(l.join('\n').contains("11.3.2"));
    has("      10.1.1 Анализировать внутренние зоны = Да");
    has("      10.1.2 Разрешить постановку с пульта = Нет");
    has("          10.1.3.1.2 Исключать вход = Нет");
    has("          10.1.3.1.3 Отрабатывать задержку на вход = Нет");
    has("          10.1.3.1.4 Отрабатывать задержку на выход = Да");
    has("      9.2.1.3 Запуск функции = Неисправная зона");
}

TEST_F(OlderFixture, ANumberOutsideItsListLeavesTheEightInputReportUnpreparedAndNoFile)
{
    // Gateways 0-2, zone types 0-19, output function types 0-37, access
    // levels 0-8 have names; one number past each.
    const struct
    {
        const char* what;
        std::function<void(TVarskQel*)> set;
    } cases[] = {
        {"gateway of the telemetry channel", [](TVarskQel* p) { p->ChannelPeriods()[3] = 3; }},
        {"gateway of the alarm channel",
         [](TVarskQel* p) {
             p->ChannelPeriods()[7] |= 0x01;
             p->ChannelPeriods()[4] = 3;
         }},
        {"zone type of a guard input",
         [](TVarskQel* p) {
             p->Record(0, 1)[0] = 20;
             p->Record(0, 1)[14] = 0x04;  // active, guard
         }},
        {"zone type of a guard input that is not active", [](TVarskQel* p) { p->Record(0, 1)[0] = 20; }},
        {"output function type",
         [](TVarskQel* p) {
             p->Record(7, 0)[0] = 38;
             p->Record(7, 0)[13] = 0x01;
         }},
        {"access level of a key",
         [](TVarskQel* p) {
             p->Record(5, 2)[6] = 0x11;
             p->Record(5, 2)[1] = 9;
         }},
        {"access level of a keypad code",
         [](TVarskQel* p) {
             p->User(2).SetKeypadCode(77);
             p->Record(5, 2)[0] = 9;
         }},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TVarskQel* page = Make(9);
        c.set(page);
        ExpectNoReport(page, dir.path() + "/unprepared.txt");
    }
    // The last number of each list has its name.
    TVarskQel* page = Make(9);
    page->ChannelPeriods()[3] = 2;
    page->Record(0, 0)[0] = 19;
    page->Record(0, 0)[14] = 0x04;
    page->Record(7, 0)[0] = 37;
    page->Record(7, 0)[13] = 0x01;
    page->Record(5, 2)[6] = 0x11;
    page->Record(5, 2)[1] = 8;
    const QStringList l = page->ReportLines();
    EXPECT_TRUE(l.contains("    5.1.4 Используемый шлюз = Шлюз 3 (радио)"));
    EXPECT_TRUE(l.contains("      9.1.1.3 Запуск функции = Блокировка доступа"));
    EXPECT_TRUE(l.contains("    12.1.1 Уровень доступа эл. ключа = Администратор"));
}

TEST_F(OlderFixture, ReportsAreSavedInCodePage1251AndOnlyTheEightInputOneIsOpened)
{
    QStringList opened;
    const auto keep = TVarskQel::OpenReport;
    TVarskQel::OpenReport = [&](const QString& name) { opened << name; };
    for (int code : {7, 9}) {
        TVarskQel* page = Make(code);
        const QString path = dir.path() + QString("/r%1.TXT").arg(code);
        page->SaveReport(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QStringList lines = page->ReportLines();
        // Every line ends with CR LF; only the line with the time of printing
        // may have ticked between the file and the lines made again here.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        const QList<QByteArray> got = bytes.split('\n');
        const QList<QByteArray> want = ToCp1251(lines.join("\r\n") + "\r\n").split('\n');
        ASSERT_EQ(got.size(), want.size());
        int differing = 0;
        for (int i = 0; i < got.size(); ++i)
            differing += got[i] != want[i] ? 1 : 0;
        EXPECT_LE(differing, 1);
    }
    TVarskQel::OpenReport = keep;
    EXPECT_EQ(opened, QStringList{dir.path() + "/r9.TXT"});
}
