/*
 * Binds the common channel sheets to a six-byte channel record and writes the open sheet back to
 * it. BindChannel keeps the record, gateway names and node index, which Apply and Revert then work
 * with, so the record must stay valid while the form is bound. The four model classes add only an
 * object name and the choice of a default measuring gateway.
 */
#include "models/large/editors/ChannelEditors.h"

#include "models/large/editors/EditorSupport.h"

#include <QComboBox>
#include <QTabWidget>

namespace {
// The editors' common form layouts, gateway boxes listing three gateways
// until a bind, the day period above the night period, a telephone sheet
// with its gateway box; every period digits only, a negative one read as 0.
const TChannelSheetsLook kLargeLook{.DayFirst = true,
                                    .CommonFormLayout = true,
                                    .GatewayItems = {"Шлюз 1", "Шлюз 2", "Шлюз 3"},
                                    .PhoneGateway = true,
                                    .PhonePeriodDigitsOnly = true,
                                    .NegativePeriodIsEmpty = true};
}  // namespace

// The base form builds the tabs and fields first; the members here are further names for those
// widgets.
TLargeChannelForm::TLargeChannelForm(TCommForm* owner, const char* objectName, bool selectMeasureGateway)
    : TChannelSheetsForm(owner, kSixByteChannel, kLargeLook),
      TabSheet1(PageControl1->widget(Telemetry)),
      TabSheet2(PageControl1->widget(Alarm)),
      TabSheet3(PageControl1->widget(Duplicate)),
      TabSheet4(PageControl1->widget(Measuring)),
      MeasurePeriodEdit(measurePeriod_),
      TabSheet5(PageControl1->widget(Phone)),
      TLFGateCBox(phoneGateway_),
      TLFPeriodEdit(phonePeriod_),
      selectMeasureGateway_(selectMeasureGateway)
{
    setObjectName(objectName);
}

void TLargeChannelForm::BindChannel(quint8* channel, int kind, const QStringList& gatewayNames, int nodeIndex)
{
    nodeIndex_ = nodeIndex;
    names_ = gatewayNames;
    if (!channel)
        ThrowMissingRecord();
    record_ = channel;
    // A kind without a sheet leaves the current tab open.
    if (kind >= 0 && kind < PageControl1->count())
        PageControl1->setCurrentIndex(kind);
    ShowKind(kind);
    // An empty box is left alone, since it has no item 0 to select.
    if (selectMeasureGateway_ && MGateCBox->currentIndex() < 0 && MGateCBox->count() > 0)
        MGateCBox->setCurrentIndex(0);
    // Cleared last, so that filling the fields does not count as an edit.
    Modified = false;
}

void TLargeChannelForm::Apply()
{
    if (!record_)
        return;
    // The measuring and telephone sheets store nothing here.
    const int sheet = PageControl1->currentIndex();
    // Only the sheet in front is stored; edits on another sheet are not written by this call.
    StoreKind(sheet);
    Applied(sheet);
}

void TLargeChannelForm::Revert()
{
    // Binding again refills the sheet in front from the record, with the names of the last bind.
    if (record_)
        BindChannel(record_, PageControl1->currentIndex(), names_, nodeIndex_);
}

// ---- the four models --------------------------------------------------------------

TChanEditFrmVyr_gsm::TChanEditFrmVyr_gsm(TCommForm* owner) : TLargeChannelForm(owner, "ChanEditFrmVyr_gsm", true) {}

// Drops the type code and continues with the shared bind.
void TChanEditFrmVyr_gsm::BindChannel(quint8* channel, int kind, const QStringList& gatewayNames, int nodeIndex,
                                      int)
{
    TLargeChannelForm::BindChannel(channel, kind, gatewayNames, nodeIndex);
}

TChanEditFrmVyr::TChanEditFrmVyr(TCommForm* owner) : TLargeChannelForm(owner, "ChanEditFrmVyr", false) {}

TChanEditFrmJux::TChanEditFrmJux(TCommForm* owner) : TLargeChannelForm(owner, "ChanEditFrmJux", false) {}

TChanEditFrmJuxRadio::TChanEditFrmJuxRadio(TCommForm* owner) : TLargeChannelForm(owner, "ChanEditFrmJuxRadio", false)
{
}
