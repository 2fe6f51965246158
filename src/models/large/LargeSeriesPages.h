#pragma once
// The four large-series device pages.  Each keeps its name and its model
// (LargeSeriesModel.cpp); the GSM pages add the bookkeeping of a bulk load.

#include "models/large/LargeSeriesPage.h"

// 16 inputs, GSM; type codes 52, 59, 70, 79.
class TVarskVyr_GSM : public TLargeSeriesPage
{
    Q_OBJECT
public:
    explicit TVarskVyr_GSM(TSessionEngine* main);

    // 35 rows of 64 counters, a row per parameter type, a column per index;
    // every other type counts in one shared counter.
    TReceivedCounters ReceivedMatrix;
    void MarkReceived(int type, int index) override;
    void ClearReceived() { ReceivedMatrix.Clear(); }

protected:
    void NoteReply(quint8 type, int index) override { MarkReceived(type, index); }
    void ClearBookkeeping() override { ClearReceived(); }
    bool IsMissing(int type, int index) override { return ReceivedMatrix.Missing(type, index); }
};

// 16 inputs, radio; type codes 50, 54.
class TVarskVyr : public TLargeSeriesPage
{
    Q_OBJECT
public:
    explicit TVarskVyr(TSessionEngine* main);

protected:
    // A system record ends the read with the page's own continuation.
    void ReplyStored(quint8 type) override;
};

// 8 inputs, GSM; type codes 56, 62, 69.
class TVarskJux_GSM : public TLargeSeriesPage
{
    Q_OBJECT
public:
    explicit TVarskJux_GSM(TSessionEngine* main);

    // One counter per (parameter type, index) of a bulk load.
    TReceivedCounters ParamCounters;
    // Counts a received record; an index outside its range is logged and not
    // counted.
    void MarkConfigParam(int type, int index);
    bool IsParamMissing(int type, int index) { return ParamCounters.Missing(type, index); }
    void ClearCounters() { ParamCounters.Clear(); }
    // The device address of the system record, in decimal.
    QString DeviceAddressText() override;

protected:
    void NoteReply(quint8 type, int index) override;
    void ClearBookkeeping() override { ClearCounters(); }
    bool IsMissing(int type, int index) override { return IsParamMissing(type, index); }
    void ReplyStored(quint8 type) override;
};

// 8 inputs, radio; type code 57.
class TVarskJux : public TLargeSeriesPage
{
    Q_OBJECT
public:
    explicit TVarskJux(TSessionEngine* main);
};

// Registers the four page classes in the device model table.
void RegisterLargeSeriesPages();
