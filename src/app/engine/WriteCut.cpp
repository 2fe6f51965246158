/*
 * Words the end of an interrupted write from one head and one progress sentence, so the status
 * line and the log agree on the count and differ in how they name the record.
 */
#include "app/engine/WriteCut.h"

namespace {
QString OneLine(const QString& text)
{
    // Line breaks become spaces and the ends are trimmed, so a reason of blanks alone comes out
    // empty and is dropped by the callers.
    return QString(text).replace('\n', ' ').simplified();
}

// "1 запись", "2 записи", "5 записей".
QString Records(int n)
{
    // The last two digits catch the teens: 21 takes "запись" and 22 "записи", but 11 and 12 take
    // "записей".
    const int tens = n % 100;
    const int ones = n % 10;
    const char* word = ones == 1 && tens != 11                              ? "запись"
                       : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? "записи"
                                                                            : "записей";
    return QString::number(n) + " " + QString::fromUtf8(word);
}
}  // namespace

QString TWriteCut::Head() const
{
    return Whole ? QStringLiteral("Запись конфигурации прервана") : QStringLiteral("Запись изменения прервана");
}

QString TWriteCut::Progress(const QString& first) const
{
    QString text = ": прибор принял " + Records(Taken);
    if (!first.isEmpty())
        text += ", первая не принятая — " + first;
    return text + ".";
}

QStringList TWriteCut::StatusForms() const
{
    const QString reason = OneLine(Reason);
    const QString named = Head() + Progress(FirstShort);
    QStringList forms;
    if (!reason.isEmpty())
        forms << named + " " + reason;
    forms << named;
    // With no record named, this form would only repeat the one before it.
    if (!FirstShort.isEmpty())
        forms << Head() + Progress(QString());
    forms << Head() + ".";
    return forms;
}

QString TWriteCut::Logged() const
{
    const QString reason = OneLine(Reason);
    return Head() + Progress(FirstLogged) + (reason.isEmpty() ? QString() : " " + reason);
}
