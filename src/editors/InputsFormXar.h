#pragma once
// TInputsFormXar is one of the compact input editors.
#include "editors/CompactInputForm.h"
