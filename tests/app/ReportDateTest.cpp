// The date line that heads every text report: the local date in the
// locale's short format and the time as hours:minutes:seconds, without the
// time zone the locale's long time format would add.

#include "app/engine/ReportDate.h"
#include "support/ReportDating.h"

#include <gtest/gtest.h>

TEST(ReportDate, ShortDateAndTimeToTheSecondInTheLocalesOrder)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia), german(QLocale::German, QLocale::Germany),
        american(QLocale::English, QLocale::UnitedStates);
    const struct
    {
        QLocale locale;
        QDate date;
        QTime time;
        const char* line;
    } cases[] = {
        {russian, {2024, 3, 5}, {9, 5, 7}, "Дата отчета: 05.03.2024 09:05:07"},
        {russian, {2024, 12, 31}, {23, 59, 59, 999}, "Дата отчета: 31.12.2024 23:59:59"},
        {russian, {2025, 1, 1}, {0, 0, 1}, "Дата отчета: 01.01.2025 00:00:01"},
        {german, {2024, 3, 5}, {13, 45, 0}, "Дата отчета: 05.03.24 13:45:00"},
        // Hours run to 23 whatever the locale's own clock.
        {american, {2024, 3, 5}, {21, 5, 7}, "Дата отчета: 3/5/24 21:05:07"},
        {QLocale::c(), {2024, 3, 5}, {9, 5, 7}, "Дата отчета: 5 Mar 2024 09:05:07"},
        // Exactly midnight is the date alone; a millisecond later is not.
        {russian, {2024, 3, 5}, {0, 0, 0, 0}, "Дата отчета: 05.03.2024"},
        {russian, {2024, 3, 5}, {0, 0, 0, 1}, "Дата отчета: 05.03.2024 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QDateTime moment(c.date, c.time);
        EXPECT_EQ(ReportDateLine(moment, c.locale), QString::fromUtf8(c.line));
        EXPECT_EQ("Дата отчета: " + ReportDateText(moment, c.locale), QString::fromUtf8(c.line));
    }
}

TEST(ReportDate, TheDefaultLocaleAndTheLocalClock)
{
    const ScopedDefaultLocale locale(QLocale(QLocale::Russian, QLocale::Russia));
    const QDateTime local(QDate(2024, 3, 5), QTime(9, 5, 7));
    EXPECT_EQ(ReportDateLine(local), QString::fromUtf8("Дата отчета: 05.03.2024 09:05:07"));
    // A moment given in UTC is written as the local clock shows it.
    EXPECT_EQ(ReportDateLine(local.toUTC()), ReportDateLine(local));
    EXPECT_FALSE(ReportDateLine(local.toUTC()).contains("UTC"));
}
