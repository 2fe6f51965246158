#pragma once
// The date line of the text reports: every report takes its moment from the
// session's clock and writes it in one form.  A fixed moment under a fixed
// locale gives a line written out here, whichever report writes it.

#include "app/engine/SessionEngine.h"
#include "protocol/Cp1251.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <functional>

// Makes a locale the default for a test and gives the previous one back.
struct ScopedDefaultLocale
{
    QLocale saved;
    explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(saved); }
    ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
    ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;
};

// The session's clock stopped at 5 March 2024, 09:05:07 local time, and the
// Russian locale (short date dd.MM.yyyy) for as long as it lives.
struct ReportMoment
{
    ScopedDefaultLocale locale{QLocale(QLocale::Russian, QLocale::Russia)};
    TSessionEngine& engine;
    std::function<QDateTime()> savedNow;
    explicit ReportMoment(TSessionEngine& e) : engine(e), savedNow(e.Now)
    {
        engine.Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)); };
    }
    ~ReportMoment() { engine.Now = savedNow; }
    static QString Line() { return QString::fromUtf8("Дата отчета: 05.03.2024 09:05:07"); }
};

// The lines of a saved report file (code page 1251, CR LF), nothing masked.
inline QStringList ReportFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = FromCp1251(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
