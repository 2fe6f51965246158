/*
 * Computes the checksum bit by bit, lowest bit first and without a table; passing a result as
 * initial continues it over further data.
 */
#include "protocol/Crc16.h"

quint16 CRC16(quint16 initial, const quint8* data, int count)
{
    quint16 crc = initial;
    for (int i = 0; i < count; ++i) {
        quint8 byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc >>= 1;
            if (mix)
                crc ^= 0x8408;
            byte >>= 1;
        }
    }
    return crc;
}
