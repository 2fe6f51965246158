#pragma once
// The small radio panels as data (a member of the compact family): the
// configuration image, the orders of a whole read and write, the counts and
// the names.  The compact page (TCompactPage) carries it.

#include "models/compact/CompactModel.h"

using TSmallRadioModel = TCompactModel;

// The small five-input radio panel (type code 32).
const TSmallRadioModel& XarModel();
