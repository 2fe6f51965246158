/*
 * Turns a request queue into script text, head first, leaving the queue itself unchanged.
 */
#include "protocol/ScriptFile.h"

#include "protocol/Cp1251.h"

QByteArray SerializeScript(const TRequestQueue& script)
{
    QByteArray out = ToCp1251(QStringLiteral("Файл скрипта Dornak")) + "\n0\n";
    for (const QByteArray& request : script)
        out += request.toHex().toUpper() + "\r\n";
    return out;
}
