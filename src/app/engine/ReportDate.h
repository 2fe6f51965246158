#pragma once
// The date line that heads every text report of a configuration.

#include <QDateTime>
#include <QLocale>
#include <QString>

// The moment as the reports write it: the local date in the locale's short
// format, a blank and the time as hours:minutes:seconds (two digits each);
// a moment at exactly midnight is the date alone.
QString ReportDateText(const QDateTime& now, const QLocale& locale = QLocale());

// "Дата отчета: " followed by ReportDateText.
QString ReportDateLine(const QDateTime& now, const QLocale& locale = QLocale());
