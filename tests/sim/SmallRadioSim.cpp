#include "sim/SimModels.h"

// Channels, event settings (the device reads and takes four bytes; the
// configurator keeps three), inputs, output functions and user keys.
QList<TSimRecordKind> SmallRadioSimModel()
{
    return {{9, 29, 1}, {32, 4, 1}, {0, 10, 5}, {7, 7, 42}, {5, 6, 12}};
}
