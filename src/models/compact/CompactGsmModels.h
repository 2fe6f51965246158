#pragma once
// The compact GSM panels and the two small panels as data: their
// configuration images, the order of a whole read and a whole write, and the
// conversion of the compact GSM panel's two older file layouts.

#include "pages/CommForm.h"

#include <vector>

// Parameter types of the compact GSM panels besides the compact ones.
enum CompactGsmParam : quint8 {
    GsmSim = 89,
    GsmServer = 90,
    GsmPhones1 = 91,
    GsmPhones2 = 92,
    GsmGroupNumber = 97,
    GsmGroupCount = 98,
    GsmDelivery = 101,
};

// One group of a whole read or write: indexes 0 .. Count - 1 of Type.
struct TCompactStep
{
    quint8 Type = 0;
    int Count = 1;
    bool operator==(const TCompactStep&) const = default;
};

// The compact GSM panel (types 49, 58, 67, 73): 952 bytes.
const TConfigLayout& XebGsmLayout();
// The small GSM panel (61, 68): 596 bytes; the small radio panel (63): 594.
const TConfigLayout& WyvLayout();
const TConfigLayout& QadLayout();

// Whole reads and writes; the small GSM panel of type code 61 has neither
// the second SIM card's SMS phones nor the delivery settings.
std::vector<TCompactStep> XebGsmReadList();
std::vector<TCompactStep> XebGsmWriteList();
std::vector<TCompactStep> WyvReadList(bool code61);
std::vector<TCompactStep> WyvWriteList(bool code61);
// The records a GPRS apply writes on the small GSM panel.
std::vector<TCompactStep> WyvGprsWriteList(bool code61);
std::vector<TCompactStep> QadReadList();
std::vector<TCompactStep> QadWriteList();

// The older block layouts of the compact GSM panel's files: 950 bytes (files
// of 1043 bytes) and 948 bytes (1041).  Converts a descrambled older block
// into the current 952-byte layout; the block starts zeroed, so bytes that
// the older layout does not hold are zero.  False for another size.
bool ConvertOlderXebGsmBlock(const quint8* old, int oldSize, quint8* block);
