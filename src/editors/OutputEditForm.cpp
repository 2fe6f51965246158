/*
 * Builds the function type lists of the full-record output editor and hands the base form its
 * settings; each longer list only appends to a shorter one, so codes already stored keep their
 * names.
 */
#include "editors/OutputEditForm.h"

namespace {
const char* const kType11 = "Неиспр. пож. зона";
}

TOutputsForm::TOutputsForm(TCommForm* owner, const QString& presetsDir)
    : TOutputsFormBase(owner, presetsDir,
                       {.Packed = false,
                        .Caption = TOutputsVariant::NumberedOutputs,
                        .RebuildPresetsOnBind = true,
                        .TemplateButtonsSwapped = true,
                        .TypeItems = FunctQelOldList()})
{
}

QStringList TOutputsForm::FunctQelOldList()
{
    // Codes 0-21 are the common types, 22-37 the inputs, 38-41 the timers and 42-44 the access
    // types.
    return CommonTypes(kType11) + Numbered("Отслеж. входа ", 1, 16) + Numbered("Отслеж. таймера", 1, 4) +
           AccessTypes();
}

QStringList TOutputsForm::FunctQelList()
{
    return FunctQelOldList() + GeneralTypes();
}

QStringList TOutputsForm::FunctQelListNew()
{
    return FunctQelList() + QStringList{"Удал. управл. выходом"};
}

QStringList TOutputsForm::FunctQimOldList()
{
    // Eight inputs instead of sixteen move the timers to 30-33 and the access types to 34-36.
    return CommonTypes(kType11) + Numbered("Отслеж. входа ", 1, 8) + Numbered("Отслеж. таймера", 1, 4) +
           AccessTypes();
}

QStringList TOutputsForm::FunctQimList()
{
    return FunctQimOldList() + QStringList{"Блокировка доступа"};
}
