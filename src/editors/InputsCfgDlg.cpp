/*
 * Edits one input as a guard, measuring, counting or electronic-key input. The low two bits of the
 * working copy's kind byte decide which panel, function list and bytes apply: the averaging time
 * and the threshold codes occupy bytes that a guard input uses for its function, delays and times.
 * Binding and a change of type both run TypeComboBoxClick, which rebuilds the function list, then
 * has ShowInput fill the controls and FunctionChosen adjust those that depend on the function. On
 * storing, WriteKind puts the fields of the chosen kind into a TInputWork, whose mask marks the
 * bits to be merged.
 */
#include "editors/InputsCfgDlg.h"

#include "pages/FieldError.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Threshold edits take digits and the decimal point.
class DecimalOnlyFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Keys without a printable character, such as Backspace, arrows and Ctrl combinations,
            // pass. A comma or a minus sign beeps and is swallowed. Text pasted from the context
            // menu brings no key press, so for measuring inputs ThresholdCode still parses the
            // whole text.
            if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit() && text.at(0) != '.') {
                QApplication::beep();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QLineEdit* ThresholdEdit(QObject* owner)
{
    auto* e = new QLineEdit;
    e->setMaxLength(InputMeasureRecord::TextWidth);
    // The filter is owned by the form, because installEventFilter takes no ownership. The edit
    // gets its parent later, when a panel's layout takes it in.
    e->installEventFilter(new DecimalOnlyFilter(owner));
    return e;
}

const char* const kActiveFireName = "Пожарн. зона акт.";

// A measuring threshold typed in the measured quantity, as the device code:
// (value - offset) / scale + zero code.  Values the device cannot take are
// refused.
quint16 ThresholdCode(QLineEdit* field, const QString& caption, float scale, float offset, quint16 zero)
{
    const QString text = field->text();
    float value = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        // The C locale keeps the point as decimal separator whatever the system language, in step
        // with the key filter.
        value = QLocale::c().toFloat(text, &ok);
        if (!ok)
            RefuseField(field, caption, "Значение порога должно быть числом!");
    }
    if (!std::isfinite(scale) || scale == 0) {
        // An input the device has not scaled yet takes no threshold, but
        // one left empty is no threshold to convert.
        if (text.isEmpty())
            return 0;
        RefuseField(field, caption, "Масштаб измерения входа равен 0: порог нельзя пересчитать в код прибора!");
    }
    // Written as a negation so that a NaN in the value or the offset is refused too. Empty text
    // arrives here as 0 and goes through the same test.
    if (!(value >= offset))
        RefuseField(field, caption, "Значение порога не может быть меньше " + QString::number(offset) + "!");
    // Both steps cut off the fraction. With scale 0.5, offset 10 and zero code 100, the text 20.7
    // gives the difference 10.7, cut to 10, and the code 10 / 0.5 + 100 = 120.
    const double difference = std::trunc(double(value - offset));
    const double code = std::trunc(difference / double(scale) + zero);
    // The range must be tested on the double, since converting a value outside quint16 is
    // undefined. A negative scale can bring the code below 0.
    if (!(code >= 0 && code <= 65535))
        RefuseField(field, caption, "Значение порога выходит за пределы кодов прибора (0-65535)!");
    return quint16(code);
}
}  // namespace

void ShareCaptionColumn(QWidget* panel)
{
    QList<QWidget*> captions;
    int width = 0;
    // The search also finds the forms of hidden panels, so the fields stay in place when another
    // kind's panel appears. Rows added without a caption have no label item and are skipped.
    for (QFormLayout* form : panel->findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                item->widget()->setMinimumWidth(0);
                captions << item->widget();
                width = std::max(width, item->widget()->sizeHint().width());
            }
    for (QWidget* caption : captions)
        caption->setMinimumWidth(width);
}

// The position of a name is the kind code stored in the record. TypeComboBoxClick turns a caption
// into a code by its index and ShowInput goes the other way, so the order must not change.
const QStringList TInputsForm::KindNames = {"Охранный", "Измерительный", "Счетный", "Электр. ключ"};

TInputsForm::TInputsForm(TCommForm* owner) : TInputsForm(owner, Layout) {}

TInputsForm::TInputsForm(TCommForm* owner, const TGuardFieldLayout& layout)
    : TInputEditBase(owner, layout),
      Edit2(ZoneUpDown),
      GuardFunctionList(GuardFunctListQel()),
      MeasureFuncList{"Измерение сопротивления", "Измерение напряжения"},
      MeasurePanel(new QWidget),
      Label13(new QLabel("Диапазон измерения")),
      BandCombo(new QComboBox),
      LimitLoMEdit(ThresholdEdit(this)),
      LimitHiMEdit(ThresholdEdit(this)),
      CountPanel(new QWidget),
      CountFields(new QWidget),
      AverageEdit(new QLineEdit),
      FrontEdit(new QComboBox),
      LimitCountLoEdit(ThresholdEdit(this)),
      LimitCountHiEdit(ThresholdEdit(this))
{
    setWindowTitle("Входы");
    Tag = KindInput;
    HelpContext = 18;
    AverageEdit->setMaxLength(4);
    MakeDigitsOnly(AverageEdit);
    FrontEdit->addItems({"Из ноля в единицу", "Из единицы в ноль"});

    auto* measure = new QFormLayout(MeasurePanel);
    measure->setContentsMargins(0, 0, 0, 0);
    measure->addRow(Label13, BandCombo);
    measure->addRow("Нижний порог", LimitLoMEdit);
    measure->addRow("Верхний порог", LimitHiMEdit);
    PanelLayout->addWidget(MeasurePanel);

    auto* countFields = new QFormLayout(CountFields);
    countFields->setContentsMargins(0, 0, 0, 0);
    countFields->addRow("Время усреднения, с", AverageEdit);
    countFields->addRow("Нижний порог", LimitCountLoEdit);
    countFields->addRow("Верхний порог", LimitCountHiEdit);
    auto* count = new QFormLayout(CountPanel);
    count->setContentsMargins(0, 0, 0, 0);
    count->addRow("Фронт сигнала", FrontEdit);
    count->addRow(CountFields);
    PanelLayout->addWidget(CountPanel);
    MeasurePanel->setVisible(false);
    CountPanel->setVisible(false);

    WatchChanges(MeasurePanel);
    WatchChanges(CountPanel);
    // Has to follow the last addRow, because only captions already in a form are measured.
    ShareCaptionColumn(Panel1);
    // The activated signal comes only from a choice by the user, so filling the list in code does
    // not count as a change of type.
    connect(TypeComboBox, &QComboBox::activated, this, [this] { TypeComboBoxClick(true); });
}

void TInputsForm::BindKind()
{
    GuardFunctionList = GuardFunctionListFor(DeviceType);
    // Measuring and counting inputs keep their texts in the measuring block.
    const bool measuring = MeasuringAllowed && BoundMeasure;
    const bool last = InputIndex == InputCount - 1;
    TypeComboBox->clear();
    TypeComboBox->addItem(KindNames[InputRecord::Guard]);
    if (measuring) {
        TypeComboBox->addItem(KindNames[InputRecord::Measuring]);
        // Counting is offered on the four inputs before the last: with 16 inputs these are indexes
        // 11 to 14, that is inputs 12 to 15. The last input gets the electronic key instead.
        if (InputCount - 6 < InputIndex && InputIndex < InputCount - 1)
            TypeComboBox->addItem(KindNames[InputRecord::Counting]);
        else if (last)
            TypeComboBox->addItem(KindNames[InputRecord::Key]);
    } else if (last) {
        TypeComboBox->addItem(KindNames[InputRecord::Key]);
    }
    TypeComboBoxClick(false);
}

void TInputsForm::TypeComboBoxClick(bool byUser)
{
    if (byUser) {
        const int kind = int(KindNames.indexOf(TypeComboBox->currentText()));
        if (kind < 0)
            return;
        // Only bits 0 and 1 change; the active flag in bit 2 and the higher bits stay as they
        // were.
        RecordCopy[InputRecord::KindByte] = quint8((RecordCopy[InputRecord::KindByte] & ~3) | kind);
    }
    const int kind = Kind();
    QString defaultName;
    FuncComboBox->clear();
    switch (kind) {
    case InputRecord::Guard:
        FuncComboBox->addItems(GuardFunctionList);
        defaultName = "  Зона " + InputNumber();
        break;
    case InputRecord::Measuring:
        Label13->setText(DeviceType == 14 || DeviceType == 21 ? "Тип датчика" : "Диапазон измерения");
        FuncComboBox->addItems(MeasureFuncList);
        defaultName = "Измерение " + InputNumber();
        break;
    case InputRecord::Counting:
        // The record keeps no counting function: only period measuring.
        FuncComboBox->addItem("Измерение периода");
        defaultName = " Счетный " + InputNumber();
        break;
    default:
        FuncComboBox->addItem("Электронный ключ");
        defaultName = "Электронный ключ";
    }
    GuardPanel->setVisible(kind == InputRecord::Guard);
    MeasurePanel->setVisible(kind == InputRecord::Measuring);
    CountPanel->setVisible(kind == InputRecord::Counting);
    // Selecting the first function is only a starting point: ShowInput at the end replaces it with
    // what the working copy holds. The function list must be filled before that, or the stored
    // function would have no entry to select.
    FuncComboBox->setCurrentIndex(0);
    if (byUser)
        SetDefaultName(defaultName);
    FuncComboBoxClick(byUser);
    ShowInput();
}

void TInputsForm::FunctionChosen(bool byUser)
{
    switch (Kind()) {
    case InputRecord::Guard:
        TInputEditBase::FunctionChosen(byUser);
        if (byUser) {
            // For a guard input bit 3 of the kind byte marks the active fire zone. Choosing that
            // function turns an active guard's 0x04 into 0x0C, another choice clears the bit
            // again. When the controls are merely being filled the bit is left alone.
            const bool fire = FuncComboBox->currentText() == kActiveFireName;
            RecordCopy[InputRecord::KindByte] = quint8((RecordCopy[InputRecord::KindByte] & ~0x08) | (fire ? 0x08 : 0));
        }
        return;
    case InputRecord::Measuring:
        FillBandCombo();
        break;
    case InputRecord::Counting:
        CountFields->setVisible(FuncComboBox->currentIndex() == 0);
        break;
    }
    if (byUser) {
        DelayInEdit->setText("0");
        DelayOutEdit->setText("0");
    }
}

void TInputsForm::FillBandCombo()
{
    const bool voltage = FuncComboBox->currentIndex() == 1;
    BandCombo->clear();
    if (DeviceType == 14 || DeviceType == 21) {
        // On these device types a three-wire sensor can be chosen only for resistance and only on
        // inputs 1 to 9 (indexes 0 to 8). Otherwise the single entry is fixed and the list
        // disabled.
        const bool twoWireOnly = voltage || InputIndex > 8;
        BandCombo->addItem("Двухпроводный");
        if (!twoWireOnly)
            BandCombo->addItem("Трехпроводный");
        BandCombo->setEnabled(!twoWireOnly);
    } else {
        BandCombo->addItems(voltage ? QStringList{"0-0.25V", "0-2.5V"} : QStringList{"0-250Ом", "100Ом - 2КОм"});
        BandCombo->setEnabled(true);
    }
    const int range = InputRecord(RecordCopy.data()).Range();
    // A stored range without an entry falls back to the first one. For example, range 1 on input
    // 12 of device type 14 shows the two-wire entry, and WriteMeasuring then stores 0.
    BandCombo->setCurrentIndex(range < BandCombo->count() ? range : 0);
}

QString TInputsForm::MeasureText(int offset) const
{
    return BoundMeasure ? TrimRight(NameSlot(BoundMeasure + offset).Raw()) : QString();
}

void TInputsForm::ShowInput()
{
    const int kind = Kind();
    // A kind this input does not offer shows no type at all.
    TypeComboBox->setCurrentIndex(TypeComboBox->findText(KindNames[kind]));
    const InputRecord copy(RecordCopy.data());
    switch (kind) {
    case InputRecord::Guard:
        ShowGuard();
        break;
    case InputRecord::Measuring:
        FuncComboBox->setCurrentIndex(copy.KindOption() ? 1 : 0);
        LimitLoMEdit->setText(MeasureText(InputMeasureRecord::LowTextOffset));
        LimitHiMEdit->setText(MeasureText(InputMeasureRecord::HighTextOffset));
        break;
    case InputRecord::Counting:
        AverageEdit->setText(QString::number(copy.AverageTime()));
        FrontEdit->setCurrentIndex(copy.KindOption() ? 1 : 0);
        LimitCountLoEdit->setText(MeasureText(InputMeasureRecord::LowTextOffset));
        LimitCountHiEdit->setText(MeasureText(InputMeasureRecord::HighTextOffset));
        break;
    }
    // Comes last because the measuring ranges depend on the function selected above. Passing false
    // keeps the fire bit and the delay edits from being reset.
    FunctionChosen(false);
}

void TInputsForm::WriteKind(TInputWork& work)
{
    const int kind = Kind();
    work.PutBits(InputRecord::KindByte, 0, 2, unsigned(kind));
    switch (kind) {
    case InputRecord::Guard:
        WriteGuard(work);
        // The bit was set in the working copy by FunctionChosen; here it is only carried over into
        // the work.
        work.PutBits(InputRecord::KindByte, 3, 1, (RecordCopy[InputRecord::KindByte] >> 3) & 1);
        break;
    case InputRecord::Measuring:
        WriteMeasuring(work);
        break;
    case InputRecord::Counting:
        WriteCounting(work);
        break;
    default:
        work.Name = NameOrDefault("Электронный ключ");
    }
}

void TInputsForm::WriteMeasuring(TInputWork& work)
{
    const QString name = NameOrDefault("Измерение " + InputNumber());
    // The scale and offset belong to the device: read, never written.
    const InputRecord live(BoundRecord);
    const quint16 zero = BoundMeasure ? InputMeasureRecord(BoundMeasure).ZeroCode() : 0;
    // Both thresholds are converted before any measuring field is put into the work, so a refused
    // one stops the write here. Without a measuring block the zero code is 0.
    const quint16 low = ThresholdCode(LimitLoMEdit, "Нижний порог", live.Scale(), live.Offset(), zero);
    const quint16 high = ThresholdCode(LimitHiMEdit, "Верхний порог", live.Scale(), live.Offset(), zero);
    work.Name = name;
    if (FuncComboBox->currentIndex() >= 0)
        work.PutBits(InputRecord::KindByte, 3, 1, unsigned(FuncComboBox->currentIndex()));
    // Range 1 sets bit 4 (0x10). An empty selection gives index -1, which counts as range 0.
    work.PutBits(InputRecord::KindByte, 4, 1, unsigned(std::max(0, BandCombo->currentIndex())));
    work.LowText = LimitLoMEdit->text();
    work.HighText = LimitHiMEdit->text();
    // The codes go low byte first: 300 (0x012C) becomes 0x2C in byte 2 and 0x01 in byte 3. The
    // typed texts are kept beside them because ShowInput displays the texts, not the codes.
    work.Put(2, 2, low);
    work.Put(4, 2, high);
}

void TInputsForm::WriteCounting(TInputWork& work)
{
    if (AverageEdit->text().isEmpty())
        AverageEdit->setText("0");
    qint64 average = 0;
    // The edit accepts four digits, up to 9999, so the limit has to be tested here. The largest
    // value, 3600 (0x0E10), fills bytes 0 and 1 as 0x10 and 0x0E.
    if (!ReadNumber(AverageEdit, &average) || average > 3600)
        RefuseField(AverageEdit, "Время усреднения", "Время усреднения не может превышать 3600 секунд (1 час)!");
    work.Name = NameOrDefault("Счетный " + InputNumber());
    work.Put(0, 2, quint32(average));
    if (FrontEdit->currentIndex() >= 0)
        work.PutBits(InputRecord::KindByte, 3, 1, unsigned(FrontEdit->currentIndex()));
    // Counting thresholds are stored as typed, with no conversion to a device code.
    work.LowText = LimitCountLoEdit->text();
    work.HighText = LimitCountHiEdit->text();
}
