#pragma once
// The small radio panels as data: the configuration image (ConfigBlock) and
// its parameter types, the order of a whole read and a whole write, the
// counts the page announces, and the names of the output functions and zone
// functions that the editors and the report show.  One page class
// (TSmallRadioPage) carries every model.

#include "pages/CommForm.h"

#include <QStringList>
#include <vector>

// Parameter types of the small radio panels.
enum SmallRadioParam : quint8 {
    XInput = 0,
    XKey = 5,
    XOutputFunction = 7,
    XChannels = 9,
    XSerial = 17,
    XRangeStart = 18,
    XRangeWidth = 19,
    XEventSend = 32,
};

// One group of a whole read or write: indexes 0 .. Count - 1 of Type.
struct TSmallRadioStep
{
    quint8 Type = 0;
    int Count = 1;
};

struct TSmallRadioModel
{
    const char* ClassName = "";
    TConfigLayout Layout;
    int Inputs = 5;
    int Outputs = 7;             // outputs and indicators
    int Relays = 2;              // the first outputs are called "Выход", the others "Индикатор"
    int FunctionsPerOutput = 6;
    int Users = 12;
    std::vector<TSmallRadioStep> ReadList;   // behind the read prologue
    std::vector<TSmallRadioStep> WriteList;  // behind BeginWriteAll
    QStringList FunctionNames;               // the output function types by code
    QStringList ZoneFunctionNames;           // the zone functions by code
};

// The small five-input radio panel (type code 32).
const TSmallRadioModel& XarModel();
