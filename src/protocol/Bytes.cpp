/*
 * Converts bytes to spaced hexadecimal text and parses such text back.
 */
#include "protocol/Bytes.h"

QString HexLine(const quint8* data, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        out += QLatin1Char(digits[data[i] >> 4]);
        out += QLatin1Char(digits[data[i] & 0x0F]);
        out += QLatin1Char(' ');
    }
    return out;
}

QByteArray FromHexLine(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            digits += c;
    // An odd digit count is padded at the front, so "1B D" becomes 01 BD.
    return QByteArray::fromHex(digits.toLatin1());
}
