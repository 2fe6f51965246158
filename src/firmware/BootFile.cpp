/*
 * Turns the bytes of a firmware file into an in-memory image, or into nothing when a check fails.
 * LoadBootImage reads the file and hands the bytes to ParseBootImage, which has
 * BootFileHeader::Parse check the head and then checks the layout itself. Only after that are the
 * lists and pages copied, so the copy loops need no bounds checks of their own. Two small
 * formatters turn version numbers into display text.
 */
#include "firmware/BootFile.h"

#include "protocol/Bytes.h"

#include <QFile>

#include <cstring>

std::optional<BootFileHeader> BootFileHeader::Parse(const QByteArray& head, qint64 fileSize)
{
    if (fileSize < Size || head.size() < Size)
        return std::nullopt;
    const quint8* p = UBytes(head);
    // The kind text runs up to its NUL, which must sit at offset 9.
    BootFileHeader h;
    if (std::memcmp(p, "BOOT_FILE\0", 10) == 0)
        h.DoubleSpeed = false;
    else if (std::memcmp(p, "BOOT2FILE\0", 10) == 0)
        h.DoubleSpeed = true;
    else
        return std::nullopt;
    h.PageCount = GetLe16(p + 12);
    h.PageSize = GetLe16(p + 14);
    h.SoftwareVersion = GetLe16(p + 16);
    h.HardwareMiddle = GetLe16(p + 18);
    h.HardwareLast = p[20];
    h.HardwareFirst = p[21];
    h.HardwareCount = GetLe16(p + 22);
    h.SoftwareCount = GetLe16(p + 24);
    if (h.HardwareCount > MaxHardwareCount)
        return std::nullopt;
    if (fileSize < qint64(h.HardwareCount) + 282)
        return std::nullopt;
    return h;
}

QString BootFileErrorText()
{
    return QStringLiteral("Неверный формат файла.");
}

std::optional<TBootImage> ParseBootImage(const QByteArray& file)
{
    auto head = BootFileHeader::Parse(file, file.size());
    if (!head)
        return std::nullopt;
    const BootFileHeader& h = *head;
    // The format's own limits: a page holds at least its header, and a
    // double-speed image's first page starts after the lists, no more than
    // the skip buffer further on.
    if (h.PageSize < 8)
        return std::nullopt;
    if (h.DoubleSpeed) {
        // With 2 hardware and 3 software entries the lists and spare word end at 26 + 4 + 6 + 2 =
        // 38. A page size of 1024 then leaves a gap of 986 and passes, while 32 gives -6, a first
        // page that would overlap the lists.
        const qint64 gap = qint64(h.PageSize) - h.SpareWordEnd();
        if (gap < 0 || gap > BootFileHeader::MaxGap)
            return std::nullopt;
    }
    // Every list entry and every page lies inside the file.
    if (qint64(h.SpareWordEnd()) > file.size())
        return std::nullopt;
    // PageCount is one past the last page number, so its offset is the end of the last page. Ten
    // pages of 264 bytes starting at 38 need a file of at least 2678 bytes; extra bytes after them
    // are accepted.
    if (h.PageOffset(h.PageCount) > file.size())
        return std::nullopt;

    TBootImage image;
    image.Head = h;
    const quint8* p = UBytes(file);
    // The offset runs on through both loops: the software list starts where the hardware list
    // stopped, so the loops must stay in this order.
    int at = BootFileHeader::Size;
    for (int i = 0; i < h.HardwareCount; ++i, at += 2)
        image.CompatibleHardware.insert(image.CompatibleHardware.begin(), GetLe16(p + at));
    for (int i = 0; i < h.SoftwareCount; ++i, at += 2)
        image.CompatibleSoftware.insert(image.CompatibleSoftware.begin(), GetLe16(p + at));
    const int words = h.WordCount();
    for (int k = 0; k < h.PageCount; ++k) {
        const quint8* page = p + h.PageOffset(k);
        TVarLoadPage loaded;
        std::copy(page, page + 8, loaded.Header.begin());
        loaded.Words.resize(size_t(words));
        for (int w = 0; w < words; ++w)
            loaded.Words[size_t(w)] = GetLe16(page + 8 + 2 * w);
        image.Pages.emplace(k, std::move(loaded));
    }
    return image;
}

std::optional<TBootImage> LoadBootImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after a read error, so a short result is caught here by its
    // length.
    if (bytes.size() != file.size())
        return std::nullopt;
    return ParseBootImage(bytes);
}

QString HardwareVersionText(quint8 first, quint16 middle, quint8 last)
{
    return QString::number(first) + '.' + QString::number(middle) + '.' + QString::number(last);
}

QString SoftwareVersionText(quint16 version)
{
    return QString::number((version >> 12) & 0xF) + '.' + QString::number((version >> 8) & 0xF) + '.' +
           QString::number((version >> 4) & 0xF) + '.' + QString::number(version & 0xF);
}
