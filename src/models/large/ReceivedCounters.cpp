/*
 * Keeps all counters in one flat array and uses rows to map a parameter type and index to a place
 * in it. Mark raises a counter, Missing and Value read it through the same Slot lookup, and Clear
 * zeroes the counters but keeps the rows.
 */
#include "models/large/ReceivedCounters.h"

#include <algorithm>

TReceivedCounters::TReceivedCounters(std::vector<TCounterRow> rows, int size, int shared)
    : rows_(std::move(rows)), counters_(size_t(std::max(0, size)), 0), shared_(shared < size ? shared : -1)
{
    // A row that would reach past the counters is cut to them.
    for (TCounterRow& r : rows_) {
        // With 10 counters, a row starting at 8 with 5 indexes keeps 2.
        r.First = std::clamp(r.First, 0, size);
        r.Count = std::clamp(r.Count, 0, size - r.First);
    }
}

const TCounterRow* TReceivedCounters::Row(int type) const
{
    for (const TCounterRow& r : rows_)
        if (r.Type == type)
            return &r;
    return nullptr;
}

int TReceivedCounters::Slot(int type, int index) const
{
    const TCounterRow* row = Row(type);
    if (!row)
        return -1;
    // Any index, even a negative one, shares this counter.
    if (row->Count == 0)
        return row->First < Size() ? row->First : -1;
    if (index < 0 || index >= row->Count)
        return -1;
    return row->First + index;
}

TReceivedCounters::TMark TReceivedCounters::Mark(int type, int index)
{
    // Only Mark uses the shared counter; Missing still reports such a type as missing.
    if (!Row(type)) {
        if (shared_ < 0)
            return TMark::Unknown;
        ++counters_[size_t(shared_)];
        return TMark::Counted;
    }
    const int slot = Slot(type, index);
    if (slot < 0)
        return TMark::OutOfRange;
    ++counters_[size_t(slot)];
    return TMark::Counted;
}

bool TReceivedCounters::Missing(int type, int index) const
{
    return Value(type, index) == 0;
}

quint32 TReceivedCounters::Value(int type, int index) const
{
    const int slot = Slot(type, index);
    return slot < 0 ? 0 : counters_[size_t(slot)];
}

void TReceivedCounters::Clear()
{
    std::fill(counters_.begin(), counters_.end(), 0);
}
