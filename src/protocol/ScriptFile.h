#pragma once
// Request script files (.sc), code page 1251 text: "Файл скрипта Dornak" and
// "0", each ended by LF alone, then one request per line as upper-case
// hexadecimal pairs ended by CR LF.

#include "protocol/Request.h"

#include <QByteArray>

QByteArray SerializeScript(const TRequestQueue& script);
