/*
 * Turns one output function into a TOutputFunction and back, from either a binary record or the
 * keys of an INI section. Packed picks the record layout, the type mask and the meaning of the
 * partition byte, so it must match the data the pointers lead to. Nothing is kept between calls:
 * the caller owns the buffers, and the k it passes is not checked against their size.
 */
#include "editors/OutputFunctionStore.h"

#include "protocol/OrderedIni.h"
#include "protocol/Records.h"

namespace {
const char* const kFunctions = "Functions";

// Both record views have the same accessors; only the layout differs.
template <typename Record>
TOutputFunction ReadFunction(const Record& r)
{
    return {r.Type(), r.WorkTime(), r.TimeOn(), r.Period(), r.Enabled(), r.Inverse()};
}

template <typename Record>
void WriteFunction(const Record& r, const TOutputFunction& f)
{
    // One call per shown field, so the record's other bits are left to the view, which keeps them.
    r.SetType(f.Type);
    r.SetWorkTime(f.WorkTime);
    r.SetTimeOn(f.TimeOn);
    r.SetPeriod(f.Period);
    r.SetEnabled(f.Enabled);
    r.SetInverse(f.Inverse);
}
}  // namespace

TOutputFunction TOutputFunctionStore::Read(const quint8* records, int k) const
{
    // The record views only read through their pointer.
    quint8* p = const_cast<quint8*>(records);
    if (Packed)
        return ReadFunction(PackedOutputFunctionRecord(p + k * PackedOutputFunctionRecord::Size));
    return ReadFunction(OutputFunctionRecord(p + k * OutputFunctionRecord::Size));
}

void TOutputFunctionStore::Write(quint8* records, int k, const TOutputFunction& f) const
{
    if (Packed)
        WriteFunction(PackedOutputFunctionRecord(records + k * PackedOutputFunctionRecord::Size), f);
    else
        WriteFunction(OutputFunctionRecord(records + k * OutputFunctionRecord::Size), f);
}

int TOutputFunctionStore::Partition(const quint8* partitionByte) const
{
    if (!partitionByte)
        return 0;
    // With full records 0x0B gives (0x0B >> 1) & 0x0F = 5, its bit 0 being the active flag; a
    // packed 0x0B is partition 11.
    return Packed ? *partitionByte : (*partitionByte >> 1) & 0x0F;
}

void TOutputFunctionStore::SetPartition(quint8* partitionByte, int partition) const
{
    if (!partitionByte)
        return;
    // A packed byte is replaced whole. In a full one the mask 0x1E clears only bits 1-4: 0x01 with
    // partition 5 becomes 0x0B, the active flag staying set.
    if (Packed)
        *partitionByte = quint8(partition);
    else
        *partitionByte = quint8((*partitionByte & ~0x1E) | ((partition & 0x0F) << 1));
}

void TOutputFunctionStore::SetActive(quint8* partitionByte, bool active) const
{
    if (!partitionByte || Packed)
        return;
    *partitionByte = quint8(active ? *partitionByte | 0x01 : *partitionByte & ~0x01);
}

TOutputFunction TOutputFunctionStore::ReadKeys(const TOrderedIni& ini, const QString& section) const
{
    TOutputFunction f;
    // The mask keeps a packed type within 6 bits: 70 from a file becomes 6, while full records
    // keep 70.
    f.Type = quint8(ini.IntValue(section, "Type") & TypeMask());
    f.WorkTime = quint16(ini.IntValue(section, "Worktime"));
    f.TimeOn = quint16(ini.IntValue(section, "TimeOn"));
    f.Period = quint16(ini.IntValue(section, "Period"));
    f.Inverse = (ini.IntValue(section, "Polarity") & 1) != 0;
    f.Enabled = (ini.IntValue(section, "Enabled") & 1) != 0;
    return f;
}

void TOutputFunctionStore::WriteKeys(TOrderedIni& ini, const QString& section, const TOutputFunction& f)
{
    ini.SetValue(section, "Type", f.Type);
    ini.SetValue(section, "Worktime", f.WorkTime);
    ini.SetValue(section, "TimeOn", f.TimeOn);
    ini.SetValue(section, "Period", f.Period);
    ini.SetValue(section, "Polarity", f.Inverse ? 1 : 0);
    ini.SetValue(section, "Enabled", f.Enabled ? 1 : 0);
}

void TOutputFunctionStore::ReadTemplate(const TOrderedIni& ini, std::vector<TOutputFunction>& functions) const
{
    // The vector's size decides how many sections are read, so it must be sized beforehand; a
    // section the file lacks gives a function of zeros, switched off.
    for (size_t n = 1; n <= functions.size(); ++n)
        functions[n - 1] = ReadKeys(ini, "F" + QString::number(n));
}

void TOutputFunctionStore::WriteTemplate(TOrderedIni& ini, const std::vector<TOutputFunction>& functions)
{
    // Sections numbered above functions.size() that the INI already holds are not touched.
    for (size_t n = 1; n <= functions.size(); ++n) {
        const QString section = "F" + QString::number(n);
        ini.SetValue(kFunctions, section, section);
        WriteKeys(ini, section, functions[n - 1]);
    }
}
