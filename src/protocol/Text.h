#pragma once
// Fixed-width text fields of device records.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Copies the NUL-terminated source into a field of width + 1 bytes: at most
// width characters, blanks up to position width - 1, NUL at position width.
// Works in place (source and destination may be the same field).  Returns
// width.
int StrCopyPadded(const char* source, char* destination, int width);
inline int StrCopyPadded(const quint8* source, quint8* destination, int width)
{
    return StrCopyPadded(reinterpret_cast<const char*>(source), reinterpret_cast<char*>(destination), width);
}
// The same for a Unicode text, stored in code page 1251.
int StrCopyPadded(const QString& source, quint8* destination, int width);

// The argument order under which the older pages know the same routine.
inline int StrLCopyPad(quint8* destination, const quint8* source, int width)
{
    return StrCopyPadded(source, destination, width);
}

// Copies a text into a field of size bytes, up to its first NUL or count
// bytes, cut so that the text and a terminating NUL fit; the rest of the field
// becomes NUL.
void CopyTextField(quint8* field, int size, const quint8* text, int count);

// The 5579-byte configuration image of the older 16-input family.
constexpr int kPanelConfigImageSize = 5579;
constexpr int kPanelPhoneOffset = 5399;
constexpr int kPanelPhoneSize = 20;
constexpr int kPanelFirmNameOffset = 5419;
constexpr int kPanelFirmNameSize = 80;
// All zero, then the phone and firm-name text fields filled with '.'.
void InitPanelConfigImage(quint8* image);

// The decimal text of a signed value: a leading '-' for negative values, no
// leading zeros, blanks or separators.
QString IntToAnsiString(qint32 value);
