/*
 * Describes three status panels purely as data for TLargeStatusForm, which the constructors at the
 * end hand over. Each description gives byte offsets into the received record, with -1 for a
 * figure the panel lacks, and a function that turns the device type code into the state block to
 * request.
 */
#include "editors/SmallStatusForms.h"

namespace {
using Variant = TLargeStatusForm::TVariant;

// The input codes start at byte 5, so two inputs fill bytes 5 and 6, the last of the 7.
const Variant kZuk = [] {
    Variant v = {"StatistZukForm", "StatistZukForm", 2, TStatistZukForm::RecordLength, 0, false,
                 0, -1, -1,   // supply voltage only
                 -1, -1, 0,   // no radio figures
                 2, 4, -1,    // GSM level and stage
                 5, -1,
                 [](quint16) -> quint8 { return 133; },
                 nullptr, "Состояние входа "};
    v.LongerShownWhole = true;
    return v;
}();

// The radio layout: SWR at 2, the power byte at 4, the input codes from 6,
// then a unit byte and a value per input.
Variant Radio(const char* name, int inputs, int length, quint8 (*block)(quint16))
{
    // The unit byte follows the input codes: at 6 + 5 = 11 for five inputs and at 6 + 3 = 9 for
    // three.
    Variant v = {name, name, inputs, length, 0, false,
                 0, -1, -1,
                 2, 4, 1,
                 -1, -1, -1,
                 6, 6 + inputs,
                 block,
                 nullptr, "Вход "};
    v.InputSuffix = ":";
    v.PowerCaption = "Выходная мощность передатчика, %";
    return v;
}

const Variant kXeb = [] {
    Variant v = Radio("StatistXebForm", 5, TStatistXebForm::RecordLength, [](quint16) -> quint8 { return 136; });
    v.SwrName = "KSVEdit";
    v.PowerName = "OutPower";
    return v;
}();

const Variant kQad = [] {
    // Only this panel's block depends on the code; any code other than 61 and 63 gets block 128.
    Variant v = Radio("StatistQadForm", 3, TStatistQadForm::RecordLength, [](quint16 code) -> quint8 {
        return code == 61 ? 134 : code == 63 ? 135 : 128;
    });
    v.SwrName = "KSV";
    v.PowerName = "TransmLev";
    v.PowerWithHundredths = true;
    return v;
}();
}  // namespace

TStatistZukForm::TStatistZukForm(TSessionEngine* main) : TLargeStatusForm(main, kZuk) {}
TStatistXebForm::TStatistXebForm(TSessionEngine* main) : TLargeStatusForm(main, kXeb) {}
TStatistQadForm::TStatistQadForm(TSessionEngine* main) : TLargeStatusForm(main, kQad) {}
