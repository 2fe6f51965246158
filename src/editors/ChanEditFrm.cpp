#include "editors/ChanEditFrm.h"

#include "pages/FieldError.h"
#include "pages/TreeNodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kPeriodReason = "Период задается целым числом в диапазоне 0-255 минут!";

QLineEdit* PeriodEdit(QWidget* parent, bool digitsOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(3);
    if (digitsOnly)
        TEditForm::MakeDigitsOnly(edit);
    return edit;
}

// A tab: the channel's box and the panel shown while it is checked.
void Sheet(QTabWidget* pages, const QString& title, QCheckBox* box, QWidget* panel)
{
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(box);
    layout->addWidget(panel);
    layout->addStretch();
    pages->addTab(sheet, title);
    QObject::connect(box, &QCheckBox::toggled, panel, &QWidget::setVisible);
}

void LoadGateways(QComboBox* box, const QStringList& names, int selected)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(selected < names.size() ? selected : -1);
}

// No gateway chosen: the stored byte stays.
void StoreGateway(quint8* byte, const QComboBox* box)
{
    if (box->currentIndex() >= 0)
        *byte = quint8(box->currentIndex());
}

void SetBit(quint8* byte, int bit, bool on)
{
    *byte = quint8(on ? *byte | (1u << bit) : *byte & ~(1u << bit));
}

// The edit's number; an empty or non-numeric text counts as fallback.
qint64 Number(const QLineEdit* edit, qint64 fallback)
{
    bool ok = false;
    const qint64 v = edit->text().trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}
}  // namespace

TChanEditFrm::TChanEditFrm(TCommForm* owner) : TChanEditFrm(owner, TChannelBytes{}) {}

TChanEditFrmZuk::TChanEditFrmZuk(TCommForm* owner)
    : TChanEditFrm(owner, TChannelBytes{.Day = 0,
                                        .Night = 1,
                                        .MeasurePeriod = -1,
                                        .Gateways = {2, 3, 4, -1},
                                        .Flags = 5,
                                        .Kinds = 3})
{
    setObjectName("ChanEditFrmZuk");
}

TChanEditFrm::TChanEditFrm(TCommForm* owner, const TChannelBytes& bytes) : TEditForm(owner), bytes_(bytes)
{
    setWindowTitle("Свойства канала");
    Tag = KindChannel;
    HelpContext = 16;

    PageControl1 = new QTabWidget(this);
    PageControl1->tabBar()->hide();
    PageControl1->setDocumentMode(true);

    TelemChBox = new QCheckBox("Активен");
    TelemChBox->setChecked(true);
    TelemChBox->setEnabled(false);
    TelemPanel = new QWidget;
    NigthTMEdit = PeriodEdit(TelemPanel, true);
    DayTMEdit = PeriodEdit(TelemPanel, true);
    TGateCBox = new QComboBox(TelemPanel);
    auto* telem = new QFormLayout(TelemPanel);
    telem->addRow("Период телеметрии, ночь", NigthTMEdit);
    telem->addRow("Период телеметрии, день", DayTMEdit);
    telem->addRow("Используемый шлюз:", TGateCBox);
    Sheet(PageControl1, "Телеметрия", TelemChBox, TelemPanel);

    AlertCUsedCheckBox = new QCheckBox("Тревожный канал");
    AlertPanel = new QWidget;
    AGateCBox = new QComboBox(AlertPanel);
    (new QFormLayout(AlertPanel))->addRow("Используемый шлюз:", AGateCBox);
    Sheet(PageControl1, "Тревожный", AlertCUsedCheckBox, AlertPanel);

    DoubleCheckBox = new QCheckBox("Дублирующий канал");
    DoublePanel = new QWidget;
    RGateCBox = new QComboBox(DoublePanel);
    (new QFormLayout(DoublePanel))->addRow("Используемый шлюз:", RGateCBox);
    Sheet(PageControl1, "Дублирующий", DoubleCheckBox, DoublePanel);

    MeasureCheckBox = new QCheckBox("Активен");
    MeasurePanel = new QWidget;
    MeasureRepTimeEdit = PeriodEdit(MeasurePanel, true);
    MGateCBox = new QComboBox(MeasurePanel);
    auto* measure = new QFormLayout(MeasurePanel);
    measure->addRow("Период передачи", MeasureRepTimeEdit);
    measure->addRow("Используемый шлюз:", MGateCBox);
    Sheet(PageControl1, "Измерительный", MeasureCheckBox, MeasurePanel);

    TLFPanelChBox = new QCheckBox("Телефонный  канал");
    TLFPanel = new QWidget;
    TelemEdit = PeriodEdit(TLFPanel, false);
    (new QFormLayout(TLFPanel))->addRow("Период телеметрии", TelemEdit);
    Sheet(PageControl1, "Телефонный", TLFPanelChBox, TLFPanel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addStretch();
    WatchChanges(PageControl1);
}

void TChanEditFrm::BindChannel(quint8* block, int kind, int deviceType, const QStringList& gatewayNames,
                               int nodeIndex)
{
    if (!block)
        throw TEditError("Параметр конфигурации отсутствует.");
    block_ = block;
    kind_ = std::clamp(kind, 0, bytes_.Kinds - 1);
    deviceType_ = deviceType;
    names_ = gatewayNames;
    nodeIndex_ = nodeIndex;
    PageControl1->setCurrentIndex(kind_);
    const quint8 flags = block[bytes_.Flags];
    const auto& gateways = bytes_.Gateways;
    switch (kind_) {
    case Telemetry:
        NigthTMEdit->setText(QString::number(block[bytes_.Night]));
        DayTMEdit->setText(QString::number(block[bytes_.Day]));
        LoadGateways(TGateCBox, names_, block[gateways[0]]);
        break;
    case Alarm:
        AlertCUsedCheckBox->setChecked(flags & 0x01);
        LoadGateways(AGateCBox, names_, block[gateways[1]]);
        break;
    case Duplicate:
        DoubleCheckBox->setChecked(flags & 0x02);
        LoadGateways(RGateCBox, names_, block[gateways[2]]);
        break;
    case Measuring:
        MeasureCheckBox->setChecked(flags & 0x04);
        MeasureRepTimeEdit->setText(QString::number(block[bytes_.MeasurePeriod]));
        LoadGateways(MGateCBox, names_, block[gateways[3]]);
        break;
    case Phone:
        TLFPanelChBox->setChecked(flags & 0x80);
        TelemEdit->setText(QString::number(block[bytes_.MeasurePeriod]));
        break;
    }
    MGateCBox->setEnabled(deviceType != 79);
    AlertPanel->setVisible(AlertCUsedCheckBox->isChecked());
    DoublePanel->setVisible(DoubleCheckBox->isChecked());
    MeasurePanel->setVisible(MeasureCheckBox->isChecked());
    TLFPanel->setVisible(TLFPanelChBox->isChecked());
    Modified = false;
}

void TChanEditFrm::Apply()
{
    if (!block_)
        return;
    quint8* flags = block_ + bytes_.Flags;
    const auto& gateways = bytes_.Gateways;
    const int kind = PageControl1->currentIndex();
    if (kind >= bytes_.Kinds)
        return;
    // Every field is checked before anything is stored.
    switch (kind) {
    case Telemetry: {
        const qint64 night = Number(NigthTMEdit, 0);
        const qint64 day = Number(DayTMEdit, 0);
        if (night < 0 || night > 255)
            RefuseField(NigthTMEdit, "Период телеметрии, ночь", kPeriodReason);
        if (day < 0 || day > 255)
            RefuseField(DayTMEdit, "Период телеметрии, день", kPeriodReason);
        block_[bytes_.Night] = quint8(night);
        block_[bytes_.Day] = quint8(day);
        StoreGateway(block_ + gateways[0], TGateCBox);
        break;
    }
    case Alarm:
        SetBit(flags, 0, AlertCUsedCheckBox->isChecked());
        StoreGateway(block_ + gateways[1], AGateCBox);
        break;
    case Duplicate:
        SetBit(flags, 1, DoubleCheckBox->isChecked());
        StoreGateway(block_ + gateways[2], RGateCBox);
        break;
    case Measuring: {
        const qint64 period = Number(MeasureRepTimeEdit, 0);
        if (period < 0 || period > 255)
            RefuseField(MeasureRepTimeEdit, "Период измерения", kPeriodReason);
        SetBit(flags, 2, MeasureCheckBox->isChecked());
        block_[bytes_.MeasurePeriod] = quint8(period);
        StoreGateway(block_ + gateways[3], MGateCBox);
        break;
    }
    case Phone: {
        const qint64 period = Number(TelemEdit, -1);
        if (period < 0 || period > 255)
            RefuseField(TelemEdit, "Период телеметрии,м", "Параметр задается целым числом в диапазоне 0-255!");
        SetBit(flags, 7, TLFPanelChBox->isChecked());
        block_[bytes_.MeasurePeriod] = quint8(period);
        break;
    }
    default:
        return;
    }
    Modified = false;
    if (OnApplied)
        OnApplied(nodeIndex_, kind);
}

void TChanEditFrm::Revert()
{
    BindChannel(block_, PageControl1->currentIndex(), deviceType_, names_, nodeIndex_);
}
