/*
 * Converts between the raw bytes of protocol records and Qt strings, dates and numbers. Text
 * passes through code page 1251 in both directions, within the fixed field widths. NameSlot and
 * UserRecord write through a view to bytes held elsewhere, so their setters can be const.
 */
#include "protocol/Records.h"

#include "protocol/Cp1251.h"
#include "protocol/Text.h"

#include <cstring>

QString DeviceInfoRecord::SoftwareVersion() const
{
    return FromCp1251Z(&Bytes[SoftwareOffset], SoftwareSize);
}

QString DeviceInfoRecord::HardwareVersion() const
{
    return FromCp1251Z(&Bytes[HardwareOffset], HardwareSize);
}

QString DeviceInfoRecord::Name() const
{
    return FromCp1251Z(&Bytes[NameOffset], NameSize);
}

void DeviceInfoRecord::SetSoftwareVersion(const quint8* text, int count)
{
    CopyTextField(&Bytes[SoftwareOffset], SoftwareSize, text, count);
}

void DeviceInfoRecord::SetHardwareVersion(const quint8* text, int count)
{
    CopyTextField(&Bytes[HardwareOffset], HardwareSize, text, count);
}

void DeviceInfoRecord::SetName(const quint8* text, int count)
{
    CopyTextField(&Bytes[NameOffset], NameSize, text, count);
}

void DeviceInfoRecord::SetName(const QString& name)
{
    const QByteArray bytes = ToCp1251(name);
    SetName(UBytes(bytes), int(bytes.size()));
}

QString DeviceInfoRecord::NamePanelText() const
{
    // Serial 42 shows as "<0000000042>"; a serial from 0x80000000 up comes out negative.
    const qint32 serial = qint32(Serial());
    return Name().trimmed() + ' ' + QStringLiteral("<%1>").arg(serial, 10, 10, QLatin1Char('0'));
}

std::array<quint8, DeviceTimeRecord::WireSize> DeviceTimeRecord::Encode(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    // The constant 0 fills byte 3, which has no accessor; without it the day would miss byte 4,
    // where Day() reads it.
    return {quint8(c.second()), quint8(c.minute()), quint8(c.hour()), 0, quint8(d.day()), quint8(d.month()),
            quint8(d.year() - 2000)};
}

std::optional<QDateTime> DeviceTimeRecord::ToDateTime() const
{
    const QDate date(Year(), Month(), Day());
    const QTime time(Hours(), Minutes(), Seconds());
    // An all-zero record has day 0 and month 0, so it gives no date rather than a false one.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

void CfgFileHeader::InitCfgHeader()
{
    Bytes.fill(0);
    // The nine characters and the NUL fill bytes 0 to 9, right up to the version in byte 10.
    // SignatureValid also checks that NUL.
    std::memcpy(Bytes.data(), Signature, std::strlen(Signature) + 1);
    Bytes[10] = 1;
}

bool CfgFileHeader::SignatureValid() const
{
    const int n = int(std::strlen(Signature));
    // The text up to the first NUL must be the signature.
    return std::memcmp(Bytes.data(), Signature, size_t(n)) == 0 && Bytes[size_t(n)] == 0;
}

QString NameSlot::Raw() const
{
    return FromCp1251Z(Data(), Width);
}

QString NameSlot::Text() const
{
    return Raw().trimmed();
}

void NameSlot::SetText(const QString& t) const
{
    StrCopyPadded(t, Data(), Width);
}

void NameSlot::SetPlainText(const QString& t) const
{
    const QByteArray bytes = ToCp1251(t);
    CopyTextField(Data(), Size, UBytes(bytes), int(bytes.size()));
}

quint64 UserRecord::KeyCode() const
{
    quint64 v = 0;
    // Read from the highest byte down: stored bytes 1, 2, 0, 0, 0, 0 give 0x0201.
    for (int i = KeySize - 1; i >= 0; --i)
        v = (v << 8) | U8(KeyOffset + i);
    return v;
}

void UserRecord::SetKeyCode(quint64 v) const
{
    // Stores the low 48 bits, lowest byte first; the upper 16 bits of v are dropped.
    for (int i = 0; i < KeySize; ++i) {
        SetU8(KeyOffset + i, quint8(v));
        v >>= 8;
    }
}
