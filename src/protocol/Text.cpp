/*
 * Fills fixed-width device text fields and formats numbers. Both copiers cut the text to the field
 * and overwrite the whole remainder, so no old bytes stay behind it; they differ in the filler,
 * blanks or NULs.
 */
#include "protocol/Text.h"

#include "protocol/Cp1251.h"

#include <cstring>

int StrCopyPadded(const char* source, char* destination, int width)
{
    if (width < 0)
        return width;
    int length = 0;
    if (source != nullptr)
        while (length < width && source[length] != '\0')
            ++length;
    // The text moves before the blanks are written, so an overlapping source is read before they
    // can overwrite it.
    if (length > 0 && source != destination)
        std::memmove(destination, source, size_t(length));
    std::memset(destination + length, ' ', size_t(width - length));
    destination[width] = '\0';
    return width;
}

int StrCopyPadded(const QString& source, quint8* destination, int width)
{
    QByteArray bytes = ToCp1251(source);
    const int nul = int(bytes.indexOf('\0'));
    if (nul >= 0)
        bytes.truncate(nul);
    return StrCopyPadded(bytes.constData(), reinterpret_cast<char*>(destination), width);
}

void CopyTextField(quint8* field, int size, const quint8* text, int count)
{
    if (size <= 0)
        return;
    int length = 0;
    // One byte is held back for the NUL: a size of 4 takes at most 3 characters.
    while (length < count && length < size - 1 && text[length] != 0)
        ++length;
    std::memmove(field, text, size_t(length));
    std::memset(field + length, 0, size_t(size - length));
}

void InitPanelConfigImage(quint8* image)
{
    std::memset(image, 0, kPanelConfigImageSize);
    std::memset(image + kPanelPhoneOffset, '.', kPanelPhoneSize);
    std::memset(image + kPanelFirmNameOffset, '.', kPanelFirmNameSize);
}

QString IntToAnsiString(qint32 value)
{
    return QString::number(value);
}
