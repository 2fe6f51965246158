/*
 * Builds one sheet per channel kind and moves the fields of a single kind between its sheet and a
 * channel record. A derived form sets record_, names_ and nodeIndex_, selects the sheet and calls
 * ShowKind; to apply, it calls StoreKind and then Applied. The offsets in bytes_ let the same code
 * serve records of different layouts, and bytes_.Kinds limits which sheets may touch the record.
 * The record is not copied, so it must outlive the binding.
 */
#include "editors/ChannelSheetsForm.h"

#include "pages/FieldError.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kPeriodReason = "Период задается целым числом в диапазоне 0-255 минут!";
const QString kGatewayCaption = "Используемый шлюз:";

QLineEdit* PeriodEdit(QWidget* parent, bool digitsOnly)
{
    auto* edit = new QLineEdit(parent);
    // Three characters still allow 256-999, so StoreKind has to check the range as well.
    edit->setMaxLength(3);
    if (digitsOnly)
        TEditForm::MakeDigitsOnly(edit);
    return edit;
}

// A sheet: the channel's box and the panel under it, shown while the box is
// checked.
void Sheet(QTabWidget* pages, const QString& title, QCheckBox* box, QWidget* panel)
{
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(box);
    // The layout gives the panel its parent. This must come before setVisible below, because a
    // widget without a parent would open as a window of its own.
    layout->addWidget(panel);
    layout->addStretch();
    pages->addTab(sheet, title);
    QObject::connect(box, &QCheckBox::toggled, panel, &QWidget::setVisible);
    // toggled fires only on a change, so the starting state is set by hand.
    panel->setVisible(box->isChecked());
}

// A shown gateway byte: its item, or where it lies beyond the list, the
// stored number as it is, marked, kept until the user picks a gateway.
void LoadGateways(QComboBox* box, const QStringList& names, int selected)
{
    {
        // Refilling the box moves its current index; the blocker keeps those steps from the box's
        // listeners. Its scope ends before the stored index is shown.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(names);
    }
    ShowStoredIndex(box, selected);
}

// Keeps the other bits, which hold settings this sheet does not show: bit 0 on in 0xA4 gives 0xA5.
void SetBit(quint8* byte, int bit, bool on)
{
    *byte = quint8(on ? *byte | (1u << bit) : *byte & ~(1u << bit));
}

// Takes the wide value so that the test runs before the cast to a byte, where 300 would silently
// become 44.
bool InPeriodRange(qint64 period)
{
    return period >= 0 && period <= 255;
}
}  // namespace

// The look is used only while the widgets are built, apart from the negative-period rule, which
// Period needs later.
TChannelSheetsForm::TChannelSheetsForm(TCommForm* owner, const TChannelBytes& bytes, const TChannelSheetsLook& look)
    : TEditForm(owner), bytes_(bytes), negativeIsEmpty_(look.NegativePeriodIsEmpty)
{
    setWindowTitle("Свойства канала");
    Tag = KindChannel;
    HelpContext = 16;

    const auto formLayout = [&look](QWidget* panel) {
        return look.CommonFormLayout ? NewFormLayout(panel) : new QFormLayout(panel);
    };
    const auto gatewayBox = [&look](QWidget* panel) {
        auto* box = new QComboBox(panel);
        box->addItems(look.GatewayItems);
        return box;
    };

    PageControl1 = new QTabWidget(this);
    // With the tab bar hidden the user cannot change sheets, so the current index stays the bound
    // kind. The sheets must therefore be added in the order of the Kind values. All five are made
    // even for a record with fewer kinds.
    PageControl1->tabBar()->hide();
    PageControl1->setDocumentMode(true);

    TelemChBox = new QCheckBox("Активен");
    TelemChBox->setChecked(true);
    TelemChBox->setEnabled(false);
    TelemPanel = new QWidget;
    // The two period rows in the family's order, made in that order.
    QLineEdit* upper = PeriodEdit(TelemPanel, true);
    QLineEdit* lower = PeriodEdit(TelemPanel, true);
    // Qt's default focus order follows creation, so Tab moves from the upper row to the lower one
    // whichever period comes first.
    DayTMEdit = look.DayFirst ? upper : lower;
    NigthTMEdit = look.DayFirst ? lower : upper;
    TGateCBox = gatewayBox(TelemPanel);
    auto* telem = formLayout(TelemPanel);
    const QString day = "Период телеметрии, день";
    const QString night = "Период телеметрии, ночь";
    telem->addRow(look.DayFirst ? day : night, upper);
    telem->addRow(look.DayFirst ? night : day, lower);
    telem->addRow(kGatewayCaption, TGateCBox);
    Sheet(PageControl1, "Телеметрия", TelemChBox, TelemPanel);

    AlertCUsedCheckBox = new QCheckBox("Тревожный канал");
    AlertPanel = new QWidget;
    AGateCBox = gatewayBox(AlertPanel);
    formLayout(AlertPanel)->addRow(kGatewayCaption, AGateCBox);
    Sheet(PageControl1, "Тревожный", AlertCUsedCheckBox, AlertPanel);

    DoubleCheckBox = new QCheckBox("Дублирующий канал");
    DoublePanel = new QWidget;
    RGateCBox = gatewayBox(DoublePanel);
    formLayout(DoublePanel)->addRow(kGatewayCaption, RGateCBox);
    Sheet(PageControl1, "Дублирующий", DoubleCheckBox, DoublePanel);

    MeasureCheckBox = new QCheckBox("Активен");
    MeasurePanel = new QWidget;
    measurePeriod_ = PeriodEdit(MeasurePanel, true);
    MGateCBox = gatewayBox(MeasurePanel);
    auto* measure = formLayout(MeasurePanel);
    measure->addRow("Период передачи", measurePeriod_);
    measure->addRow(kGatewayCaption, MGateCBox);
    Sheet(PageControl1, "Измерительный", MeasureCheckBox, MeasurePanel);

    TLFPanelChBox = new QCheckBox("Телефонный  канал");
    TLFPanel = new QWidget;
    // Stays null without this look. ShowKind and StoreKind do not touch this box, so a form that
    // has it must load and store it itself.
    if (look.PhoneGateway)
        phoneGateway_ = gatewayBox(TLFPanel);
    phonePeriod_ = PeriodEdit(TLFPanel, look.PhonePeriodDigitsOnly);
    auto* phone = formLayout(TLFPanel);
    if (phoneGateway_)
        phone->addRow("Шлюзы:", phoneGateway_);
    phone->addRow("Период телеметрии", phonePeriod_);
    Sheet(PageControl1, "Телефонный", TLFPanelChBox, TLFPanel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addStretch();

    // Every edit, gateway box and check box marks the page modified.
    WatchChanges(PageControl1);
}

void TChannelSheetsForm::ShowKind(int kind)
{
    // The kind limit also guards the -1 offsets: with kSixByteChannel, kind 3 would otherwise read
    // record[-1].
    if (!record_ || kind < 0 || kind >= bytes_.Kinds)
        return;
    const quint8* record = record_;
    const quint8 flags = record[bytes_.Flags];
    const auto& gateways = bytes_.Gateways;
    switch (kind) {
    case Telemetry:
        // Telemetry has no on/off bit in the flags, so its box is simply kept checked.
        TelemChBox->setChecked(true);
        NigthTMEdit->setText(QString::number(record[bytes_.Night]));
        DayTMEdit->setText(QString::number(record[bytes_.Day]));
        LoadGateways(TGateCBox, names_, record[gateways[0]]);
        break;
    case Alarm:
        AlertCUsedCheckBox->setChecked(flags & 0x01);
        LoadGateways(AGateCBox, names_, record[gateways[1]]);
        break;
    case Duplicate:
        DoubleCheckBox->setChecked(flags & 0x02);
        LoadGateways(RGateCBox, names_, record[gateways[2]]);
        break;
    case Measuring:
        MeasureCheckBox->setChecked(flags & 0x04);
        measurePeriod_->setText(QString::number(record[bytes_.MeasurePeriod]));
        LoadGateways(MGateCBox, names_, record[gateways[3]]);
        break;
    case Phone:
        TLFPanelChBox->setChecked(flags & 0x80);
        // The same byte as the measuring period: storing 30 on either sheet changes what the other
        // one shows at its next bind.
        phonePeriod_->setText(QString::number(record[bytes_.MeasurePeriod]));
        break;
    default:
        break;
    }
}

qint64 TChannelSheetsForm::Period(const QLineEdit* edit, qint64 empty) const
{
    bool ok = false;
    const qint64 v = edit->text().trimmed().toLongLong(&ok);
    // The conditional applies to the whole test before it. Blank text gives the caller's empty
    // value; "-5" gives it too when negativeIsEmpty_ is set, and otherwise returns -5, which the
    // range check refuses.
    return !ok || (v < 0 && negativeIsEmpty_) ? empty : v;
}

void TChannelSheetsForm::StoreKind(int kind)
{
    if (!record_ || kind < 0 || kind >= bytes_.Kinds)
        return;
    quint8* record = record_;
    quint8* flags = record + bytes_.Flags;
    const auto& gateways = bytes_.Gateways;
    // Every field is checked before anything is stored.
    switch (kind) {
    case Telemetry: {
        // Both periods are read and checked before the first write, so a refusal, which throws,
        // leaves the record as it was. A blank period counts as 0.
        const qint64 night = Period(NigthTMEdit, 0);
        const qint64 day = Period(DayTMEdit, 0);
        if (!InPeriodRange(night))
            RefuseField(NigthTMEdit, "Период телеметрии, ночь", kPeriodReason);
        if (!InPeriodRange(day))
            RefuseField(DayTMEdit, "Период телеметрии, день", kPeriodReason);
        record[bytes_.Night] = quint8(night);
        record[bytes_.Day] = quint8(day);
        StoreChosenIndex(record + gateways[0], TGateCBox);
        break;
    }
    case Alarm:
        SetBit(flags, 0, AlertCUsedCheckBox->isChecked());
        // The gateway is stored even when the channel is switched off and its panel hidden, so the
        // choice survives until it is switched on again.
        StoreChosenIndex(record + gateways[1], AGateCBox);
        break;
    case Duplicate:
        SetBit(flags, 1, DoubleCheckBox->isChecked());
        StoreChosenIndex(record + gateways[2], RGateCBox);
        break;
    case Measuring: {
        const qint64 period = Period(measurePeriod_, 0);
        // Must stay ahead of SetBit, or a refused period would leave the flag already changed.
        if (!InPeriodRange(period))
            RefuseField(measurePeriod_, "Период измерения", kPeriodReason);
        SetBit(flags, 2, MeasureCheckBox->isChecked());
        record[bytes_.MeasurePeriod] = quint8(period);
        StoreChosenIndex(record + gateways[3], MGateCBox);
        break;
    }
    case Phone: {
        // Passing -1 makes a blank period fail the range check, unlike the other sheets, where
        // blank is stored as 0.
        const qint64 period = Period(phonePeriod_, -1);
        if (!InPeriodRange(period))
            RefuseField(phonePeriod_, "Период телеметрии,м", "Параметр задается целым числом в диапазоне 0-255!");
        // Bit 7 means the telephone channel only in the 8-byte block. In the 6-byte record it
        // belongs to the transport protocol, and the kind limit above keeps this case from running
        // there.
        SetBit(flags, 7, TLFPanelChBox->isChecked());
        record[bytes_.MeasurePeriod] = quint8(period);
        break;
    }
    default:
        break;
    }
}

// To be called only after StoreKind returns; a refused field throws past it, so Modified stays set
// and the owner is not told of a store that did not happen.
void TChannelSheetsForm::Applied(int kind)
{
    Modified = false;
    if (OnApplied)
        OnApplied(nodeIndex_, kind);
}
