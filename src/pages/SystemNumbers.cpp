/*
 * Formats fractions through one shared locale, returned by reference so that assigning to it
 * changes later output.
 */
#include "pages/SystemNumbers.h"

QLocale& SystemNumberLocale()
{
    static QLocale locale = QLocale::system();
    return locale;
}

QString SystemDecimal(double value, int decimals)
{
    QLocale locale = SystemNumberLocale();
    // Set on a copy, leaving the shared locale's options as they were.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}
