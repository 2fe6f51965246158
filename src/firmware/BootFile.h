#pragma once
// The firmware file (.BSK): a 26-byte head, the lists of hardware and
// software versions the image is compatible with, and the image cut into
// numbered pages that the device's bootloader asks for one by one.
//
// A file is read whole or not at all: every list entry and every page must
// lie inside the file, and a file that fails a check yields no image, so the
// caller keeps what it had.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <map>
#include <optional>
#include <vector>

// The 26-byte head at file offset 0, numbers low byte first.
struct BootFileHeader
{
    static constexpr int Size = 26;
    static constexpr int MaxHardwareCount = 20;
    // The bytes skipped before the first page of a double-speed image are
    // at most this many (the size of the loader's skip buffer).
    static constexpr int MaxGap = 2048;

    bool DoubleSpeed = false;   // "BOOT2FILE" (115200 baud); "BOOT_FILE" otherwise
    quint16 PageCount = 0;      // offset 12
    quint16 PageSize = 0;       // offset 14: 8 header bytes + 2 per data word
    quint16 SoftwareVersion = 0;  // offset 16: four 4-bit groups
    quint16 HardwareMiddle = 0;   // offset 18
    quint8 HardwareLast = 0;      // offset 20
    quint8 HardwareFirst = 0;     // offset 21
    quint16 HardwareCount = 0;    // offset 22: H
    quint16 SoftwareCount = 0;    // offset 24: S

    // Reads the head of a file of fileSize bytes from its first bytes and
    // applies the head's checks (size at least 26, the kind text, H at most
    // 20, size at least H + 282).  Nothing when a check fails.
    static std::optional<BootFileHeader> Parse(const QByteArray& head, qint64 fileSize);

    // Data words per page: (page size - 8) / 2, an odd last byte dropped.
    int WordCount() const { return PageSize < 8 ? 0 : (PageSize - 8) / 2; }
    // The file offset of the first list entry after the spare word.
    int SpareWordEnd() const { return Size + 2 * HardwareCount + 2 * SoftwareCount + 2; }
    // The file offset of page 0: right after the spare word, or at the page
    // size for a double-speed image.
    qint64 FirstPageOffset() const { return DoubleSpeed ? qint64(PageSize) : qint64(SpareWordEnd()); }
    // The file offset of page k: pages follow each other without gaps.
    qint64 PageOffset(int k) const { return FirstPageOffset() + qint64(k) * (8 + 2 * WordCount()); }
};

// One page as the bootloader gets it: 8 header bytes sent back unchanged and
// the data words.
struct TVarLoadPage
{
    std::array<quint8, 8> Header{};
    std::vector<quint16> Words;
};

// A loaded image.
struct TBootImage
{
    BootFileHeader Head;
    // The compatible hardware last numbers and software versions, each read
    // value put at the front (the file's order reversed).
    std::vector<quint16> CompatibleHardware;
    std::vector<quint16> CompatibleSoftware;
    std::map<int, TVarLoadPage> Pages;

    bool DoubleSpeed() const { return Head.DoubleSpeed; }
    int PageCount() const { return Head.PageCount; }
    quint32 PageSize() const { return Head.PageSize; }
};

// Reads a whole firmware file.  Nothing when the file cannot be read or
// breaks a rule of the format: the head's checks, a page size below 8, a
// double-speed gap that is negative or longer than 2048 bytes, a list or a
// page that runs past the end of the file.
std::optional<TBootImage> LoadBootImage(const QString& path);
std::optional<TBootImage> ParseBootImage(const QByteArray& file);

// The error text of a file that does not load.
QString BootFileErrorText();

// "9.1.3": first, middle and last numbers in decimal.
QString HardwareVersionText(quint8 first, quint16 middle, quint8 last);
// "1.10.0.5" for 0x1A05: the four 4-bit groups, most significant first.
QString SoftwareVersionText(quint16 version);
