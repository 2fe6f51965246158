#pragma once
// The live status forms of the large-series panels.  While open a form asks
// the device for its state record every two seconds (command 13 with the
// model's state block) and shows the voltages, the radio or GSM figures and
// the state of every input.  The four models share this form and differ by
// data: the record's layout, its accepted lengths and the state block.
//
// The page hands each state reply to the open form with TakeStateReply (or,
// after its own length check, with ShowState / ShowStateShort).

#include "pages/EditForm.h"

#include <QTimer>
#include <vector>

class QGroupBox;
class QLineEdit;

class TLargeStatusForm : public TEditForm
{
    Q_OBJECT
public:
    struct TVariant
    {
        const char* FormName;    // the form's component name, which the page looks for
        const char* Caption;
        int Inputs;
        int FullLength;          // data bytes of a full record
        int ShortMinLength;      // other lengths from this one up: short display (0: none)
        bool ClearsWhenSilent;   // "-" everywhere five ticks after the last record
        // Offsets in the record; -1 where the model has no such field.
        int Supply, Clock, Accumulator;
        int Swr, Power, PowerWidth;
        int Signal, Stage, Sim;
        int States;              // state codes of inputs 1..n, one signed byte each
        int Measures;            // unit byte of input 1; its value follows; two bytes per input
        quint8 (*Block)(quint16 typeCode);
        // Captions of other families' panels (null: the large series').
        const char* SignalCaption = nullptr;
        const char* InputPrefix = nullptr;  // before each input's number
        const char* InputSuffix = "";       // after it
        // The radio figures' boxes: object names and the power's caption.
        const char* SwrName = "KSV";
        const char* PowerName = "OutP";
        const char* PowerCaption = "Выходная мощность,  %";
        bool PowerWithHundredths = false;   // the power shown as "0.00"
        // Longer records are shown by their first FullLength bytes.
        bool LongerShownWhole = false;
    };

    ~TLargeStatusForm() override;
    bool IsStatusPage() const override { return true; }

    // A state reply's data bytes: a record of the full length is shown whole,
    // on the 16-input GSM form another length of 26 or more is shown short;
    // anything else is dropped.  True when the record was shown.
    bool TakeStateReply(const quint8* data, int count);
    // A full record (ignored when count is short of the full length).
    void ShowState(const quint8* data, int count);
    // Voltages, GSM figures and input states without measured values; the
    // SIM number stays.  Without a record: "-" in those fields.
    void ShowStateShort(const quint8* data, int count);
    // One polling tick.
    void Timer1Timer();
    // One polling tick; opened: the tick of the form's opening, which may ask
    // for the access code.
    void Poll(bool opened);
    // The state block asked for with the current device type code.
    quint8 StateBlock() const;
    const TVariant& Variant() const { return variant_; }

    int ReplyCountdown = 0;
    QTimer Timer1;
    QLineEdit* OutV;
    QLineEdit* ClockV = nullptr;  // null where the record has no such voltage
    QLineEdit* AccV = nullptr;
    QLineEdit* KSV = nullptr;
    QLineEdit* OutP = nullptr;
    QLineEdit* GSMSig = nullptr;
    QLineEdit* GSMState = nullptr;
    QLineEdit* NumSimEdit = nullptr;
    QGroupBox* InputsGroupBox;
    // Inp1 .. InpN in input order.
    std::vector<QLineEdit*> Inputs;

    // The texts of the input state codes and of the GSM connection stages.
    static QString StateText(int code);
    static QString StageText(int code);  // empty for an unknown stage

protected:
    // main: the session engine that polls; null shows records only.
    TLargeStatusForm(TSessionEngine* main, const TVariant& variant);
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowRecord(const quint8* data, bool full);
    void StopPolling();

    const TVariant& variant_;
    TSessionEngine* main_;
    bool firstTickDone_ = false;
};

// 16-input radio page ("StatistQelForm").
class TStatistQelForm : public TLargeStatusForm
{
    Q_OBJECT
public:
    explicit TStatistQelForm(TSessionEngine* main);
};

// 16-input GSM page ("StatistQelForm_gsm").
class TStatistQelForm_gsm : public TLargeStatusForm
{
    Q_OBJECT
public:
    explicit TStatistQelForm_gsm(TSessionEngine* main);
};

// 8-input radio page ("StatJuxRForm").
class TStatJuxRForm : public TLargeStatusForm
{
    Q_OBJECT
public:
    explicit TStatJuxRForm(TSessionEngine* main);
};

// 8-input GSM page ("StatistJuxForm_gsm").
class TStatistJuxForm_gsm : public TLargeStatusForm
{
    Q_OBJECT
public:
    explicit TStatistJuxForm_gsm(TSessionEngine* main);
};
