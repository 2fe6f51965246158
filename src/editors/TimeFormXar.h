#pragma once
// TTimeFormXar is one of the system settings pages.
#include "editors/CompactTimeForm.h"
