#pragma once
// Requests the device received, as short tokens a test can list: "r63.0"
// (read), "w27.0" (write), "L" (login), "i1" (identity item), "c14" (any
// other command); remote-node requests "n<group>.<operation>:<address>",
// with "/<qualifier>" when it is not 0.

#include "protocol/Bytes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A request (D0 L command type index data, or D1 for a remote node) as its
// token.
inline QString Token(const QByteArray& request)
{
    if (request.size() < 5)
        return "?";
    if (ByteAt(request, 0) == 0xD1) {
        if (request.size() < 7)
            return "?";
        const int control = ByteAt(request, 2);
        const int word = GetLe16(UBytes(request) + 5);
        QString t = QString("n%1.%2:%3").arg(control & 7).arg((control >> 3) & 0xF).arg(word & 0xFFF);
        if (word >> 12)
            t += "/" + QString::number(word >> 12);
        return t;
    }
    const int command = ByteAt(request, 2), type = ByteAt(request, 3), index = ByteAt(request, 4);
    switch (command) {
    case 2: return QString("r%1.%2").arg(type).arg(index);
    case 1: return QString("w%1.%2").arg(type).arg(index);
    case 4: return "L";
    case 7: return QString("i%1").arg(type);
    default: return QString("c%1").arg(command);
    }
}

template <typename Requests>
QStringList Tokens(const Requests& requests)
{
    QStringList out;
    for (const QByteArray& r : requests)
        out << Token(r);
    return out;
}

// The data bytes of a request.
inline QByteArray RequestData(const QByteArray& request)
{
    return request.mid(5, ByteAt(request, 1) - 4);
}

// "op type . index" for the indexes 0 .. n - 1 of one type: "per type".
inline QStringList TokenRange(char op, int type, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString("%1%2.%3").arg(op).arg(type).arg(i);
    return out;
}
