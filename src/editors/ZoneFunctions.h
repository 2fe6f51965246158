#pragma once
// Zone functions shared by the input and arming-type editors: the six zone
// function codes a device page sets in the main window, and the function
// name lists by device family.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

// Entries 0 and 1: the functions with entry and exit delays; 2 and 3: the
// active and the passive fire zone; 4 and 5: arming by switch and by button
// (such inputs arm with their partition's ButtonSetTypeByte).
using TZoneFunctionCodes = std::array<quint32, 6>;

// The defaults that the pages set when they set up their device.
inline constexpr TZoneFunctionCodes ZoneFunctionCodesOlder16{1, 0, 4, 3, 6, 7};
inline constexpr TZoneFunctionCodes ZoneFunctionCodesOlder8{1, 0, 4, 4, 5, 6};
inline constexpr TZoneFunctionCodes ZoneFunctionCodesLarge{1, 0, 17, 16, 4, 5};

inline bool IsDelayFunction(const TZoneFunctionCodes& codes, quint32 function)
{
    return function == codes[0] || function == codes[1];
}
inline bool IsButtonArmFunction(const TZoneFunctionCodes& codes, quint32 function)
{
    return function == codes[4] || function == codes[5];
}

// Guard function lists of the older panels; the stored code is the position.
QStringList GuardFunctListQim();   // 20 names
QStringList GuardFunctListQel();   // 21 names
QStringList GuardFunctListQelR();  // the first 18 of GuardFunctListQel
// The list a device type uses, with the last name replaced by
// "Внеочередная передача" on device types 14 and 21.
QStringList GuardFunctionListFor(int deviceType);
// The zone functions of the large series (codes 0-16; 17 is the active fire
// zone, offered only where the device has it).
QStringList LargeSeriesFunctionList();
extern const char* const ActiveFireZoneName;  // "Пожарная зона (акт.)"

// The name of arming type 0-3 of a partition in a page's arming-type table
// (four 17-byte name slots per partition): trimmed, or untrimmed with raw.
// Empty for a partition outside the table's partitionLimit partitions.
QString ArmingTypeName(const quint8* names, int partition, int armingType, int partitionLimit, bool raw = false);
// The name slot text without its trailing blanks.
QString TrimRight(const QString& text);
