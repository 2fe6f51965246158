#pragma once
#include <QByteArray>
#include <QtGlobal>

// CRC-16/KERMIT: polynomial 0x1021 processed bit-reversed (0x8408), input and
// output reflected, no final XOR.  Every frame of every link carries it low
// byte first; over data plus its appended checksum it yields 0.
quint16 CRC16(quint16 initial, const quint8* data, int count);
inline quint16 CRC16(const QByteArray& data)
{
    return CRC16(0, reinterpret_cast<const quint8*>(data.constData()), int(data.size()));
}
