#pragma once
// The functions of one output apart from any form: read from and stored into
// the output's records in either design (the full 14-byte
// OutputFunctionRecord or the packed 7-byte PackedOutputFunctionRecord), and
// read from and written to output presets and templates.  The output
// editors keep their work copy through this.

#include <QString>
#include <QtGlobal>
#include <vector>

class TOrderedIni;

// One function as the editor shows it.
struct TOutputFunction
{
    quint8 Type = 0;  // the stored type code (8 bits full, 6 bits packed)
    quint16 WorkTime = 0;
    quint16 TimeOn = 0;
    quint16 Period = 0;
    bool Enabled = false;
    bool Inverse = false;
    bool operator==(const TOutputFunction&) const = default;
};

struct TOutputFunctionStore
{
    bool Packed = true;

    quint8 TypeMask() const { return Packed ? 0x3F : 0xFF; }

    // Function k of the records that start at `records`; only the fields a
    // function shows are written, every other bit stays.
    TOutputFunction Read(const quint8* records, int k) const;
    void Write(quint8* records, int k, const TOutputFunction& f) const;

    // The 0-based partition the output's partition byte holds: the whole
    // byte with packed records, bits 1-4 with full records (bit 0 there is
    // the output's active flag, kept).
    int Partition(const quint8* partitionByte) const;
    void SetPartition(quint8* partitionByte, int partition) const;
    // Bit 0 of the partition byte with full records; packed records have
    // no active flag.
    void SetActive(quint8* partitionByte, bool active) const;

    // The keys of one function in a preset or template section.  Missing
    // keys read as 0; each value keeps only the bits of its field.
    TOutputFunction ReadKeys(const TOrderedIni& ini, const QString& section) const;
    static void WriteKeys(TOrderedIni& ini, const QString& section, const TOutputFunction& f);

    // A template: section "Functions" lists "F1" .. "F" + N and sections
    // "F1" .. "F" + N hold the functions.  Reading fills every function
    // given, from its section.
    void ReadTemplate(const TOrderedIni& ini, std::vector<TOutputFunction>& functions) const;
    static void WriteTemplate(TOrderedIni& ini, const std::vector<TOutputFunction>& functions);
};
