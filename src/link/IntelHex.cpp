/*
 * Turns Intel HEX text into address and data records, checking each line in turn and stopping at
 * the first error with its line number. Results gather in a local list and reach the caller only
 * when the whole text has passed, so a failed parse leaves the caller's list empty.
 */
#include "link/IntelHex.h"

#include "protocol/Bytes.h"

bool ParseIntelHex(const QByteArray& text, QList<HexRecord>& records, QString& error)
{
    records.clear();
    QList<HexRecord> out;
    bool ended = false;
    int lineNo = 0;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        ++lineNo;
        if (line.endsWith('\r'))
            line.chop(1);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const QString where = QStringLiteral("строка %1").arg(lineNo);
        // Blank lines after the end record are still accepted, because they are skipped before
        // this test.
        if (ended) {
            error = QStringLiteral("Записи после конца файла (%1)").arg(where);
            return false;
        }
        // The shortest record, ":00000001FF", has 11 characters: the colon and five bytes of two
        // digits each.
        if (line.at(0) != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0) {
            error = QStringLiteral("Неверная запись HEX (%1)").arg(where);
            return false;
        }
        QByteArray bytes;
        for (int i = 1; i + 1 < line.size(); i += 2) {
            const int hi = HexDigit(line.at(i));
            const int lo = HexDigit(line.at(i + 1));
            if (hi < 0 || lo < 0) {
                error = QStringLiteral("Неверная запись HEX (%1)").arg(where);
                return false;
            }
            bytes.append(char(hi * 16 + lo));
        }
        const int count = quint8(bytes.at(0));
        // The five bytes besides the data are the count, two address bytes, the type and the
        // checksum.
        if (bytes.size() != count + 5) {
            error = QStringLiteral("Длина записи HEX не совпадает с её счётчиком (%1)").arg(where);
            return false;
        }
        quint8 sum = 0;
        for (char b : bytes)
            sum = quint8(sum + quint8(b));
        // The checksum byte makes the sum of all bytes zero modulo 256: for the end record, 0x01 +
        // 0xFF = 0x100, which wraps to 0.
        if (sum != 0) {
            error = QStringLiteral("Неверная контрольная сумма записи HEX (%1)").arg(where);
            return false;
        }
        const quint16 address = quint16((quint8(bytes.at(1)) << 8) | quint8(bytes.at(2)));
        const int type = quint8(bytes.at(3));
        if (type == 0x01) {
            if (count != 0) {
                error = QStringLiteral("Неверная запись конца файла HEX (%1)").arg(where);
                return false;
            }
            ended = true;
            continue;
        }
        if (type != 0x00) {
            error = QStringLiteral("Тип записи HEX %1 не поддерживается (%2)").arg(type).arg(where);
            return false;
        }
        if (count > kHexMaxRecordData) {
            error = QStringLiteral("Запись HEX длиннее %1 байт (%2)").arg(kHexMaxRecordData).arg(where);
            return false;
        }
        // A record may end exactly at the top of memory: 16 bytes at 0xFFF0 reach 0x10000 and
        // pass, 17 do not.
        if (int(address) + count > 0x10000) {
            error = QStringLiteral("Запись HEX выходит за адрес 0xFFFF (%1)").arg(where);
            return false;
        }
        if (count > 0)
            out.append(HexRecord{address, bytes.mid(4, count)});
    }
    if (!ended) {
        error = QStringLiteral("В файле HEX нет записи конца");
        return false;
    }
    if (out.isEmpty()) {
        error = QStringLiteral("В файле HEX нет данных");
        return false;
    }
    records = out;
    error.clear();
    return true;
}
