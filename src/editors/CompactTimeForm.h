#pragma once
// The system settings page ("Системные настройки") of the compact and small
// radio panels: event repeats and event flags, the option bits kept in the
// radio channel block (or, on the Zuk GSM panel, in its system record), the
// device's addresses, the telemetry period and the network groups.  The
// buttons that set the system identifier and the access codes are connected
// by the page.
//
// One form serves every panel; what each panel's page has (its controls, the
// bits they edit, the bits its apply forces and the address checks) is data.

#include "pages/EditForm.h"

#include <QStringList>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TCompactTimeForm : public TEditForm
{
    Q_OBJECT
public:
    // The records a form binds: events (EventSendSettings, 3 bytes) and the
    // channel block (RadioChannelBlock, 29 or 30 bytes); on the Zuk panel the
    // SystemRecord (5 bytes) and ChannelSettings (6 bytes) in their places.
    enum class TRec : quint8 { Events, Channels, System, ChannelSettings };

    struct TBox
    {
        QCheckBox* TCompactTimeForm::*Member;
        const char* Name;
        const char* Caption;
        TRec Rec;
        int Byte;
        int Bit;
        const char* Hint = nullptr;
        // Shown and stored only for this device type code; cleared otherwise
        // (0: every type).
        int OnlyType = 0;
    };

    struct TForced
    {
        TRec Rec;
        int Byte;
        int Bit;
        bool Value;
    };

    struct TVariant
    {
        const char* FormName;
        std::vector<TBox> Boxes;
        std::vector<TForced> Forced;  // bits set or cleared by every apply
        // Spin boxes of the repeats (NumRepeatUpDown, RepeatPeriodUpDown):
        // their record and bytes; no record: no spin boxes.
        bool Repeats = false;
        TRec RepeatsRec = TRec::Events;
        int RepeatsByte = 1, PeriodByte = 0;
        // The receiver address (copied into the three channels, whose
        // frequencies become 0) and the telemetry period (day and night).
        bool Receiver = false;
        bool Telemetry = false;
        bool Sender = false;         // the own address edit (checked 1-4095)
        bool AddressSpin = false;    // the Zuk panel's address spin box
        bool Groups = false;
        bool GroupsPopup = false;    // "Показать/Спрятать сетевые группы"
        bool GroupChangeModifies = false;
        bool Protocol = false;       // the Zuk panel's transport protocol
        const char* GroupCountCaption = "Число групп:";
        const char* PeriodCaption = "Период повторов, С:";
        const char* IdCaption = "Задать идентификатор системы";
        const char* PasswordCaption = nullptr;     // null: no such button
        const char* RemPasswordCaption = nullptr;
        bool GsmHints = false;       // the GSM forms' button hints
        bool IdHint = false;
    };

    // first: events (Zuk: SystemRecord); second: the channel block (Zuk:
    // ChannelSettings); group: the group byte; groups: the number-of-groups
    // word (index 0, 1, 2 = 0, 2, 4 groups).  showGroups shows the group
    // controls.
    void BindSystem(quint8* first, quint8* second, quint8* group = nullptr, quint8* groups = nullptr,
                    bool showGroups = true);
    // Family members with address fields refuse an address outside 1-4095
    // (TEditError with the field's message) and store nothing then.
    void Apply() override;
    void Revert() override;
    const TVariant& Variant() const { return variant_; }

    // Rebuilds the group list for the chosen number of groups.
    void NumGroupsComboBoxClick();
    void N1Click();  // show the group controls
    void N2Click();  // hide them
    // The Zuk panel's address edit left: its number goes into the spin box.
    void AdrEditExit();

    QPushButton* IDButton;
    QPushButton* PasswordBut = nullptr;
    QPushButton* RemPasswordBut = nullptr;
    QSpinBox* NumRepeatUpDown = nullptr;
    QSpinBox* RepeatPeriodUpDown = nullptr;
    QSpinBox* TelemUpDown = nullptr;
    QSpinBox* AdrUpDown = nullptr;
    QLineEdit* AdrEdit = nullptr;
    QLineEdit* SenderEdit = nullptr;
    QLineEdit* RecEdit = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* AddAdrEdit = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* NumGroupsComboBox = nullptr;
    QComboBox* ProtoCombo = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;

    QCheckBox* ResetIsEventCheckBox = nullptr;
    QCheckBox* ResetAlert = nullptr;
    QCheckBox* EnableLobby = nullptr;
    QCheckBox* Disable_armed_AC_Loss = nullptr;
    QCheckBox* Disable_armed_communicat_lack = nullptr;
    QCheckBox* Disable_armed_tamper_alarm = nullptr;
    QCheckBox* Reset_int_supply = nullptr;
    QCheckBox* Enable_analys_inter_zone = nullptr;
    QCheckBox* Enable_short_pack = nullptr;
    QCheckBox* Disable_transmit_eeror_trans = nullptr;
    QCheckBox* RemoteCheckBox = nullptr;
    QCheckBox* Econome = nullptr;
    QCheckBox* CheckFireOut = nullptr;
    QCheckBox* CheckFireError = nullptr;
    QCheckBox* Disable_keep_connection = nullptr;
    QCheckBox* RemoteEnable = nullptr;
    QCheckBox* TouchMemory = nullptr;
    QCheckBox* CheckInternalZones = nullptr;

protected:
    TCompactTimeForm(TCommForm* owner, const TVariant& variant);

private:
    quint8* Rec(TRec rec) const;
    bool BoxApplies(const TBox& box) const;
    int DeviceType() const;
    void ShowGroupControls(bool show);
    void Message(const QString& text);

    const TVariant& variant_;
    quint8* first_ = nullptr;
    quint8* second_ = nullptr;
    quint8* group_ = nullptr;
    quint8* groups_ = nullptr;
};

// Family C: the repeats, event flags and option bits (and groups on the
// compact radio panel).
class TTimeFormXar : public TCompactTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormXar(TCommForm* owner = nullptr);
};
class TTimeFormXeb : public TCompactTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormXeb(TCommForm* owner = nullptr);
};
class TTimeFormKyv : public TCompactTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormKyv(TCommForm* owner = nullptr);
};

// Family A: the addresses, the telemetry period and the groups of the GSM
// and small panels.
class TTimeFormXebGSM : public TCompactTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormXebGSM(TCommForm* owner = nullptr);
};
class TTimeFormWyvGSM : public TCompactTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormWyvGSM(TCommForm* owner = nullptr);
};
class TTimeFormQad : public TCompactTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormQad(TCommForm* owner = nullptr);
};

// Family B: the Zuk GSM panel's SystemRecord and ChannelSettings.
class TTimeFormZuk : public TCompactTimeForm
{
    Q_OBJECT
public:
    explicit TTimeFormZuk(TCommForm* owner = nullptr);
};
