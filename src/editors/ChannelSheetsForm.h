#pragma once
// "Свойства канала": the channel editor of the older panels, the Zuk GSM
// panel and the large-series pages.  A page control with hidden tabs holds
// one sheet per channel kind ("Телеметрия", "Тревожный", "Дублирующий",
// "Измерительный", "Телефонный"), each a check box and the panel shown while
// it is checked; the node's kind selects the sheet.  The families differ in
// how the sheets look (TChannelSheetsLook) and where their channel record
// keeps each field (TChannelBytes); each family binds and applies its own
// way with the shared steps below.

#include "pages/EditForm.h"

#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

// Where a channel block keeps its fields (-1: the block has no such field);
// the defaults are the older panels' 8-byte ChannelPeriodsBlock.  The flags
// byte: bit 0 alarm on, bit 1 duplicate on, bit 2 measuring on,
// bit 7 telephone on; its other bits belong to others and are kept.
struct TChannelBytes
{
    int Day = 0;
    int Night = 1;
    int MeasurePeriod = 2;                   // also the telephone channel's period
    std::array<int, 4> Gateways{3, 4, 5, 6};  // telemetry, alarm, duplicate, measuring
    int Flags = 7;
    int Kinds = 5;                           // the channel kinds the block has
};

// The 6-byte channel settings of the Zuk panel and the large series' channel
// record (type 64): 0 telemetry period by day, 1 by night, 2-4 the gateways
// of the telemetry, alarm and duplicate channels, 5 flags (bits 2-7 the
// transport protocol).
inline constexpr TChannelBytes kSixByteChannel{
    .Day = 0, .Night = 1, .MeasurePeriod = -1, .Gateways = {2, 3, 4, -1}, .Flags = 5, .Kinds = 3};

// How a family's sheets look and read.
struct TChannelSheetsLook
{
    bool DayFirst = false;          // the day period row above the night row
    bool CommonFormLayout = false;  // TEditForm::NewFormLayout, not Qt's plain one
    QStringList GatewayItems;       // what a gateway box lists before a bind
    bool PhoneGateway = false;      // "Телефонный" has a gateway box above its period
    bool PhonePeriodDigitsOnly = false;
    bool NegativePeriodIsEmpty = false;  // else a negative period is refused
};

class TChannelSheetsForm : public TEditForm
{
    Q_OBJECT
public:
    enum Kind : int { Telemetry = 0, Alarm = 1, Duplicate = 2, Measuring = 3, Phone = 4 };

    QTabWidget* PageControl1;
    // "Телеметрия"
    QCheckBox* TelemChBox;  // always checked, disabled
    QWidget* TelemPanel;
    QLineEdit* NigthTMEdit;
    QLineEdit* DayTMEdit;
    QComboBox* TGateCBox;
    // "Тревожный"
    QCheckBox* AlertCUsedCheckBox;
    QWidget* AlertPanel;
    QComboBox* AGateCBox;
    // "Дублирующий"
    QCheckBox* DoubleCheckBox;
    QWidget* DoublePanel;
    QComboBox* RGateCBox;
    // "Измерительный"
    QCheckBox* MeasureCheckBox;
    QWidget* MeasurePanel;
    QComboBox* MGateCBox;
    // "Телефонный"
    QCheckBox* TLFPanelChBox;
    QWidget* TLFPanel;

protected:
    TChannelSheetsForm(TCommForm* owner, const TChannelBytes& bytes, const TChannelSheetsLook& look);

    // Shows the fields of kind from record_, the gateway boxes listing
    // names_; a kind the record does not have shows nothing.
    void ShowKind(int kind);
    // Checks the fields of kind's sheet and stores them in record_ only when
    // all pass (a refused field throws); a kind the record does not have
    // stores nothing.
    void StoreKind(int kind);
    // The sheet is stored: Modified cleared, OnApplied(nodeIndex_, kind).
    void Applied(int kind);

    QLineEdit* measurePeriod_;          // "Период передачи"
    QLineEdit* phonePeriod_;            // "Период телеметрии"
    QComboBox* phoneGateway_ = nullptr;  // "Шлюзы:", where the look has it
    TChannelBytes bytes_;
    quint8* record_ = nullptr;
    QStringList names_;
    int nodeIndex_ = 0;

private:
    // The period an edit holds; empty when it is not a number.
    qint64 Period(const QLineEdit* edit, qint64 empty) const;

    bool negativeIsEmpty_;
};
