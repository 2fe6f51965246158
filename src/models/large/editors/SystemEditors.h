#pragma once
// The system settings pages of the large-series panels: device address,
// event repeats and option bits of the system record (type 63); on the GSM
// pages also the network group number and count (types 97, 98) and the
// protocol bits of the channel record (type 64).  The page also shows the
// computer's clock and offers the device clock, system identifier and remote
// access code commands.  The four models share this form and differ by data
// (record size, which option bit each check box serves, captions).

#include "models/large/editors/EditorSupport.h"
#include "pages/EditForm.h"

#include <QTimer>
#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

class TLargeSystemForm : public TEditForm
{
    Q_OBJECT
public:
    // The check boxes an option bit can be served by.
    enum TOption : int {
        NoOption = -1,
        OptResetIntSupply,
        OptShortPack,
        OptNoTransmitError,
        OptResetIsEvent,
        OptResetAlert,
        OptRemoteEnable,
        OptWinterSummer,
        OptLobby,
        OptReplaceType,
        OptCheckFire,
        OptionCount
    };
    struct TVariant
    {
        bool Gsm;
        int SystemSize;                   // 5 or 6 bytes
        std::array<TOption, 8> Byte4;     // per bit; NoOption leaves the bit alone
        std::array<TOption, 8> Byte5;     // 6-byte records only
        const char* RepeatPeriodCaption;  // "Период повторов, С:" or "Период, С:"
        const char* TimeFormat;           // the clock's display format
    };

    ~TLargeSystemForm() override;

    // Radio pages: the group controls show the two given values and nothing
    // entered there is stored.  flag is not read.
    void BindSystem(quint8* system, quint8 groupNumber, bool flag, quint16 groupCount);
    // GSM pages: groupCount points at the 16-bit group count (type 98),
    // groupNumber at the group number byte (type 97), channel at the channel
    // record (type 64) whose bits 2-7 hold the protocol code.  showGroups:
    // the program's debug flag; it shows the group controls.
    void BindSystem(quint8* system, quint8* channel, bool showGroups, quint8* groupCount, quint8* groupNumber);
    // Never fails: the controls keep their values inside their ranges.
    void Apply() override;
    void Revert() override;

    // ---- handlers ------------------------------------------------------------
    // Rebuilds the group list for the chosen group count.
    void AddAdrEditClick();
    void NumGroupsComboBoxClick();
    void N1Click();  // "Показать сетевые группы"
    void N2Click();  // "Спрятать сетевые группы": no effect
    void Timer1Timer();
    // Writes the system identifier.  The clock buttons and the remote access
    // code button are the page's: it connects them to its own handlers.
    void IDButtonClick();

    // Plain message boxes (replaceable in tests).
    TMessageHook ShowMessage;

    // ---- components ------------------------------------------------------------
    QSpinBox* AdrUpDown;
    QLineEdit* AdrEdit;
    QSpinBox* RepeatPeriodUpDown;
    QLineEdit* Edit1;
    QSpinBox* NumRepeatUpDown;
    QLineEdit* Edit2;
    QLabel* RepeatPeriodLabel;
    // Option check boxes; null when the model has no such box.
    QCheckBox* Reset_int_supply = nullptr;
    QCheckBox* Enable_short_pack = nullptr;
    QCheckBox* Disable_transmit_eeror_trans = nullptr;
    QCheckBox* ResetIsEventCheckBox = nullptr;
    QCheckBox* ResetAlert = nullptr;
    QCheckBox* RemoteEnable = nullptr;
    QCheckBox* WinterSummerCheckBox = nullptr;
    QCheckBox* EnableLobby = nullptr;
    QCheckBox* ReplaceTypeCheckBox = nullptr;
    QCheckBox* CheckFireError = nullptr;
    // Network groups.
    QLabel* Label1;
    QComboBox* NumGroupsComboBox;  // "0", "2", "4"
    QLabel* Label7;
    QComboBox* AddAdrEdit;         // the group number
    QComboBox* ProtoCombo = nullptr;  // GSM pages: "TCP", "UDP"
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    // Clock and device commands.
    QDateTimeEdit* CurTime;
    QTimer Timer1;
    QToolButton* ReadTimeButton;
    QPushButton* ReadTimeButton2;
    QPushButton* SetTimeButton;
    QLineEdit* DeltaEdit;
    QPushButton* IDButton;
    QPushButton* PasswordBut;

protected:
    TLargeSystemForm(TCommForm* owner, const TVariant& variant);
    void closeEvent(QCloseEvent* event) override;

private:
    QCheckBox* Box(TOption option) const { return option == NoOption ? nullptr : boxes_[size_t(option)]; }
    void BindRecords(quint8* system, quint8* channel, bool showGroups, quint8* groupCount, quint8* groupNumber);
    void RebuildGroups(const QString& resetMessage, bool markModified);
    void StopClock();

    const TVariant& variant_;
    std::array<QCheckBox*, OptionCount> boxes_{};
    quint8* system_ = nullptr;
    quint8* channel_ = nullptr;
    quint8* groupCount_ = nullptr;
    quint8* groupNumber_ = nullptr;
    // The radio pages' own group values (never stored).
    quint8 ownGroupNumber_ = 0;
    std::array<quint8, 2> ownGroupCount_{};
    bool binding_ = false;
};

// 16-input radio page.
class TTimeFormVyr : public TLargeSystemForm
{
    Q_OBJECT
public:
    explicit TTimeFormVyr(TCommForm* owner = nullptr);
};

// 16-input GSM page.
class TTimeFormVyr_gsm : public TLargeSystemForm
{
    Q_OBJECT
public:
    explicit TTimeFormVyr_gsm(TCommForm* owner = nullptr);
};

// 8-input radio page.
class TTimeFormJux : public TLargeSystemForm
{
    Q_OBJECT
public:
    explicit TTimeFormJux(TCommForm* owner = nullptr);
};

// 8-input GSM page.
class TTimeFormJux_gsm : public TLargeSystemForm
{
    Q_OBJECT
public:
    explicit TTimeFormJux_gsm(TCommForm* owner = nullptr);
};
