#pragma once
// TChEdFrmXar is one of the radio channel editors.
#include "editors/RadioChannelForm.h"
