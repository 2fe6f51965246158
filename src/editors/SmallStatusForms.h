#pragma once
// The small status panels of the compact panels: supply voltage, the radio
// (SWR, transmitter power) or GSM figures and the state of each input, polled
// every two seconds while shown.  They share the live status form of the
// large series and differ by data: the record's layout and length, the state
// block asked for, the inputs and the captions.

#include "models/large/editors/StatusForms.h"

// The Zuk GSM panel: 7 data bytes or more (the first 7 shown), two inputs.
class TStatistZukForm : public TLargeStatusForm
{
    Q_OBJECT
public:
    static constexpr int RecordLength = 7;
    explicit TStatistZukForm(TSessionEngine* main);
};

// The compact radio panel: 22 data bytes, five inputs with measured values.
class TStatistXebForm : public TLargeStatusForm
{
    Q_OBJECT
public:
    static constexpr int RecordLength = 22;
    explicit TStatistXebForm(TSessionEngine* main);
};

// The small radio panel: 16 data bytes, three inputs; the state block
// follows the identified device type.
class TStatistQadForm : public TLargeStatusForm
{
    Q_OBJECT
public:
    static constexpr int RecordLength = 16;
    explicit TStatistQadForm(TSessionEngine* main);
};
