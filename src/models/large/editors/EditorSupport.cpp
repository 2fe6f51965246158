/*
 * Gives the editors one way to report a missing record, read text fields, show messages and look
 * up page records.
 */
#include "models/large/editors/EditorSupport.h"

#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/SmallDialogs.h"
#include "protocol/Cp1251.h"

#include <QMessageBox>

void ThrowMissingRecord()
{
    throw TEditError("Параметр конфигурации отсутствует.");
}

QString ReadTrimmedField(const unsigned char* field, int size)
{
    return TrimBlanks(FromCp1251Z(field, size));
}

void ShowPlainMessage(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, ApplicationTitle, text);
}

unsigned char* PageRecord(TCommForm* page, unsigned char type, int index, int size)
{
    if (!page || !page->Layout())
        return nullptr;
    // The size is checked before the record is handed out, so an editor can use offsets below the
    // size it asked for.
    const TRecordLayout* layout = page->Layout()->Find(type);
    if (!layout || layout->Size < size)
        return nullptr;
    return page->Record(type, index);
}
