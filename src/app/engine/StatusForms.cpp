/*
 * Builds the forms of a status message by naming fewer items each time, so a shorter text is ready
 * when the full one does not fit. The still refused changes either go through the same steps or
 * lengthen a finished list.
 */
#include "app/engine/StatusForms.h"

#include <algorithm>

namespace {
const QString kStill = QStringLiteral(" Прибор по-прежнему не принял: ");
}

QStringList NamedForms(const QString& head, const QStringList& names, const QString& tail, const QString& bare)
{
    constexpr int kNamed = 3;
    QStringList forms;
    // Five names give forms with 3, 2 and 1 of them, counting 2, 3 and 4 more; no names leave only
    // the bare text.
    for (int named = std::min<int>(kNamed, int(names.size())); named >= 1; --named) {
        QString text = head + names.mid(0, named).join(", ");
        if (names.size() > named)
            text += " и ещё " + QString::number(names.size() - named);
        forms << text + tail;
    }
    forms << bare;
    return forms;
}

QStringList TStillRefused::WrittenForms(const QString& head) const
{
    if (IsEmpty())
        return {head};
    return NamedForms(head + kStill, Names, ".", head + " Прибор по-прежнему не принял часть изменений.");
}

QStringList TStillRefused::Added(QStringList forms) const
{
    if (!IsEmpty() && !forms.isEmpty())
        forms.prepend(forms.first() + kStill + Names.join(", ") + ".");
    return forms;
}

QString TStillRefused::Logged() const
{
    return IsEmpty() ? QString() : kStill + Answered.join("; ") + ". Непринятое осталось в конфигурации.";
}
