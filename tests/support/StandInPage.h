#pragma once
// A bare page for a page class that no family has registered yet, so that an
// exchange with a device of that type goes on past its identity (a type
// without a page ends the exchange at once).  Registered while it lives, and
// only when the class has no page of its own.

#include "app/engine/ModelTable.h"
#include "pages/CommForm.h"

#include <QString>

struct TStandInPage
{
    QString ClassName;
    bool Own;
    explicit TStandInPage(const QString& className)
        : ClassName(className), Own(!TModelTable::IsRegistered(className))
    {
        if (Own)
            TModelTable::RegisterPageClass(ClassName, [](TSessionEngine* m) { return new TCommForm(m); });
    }
    ~TStandInPage()
    {
        if (Own)
            TModelTable::RegisterPageClass(ClassName, nullptr);
    }
};
