#include "models/smallradio/SmallRadioModel.h"

const TSmallRadioModel& XarModel()
{
    // Offsets 0-1 hold no record; 421 goes out as the fourth byte of the
    // event settings.
    static const TSmallRadioModel model =
        BuildCompactModel("TVarskXar", {.Inputs = 5, .Outputs = 7, .Relays = 2, .Users = 12, .EventGap = true});
    return model;
}
