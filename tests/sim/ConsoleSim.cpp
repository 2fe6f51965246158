#include "sim/SimModels.h"

// The partition console: system record, partition names (read 16 bytes,
// written as 17 with the NUL), partition records, user codes, and the two
// codes it only takes (its menu code and the remote access code).
QList<TSimRecordKind> ConsoleSimModel()
{
    TSimRecordKind names(30, 16, 16, 17);
    names.WritePick = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return {{9, 8, 1}, names, {28, 10, 16}, {49, 6, 32}, {5, 4, 1}, {55, 4, 1}};
}
