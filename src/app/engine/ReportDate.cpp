#include "app/engine/ReportDate.h"

QString ReportDateText(const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = now.toLocalTime();
    const QString date = locale.toString(local.date(), QLocale::ShortFormat);
    if (local.time() == QTime(0, 0))
        return date;
    // The locale's long time format would add the time zone's name.
    return date + ' ' + local.time().toString(QStringLiteral("HH:mm:ss"));
}

QString ReportDateLine(const QDateTime& now, const QLocale& locale)
{
    return QStringLiteral("Дата отчета: ") + ReportDateText(now, locale);
}
