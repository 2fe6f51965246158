#pragma once
// Files written whole through QSaveFile.  Opened unbuffered, every write
// reaches the file at once and returns what the file took, so a write cut
// short (a full disk, a file size limit) shows as a short count.  Through
// the buffer the cut is lost in the flush: the commit goes through and the
// old file is replaced by a truncated one.

#include <QSaveFile>

inline bool OpenWholeFile(QSaveFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}
