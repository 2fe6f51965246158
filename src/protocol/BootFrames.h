#pragma once
// The bootloader's wire format.  A device in its bootloader talks without ESC
// framing and without CRC-16: every message starts with 0x55 and ends with
// its own 16-bit check, BootChecksum, low byte first.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

// A 16-bit register starts at 0; every message bit, most significant first,
// is shifted in at bit 0, and when the bit shifted out at the top was 1 the
// register is XORed with 0x1021.  No zero bits are appended (so this is not
// CRC-16/XMODEM): "abc" gives 0x1EE4, an empty message 0.
quint16 BootChecksum(const quint8* data, int count);
inline quint16 BootChecksum(const QByteArray& bytes)
{
    return BootChecksum(reinterpret_cast<const quint8*>(bytes.constData()), int(bytes.size()));
}

// The 12-byte frame a device sends.
struct BootFrame
{
    static constexpr int Size = 12;
    static constexpr quint8 Start = 0x55;
    enum Kind : quint8 { Confirmed = 1, Requested = 2, Fault = 4 };

    quint8 Kind = 0;
    quint16 SoftwareVersion = 0;  // 0xFFFF: the device has none
    quint16 HardwareMiddle = 0;
    quint8 HardwareLast = 0;
    quint8 HardwareFirst = 0;     // 0xFF: the device has no firmware
    quint16 PageWord = 0;         // bits 0-11 the page, 12-15 carried back

    int PageNumber() const { return PageWord & 0x0FFF; }

    // The frame's 12 bytes with its check.
    QByteArray Bytes() const;
    // Reads 12 bytes whose check has been verified.
    static BootFrame FromBytes(const quint8* p);
};

// Takes the next checked frame from the front of a receive buffer: bytes
// before the first 0x55 are dropped; a 0x55 whose 12 bytes do not carry a
// matching check loses only that byte, so reading resynchronises on the next
// 0x55.  An incomplete frame stays in the buffer.  *raw receives the frame's
// 12 bytes.
std::optional<BootFrame> TakeBootFrame(QByteArray& buffer, QByteArray* raw = nullptr);

// The reply to a request: 55 03, the request's page word, the page's 8
// header bytes, its data words, and the check of everything but the 0x55.
QByteArray BootPageReply(quint16 pageWord, const std::array<quint8, 8>& header, const std::vector<quint16>& words);
// The length of a page reply carrying the given number of data words.
inline int BootPageReplySize(int words) { return 14 + 2 * words; }
