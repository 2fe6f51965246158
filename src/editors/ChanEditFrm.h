#pragma once
// "Свойства канала" of the older panel family: one of the five channels that
// share the 8-byte ChannelPeriodsBlock (telemetry, alarm, duplicate,
// measuring, telephone).  One hidden tab per channel kind; the editor
// changes only the fields of the kind it was bound with.
//
// Block bytes: 0 telemetry period by day, 1 by night, 2 measuring period
// (also the telephone channel's telemetry period), 3-6 the gateways of the
// telemetry, alarm, duplicate and measuring channels, 7 flags (bit 0 alarm
// on, bit 1 duplicate on, bit 2 measuring on, bit 7 telephone on; the other
// bits belong to the additional properties).

#include "pages/EditForm.h"

#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

// Where a channel block keeps its fields (-1: the block has no such field).
struct TChannelBytes
{
    int Day = 0;
    int Night = 1;
    int MeasurePeriod = 2;                   // also the telephone channel's period
    std::array<int, 4> Gateways{3, 4, 5, 6};  // telemetry, alarm, duplicate, measuring
    int Flags = 7;
    int Kinds = 5;                           // the channel kinds the block has
};

class TChanEditFrm : public TEditForm
{
    Q_OBJECT
public:
    explicit TChanEditFrm(TCommForm* owner = nullptr);

    enum Kind : int { Telemetry = 0, Alarm = 1, Duplicate = 2, Measuring = 3, Phone = 4 };
    static constexpr int BlockSize = 8;

    // block: the page's ChannelPeriodsBlock (null raises "Параметр
    // конфигурации отсутствует."); kind: the channel (the node's state);
    // deviceType: 79 disables the measuring gateway; gatewayNames: the
    // page's gateway list; nodeIndex: reported as OnApplied's first value,
    // the kind as its second.
    void BindChannel(quint8* block, int kind, int deviceType, const QStringList& gatewayNames, int nodeIndex);
    // Checks the fields of the shown kind and stores them only when all pass.
    void Apply() override;
    void Revert() override;

    QTabWidget* PageControl1;
    QCheckBox* TelemChBox;  // always checked, disabled
    QWidget* TelemPanel;
    QLineEdit* NigthTMEdit;
    QLineEdit* DayTMEdit;
    QComboBox* TGateCBox;
    QCheckBox* AlertCUsedCheckBox;
    QWidget* AlertPanel;
    QComboBox* AGateCBox;
    QCheckBox* DoubleCheckBox;
    QWidget* DoublePanel;
    QComboBox* RGateCBox;
    QCheckBox* MeasureCheckBox;
    QWidget* MeasurePanel;
    QLineEdit* MeasureRepTimeEdit;
    QComboBox* MGateCBox;
    QCheckBox* TLFPanelChBox;
    QWidget* TLFPanel;
    QLineEdit* TelemEdit;

protected:
    TChanEditFrm(TCommForm* owner, const TChannelBytes& bytes);

private:
    TChannelBytes bytes_;
    quint8* block_ = nullptr;
    int kind_ = 0;
    int deviceType_ = 0;
    QStringList names_;
    int nodeIndex_ = 0;
};

// "Свойства канала" of the Zuk GSM panel: the telemetry, alarm and duplicate
// channels of its 6-byte ChannelSettings (0 telemetry period by day, 1 by
// night, 2-4 the gateways of the three channels, 5 flags: bit 0 alarm on,
// bit 1 duplicate on, the other bits the transport protocol).
class TChanEditFrmZuk : public TChanEditFrm
{
    Q_OBJECT
public:
    explicit TChanEditFrmZuk(TCommForm* owner = nullptr);
    static constexpr int RecordSize = 6;
    // record: the ChannelSettings; kind 0-2; the gateway names; the node's
    // index among its siblings, reported to OnApplied with the kind.
    void BindChannel(quint8* record, int kind, const QStringList& gatewayNames, int nodeIndex)
    {
        TChanEditFrm::BindChannel(record, kind, 0, gatewayNames, nodeIndex);
    }
};
