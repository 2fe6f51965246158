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
    QString text = FromCp1251Z(field, size);
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

void ShowPlainMessage(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, kApplicationTitle, text);
}

unsigned char* PageRecord(TCommForm* page, unsigned char type, int index, int size)
{
    if (!page || !page->Layout())
        return nullptr;
    const TRecordLayout* layout = page->Layout()->Find(type);
    if (!layout || layout->Size < size)
        return nullptr;
    return page->Record(type, index);
}
