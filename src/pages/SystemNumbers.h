#pragma once
// Decimal fractions on the status panels, written as the system writes
// numbers: with its decimal separator and without group separators (a
// voltage of 1000 hundredths shows as 10,00 on a system that writes a comma).

#include <QLocale>
#include <QString>

// The locale whose separator the panels use: the system's.  Tests set
// another.
QLocale& SystemNumberLocale();

// The value with exactly that many decimal places.
QString SystemDecimal(double value, int decimals);
