#pragma once
// The detailed live-state panels of the compact GSM panels and the small radio
// device: supply voltage with its verdict and source, GSM signal bars, the SIM
// card in use, the stages of the GSM/GPRS connection with a moving link
// marker, guard mode and delays, fire/alarm/alarm-button flags, and every
// input's state, measured value and picture.
//
// The panel ticks every second and asks the device for its state record every
// (spacing + 2) ticks (command 13, type 4, the model's state block).  On the
// receiver link it re-opens the object's session (control command 3) when
// replies have stopped for more than 10 s.  The three models share this form
// and differ by data.

#include "pages/EditForm.h"

#include <QDateTime>
#include <QPixmap>
#include <QTimer>
#include <array>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class TSessionEngine;

class TStatistDetailForm : public TEditForm
{
    Q_OBJECT
public:
    struct TVariant
    {
        const char* FormName;
        int Inputs;          // 3 or 5
        bool Gsm;            // SIM, signal and connection groups
        bool ModeInfoByte;   // byte 16 tells whether the record carries guard-mode information
        quint8 StateBlock;   // index byte of the state query
        int ShiftStart;      // the link marker's first position and its step
        int ShiftPitch;
        const char* LinkCaption;
        const char* EntryDelayText;
        const char* ExitDelayText;
        bool ColoursMode;    // "Охрана" red, "Дежурный" green
        bool FirmwareNotice; // Label1 " Необходимо обновить прошивку! "
    };

    ~TStatistDetailForm() override;
    bool IsStatusPage() const override { return true; }
    const TVariant& Variant() const { return variant_; }
    // The length of the record the panel shows: 7 + 3 N, plus two bytes on
    // the panels whose record carries the guard-mode byte.
    int RecordLength() const;

    // Shows one state record (RecordLength() bytes).
    void ShowState(const quint8* record);
    void ShowNoConnection();
    void ShowSupplyQuality(int voltage);
    void ShowGsmLevel(int level, int stage);
    void StepLinkAnimation();
    // One tick of Timer1.
    void Timer1Timer();
    // Stops the ticks (the form closes).
    void FormClose();

    // Set by the hosting page right after construction.
    int Spacing = 0;
    int TickCounter = 0;
    QDateTime LastReply;
    QDateTime LastSession;
    int AnimationStep = 0;  // ImageShift's step number
    int TickInterval = 1000;
    QTimer Timer1;

    // Components; null where the model has none.
    QLabel* Image1 = nullptr;       // SIM card picture
    QLineEdit* NumSimEdit = nullptr;
    std::array<QFrame*, 7> Seg{};   // signal bars, left to right
    QLabel* GSMLevelLabel = nullptr;
    QLabel* Image3 = nullptr;       // the device
    QLabel* Label4 = nullptr;       // the dashed line
    QLabel* ImageShift = nullptr;   // the moving marker
    QLabel* ImageNet = nullptr;     // the network state
    QLabel* GSMState = nullptr;
    QLabel* OutVL;
    QLabel* LevelLabel;
    QLabel* PowImage;
    QLabel* DischLabel;
    QFrame* ModeGroup;
    QLabel* Panel9;                 // the mode group's title
    QLabel* SecImage;
    QLabel* ModeLabel;
    QLabel* DelayLabel;
    std::vector<QLabel*> ImageInp;
    std::vector<QLabel*> Inp;
    std::vector<QLabel*> InpOm;
    QLabel* FireLabel;
    QLabel* SecLabel;
    QLabel* AlertLabel;
    QLabel* Label1 = nullptr;       // the firmware notice

    // The template a picture label shows ("ImageOpenFire", "AccImage", ...).
    static QString PictureOf(const QLabel* label);
    // The state text of an input code (codes read as signed).
    static QString StateText(int code);
    // The link marker's x position.
    int ShiftPosition() const;

protected:
    // main: the engine that polls (null: records are only shown); fire: one
    // flag per input.
    TStatistDetailForm(TSessionEngine* main, const TVariant& variant, const std::vector<bool>& fire);
    // A panel closed (the user left its node or the mode) polls no more, even
    // before it is freed.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void Poll();
    void DropOwnRequests();
    QDateTime Now() const;
    void TakePicture(QLabel* target, const char* name);

    const TVariant& variant_;
    TSessionEngine* main_;
    std::vector<bool> fire_;
    std::vector<QByteArray> ownConfig_;   // requests of earlier polls
    std::vector<QByteArray> ownControl_;
    bool polling_ = false;
};

// The small GSM panel (3 inputs, 18-byte record, block 134).
class TStatistWyvDForm : public TStatistDetailForm
{
    Q_OBJECT
public:
    TStatistWyvDForm(TSessionEngine* main, const std::vector<bool>& fire);
};

// The compact GSM panel (5 inputs, 22-byte record, block 128).
class TStatistXebDForm : public TStatistDetailForm
{
    Q_OBJECT
public:
    TStatistXebDForm(TSessionEngine* main, const std::vector<bool>& fire);
};

// The small radio device (3 inputs, no GSM part, 18-byte record, block 134).
class TStatistXemForm : public TStatistDetailForm
{
    Q_OBJECT
public:
    TStatistXemForm(TSessionEngine* main, const std::vector<bool>& fire);
};
