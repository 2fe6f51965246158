/*
 * Turns raw device state records into read-only text boxes and keeps requesting new ones while the
 * form is open. A constant table per model gives the byte offsets, and the constructor creates
 * optional boxes just for offsets that are not -1, so a null box pointer later means the field is
 * absent. A timer tick queues a request through the session engine; the reply arrives separately
 * through TakeStateReply, which picks the full or short display by length. Both pass their record
 * to ShowRecord, which reads without bounds checks and so relies on the lengths tested before it.
 */
#include "models/large/editors/StatusForms.h"

#include "app/engine/SessionEngine.h"
#include "pages/StatePoll.h"
#include "pages/SystemNumbers.h"
#include "protocol/Bytes.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
using Form = TLargeStatusForm;

constexpr int kPollInterval = 2000;
// Counted in ticks: dashes appear at the fifth tick after a record, 8 to 10 seconds later at the
// 2000 ms interval.
constexpr int kSilentTicks = 5;

// The sixteen states start at offset 10 and fill the record exactly: 10 + 16 = 26.
const Form::TVariant kQel = {"StatistQelForm", "StatForm", 16, 26, 0, false,
                             4, 6, 8,      // voltages
                             0, 2, 2,      // SWR, power (16 bits)
                             -1, -1, -1,   // no GSM figures
                             10, -1,
                             [](quint16) -> quint8 { return 129; }};
// States take bytes 9 to 24, the two-byte measures 25 to 56 and the SIM number byte 57, which
// makes 58. A short record of 26 bytes therefore still holds the state of every input.
const Form::TVariant kQelGsm = {"StatistQelForm_gsm", "StatForm", 16, 58, 26, true,
                                0, 2, 4,
                                -1, -1, 0,
                                6, 8, 57,
                                9, 25,
                                [](quint16 code) -> quint8 { return code == 56 ? 131 : 130; }};
const Form::TVariant kJuxRadio = {"StatJuxRForm", "StatJuxRForm", 8, 34, 0, false,
                                  0, 2, 4,
                                  6, 8, 1,  // SWR, power (one byte)
                                  -1, -1, -1,
                                  10, -1,
                                  [](quint16) -> quint8 { return 132; }};
// States take bytes 10 to 17 and measures 18 to 33, which makes 34.
const Form::TVariant kJuxGsm = {"StatistJuxForm_gsm", "StatForm", 8, 34, 0, false,
                                0, 2, 4,
                                -1, -1, 0,
                                6, 8, 9,
                                10, 18,
                                [](quint16 code) -> quint8 { return code == 56 || code == 62 ? 131 : 130; }};

QLineEdit* Field(QFormLayout* form, const QString& label)
{
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    form->addRow(label, edit);
    return edit;
}

QString Volts(const quint8* p)
{
    // The record holds hundredths, low byte first: bytes B0 04 are 1200, shown as 12 with two
    // decimals.
    return SystemDecimal(GetLe16(p) / 100.0, 2);
}
}  // namespace

QString TLargeStatusForm::StateText(int code)
{
    static const char* const kTexts[] = {"Активный", "Пассивный", "Восстановлен", "Сработал",
                                         "Замкнут",  "Обрыв",     "Исключен",     "Неисправен"};
    // Codes come straight from the device, so the range test guards the array; a byte of FF
    // arrives here as -1 and gives an empty text.
    return code >= 0 && code < 8 ? QString(kTexts[code]) : QString();
}

QString TLargeStatusForm::StageText(int code)
{
    static const char* const kTexts[] = {"Инициализация...", "Регистрация в GSM сети...", "Вход в GPRS...",
                                         "Соединение с сервером...", "Подключен к серверу"};
    return code >= 0 && code < 5 ? QString(kTexts[code]) : QString();
}

TLargeStatusForm::TLargeStatusForm(TSessionEngine* main, const TVariant& variant)
    : TEditForm(nullptr), variant_(variant), main_(main)
{
    setObjectName(variant_.FormName);
    setWindowTitle(variant_.Caption);

    auto* figures = TEditForm::NewFormLayout();
    // The signal offset decides for both GSM boxes, so a variant that sets Signal must set Stage
    // too.
    const bool gsm = variant_.Signal >= 0;
    if (variant_.Swr >= 0) {
        KSV = Field(figures, "КСВ");
        KSV->setObjectName(variant_.SwrName);
    }
    if (variant_.Power >= 0) {
        OutP = Field(figures, variant_.PowerCaption);
        OutP->setObjectName(variant_.PowerName);
    }
    OutV = Field(figures, "Напряжение питания, В");
    if (variant_.Clock >= 0)
        ClockV = Field(figures, "Напряжение батареи часов, В");
    if (variant_.Accumulator >= 0)
        AccV = Field(figures, "Напряжение аккумулятора, В");
    if (gsm) {
        GSMSig = Field(figures, variant_.SignalCaption ? variant_.SignalCaption : "Уровень GSM сигнала, дБмкВ");
        GSMState = Field(figures, "Состояние GSM соединения");
    }
    if (variant_.Sim >= 0)
        NumSimEdit = Field(figures, "Номер сим карты");
    OutV->setObjectName("OutV");
    if (GSMSig) {
        GSMSig->setObjectName("GSMSig");
        GSMState->setObjectName("GSMState");
    }
    if (ClockV)
        ClockV->setObjectName("ClockV");
    if (AccV)
        AccV->setObjectName("AccV");

    InputsGroupBox = new QGroupBox("Состояния входов ");
    auto* grid = new QGridLayout(InputsGroupBox);
    // Rounded up so that an odd count still fits two columns. With 16 inputs there are 8 rows, and
    // index 9 (input 10) lands in row 1 of the second label and edit pair, at grid columns 2 and
    // 3.
    const int rows = (variant_.Inputs + 1) / 2;
    for (int i = 0; i < variant_.Inputs; ++i) {
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        edit->setObjectName("Inp" + QString::number(i + 1));
        const int column = (i / rows) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(variant_.InputPrefix ? variant_.InputPrefix : "") +
                                   QString::number(i + 1) + QString::fromUtf8(variant_.InputSuffix)),
                        i % rows, column);
        grid->addWidget(edit, i % rows, column + 1);
        Inputs.push_back(edit);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(figures);
    layout->addWidget(InputsGroupBox);
    layout->addStretch();

    Timer1.setInterval(kPollInterval);
    connect(&Timer1, &QTimer::timeout, this, &TLargeStatusForm::Timer1Timer);
    if (main_) {
        Timer1.start();
        // The first request goes out at once instead of one timer interval later.
        Poll(true);
    }
}

TLargeStatusForm::~TLargeStatusForm()
{
    StopPolling();
}

void TLargeStatusForm::closeEvent(QCloseEvent* event)
{
    StopPolling();
    TEditForm::closeEvent(event);
}

void TLargeStatusForm::StopPolling()
{
    Timer1.stop();
    // Reached from both closing and destruction; a second call finds nothing left to stop or
    // disconnect.
    disconnect(&Timer1, nullptr, this, nullptr);
}

quint8 TLargeStatusForm::StateBlock() const
{
    // Without an engine the type code is taken as 0, which selects the variant's default block.
    return variant_.Block(main_ ? main_->DeviceInfo.TypeCode() : 0);
}

// ---- display -------------------------------------------------------------------------

bool TLargeStatusForm::TakeStateReply(const quint8* data, int count)
{
    if (!data)
        return false;
    if (count == variant_.FullLength || (variant_.LongerShownWhole && count > variant_.FullLength)) {
        ShowState(data, count);
        return true;
    }
    // On the 16-input GSM form this takes 26 to 57 bytes and also more than 58, since that variant
    // does not accept longer records as full.
    if (variant_.ShortMinLength > 0 && count >= variant_.ShortMinLength) {
        ShowStateShort(data, count);
        return true;
    }
    return false;
}

void TLargeStatusForm::ShowState(const quint8* data, int count)
{
    if (!data || count < variant_.FullLength)
        return;
    ShowRecord(data, true);
}

void TLargeStatusForm::ShowStateShort(const quint8* data, int count)
{
    if (!data) {
        for (QLineEdit* edit : Inputs)
            edit->setText("-");
        for (QLineEdit* edit : {OutV, ClockV, AccV, GSMSig, GSMState})
            if (edit)
                edit->setText("-");
        // Rearming here makes the countdown run again, so the dashes are written anew every fifth
        // tick while the device stays silent.
        if (variant_.ClearsWhenSilent)
            ReplyCountdown = kSilentTicks;
        return;
    }
    // A variant without a short form needs the full length, because its offsets are laid out for
    // that size.
    const int needed = variant_.ShortMinLength > 0 ? variant_.ShortMinLength : variant_.FullLength;
    if (count < needed)
        return;
    ShowRecord(data, false);
}

void TLargeStatusForm::ShowRecord(const quint8* d, bool full)
{
    const TVariant& v = variant_;
    OutV->setText(Volts(d + v.Supply));
    if (ClockV)
        ClockV->setText(Volts(d + v.Clock));
    if (AccV)
        AccV->setText(Volts(d + v.Accumulator));
    if (KSV)
        KSV->setText(Volts(d + v.Swr));
    if (OutP) {
        const int power = v.PowerWidth == 2 ? GetLe16(d + v.Power) : d[v.Power];
        OutP->setText(v.PowerWithHundredths ? SystemDecimal(power, 2) : QString::number(power));
    }
    // The signal is a signed 16-bit number: bytes F6 FF show as -10.
    if (GSMSig)
        GSMSig->setText(QString::number(qint16(GetLe16(d + v.Signal))));
    if (GSMState) {
        const QString stage = StageText(d[v.Stage]);
        // An unknown stage code leaves the previous text standing.
        if (!stage.isEmpty())
            GSMState->setText(stage);
    }
    // The SIM byte counts from 0, so 0 shows as 1. In a short record this byte and the measures
    // may lie past the end, hence the test of full.
    if (full && NumSimEdit)
        NumSimEdit->setText(QString::number(d[v.Sim] + 1));
    for (int i = 0; i < v.Inputs; ++i) {
        QString text = StateText(qint8(d[v.States + i]));
        if (full && v.Measures >= 0) {
            // Each input has a unit byte followed by a value in tenths: unit 1 and value 47 add
            // 4.7 volts, unit 0 and the same value add 4.7 kilohms.
            const quint8 unit = d[v.Measures + 2 * i];
            const quint8 value = d[v.Measures + 2 * i + 1];
            text += " (" + SystemDecimal(value / 10.0, 1) + (unit != 0 ? " В)" : " кОм)");
        }
        Inputs[size_t(i)]->setText(text);
    }
    if (v.ClearsWhenSilent)
        ReplyCountdown = kSilentTicks;
}

// ---- polling -----------------------------------------------------------------------

void TLargeStatusForm::Timer1Timer()
{
    Poll(false);
}

void TLargeStatusForm::Poll(bool opened)
{
    // Zero means no record has been shown yet, so a newly opened form does not count down.
    if (variant_.ClearsWhenSilent && ReplyCountdown != 0) {
        if (--ReplyCountdown == 0) {
            ShowStateShort(nullptr, 0);
            // The tick that writes the dashes sends no request; polling resumes with the next one.
            return;
        }
    }
    // The access code is asked for once, when the user opens the form (a
    // session ended for want of an answer forgets it).
    if (main_)
        QueueStatePoll(main_, opened, firstTickDone_, StateBlock());
}

// ---- the four models --------------------------------------------------------------

TStatistQelForm::TStatistQelForm(TSessionEngine* main) : TLargeStatusForm(main, kQel) {}
// The base keeps a reference to the variant, so it must be given an object that outlives the form,
// as these namespace-level constants do.
TStatistQelForm_gsm::TStatistQelForm_gsm(TSessionEngine* main) : TLargeStatusForm(main, kQelGsm) {}
TStatJuxRForm::TStatJuxRForm(TSessionEngine* main) : TLargeStatusForm(main, kJuxRadio) {}
TStatistJuxForm_gsm::TStatistJuxForm_gsm(TSessionEngine* main) : TLargeStatusForm(main, kJuxGsm) {}
