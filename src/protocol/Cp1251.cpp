/*
 * Converts text between Unicode and the single-byte Windows-1251 code page. Decode is the one
 * source of the mapping: FromCp1251 calls it for each byte, and ToCp1251 searches a reverse table
 * generated from it, so the two directions agree. Encoding is lossy, since characters outside the
 * code page become question marks.
 */
#include "protocol/Cp1251.h"

#include <QHash>

namespace {
// Unicode of the bytes 0x80-0xBF; 0xC0-0xFF are U+0410-U+044F.
const char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

char16_t Decode(quint8 b)
{
    if (b < 0x80)
        return b;
    // The letters run on without gaps from here, so 0xE0 gives 0x0410 + 0x20 = U+0430.
    if (b >= 0xC0)
        return char16_t(0x0410 + (b - 0xC0));
    return kHigh[b - 0x80];
}

const QHash<char16_t, quint8>& EncodeTable()
{
    static const QHash<char16_t, quint8> table = [] {
        QHash<char16_t, quint8> t;
        for (int b = 0x80; b < 0x100; ++b) {
            const char16_t u = Decode(quint8(b));
            // Byte 0x98 decodes to the replacement character; leaving it out makes U+FFFD encode
            // as a question mark instead of 0x98.
            if (u != 0xFFFD)
                t.insert(u, quint8(b));
        }
        return t;
    }();
    return table;
}
}  // namespace

QByteArray ToCp1251(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto& table = EncodeTable();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        const auto it = table.constFind(u);
        out.append(it == table.constEnd() ? '?' : char(*it));
    }
    return out;
}

QString FromCp1251(const char* data, int count)
{
    QString out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(QChar(Decode(quint8(data[i]))));
    return out;
}

QString FromCp1251(const QByteArray& bytes)
{
    return FromCp1251(bytes.constData(), int(bytes.size()));
}

// Stops at maxCount when no zero byte comes first, so a completely filled field needs no
// terminator.
QString FromCp1251Z(const quint8* data, int maxCount)
{
    int n = 0;
    while (n < maxCount && data[n] != 0)
        ++n;
    return FromCp1251(reinterpret_cast<const char*>(data), n);
}

QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    // Blank text leaves first equal to last here and gives an empty string; U+00A0 is above the
    // limit and stays.
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}
