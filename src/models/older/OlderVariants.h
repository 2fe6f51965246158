#pragma once
// The variants of the older 16-input page: the 16-input page with their own
// model (OlderModel.cpp) and, for the RS-485 variant, the bookkeeping of a
// bulk load.

#include "models/large/ReceivedCounters.h"
#include "models/older/VarskQel.h"

#include <QPointer>

class TTimeFormVox;

// Cable variant without partitions; type codes 5, 11.
class TVarskZav : public TVarskQel
{
    Q_OBJECT
public:
    explicit TVarskZav(TSessionEngine* main);
};

// Cable variant with partitions; type code 26.
class TVarskYek : public TVarskQel
{
    Q_OBJECT
public:
    explicit TVarskYek(TSessionEngine* main);
};

// 8 inputs, one partition, no partition tables; type codes 9, 29.
class TTVarskQim : public TVarskQel
{
    Q_OBJECT
public:
    explicit TTVarskQim(TSessionEngine* main);

    void ReadAll() override;
    void WriteAll() override;
};

// Four RS-485 gateways, no radio; type codes 22, 23, 48.  On the receiver
// link a whole read is the device's bulk load, and what did not arrive is
// read again.
class TVarskVox : public TVarskQel
{
    Q_OBJECT
public:
    explicit TVarskVox(TSessionEngine* main);

    // Records received per parameter type during the last whole read, in the
    // order of ReceivedTypes (the last three counters are unused).
    std::array<qint8, 22> ReceivedCounts{};
    static const std::array<quint8, 19> ReceivedTypes;

    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void MarkReceived(int type, int index) override;
    int RequestMissing() override;
    void ReadAll() override;
    void WriteSystemSettings(int, int) override;
    void TreeChange(QTreeWidgetItem* node) override;

    // The device clock: its difference from the computer's shown in the
    // system editor, and the computer's clock written to it.  (The remote
    // access code: TCommForm::ChangeRemoteCode.)
    void ReadClock();
    void ShowClockDifference();
    void WriteClock();
    void ClockWritten();

    // True when that record arrived since the whole read began.
    bool Received(int type, int index) const { return !received_.Missing(type, index); }

private:
    void BeginRead();
    // The indexes a whole read asks for of a counted type.
    int ReadCount(quint8 type) const;

    // One mark per (type, index): a record received twice cannot hide one
    // that never came.
    TReceivedCounters received_;
    QPointer<TTimeFormVox> systemEditor_;
};
