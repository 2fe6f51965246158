/*
 * Identifies an adaptor by its device descriptor and loads a program into it through the handle's
 * memory-write call. Loading parses the whole image first, then stops the CPU, writes the records
 * in file order and starts the CPU again.
 */
#include "link/Ezusb.h"

bool EzusbIsDevice(TEzusbHandle& handle, quint16 vendor, quint16 product, quint16 release)
{
    EzusbDescriptor d{};
    if (!handle.EzusbGetDeviceDescriptor(d))
        return false;
    // Descriptor words are little-endian: bytes 0x47 and 0x05 at offsets 8 and 9 read as 0x0547.
    const auto word = [&d](int at) { return quint16(d[at] | (d[at + 1] << 8)); };
    return word(8) == vendor && word(10) == product && word(12) == release;
}

bool EzusbResetCpu(TEzusbHandle& handle, bool hold)
{
    return handle.EzusbAnchorDownload(Ezusb::kCpuControl, QByteArray(1, hold ? '\x01' : '\x00'));
}

bool EzusbDownloadFirmware(TEzusbHandle& handle, const QByteArray& hexImage, QString& error)
{
    QList<HexRecord> records;
    if (!ParseIntelHex(hexImage, records, error))
        return false;
    if (!EzusbResetCpu(handle, true)) {
        error = QStringLiteral("Переход RS232-USB не принял останов процессора");
        return false;
    }
    for (const HexRecord& r : records) {
        if (!handle.EzusbAnchorDownload(r.address, r.data)) {
            error = QStringLiteral("Ошибка загрузки программы в переход RS232-USB (адрес 0x%1)")
                        .arg(r.address, 4, 16, QLatin1Char('0'));
            return false;
        }
    }
    if (!EzusbResetCpu(handle, false)) {
        error = QStringLiteral("Переход RS232-USB не принял запуск процессора");
        return false;
    }
    return true;
}
