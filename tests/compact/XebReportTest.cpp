// The compact radio panel's text report: a fresh configuration against the
// kept report (the same as the small radio panel's), the users' roles by
// position among 24 with their keys, and the hardware version cut before the
// system identifier.

#include "CompactSupport.h"
#include "protocol/Cp1251.h"
#include "support/ReportDating.h"
#include "smallradio/SmallRadioReportFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
struct XebReport : TPanelPage<TVarskXeb>
{
    QTemporaryDir dir;

    XebReport() : TPanelPage(RegisterCompactPages, 65) {}
    // The saved report's lines, the date line masked.
    QStringList Saved() { return SavedReport(Page(), dir.path() + "/report.txt"); }
};
}  // namespace

TEST_F(XebReport, AFreshConfigurationMatchesTheKeptReport)
{
    ASSERT_NE(Page(), nullptr);
    engine.DeviceInfo.Clear();
    const QStringList lines = Saved();
    ExpectKeptLines(lines, FreshXarReport());
}

TEST_F(XebReport, TheReportIsDatedInTheOneForm)
{
    ASSERT_NE(Page(), nullptr);
    const ReportMoment moment(engine);
    const QString path = dir.path() + "/dated.txt";
    Page()->SaveReport(path);
    EXPECT_EQ(ReportFileLines(path).value(3), ReportMoment::Line());
}

TEST_F(XebReport, UsersAndVersions)
{
    TVarskXeb* p = Page();
    ASSERT_NE(p, nullptr);
    // Users 1, 21, 22, 23 and 24 have keys; user 2 only a keypad code.
    for (int u : {0, 20, 21, 22, 23})
        UserRecord(p->User(u)).SetKeyCode(0x0000A10203040506ull + quint64(u));
    UserRecord(p->User(1)).SetKeypadCode(1234);
    // Seventeen characters of hardware version: the seventeenth byte is the
    // system identifier's low byte.
    const QByteArray hw = ToCp1251("Плата 1.2 ревизия");
    ASSERT_EQ(hw.size(), 17);
    std::memcpy(engine.DeviceInfo.Data() + 43, hw.constData(), 17);
    const QByteArray name = ToCp1251("Изд 4") + QByteArray(12, ' ');
    std::memcpy(engine.DeviceInfo.Data() + 60, name.constData(), 17);

    const QStringList lines = Saved();
    EXPECT_TRUE(lines.contains("  1.2 Версия аппаратуры: = Плата 1.2 ревизи"));
    EXPECT_TRUE(lines.contains("  1.1 Наименование: = Изд 4            "));
    const int users = int(lines.indexOf("6. Пользователи"));
    ASSERT_GE(users, 0);
    EXPECT_EQ(lines.mid(users + 1), (QStringList{
                                        "  6.1 Пользователь 1",
                                        "    6.1.1 Уровень доступа = Пользователь",
                                        "    6.1.2 Код доступа = A1-02-03-04-05-06",
                                        "  6.21 Пользователь 21",
                                        "    6.21.1 Уровень доступа = Доступ в помещение 1",
                                        "    6.21.2 Код доступа = A1-02-03-04-05-1A",
                                        "  6.22 Пользователь 22",
                                        "    6.22.1 Уровень доступа = Доступ в помещение 2",
                                        "    6.22.2 Код доступа = A1-02-03-04-05-1B",
                                        "  6.23 Пользователь 23",
                                        "    6.23.1 Уровень доступа = Администратор",
                                        "    6.23.2 Код доступа = A1-02-03-04-05-1C",
                                        "  6.24 Пользователь 24",
                                        "    6.24.1 Уровень доступа = Администратор",
                                        "    6.24.2 Код доступа = A1-02-03-04-05-1D",
                                    }));
}
