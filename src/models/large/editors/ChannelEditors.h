#pragma once
// The channel pages of the large-series panels: telemetry, alarm and
// duplicate channel of the channel record (type 64).  The four models share
// one form; they differ only in the record's place in their images, which
// the page resolves, and in one bind argument of the 16-input GSM page.

#include "editors/ChannelSheetsForm.h"

class TLargeChannelForm : public TChannelSheetsForm
{
    Q_OBJECT
public:
    // channel: the page's channel record (type 64, 6 bytes); null raises
    // "Параметр конфигурации отсутствует.".  kind: the node's state index,
    // 0 telemetry, 1 alarm, 2 duplicate.  gatewayNames: the page's list; a
    // gateway byte is the position of its name.  nodeIndex: reported as the
    // first OnApplied value, the sheet index as the second.
    void BindChannel(quint8* channel, int kind, const QStringList& gatewayNames, int nodeIndex);
    void Apply() override;
    void Revert() override;

    // The sheets in their order: "Телеметрия", "Тревожный", "Дублирующий",
    // and "Измерительный" and "Телефонный", never bound on these pages.
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    QLineEdit* MeasurePeriodEdit;
    QWidget* TabSheet5;
    QComboBox* TLFGateCBox;
    QLineEdit* TLFPeriodEdit;

protected:
    // objectName: the model's form name.  selectMeasureGateway: bind selects
    // item 0 of the measuring gateway box when nothing is selected there.
    TLargeChannelForm(TCommForm* owner, const char* objectName, bool selectMeasureGateway);

private:
    bool selectMeasureGateway_;
};

// 16-input GSM page.
class TChanEditFrmVyr_gsm : public TLargeChannelForm
{
    Q_OBJECT
public:
    explicit TChanEditFrmVyr_gsm(TCommForm* owner = nullptr);
    using TLargeChannelForm::BindChannel;
    // The device type code is taken for the page's call and not used.
    void BindChannel(quint8* channel, int kind, const QStringList& gatewayNames, int nodeIndex, int typeCode);
};

// 16-input radio page.
class TChanEditFrmVyr : public TLargeChannelForm
{
    Q_OBJECT
public:
    explicit TChanEditFrmVyr(TCommForm* owner = nullptr);
};

// 8-input GSM page.
class TChanEditFrmJux : public TLargeChannelForm
{
    Q_OBJECT
public:
    explicit TChanEditFrmJux(TCommForm* owner = nullptr);
};

// 8-input radio page.
class TChanEditFrmJuxRadio : public TLargeChannelForm
{
    Q_OBJECT
public:
    explicit TChanEditFrmJuxRadio(TCommForm* owner = nullptr);
};
