#pragma once
// Code page 1251: device texts, configuration files and INI files use it;
// the sources and the user interface use Unicode.  Every conversion goes
// through these functions.

#include <QByteArray>
#include <QString>

// A character outside the code page becomes '?'.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);
QString FromCp1251(const char* data, int count);
// Up to the first NUL, at most maxCount bytes.
QString FromCp1251Z(const quint8* data, int maxCount);
// Cuts blanks and control characters (everything up to code 32) from both
// ends, as device and file texts are trimmed.
QString TrimBlanks(const QString& text);
