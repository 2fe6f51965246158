#pragma once
// The compact GSM panels and the two small panels as data: their
// configuration images, the order of a whole read and a whole write, and the
// conversion of the compact GSM panel's two older file layouts.

#include "models/compact/CompactModel.h"

#include <vector>

// The compact GSM panel (types 49, 58, 67, 73): 952 bytes.
const TCompactModel& XebGsmModel();
// The small GSM panel (61, 68): 596 bytes; the small radio panel (63): 594.
const TCompactModel& WyvModel();
const TCompactModel& QadModel();
inline const TConfigLayout& XebGsmLayout() { return XebGsmModel().Layout; }
inline const TConfigLayout& WyvLayout() { return WyvModel().Layout; }
inline const TConfigLayout& QadLayout() { return QadModel().Layout; }

// Whole reads and writes of the small GSM panel; the panel of type code 61
// has neither the second SIM card's SMS phones nor the delivery settings.
std::vector<TCompactStep> WyvReadList(bool code61);
std::vector<TCompactStep> WyvWriteList(bool code61);
// The records a GPRS apply writes.
std::vector<TCompactStep> WyvGprsWriteList(bool code61);
std::vector<TCompactStep> XebGsmGprsWriteList();

// The older block layouts of the compact GSM panel's files: 950 bytes (files
// of 1043 bytes) and 948 bytes (1041).  Converts a descrambled older block
// into the current 952-byte block, over what it holds: bytes that the older
// layout does not hold (and bits 4-7 of byte 684) keep their values.  False
// for another size.
bool ConvertOlderXebGsmBlock(const quint8* old, int oldSize, quint8* block);
