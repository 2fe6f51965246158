#include "editors/ChanEditFrm.h"

#include "pages/FieldError.h"

#include <QComboBox>
#include <QTabWidget>
#include <algorithm>

namespace {
// Plain form layouts, empty gateway boxes until a bind, the night period
// above the day period, a telephone sheet without a gateway box whose period
// takes any key; a period that is not 0-255 (negative too) is refused.
const TChannelSheetsLook kOlderLook{};
}  // namespace

TChanEditFrm::TChanEditFrm(TCommForm* owner) : TChanEditFrm(owner, TChannelBytes{}) {}

TChanEditFrmZuk::TChanEditFrmZuk(TCommForm* owner) : TChanEditFrm(owner, kSixByteChannel)
{
    setObjectName("ChanEditFrmZuk");
}

TChanEditFrm::TChanEditFrm(TCommForm* owner, const TChannelBytes& bytes)
    : TChannelSheetsForm(owner, bytes, kOlderLook), MeasureRepTimeEdit(measurePeriod_), TelemEdit(phonePeriod_)
{
}

void TChanEditFrm::BindChannel(quint8* block, int kind, int deviceType, const QStringList& gatewayNames,
                               int nodeIndex)
{
    if (!block)
        throw TEditError("Параметр конфигурации отсутствует.");
    record_ = block;
    kind = std::clamp(kind, 0, bytes_.Kinds - 1);
    deviceType_ = deviceType;
    names_ = gatewayNames;
    nodeIndex_ = nodeIndex;
    PageControl1->setCurrentIndex(kind);
    ShowKind(kind);
    MGateCBox->setEnabled(deviceType != 79);
    Modified = false;
}

void TChanEditFrm::Apply()
{
    if (!record_)
        return;
    const int kind = PageControl1->currentIndex();
    if (kind >= bytes_.Kinds)
        return;
    StoreKind(kind);
    Applied(kind);
}

void TChanEditFrm::Revert()
{
    BindChannel(record_, PageControl1->currentIndex(), deviceType_, names_, nodeIndex_);
}
