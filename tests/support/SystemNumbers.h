#pragma once
// A system whose numbers are written another way, for one test's scope.

#include "pages/SystemNumbers.h"

struct TSystemNumbersAs
{
    explicit TSystemNumbersAs(const QLocale& locale) : before(SystemNumberLocale()) { SystemNumberLocale() = locale; }
    ~TSystemNumbersAs() { SystemNumberLocale() = before; }
    TSystemNumbersAs(const TSystemNumbersAs&) = delete;
    TSystemNumbersAs& operator=(const TSystemNumbersAs&) = delete;
    QLocale before;
};
