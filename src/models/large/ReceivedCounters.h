#pragma once
// Counts of the records received during a bulk load, one counter per
// (parameter type, index), so that what never arrived can be read again.

#include <QtGlobal>
#include <vector>

struct TCounterRow
{
    quint8 Type = 0;     // 0: the identity items
    int First = 0;       // the counter of index 0
    int Count = 0;       // valid indexes; 0: one counter for any index
    // Logged when an index lies outside the row; null: ignored silently.
    const char* RangeText = nullptr;
};

class TReceivedCounters
{
public:
    enum class TMark { Counted, OutOfRange, Unknown };

    // shared: the counter of every type without a row, or -1 for none.
    TReceivedCounters(std::vector<TCounterRow> rows, int size, int shared = -1);

    // Counts (type, index) when it has a counter inside the table.
    TMark Mark(int type, int index);
    // True when the type has no row, the index lies outside it, or its
    // counter is 0.
    bool Missing(int type, int index) const;
    quint32 Value(int type, int index) const;
    const TCounterRow* Row(int type) const;
    void Clear();
    int Size() const { return int(counters_.size()); }

private:
    int Slot(int type, int index) const;  // -1: none

    std::vector<TCounterRow> rows_;
    std::vector<quint32> counters_;
    int shared_;
};
