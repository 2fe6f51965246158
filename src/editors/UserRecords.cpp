/*
 * Copies a user's records out of a page's image and reports a refused user write.
 */
#include "editors/UserRecords.h"

#include "app/engine/SessionEngine.h"

namespace {
QByteArray Bytes(const quint8* record, int size)
{
    // QByteArray copies the bytes, so later edits of the image leave them unchanged; a null record
    // gives an empty array.
    return record ? QByteArray(reinterpret_cast<const char*>(record), size) : QByteArray();
}
}  // namespace

TUserRecords TUserRecords::Take(int user, const TUserSlots& where)
{
    return {user, Bytes(where.Record, UserRecord::Size), Bytes(where.Name, NameSlot::Size), Bytes(where.Mask, 2)};
}

void RefuseUserChange(TSessionEngine* main)
{
    main->Ui->Beep();
    main->Ui->ShowMessage(kNoAdministratorText);
}
