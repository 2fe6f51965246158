#pragma once
// Builds firmware files for the tests: a head, the two lists, the spare
// word, the double-speed gap and pages whose bytes tell where they sit.

#include "protocol/Bytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

struct TBootFileSpec
{
    bool DoubleSpeed = false;
    int PageCount = 3;
    int PageSize = 12;  // 8 header bytes and 2 words
    quint16 Software = 0x1A05;
    quint8 HardwareFirst = 9;
    quint16 HardwareMiddle = 1;
    quint8 HardwareLast = 3;
    std::vector<quint16> Hardware{3, 4};
    std::vector<quint16> Software_{0x1A05, 0x1A04};
    int HardwareCountField = -1;  // the head's H when it should differ from the list
    QByteArray Kind;              // the 10 kind bytes when they should differ
    int PadTo = 282 + 20;         // the file is padded up to at least this size
};

// The byte of page k at position i in the file.
inline char PageByte(int k, int i)
{
    return char((k * 31 + i * 7 + 1) & 0xFF);
}

inline QByteArray BuildBootFile(const TBootFileSpec& s)
{
    QByteArray f(26, '\0');
    quint8* p = UBytes(f);
    const QByteArray kind = !s.Kind.isEmpty() ? s.Kind : QByteArray(s.DoubleSpeed ? "BOOT2FILE" : "BOOT_FILE", 10);
    std::copy(kind.begin(), kind.begin() + qMin<qsizetype>(10, kind.size()), f.begin());
    PutLe16(p + 12, quint16(s.PageCount));
    PutLe16(p + 14, quint16(s.PageSize));
    PutLe16(p + 16, s.Software);
    PutLe16(p + 18, s.HardwareMiddle);
    p[20] = s.HardwareLast;
    p[21] = s.HardwareFirst;
    PutLe16(p + 22, quint16(s.HardwareCountField >= 0 ? s.HardwareCountField : int(s.Hardware.size())));
    PutLe16(p + 24, quint16(s.Software_.size()));
    auto put16 = [&f](quint16 v) {
        f.append(char(v & 0xFF));
        f.append(char(v >> 8));
    };
    for (quint16 v : s.Hardware)
        put16(v);
    for (quint16 v : s.Software_)
        put16(v);
    put16(0xBEEF);  // the spare word
    if (s.DoubleSpeed)
        while (f.size() < s.PageSize)
            f.append(char(0xEE));
    const int used = 8 + 2 * ((s.PageSize - 8) / 2);
    for (int k = 0; k < s.PageCount; ++k)
        for (int i = 0; i < used; ++i)
            f.append(PageByte(k, i));
    while (f.size() < s.PadTo)
        f.append(char(0xCC));
    return f;
}

// The bytes of the pages as they sit in the file.
inline QByteArray PagesOf(const TBootFileSpec& s)
{
    QByteArray out;
    const int used = 8 + 2 * ((s.PageSize - 8) / 2);
    for (int k = 0; k < s.PageCount; ++k)
        for (int i = 0; i < used; ++i)
            out.append(PageByte(k, i));
    return out;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
