/*
 * Sets up four variants of the packed-record output editor, each a constructor that passes its
 * caption rule and type list to the shared base form. All work after construction is done by that
 * base. The lists are static because they are built before the base object exists. An entry's
 * position is the type code stored in the record, so the order of the parts matters and a list can
 * have at most 64 entries, the range of a 6-bit code.
 */
#include "editors/OutputVyrEditForm.h"

namespace {
const char* const kType11 = "Неисправная зона";
const char* const kArmError = "Ошибка пост. входа ";
const char* const kInput = "Отслеж. входа ";
const char* const kTimer = "Отслеж. таймера";
const char* const kRemote = "Удал. управл. выходом";

TOutputsVariant Packed(QStringList types, TOutputsVariant::CaptionRule caption = TOutputsVariant::RelaysThenOutputs,
                       bool rebuildPresets = false)
{
    // Packed records go with unswapped template buttons here; only the caption rule and the
    // rereading of presets on bind vary.
    return {.Packed = true,
            .Caption = caption,
            .RebuildPresetsOnBind = rebuildPresets,
            .TemplateButtonsSwapped = false,
            .TypeItems = std::move(types)};
}
}  // namespace

TOutputsVyrForm_gsm::TOutputsVyrForm_gsm(TCommForm* owner, const QString& presetsDir)
    : TOutputsFormBase(owner, presetsDir, Packed(TypeList(), TOutputsVariant::RelaysThenOutputs, true))
{
}

QStringList TOutputsVyrForm_gsm::TypeList()
{
    // 22 + 16 + 16 + 2 + 3 + 4 + 1 = 64 entries: the last, kRemote, has code 63 and no further
    // code fits.
    return CommonTypes(kType11) + Numbered(kArmError, 1, 16) + Numbered(kInput, 1, 16) + Numbered(kTimer, 1, 2) +
           AccessTypes() + GeneralTypes() + QStringList{kRemote};
}

TOutputsVyrForm::TOutputsVyrForm(TCommForm* owner, const QString& presetsDir)
    : TOutputsFormBase(owner, presetsDir, Packed(TypeList()))
{
}

QStringList TOutputsVyrForm::TypeList()
{
    // With no input entries the timers follow at 38-41, and kRemote ends the list at 49.
    return CommonTypes(kType11) + Numbered(kArmError, 1, 16) + Numbered(kTimer, 1, 4) + AccessTypes() +
           GeneralTypes() + QStringList{kRemote};
}

TOutputsJuxForm_gsm::TOutputsJuxForm_gsm(TCommForm* owner, const QString& presetsDir)
    : TOutputsFormBase(owner, presetsDir, Packed(TypeList()))
{
}

QStringList TOutputsJuxForm_gsm::TypeList()
{
    // Inputs start at 30 and timers at 38; kRemote is 47 and the entry after it 48.
    return CommonTypes(kType11) + Numbered(kArmError, 1, 8) + Numbered(kInput, 1, 8) + Numbered(kTimer, 1, 2) +
           AccessTypes() + GeneralTypes() + QStringList{kRemote, "Ошибка выхода"};
}

TOutputsZukFormgsm::TOutputsZukFormgsm(TCommForm* owner, const QString& presetsDir)
    : TOutputsFormBase(owner, presetsDir, Packed(TypeList(), TOutputsVariant::OutputsOnly))
{
}

QStringList TOutputsZukFormgsm::TypeList()
{
    // This list does not start with the common types, so codes differ: "Ошибка теста" is 4 here
    // and 5 there.
    return {"Тревога",           "Отслеж. охраны",       "Пост. на охрану",      "Снятие с охраны",
            "Ошибка теста",      "Отсл.задер. вход",     "Отсл.задер. вых.",     "Закр.вход. дверь",
            "Отсл. кн. Трев.",   "Отсл. открыт. зон",    "Ошибка пост. входа 1", "Ошибка пост. входа 2",
            "Считан эл. ключ",   "Отсл. входа 24x",      "Доступ в помещение",   kRemote};
}
