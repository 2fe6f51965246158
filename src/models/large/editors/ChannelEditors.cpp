#include "models/large/editors/ChannelEditors.h"

#include "models/large/editors/EditorSupport.h"
#include "models/large/editors/LargeRecords.h"
#include "pages/FieldError.h"
#include "pages/TreeNodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kPeriodReason = "Период задается целым числом в диапазоне 0-255 минут!";

QLineEdit* PeriodEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(3);
    TEditForm::MakeDigitsOnly(edit);
    return edit;
}

QComboBox* GatewayBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems({"Шлюз 1", "Шлюз 2", "Шлюз 3"});
    return box;
}

// A sheet: a check box and the panel under it, shown while the box is checked.
QWidget* Sheet(QTabWidget* pages, const QString& title, QCheckBox* box, QWidget* panel)
{
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(box);
    layout->addWidget(panel);
    layout->addStretch();
    pages->addTab(sheet, title);
    QObject::connect(box, &QCheckBox::toggled, panel, &QWidget::setVisible);
    panel->setVisible(box->isChecked());
    return sheet;
}

// A shown gateway byte: its item, or none when it lies beyond the list.
void LoadGateways(QComboBox* box, const QStringList& names, int selected)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(selected < names.size() ? selected : -1);
}

// No gateway chosen: the stored byte stays.
void StoreGateway(const ChannelSettingsRecord& record, int channel, const QComboBox* box)
{
    if (box->currentIndex() >= 0)
        record.SetGateway(channel, quint8(box->currentIndex()));
}
}  // namespace

TLargeChannelForm::TLargeChannelForm(TCommForm* owner, bool selectMeasureGateway)
    : TEditForm(owner), selectMeasureGateway_(selectMeasureGateway)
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
    DayTMEdit = PeriodEdit(TelemPanel);
    NigthTMEdit = PeriodEdit(TelemPanel);
    TGateCBox = GatewayBox(TelemPanel);
    auto* telem = TEditForm::NewFormLayout(TelemPanel);
    telem->addRow("Период телеметрии, день", DayTMEdit);
    telem->addRow("Период телеметрии, ночь", NigthTMEdit);
    telem->addRow("Используемый шлюз:", TGateCBox);
    TabSheet1 = Sheet(PageControl1, "Телеметрия", TelemChBox, TelemPanel);

    AlertCUsedCheckBox = new QCheckBox("Тревожный канал");
    AlertPanel = new QWidget;
    AGateCBox = GatewayBox(AlertPanel);
    TEditForm::NewFormLayout(AlertPanel)->addRow("Используемый шлюз:", AGateCBox);
    TabSheet2 = Sheet(PageControl1, "Тревожный", AlertCUsedCheckBox, AlertPanel);

    DoubleCheckBox = new QCheckBox("Дублирующий канал");
    DoublePanel = new QWidget;
    RGateCBox = GatewayBox(DoublePanel);
    TEditForm::NewFormLayout(DoublePanel)->addRow("Используемый шлюз:", RGateCBox);
    TabSheet3 = Sheet(PageControl1, "Дублирующий", DoubleCheckBox, DoublePanel);

    MeasureCheckBox = new QCheckBox("Активен");
    MeasurePanel = new QWidget;
    MeasurePeriodEdit = PeriodEdit(MeasurePanel);
    MGateCBox = GatewayBox(MeasurePanel);
    auto* measure = TEditForm::NewFormLayout(MeasurePanel);
    measure->addRow("Период передачи", MeasurePeriodEdit);
    measure->addRow("Используемый шлюз:", MGateCBox);
    TabSheet4 = Sheet(PageControl1, "Измерительный", MeasureCheckBox, MeasurePanel);

    TLFPanelChBox = new QCheckBox("Телефонный  канал");
    TLFPanel = new QWidget;
    TLFGateCBox = GatewayBox(TLFPanel);
    TLFPeriodEdit = PeriodEdit(TLFPanel);
    auto* phone = TEditForm::NewFormLayout(TLFPanel);
    phone->addRow("Шлюзы:", TLFGateCBox);
    phone->addRow("Период телеметрии", TLFPeriodEdit);
    TabSheet5 = Sheet(PageControl1, "Телефонный", TLFPanelChBox, TLFPanel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addStretch();

    // Every edit, gateway box and check box marks the page modified.
    WatchChanges(PageControl1);
}

void TLargeChannelForm::BindChannel(quint8* channel, int kind, const QStringList& gatewayNames, int nodeIndex)
{
    nodeIndex_ = nodeIndex;
    names_ = gatewayNames;
    if (!channel)
        ThrowMissingRecord();
    record_ = channel;
    const ChannelSettingsRecord record(channel);
    if (kind >= 0 && kind < PageControl1->count())
        PageControl1->setCurrentIndex(kind);
    switch (kind) {
    case 0:
        TelemChBox->setChecked(true);
        NigthTMEdit->setText(QString::number(record.NightPeriod()));
        DayTMEdit->setText(QString::number(record.DayPeriod()));
        LoadGateways(TGateCBox, names_, record.Gateway(0));
        break;
    case 1:
        AlertCUsedCheckBox->setChecked(record.AlarmOn());
        LoadGateways(AGateCBox, names_, record.Gateway(1));
        break;
    case 2:
        DoubleCheckBox->setChecked(record.DuplicateOn());
        LoadGateways(RGateCBox, names_, record.Gateway(2));
        break;
    default:
        break;
    }
    if (selectMeasureGateway_ && MGateCBox->currentIndex() < 0 && MGateCBox->count() > 0)
        MGateCBox->setCurrentIndex(0);
    Modified = false;
}

void TLargeChannelForm::Apply()
{
    if (!record_)
        return;
    const ChannelSettingsRecord record(record_);
    const int sheet = PageControl1->currentIndex();
    switch (sheet) {
    case 0: {
        // An empty or non-numeric text counts as 0; both periods are checked
        // before anything is stored.
        qint64 night = 0;
        qint64 day = 0;
        ReadNumber(NigthTMEdit, &night);
        ReadNumber(DayTMEdit, &day);
        if (night > 255)
            RefuseField(NigthTMEdit, "Период телеметрии, ночь", kPeriodReason);
        if (day > 255)
            RefuseField(DayTMEdit, "Период телеметрии, день", kPeriodReason);
        record.SetNightPeriod(quint8(night));
        record.SetDayPeriod(quint8(day));
        StoreGateway(record, 0, TGateCBox);
        break;
    }
    case 1:
        record.SetAlarmOn(AlertCUsedCheckBox->isChecked());
        StoreGateway(record, 1, AGateCBox);
        break;
    case 2:
        record.SetDuplicateOn(DoubleCheckBox->isChecked());
        StoreGateway(record, 2, RGateCBox);
        break;
    default:
        break;
    }
    Modified = false;
    if (OnApplied)
        OnApplied(nodeIndex_, sheet);
}

void TLargeChannelForm::Revert()
{
    if (record_)
        BindChannel(record_, PageControl1->currentIndex(), names_, nodeIndex_);
}

// ---- the four models --------------------------------------------------------------

TChanEditFrmVyr_gsm::TChanEditFrmVyr_gsm(TCommForm* owner) : TLargeChannelForm(owner, true)
{
    setObjectName("ChanEditFrmVyr_gsm");
}

void TChanEditFrmVyr_gsm::BindChannel(quint8* channel, int kind, const QStringList& gatewayNames, int nodeIndex,
                                      int)
{
    TLargeChannelForm::BindChannel(channel, kind, gatewayNames, nodeIndex);
}

TChanEditFrmVyr::TChanEditFrmVyr(TCommForm* owner) : TLargeChannelForm(owner, false)
{
    setObjectName("ChanEditFrmVyr");
}

TChanEditFrmJux::TChanEditFrmJux(TCommForm* owner) : TLargeChannelForm(owner, false)
{
    setObjectName("ChanEditFrmJux");
}

TChanEditFrmJuxRadio::TChanEditFrmJuxRadio(TCommForm* owner) : TLargeChannelForm(owner, false)
{
    setObjectName("ChanEditFrmJuxRadio");
}
