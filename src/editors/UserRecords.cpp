#include "editors/UserRecords.h"

#include "app/engine/SessionEngine.h"
#include "editors/AccessEditForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"

#include <QTreeWidgetItem>
#include <cstring>

namespace {
QByteArray Bytes(const quint8* record, int size)
{
    return record ? QByteArray(reinterpret_cast<const char*>(record), size) : QByteArray();
}

void Restore(quint8* record, const QByteArray& bytes)
{
    if (record && !bytes.isEmpty())
        std::memcpy(record, bytes.constData(), size_t(bytes.size()));
}
}  // namespace

TUserRecords TUserRecords::Take(int user, const TUserSlots& where)
{
    return {user, Bytes(where.Record, UserRecord::Size), Bytes(where.Name, NameSlot::Size), Bytes(where.Mask, 2)};
}

void TUserRecords::RestoreTo(const TUserSlots& where) const
{
    Restore(where.Record, Record);
    Restore(where.Name, Name);
    Restore(where.Mask, Mask);
}

void RefuseUserChange(TSessionEngine* main, TPageHost* host, const TUserRecords& kept, int user,
                      const TUserSlots& where)
{
    main->Ui->Beep();
    main->Ui->ShowMessage(kNoAdministratorText);
    if (kept.User != user)
        return;
    kept.RestoreTo(where);
    if (auto* form = dynamic_cast<TAccessEditFrm*>(host ? host->ShownEditor() : nullptr);
        form && form->BoundRecord == where.Record) {
        form->Revert();
        if (form->BoundNode)
            form->BoundNode->setText(0, NumberedText(user, NameSlot(where.Name).Text()));
    }
}
