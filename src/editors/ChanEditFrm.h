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

#include "editors/ChannelSheetsForm.h"

class TChanEditFrm : public TChannelSheetsForm
{
    Q_OBJECT
public:
    explicit TChanEditFrm(TCommForm* owner = nullptr);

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

    QLineEdit* MeasureRepTimeEdit;
    QLineEdit* TelemEdit;  // the telephone channel's period

protected:
    TChanEditFrm(TCommForm* owner, const TChannelBytes& bytes);

private:
    int deviceType_ = 0;
};

// "Свойства канала" of the Zuk GSM panel: the telemetry, alarm and duplicate
// channels of its 6-byte ChannelSettings (kSixByteChannel; the other flag
// bits the transport protocol).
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
