/*
 * Edits one of sixteen inputs of a device and starts its calibration. BindInput takes working
 * copies of the input's 16-byte record and 76-byte measuring block; the kind and function handlers
 * change the kind byte of the copy and switch panels to match. Apply assembles a second, local
 * pair, checks it and only then writes to the caller's arrays, so a refused field leaves them
 * untouched. Calibration buttons first have pending edits applied and written, then queue a
 * command through the session engine. When the device's coefficients have come, TakeCoefficients
 * copies them in and, if limits were waiting for them, asks for another Apply.
 */
#include "models/older/InputsFormWuz.h"

#include "app/engine/SessionEngine.h"
#include "models/older/OlderModel.h"
#include "pages/FieldError.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/Records.h"
#include "protocol/Text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <bit>
#include <cmath>
#include <cstring>

namespace {
constexpr int kKindByte = InputRecord::KindByte;
// These are the values of the two low bits of the kind byte and also positions in KindNames.
constexpr int kGuard = 0, kMeasuring = 1, kCounting = 2, kKey = 3;
constexpr int kFireZone = 3;  // position of the fire zone in the guard list
// Four text slots in the measuring block, 17 bytes apart: 8, 25, 42 and 59, the last ending with
// the block at 76. Bytes 0-7 in front of them hold the two calibration points.
constexpr int kLowText = 42, kHighText = 59, kValue1Text = 8, kValue2Text = 25;
constexpr double kValueLimit = 16000000.0;
// Below the limit of a signed 32-bit number, so a checked period can be stored in one without
// loss.
constexpr qint64 kPeriodLimit = 100000000;

const char* const kAskApply = "Применить изменения перед калибровкой?";
const char* const kEqualPeriods = "Проверьте параметры калибровки! Период в первой точке не должен совпадать с "
                                  "периодом во второй точке!";
const char* const kConfirmTail = "\n\nУбедитесь, что шлейф находится в нормальном состоянии, и нажмите кнопку\n"
                                 "'Да' для продолжения. Для отказа от калибровки нажмите кнопку 'Нет'.";
const char* const kReferenceTail =
    "\n\nДля продолжения нажмите кнопку 'Да'.\nДля отказа от калибровки нажмите кнопку 'Нет'.";

// Keys of the number fields: what passes, and the keys typed for a decimal
// point on either keyboard layout, which become one where a point passes.
class KeyFilter : public QObject
{
public:
    // The flags say whether a decimal point and a minus sign may be typed. Keys are judged one at
    // a time, not the text as a whole, so the checks in Apply still decide what is a number.
    KeyFilter(QObject* parent, bool point, bool minus) : QObject(parent), point_(point), minus_(minus) {}
    // Returning true swallows the key; returning false lets the field handle it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Lets through keys that type nothing printable, such as arrows and Backspace, and Ctrl
        // shortcuts such as copy and paste.
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & Qt::ControlModifier))
            return false;
        const QChar c = text.at(0);
        // isDigit also accepts the digits of other scripts, which the number parsing is not meant
        // to meet, hence the ASCII bound.
        if (c.isDigit() && c.unicode() < 128)
            return false;
        const bool pointKey = c == ',' || c == '.' || c == QChar(0x044C) || c == QChar(0x044E);  // ь, ю
        if (pointKey && point_) {
            // insert() replaces a selection as typing would. The original key is then swallowed,
            // or its own character would follow the point.
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->insert(".");
            return true;
        }
        if (c == '-' && minus_) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->insert("-");
            return true;
        }
        // Reached by letters and by a point or minus key in a field that takes none.
        QApplication::beep();
        return true;
    }

private:
    bool point_, minus_;
};

// The leading decimal number of a text, 0 when it has none.
double LeadingNumber(const QString& text)
{
    // "12.5abc" gives 12.5, "1e3" gives 1 and "abc" gives 0. The C locale keeps the point as
    // separator whatever the system's language.
    static const QRegularExpression number("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)");
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? QLocale::c().toDouble(m.captured(0).trimmed()) : 0.0;
}

// A decimal number with a point, or nothing.
std::optional<double> Decimal(const QLineEdit* edit)
{
    // Unlike LeadingNumber, this accepts only a text that is a number as a whole, and tells an
    // empty field from a zero.
    if (edit->text().trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    // A text that converts to infinity or NaN counts as no number.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Callers go on as if the field were good after this call, so it relies on RefuseFieldText not
// returning.
[[noreturn]] void Fail(QLineEdit* edit, const QString& text)
{
    RefuseFieldText(edit, text);
}

// The slope is a divisor in LimitCode, so a zero or non-finite one means that limits cannot be
// converted yet.
bool Calibrated(float slope, float offset)
{
    return std::isfinite(slope) && slope != 0.0f && std::isfinite(offset);
}

// A measuring limit typed in the measured quantity, as the device code:
// (limit - offset, truncated) / slope + base.  An empty limit is none (code
// 0); a limit that cannot be converted is refused, never wrapped.
quint16 LimitCode(QLineEdit* field, const QString& caption, float slope, float offset, quint16 base)
{
    const QString text = field->text();
    if (text.trimmed().isEmpty())
        return 0;
    // Narrowed to float so that it is compared with the offset at the same precision. A text
    // without a leading number counts as 0.
    const float value = float(LeadingNumber(text));
    if (!Calibrated(slope, offset))
        RefuseField(field, caption,
                    "Коэффициент преобразования входа равен 0: откалибруйте вход, затем задайте порог!");
    // Written as a negation so that NaN would be refused too. It also guarantees that the
    // difference below is not negative before it becomes unsigned.
    if (!(value >= offset))
        RefuseField(field, caption, "Значение порога не может быть меньше " + QString::number(double(offset)) + "!");
    // Limit 25.7 with offset 5.5, slope 0.5 and base 100: the difference 20.2 is cut to 20, 20 /
    // 0.5 is 40, and the code is 140.
    const double difference = std::trunc(double(value) - double(offset));
    const double code = std::trunc(double(quint32(difference)) / double(slope) + base);
    // A negative slope can bring the code below 0 and a small one can carry it past 65535.
    if (!(code >= 0 && code <= 65535))
        RefuseField(field, caption, "Значение порога выходит за пределы кодов прибора (0-65535)!");
    return quint16(code);
}

void PutText(std::array<quint8, 76>& block, int offset, const QString& text)
{
    StrCopyPadded(text, block.data() + offset, InputMeasureRecord::TextWidth);
}

// Stores the bit pattern of the number, not its value rounded to an integer: 1.0 becomes
// 0x3F800000.
void PutFloat(quint8* at, float v)
{
    PutLe32(at, std::bit_cast<quint32>(v));
}

// The reverse of PutFloat. Going through an integer lets it read offsets such as 6 and 10 that are
// not aligned for a float.
float GetFloat(const quint8* at)
{
    return std::bit_cast<float>(GetLe32(at));
}
}  // namespace

// Adapts the common inputs form: own function names, a state line, the calibration group and key
// filters. It shows no input until BindInput.
TInputsFormWuz::TInputsFormWuz(TCommForm* owner)
    : TInputsForm(owner, WuzLayout),
      StateInfoLabel(new QLabel("Вход отключен")),
      CalibrPanel(new QGroupBox(" Калибровка ")),
      CalLabel1(new QLabel),
      CalLabel2(new QLabel),
      CalLabel3(new QLabel("Значение в 1 точке")),
      CalLabel4(new QLabel("Значение во 2 точке")),
      InValueEdit1(new QLineEdit),
      InValueEdit2(new QLineEdit),
      OutValueEdit1(new QLineEdit),
      OutValueEdit2(new QLineEdit),
      KalibrateMethod(new QComboBox),
      CalibrateBtn(new QPushButton("Калибровать")),
      CalibrateBtn2(new QPushButton)
{
    setObjectName("InputsFormWuz");
    GuardFunctListQel = WuzZoneFunctionNames();
    GuardFunctListQel.last() = "Внеочередная передача";
    GuardFunctionList = GuardFunctListQel;
    Label13->setText("Тип датчика");
    // The label is found by its text, so a change of that caption in the base form would leave it
    // unchanged here.
    for (QLabel* label : GuardPanel->findChildren<QLabel*>())
        if (label->text() == "Порог, %")
            label->setText("Порог сработки (%)");
    ShareCaptionColumn(Panel1);
    StateInfoLabel->setWordWrap(true);
    if (auto* top = qobject_cast<QVBoxLayout*>(layout()))
        top->insertWidget(1, StateInfoLabel);

    // Nine characters are just enough for the largest period, 100000000.
    InValueEdit1->setMaxLength(9);
    InValueEdit2->setMaxLength(9);
    OutValueEdit1->setMaxLength(16);
    OutValueEdit2->setMaxLength(16);
    // The position in this list is stored as bit 5 of the kind byte, so the order must stay.
    KalibrateMethod->addItems({"По введенным параметрам", "По эталону"});
    auto* grid = new QGridLayout(CalibrPanel);
    grid->addWidget(KalibrateMethod, 0, 0, 1, 2);
    grid->addWidget(CalLabel1, 1, 0);
    grid->addWidget(InValueEdit1, 1, 1);
    grid->addWidget(CalLabel2, 2, 0);
    grid->addWidget(InValueEdit2, 2, 1);
    grid->addWidget(CalLabel3, 3, 0);
    grid->addWidget(OutValueEdit1, 3, 1);
    grid->addWidget(CalLabel4, 4, 0);
    grid->addWidget(OutValueEdit2, 4, 1);
    // The two calibration buttons side by side, each half of the row.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CalibrateBtn, 1);
    buttons->addWidget(CalibrateBtn2, 1);
    grid->addLayout(buttons, 5, 0, 1, 2);
    PanelLayout->addWidget(CalibrPanel);
    WatchChanges(CalibrPanel);

    // Whole numbers; decimals with a point; limits and values with a sign.
    for (QLineEdit* e : {DelayInEdit, DelayOutEdit, SetDelayEdit, ResetDelayEdit, LimitNomEdit, AverageEdit})
        e->installEventFilter(new KeyFilter(this, false, false));
    // Resistance, voltage and period are not negative, so no minus is let in. The fields also
    // serve whole periods, where ApplyCounting refuses a point that was typed.
    for (QLineEdit* e : {InValueEdit1, InValueEdit2})
        e->installEventFilter(new KeyFilter(this, true, false));
    for (QLineEdit* e : {LimitLoMEdit, LimitHiMEdit, LimitCountLoEdit, LimitCountHiEdit, OutValueEdit1, OutValueEdit2})
        e->installEventFilter(new KeyFilter(this, true, true));

    // Removes the connections the base form made from this list to itself; otherwise its handler
    // would run beside the one connected next.
    disconnect(TypeComboBox, nullptr, this, nullptr);
    connect(TypeComboBox, &QComboBox::activated, this, [this] { TypeComboBoxClickWuz(true); });
    connect(KalibrateMethod, &QComboBox::activated, this, [this] {
        UpdateCalibrationPanel(CalibrationMode());
        Modified = true;
    });
    // Only the display changes here; the record's active bit follows in Apply.
    connect(UseCheckBox, &QCheckBox::clicked, this, [this] {
        StateInfoLabel->setVisible(!UseCheckBox->isChecked());
        UpdateCalibrationPanel(CalibrationMode());
    });
    // One button serves several commands: SetButtons stores the method that fits the current kind
    // and method, and the click calls whatever is stored at that moment.
    connect(CalibrateBtn, &QPushButton::clicked, this, [this] {
        if (firstAction_)
            (this->*firstAction_)();
    });
    connect(CalibrateBtn2, &QPushButton::clicked, this, [this] {
        if (secondAction_)
            (this->*secondAction_)();
    });
}

// ---- binding ---------------------------------------------------------------------------

void TInputsFormWuz::BindInput(const quint8* partitionNames, QTreeWidgetItem* node, int deviceType,
                               bool measuringAllowed, int, const quint8* setTypeNames, quint8* buttonSetTypes,
                               const TZoneFunctionCodes& zoneFunctions, int inputCount, int inputIndex,
                               quint8* nameSlots, quint8* measures, quint8* records)
{
    // Refuses before any member is changed. The arrays must have room for sixteen inputs, since
    // the records of other inputs are read and written as well.
    if (!nameSlots || !records || !measures || inputIndex < 0 || inputIndex >= 16)
        throw TEditError("Некорректный указатель на конфигурацию");
    nameSlots_ = nameSlots;
    measures_ = measures;
    thresholdsPending_ = false;
    records_ = records;
    // The copy and the index are filled before the base class runs, because BindKind and ShowInput
    // read them.
    std::memcpy(MeasureCopy.data(), measures + 76 * inputIndex, MeasureCopy.size());
    InputIndex = inputIndex;
    TInputEditBase::BindInput(partitionNames, node, records + 16 * inputIndex, measures + 76 * inputIndex,
                              nameSlots + NameSlot::Size * inputIndex, inputIndex, inputCount, zoneFunctions,
                              buttonSetTypes, setTypeNames, 0, measuringAllowed, deviceType);
    // Partition and zone number are not the user's choice here: the zone is the input's index plus
    // one.
    PartNamesCombo->setEnabled(false);
    ZoneUpDown->setEnabled(false);
    ZoneUpDown->setValue(inputIndex + 1);

    // The partner of a three-wire input eight places lower serves that input.
    const quint8* lower = inputIndex >= 8 ? records + 16 * (inputIndex - 8) : nullptr;
    // The kind is tested first because bit 4 means three-wire only for a measuring input; for a
    // counting one it selects pulse counting. Input index 10 looks at the record of index 2.
    const bool partner = lower && (lower[kKindByte] & 3) == kMeasuring && (lower[kKindByte] & 0x10);
    const bool active = UseCheckBox->isChecked() && !partner;
    UseCheckBox->setChecked(active);
    // Keeps the copy in step with the check box. The caller's record is not touched before an
    // Apply.
    RecordCopy[kKindByte] = quint8((RecordCopy[kKindByte] & ~0x04) | (active ? 0x04 : 0));
    Panel1->setVisible(active);
    StateInfoLabel->setText("Вход отключен");
    UseCheckBox->setVisible(true);
    if (partner) {
        // The lower input has index inputIndex - 8, and its number as shown to the user is one
        // more: index 10 names input 3.
        const QString n = QString::number(inputIndex - 7);
        StateInfoLabel->setText("Вход участвует в 3х проводной схеме совместно со входом " + n +
                                ".\n Если хотите его использовать, отключите трехпроводный режим у входа " + n + ".");
        // Without the check box the user cannot switch on an input whose terminals serve another
        // one.
        UseCheckBox->setVisible(false);
    }
    StateInfoLabel->setVisible(!active);
    KalibrateMethod->setCurrentIndex((RecordCopy[kKindByte] >> 5) & 1);
    UpdateCalibrationPanel(CalibrationMode());
    if (BoundNode)
        SetNodeActive(BoundNode, active);
    // Comes last because filling the fields may have marked the form as modified.
    Modified = false;
}

void TInputsFormWuz::Revert()
{
    // Binds again with the stored arguments, which reloads both copies from the caller's arrays
    // and drops what was typed. The zero fills a parameter that is not read.
    if (records_)
        BindInput(PartitionNames, BoundNode, DeviceType, MeasuringAllowed, 0, SetTypeNames, ButtonSetTypes,
                  ZoneFunctions, InputCount, InputIndex, nameSlots_, measures_, records_);
}

void TInputsFormWuz::BindKind()
{
    GuardFunctionList = GuardFunctListQel;
    TypeComboBox->clear();
    TypeComboBox->addItem(KindNames[kGuard]);
    TypeComboBox->addItem(KindNames[kMeasuring]);
    // Counting is offered on inputs 12, 14 and 15 and the key on input 16 only. A list position is
    // therefore not a kind: on input 16 the key is at position 2, while its kind is 3.
    if (InputIndex == 11 || InputIndex == 13 || InputIndex == 14)
        TypeComboBox->addItem(KindNames[kCounting]);
    if (InputIndex == 15)
        TypeComboBox->addItem(KindNames[kKey]);
    // A stored kind that this input does not offer is not found and selects nothing; SelectedKind
    // then answers guard, and the copy takes that kind.
    TypeComboBox->setCurrentIndex(TypeComboBox->findText(KindNames[Kind()]));
    TypeComboBoxClickWuz(false);
}

// Goes by the text because the list leaves out kinds, and falls back to guard when nothing is
// selected.
int TInputsFormWuz::SelectedKind() const
{
    const int kind = int(KindNames.indexOf(TypeComboBox->currentText()));
    return kind < 0 ? kGuard : kind;
}

// Reduces kind and function to the number UpdateCalibrationPanel switches on: 0 guard, 1
// resistance, 2 voltage, 3 period, 4 pulses, 5 key.
int TInputsFormWuz::CalibrationMode() const
{
    const int function = std::max(0, FuncComboBox->currentIndex());
    switch (SelectedKind()) {
    case kMeasuring:
        return function == 1 ? 2 : 1;
    case kCounting:
        return function == 1 ? 4 : 3;
    case kKey:
        return 5;
    default:
        return 0;
    }
}

// ---- kinds and functions -----------------------------------------------------------------

void TInputsFormWuz::TypeComboBoxClickWuz(bool byUser)
{
    // The other bytes of the record stay: the new kind's fields show what
    // they hold.
    const int kind = SelectedKind();
    // Replaces only the two kind bits: an active measuring input, 0x05, becomes an active guard
    // input, 0x04.
    RecordCopy[kKindByte] = quint8((RecordCopy[kKindByte] & ~3) | kind);
    FuncComboBox->clear();
    QString defaultName;
    switch (kind) {
    case kGuard:
        FuncComboBox->addItems(GuardFunctListQel);
        defaultName = "  Зона " + InputName();
        break;
    case kMeasuring:
        FuncComboBox->addItems(MeasureFuncList);
        defaultName = "Измерение " + InputName();
        break;
    case kCounting:
        FuncComboBox->addItems({"Измерение периода", "Подсчет импульсов"});
        defaultName = " Счетный " + InputName();
        break;
    default:
        FuncComboBox->addItem("Электронный ключ");
        defaultName = "Электронный ключ";
    }
    GuardPanel->setVisible(kind == kGuard);
    MeasurePanel->setVisible(kind == kMeasuring);
    CountPanel->setVisible(kind == kCounting);
    // Selects the first function for now. After a change by the user it is the one that counts; on
    // binding, ShowInput selects the stored one.
    FuncComboBox->setCurrentIndex(0);
    if (byUser)
        SetDefaultName(defaultName);
    // Has to run before ShowInput: for a user's choice it writes the function bits into the copy,
    // and ShowInput reads the function back from there.
    FunctionChosen(byUser);
    ShowInput();
    UpdateCalibrationPanel(CalibrationMode());
    if (byUser)
        Modified = true;
}

// With byUser false it only adjusts the controls to the record; with true it also stores the
// function in the copy.
void TInputsFormWuz::FunctionChosen(bool byUser)
{
    switch (Kind()) {
    case kGuard:
        if (byUser) {
            TInputEditBase::FunctionChosen(true);
            RecordCopy[kKindByte] &= quint8(~0x08);  // no function of this list is the active fire zone
        }
        break;
    case kMeasuring:
        // Bit 3 set means voltage for a measuring input. The same bit is the edge for a counting
        // one, so these bits are only meaningful together with the kind.
        if (byUser)
            RecordCopy[kKindByte] = quint8((RecordCopy[kKindByte] & ~0x08) | (FuncComboBox->currentIndex() == 1 ? 0x08 : 0));
        FillSensorTypes();
        break;
    case kCounting:
        // For a counting input the function is in bit 4: set for pulses, clear for the period.
        if (byUser)
            RecordCopy[kKindByte] = quint8((RecordCopy[kKindByte] & ~0x10) | (FuncComboBox->currentIndex() == 1 ? 0x10 : 0));
        CountFields->setVisible(FuncComboBox->currentIndex() == 0);
        break;
    }
    // A new function starts without delays, whatever the kind.
    if (byUser) {
        DelayInEdit->setText("0");
        DelayOutEdit->setText("0");
        UpdateCalibrationPanel(CalibrationMode());
    }
}

// Three-wire only for resistance on inputs 1-8.
void TInputsFormWuz::FillSensorTypes()
{
    // A three-wire input needs the input eight places higher as its partner, which inputs 9-16 do
    // not have.
    const bool choice = FuncComboBox->currentIndex() == 0 && InputIndex < 8;
    if (BandCombo->count() != 2) {
        BandCombo->clear();
        BandCombo->addItems({"Двухпроводный", "Трехпроводный"});
    }
    // ApplyMeasuring reads a disabled list as two-wire, so the stored three-wire bit is dropped at
    // the next Apply when the choice is not available.
    BandCombo->setEnabled(choice);
    BandCombo->setCurrentIndex(choice ? (RecordCopy[kKindByte] >> 4) & 1 : 0);
}

QString TInputsFormWuz::BlockText(int offset) const
{
    // The cast is needed only because NameSlot takes a writable pointer; nothing is written here.
    return TrimRight(NameSlot(const_cast<quint8*>(MeasureCopy.data()) + offset).Raw()).trimmed();
}

// Fills the controls from the two copies. Apply calls it too, so that the fields show what was
// stored and not what was typed.
void TInputsFormWuz::ShowInput()
{
    const int kind = Kind();
    TypeComboBox->setCurrentIndex(TypeComboBox->findText(KindNames[kind]));
    const quint8 flags = RecordCopy[kKindByte];
    // Four decimals with a point. Apply parses the shown text again, so a stored 1.23456 appears
    // as 1.2346 and is stored that way next time.
    const auto point = [](float v) { return QLocale::c().toString(double(v), 'f', 4); };
    switch (kind) {
    case kGuard:
        ShowGuard();
        break;
    case kMeasuring:
        FuncComboBox->setCurrentIndex((flags >> 3) & 1);
        LimitLoMEdit->setText(BlockText(kLowText));
        LimitHiMEdit->setText(BlockText(kHighText));
        // For a measuring input the first eight bytes of the block are two floats; for a counting
        // input the same bytes are two 32-bit integers.
        InValueEdit1->setText(point(GetFloat(MeasureCopy.data())));
        InValueEdit2->setText(point(GetFloat(MeasureCopy.data() + 4)));
        OutValueEdit1->setText(BlockText(kValue1Text));
        OutValueEdit2->setText(BlockText(kValue2Text));
        break;
    case kCounting:
        // Bytes 0-1 hold the averaging time of a counting input.
        AverageEdit->setText(QString::number(GetLe16(RecordCopy.data())));
        FrontEdit->setCurrentIndex((flags >> 3) & 1);
        LimitCountLoEdit->setText(BlockText(kLowText));
        LimitCountHiEdit->setText(BlockText(kHighText));
        FuncComboBox->setCurrentIndex((flags >> 4) & 1);
        InValueEdit1->setText(IntToAnsiString(qint32(GetLe32(MeasureCopy.data()))));
        InValueEdit2->setText(IntToAnsiString(qint32(GetLe32(MeasureCopy.data() + 4))));
        OutValueEdit1->setText(BlockText(kValue1Text));
        OutValueEdit2->setText(BlockText(kValue2Text));
        break;
    default:
        break;
    }
    // The function list is set by now, and the controls that depend on it can follow. False keeps
    // the copy from being changed.
    FunctionChosen(false);
}

// ---- the calibration group -------------------------------------------------------------

void TInputsFormWuz::SetButtons(const QString& first, void (TInputsFormWuz::*firstAction)(), const QString& second,
                                void (TInputsFormWuz::*secondAction)())
{
    // A null action hides its button, so a caller passes an empty caption with it.
    CalibrateBtn->setText(first);
    firstAction_ = firstAction;
    CalibrateBtn->setVisible(firstAction != nullptr);
    CalibrateBtn2->setText(second);
    secondAction_ = secondAction;
    CalibrateBtn2->setVisible(secondAction != nullptr);
}

void TInputsFormWuz::UpdateCalibrationPanel(int mode)
{
    CalibrateBtn->setEnabled(true);
    const bool active = UseCheckBox->isChecked();
    // These two helpers treat each pair of fields and its captions as a unit, since the methods
    // need them separately.
    const auto points = [this](bool shown) {
        for (QWidget* w : {static_cast<QWidget*>(CalLabel1), static_cast<QWidget*>(CalLabel2),
                           static_cast<QWidget*>(InValueEdit1), static_cast<QWidget*>(InValueEdit2)})
            w->setVisible(shown);
    };
    const auto values = [this](bool shown) {
        for (QWidget* w : {static_cast<QWidget*>(CalLabel3), static_cast<QWidget*>(CalLabel4),
                           static_cast<QWidget*>(OutValueEdit1), static_cast<QWidget*>(OutValueEdit2)})
            w->setVisible(shown);
    };
    switch (mode) {
    case 0:
        CalibrPanel->setVisible(active);
        // A fire zone is calibrated in two states of its loop, normal and shorted, and so gets two
        // buttons.
        if (FuncComboBox->currentIndex() == kFireZone)
            SetButtons("Калибровать на норму", &TInputsFormWuz::CalibrateBtnClick, "Калибровать на КЗ",
                       &TInputsFormWuz::CalibrateShortClick);
        else
            SetButtons("Калибровать", &TInputsFormWuz::CalibrateBtnClick, QString(), nullptr);
        points(false);
        values(false);
        KalibrateMethod->setVisible(false);
        break;
    case 1:
    case 2: {
        CalibrPanel->setVisible(active);
        // With a reference the input values come from what is connected to the device, so the
        // fields for them are hidden, and ApplyMeasuring skips the range check of hidden fields.
        // The values to show are needed either way.
        const bool reference = KalibrateMethod->currentIndex() == 1;
        points(!reference);
        values(true);
        if (reference)
            SetButtons("Калибровать в 1 точке", &TInputsFormWuz::CalibratePoint1Click, "Калибровать во 2 точке",
                       &TInputsFormWuz::CalibratePoint2Click);
        else
            SetButtons("Калибровать", &TInputsFormWuz::CalibrateByParametersClick, QString(), nullptr);
        CalLabel1->setText(mode == 1 ? "Сопротивление в 1 точке" : "Напряжение в 1 точке");
        CalLabel2->setText(mode == 1 ? "Сопротивление во 2 точке" : "Напряжение во 2 точке");
        KalibrateMethod->setVisible(true);
        break;
    }
    // The period has a single method: both points are typed and sent with one command.
    case 3:
        CalibrPanel->setVisible(active);
        points(true);
        values(true);
        CalLabel1->setText("Период в 1 точке, мкс");
        CalLabel2->setText("Период во 2 точке, мкс");
        SetButtons("Калибровать", &TInputsFormWuz::CalibratePeriodClick, QString(), nullptr);
        KalibrateMethod->setVisible(false);
        break;
    // There is nothing to calibrate, so the whole group goes and its buttons lose their actions.
    default:  // pulses, key
        CalibrPanel->setVisible(false);
        SetButtons(QString(), nullptr, QString(), nullptr);
        KalibrateMethod->setVisible(false);
        if (mode == 5) {
            points(false);
            values(false);
        }
        break;
    }
}

bool TInputsFormWuz::CalibrationGroupShown() const
{
    // isHidden tells whether the group was hidden on purpose; isVisible would also be false
    // whenever the page itself is not on screen.
    return UseCheckBox->isChecked() && !CalibrPanel->isHidden();
}

// True means there was nothing to apply and the caller may calibrate now. False means it must
// stop: either the calibration is dropped, or the handler, which is the same click method, runs
// again once the write is finished and finds Modified cleared by Apply.
bool TInputsFormWuz::ApplyBeforeCalibration(const std::function<void()>& handler)
{
    if (!Modified)
        return true;
    TSessionEngine* main = Main();
    // A refusal keeps the edits in the form and drops the calibration.
    if (!main || !main->Ui->AskYesNo(kAskApply))
        return false;
    // The flag lets ApplyMeasuring postpone limits that cannot be converted yet. It is taken back
    // on both ways out, or a later ordinary Apply would postpone them too.
    try {
        forCalibration_ = true;
        Apply();
        forCalibration_ = false;
    } catch (const TEditError& e) {
        forCalibration_ = false;
        main->Ui->ShowMessage(e.Text);
        return false;
    }
    // The calibration follows the write of the applied input, and only it:
    // without a write under way (nothing could be written) it is dropped.
    if (main->ConfigQueue.IsEmpty() || !main->OnQueueEmpty)
        return false;
    // The form may be gone by the time the queue is empty, so the callback holds a pointer that
    // turns null with it.
    const QPointer<TInputsFormWuz> self(this);
    // The callback set by the write is kept and run first; only afterwards is the form tested, as
    // that callback might have closed it.
    const std::function<void()> written = main->OnQueueEmpty;
    main->OnQueueEmpty = [self, written, handler] {
        if (written)
            written();
        if (self)
            handler();
    };
    return false;
}

// Asks, logs in and queues one calibration command. The step is only remembered in the form, the
// sub-code is what is sent: 0 normal, 1 short circuit, 2 and 3 the reference points, 4 typed
// parameters.
void TInputsFormWuz::SendCalibration(int step, int subCode, const QString& question)
{
    TSessionEngine* main = Main();
    if (!main)
        return;
    // An empty question means that no confirmation is wanted.
    if (!question.isEmpty() && !main->Ui->AskYesNo(question)) {
        CalibrationDone();
        return;
    }
    // Both buttons stay off until CalibrationDone, so a second command cannot be started over the
    // first.
    CalibrateBtn->setEnabled(false);
    CalibrateBtn2->setEnabled(false);
    // Read before the command is queued, since afterwards the queue is never empty. It decides
    // below whether the sending has to be started here.
    const bool idleQueue = main->ConfigQueue.IsEmpty();
    // A refused or cancelled login leaves nothing queued.
    if (!main->BeginSession()) {
        CalibrationDone();
        return;
    }
    CalibrationStep = step;
    // The input goes out by its index from 0, not by the number shown to the user.
    main->QueueCommand(CmdCalibrate, quint8(subCode), quint8(InputIndex));
    // Drops the callback of the write before it, which must not run again when this command is
    // finished.
    main->OnQueueEmpty = nullptr;
    // If commands were already waiting, the head of the queue is not sent a second time.
    if (main->AccessCode != 0 && idleQueue)
        main->SendQueueHead();
}

// Ends the locked state that SendCalibration began; it is also used when the question is declined
// or the login fails.
void TInputsFormWuz::CalibrationDone()
{
    CalibrateBtn->setEnabled(true);
    CalibrateBtn2->setEnabled(true);
}

// Passes itself as the handler to repeat, as the other click methods do. A fire zone gets step 3
// and other guard inputs step 0, with the same sub-code.
void TInputsFormWuz::CalibrateBtnClick()
{
    if (!ApplyBeforeCalibration([this] { CalibrateBtnClick(); }))
        return;
    const bool fire = SelectedKind() == kGuard && FuncComboBox->currentIndex() == kFireZone;
    SendCalibration(fire ? 3 : 0, 0,
                    (fire ? "Производится калибровка пожарного входа №" : "Производится калибровка входа №") +
                        InputName() + kConfirmTail);
}

// The second state of a fire zone, with its loop closed: step 4, sub-code 1.
void TInputsFormWuz::CalibrateShortClick()
{
    if (!ApplyBeforeCalibration([this] { CalibrateShortClick(); }))
        return;
    SendCalibration(4, 1,
                    "Производится калибровка пожарного входа №" + InputName() +
                        " на КЗ.\n\nУбедитесь, что шлейф находится в замкнутом состоянии, и нажмите кнопку\n"
                        "'Да' для продолжения. Для отказа от калибровки нажмите кнопку 'Нет'.");
}

void TInputsFormWuz::CalibratePoint1Click()
{
    if (!ApplyBeforeCalibration([this] { CalibratePoint1Click(); }))
        return;
    // The wording is chosen by the text of the function, so it depends on the exact name in
    // MeasureFuncList.
    const bool voltage = FuncComboBox->currentText() == "Измерение напряжения";
    SendCalibration(1, 2,
                    (voltage ? "Подайте эталонное напряжение 1 на вход №" : "Подключите эталонный резистор 1 на вход №") +
                        InputName() + kReferenceTail);
}

// The second point has its own step and sub-code, 2 and 3, so the points can be taken one at a
// time.
void TInputsFormWuz::CalibratePoint2Click()
{
    if (!ApplyBeforeCalibration([this] { CalibratePoint2Click(); }))
        return;
    const bool voltage = FuncComboBox->currentText() == "Измерение напряжения";
    SendCalibration(2, 3,
                    (voltage ? "Подайте эталонное напряжение 2 на вход №" : "Подключите эталонный резистор 2 на вход №") +
                        InputName() + kReferenceTail);
}

// No question is asked, as nothing has to be connected: the two points were typed and are part of
// the applied block.
void TInputsFormWuz::CalibrateByParametersClick()
{
    if (!ApplyBeforeCalibration([this] { CalibrateByParametersClick(); }))
        return;
    SendCalibration(1, 4, QString());
}

// Sends the same command as the typed method of a measuring input; the input's kind tells them
// apart.
void TInputsFormWuz::CalibratePeriodClick()
{
    if (!ApplyBeforeCalibration([this] { CalibratePeriodClick(); }))
        return;
    SendCalibration(1, 4, QString());
}

void TInputsFormWuz::TakeCoefficients()
{
    // Only a measuring input gets its coefficients from the device. For a counting one,
    // ApplyCounting computes those bytes itself.
    if (!BoundRecord || Kind() != kMeasuring)
        return;
    // The slope and offset are the device's: what it now holds replaces the
    // copy, so that an Apply neither converts with nor writes back the old.
    std::memcpy(RecordCopy.data() + 6, BoundRecord + 6, 8);
    // Limits that were put off can be converted now. Marking the form as modified makes their
    // codes part of the next Apply; if the coefficients are still unusable, they go on waiting.
    if (thresholdsPending_ && Calibrated(GetFloat(RecordCopy.data() + 6), GetFloat(RecordCopy.data() + 10))) {
        thresholdsPending_ = false;
        Modified = true;
    }
}

// ---- apply --------------------------------------------------------------------------------

// The values to show: numbers within +-16000000; an empty one is 0.
void TInputsFormWuz::CheckValues()
{
    for (QLineEdit* edit : {OutValueEdit1, OutValueEdit2}) {
        const std::optional<double> v = edit->text().trimmed().isEmpty() ? 0.0 : Decimal(edit);
        // A text such as "12abc" is refused here, so the later reading of leading numbers meets
        // whole numbers or empty fields only.
        if (!v || std::fabs(*v) > kValueLimit)
            Fail(edit, "Ошибка параметра 'Значение в  точке':\nЗначение параметра должно находиться в пределах "
                       "+-16000000.0!");
    }
}

// Works on the local pair that Apply passes in; a field that is refused leaves the method before
// anything reaches the caller's arrays.
void TInputsFormWuz::ApplyMeasuring(std::array<quint8, 16>& record, std::array<quint8, 76>& block, QString& name)
{
    const bool voltage = FuncComboBox->currentIndex() == 1;
    name = NameOrDefault("Измерение " + InputName());
    // With the reference method the fields are hidden and may hold anything, so they are not
    // checked.
    if (!InValueEdit1->isHidden()) {
        for (QLineEdit* edit : {InValueEdit1, InValueEdit2}) {
            // An empty or unreadable text becomes -1 and fails the same range test as a number
            // that is too small.
            const double v = Decimal(edit).value_or(-1);
            if (v < 0 || v > (voltage ? 4 : 240))
                Fail(edit, voltage ? "Ошибка параметра!\nЗначение напряжения должно находиться в пределах 0-4 В !"
                                   : "Ошибка параметра!\nЗначение сопротивления должно находиться в пределах 0-240 Ом !");
        }
    }
    CheckValues();
    const int sensor = BandCombo->isEnabled() ? std::max(0, BandCombo->currentIndex()) : 0;
    const int method = std::max(0, KalibrateMethod->currentIndex());
    // Clears bits 3-5 and sets them anew: an active measuring input, 0x05, with three wires and
    // the reference method becomes 0x05 | 0x10 | 0x20 = 0x35.
    record[kKindByte] = quint8((record[kKindByte] & ~0x38) | (voltage ? 0x08 : 0) | (sensor << 4) | (method << 5));
    const float slope = GetFloat(record.data() + 6);
    const float offset = GetFloat(record.data() + 10);
    const quint16 base = GetLe16(block.data());
    // Before a calibration the limits cannot become codes yet: applied so
    // that the calibration can run, they are kept as texts, their codes
    // stay, and the editor asks to apply them once the device's
    // coefficients have come (TakeCoefficients).
    thresholdsPending_ = forCalibration_ && !Calibrated(slope, offset) &&
                         !(LimitLoMEdit->text().trimmed().isEmpty() && LimitHiMEdit->text().trimmed().isEmpty());
    // Both limits are converted before either code is stored, so a refused upper limit does not
    // leave a new lower one behind.
    if (!thresholdsPending_) {
        const quint16 low = LimitCode(LimitLoMEdit, "Нижний порог", slope, offset, base);
        const quint16 high = LimitCode(LimitHiMEdit, "Верхний порог", slope, offset, base);
        PutLe16(record.data() + 2, low);
        PutLe16(record.data() + 4, high);
    }
    // The limits are also kept as typed, because the codes are truncated and would not give the
    // same text back.
    PutText(block, kLowText, LimitLoMEdit->text());
    PutText(block, kHighText, LimitHiMEdit->text());
    const std::optional<double> p1 = Decimal(InValueEdit1), p2 = Decimal(InValueEdit2);
    // The points are stored as a pair: if either text is not a number, which can happen while the
    // fields are hidden, both stored values stay.
    if (p1 && p2) {
        PutFloat(block.data(), float(*p1));
        PutFloat(block.data() + 4, float(*p2));
    }
    PutText(block, kValue1Text, OutValueEdit1->text());
    PutText(block, kValue2Text, OutValueEdit2->text());
}

void TInputsFormWuz::ApplyCounting(std::array<quint8, 16>& record, std::array<quint8, 76>& block, QString& name)
{
    name = NameOrDefault("Счетный " + InputName());
    // The field itself is filled, so the user sees the value that is used.
    if (AverageEdit->text().isEmpty())
        AverageEdit->setText("0");
    bool ok = false;
    qint64 average = AverageEdit->text().toLongLong(&ok);
    if (!ok)
        average = 0;
    // 3600 also fits the 16 bits in which the time is stored.
    if (average < 0 || average > 3600)
        Fail(AverageEdit, "Ошибка параметра 'Время усреднения':\nВремя усреднения не может превышать 3600 секунд (1 час)!");
    qint64 periods[2];
    const char* const captions[2] = {"Период в 1 точке, мкс", "Период во 2 точке, мкс"};
    QLineEdit* const edits[2] = {InValueEdit1, InValueEdit2};
    for (int k = 0; k < 2; ++k) {
        // Only whole microseconds are read: an empty text or "12.5" does not convert, becomes -1
        // and is refused.
        periods[k] = edits[k]->text().trimmed().toLongLong(&ok);
        if (!ok)
            periods[k] = -1;
        if (periods[k] < 0 || periods[k] > kPeriodLimit)
            Fail(edits[k], QString("Ошибка параметра '") + captions[k] +
                               "':\nЗначение параметра должно находиться в пределах 0-100000000 мкс!");
    }
    CheckValues();

    // The record of a counting input holds the averaging time in bytes 0-1, then three floats: the
    // first period at 2, the slope at 6 and the first value at 10.
    PutLe16(record.data(), quint16(average));
    const int edge = std::max(0, FrontEdit->currentIndex());
    const int mode = std::max(0, FuncComboBox->currentIndex());
    // Bit 3 is the edge and bit 4 the function; the kind and active bits are outside the mask and
    // stay.
    record[kKindByte] = quint8((record[kKindByte] & ~0x18) | (edge << 3) | (mode << 4));
    PutText(block, kLowText, LimitCountLoEdit->text());
    PutText(block, kHighText, LimitCountHiEdit->text());
    PutLe32(block.data(), quint32(qint32(periods[0])));
    PutLe32(block.data() + 4, quint32(qint32(periods[1])));
    PutText(block, kValue1Text, OutValueEdit1->text());
    PutText(block, kValue2Text, OutValueEdit2->text());
    const double value1 = LeadingNumber(OutValueEdit1->text());
    PutFloat(record.data() + 2, float(periods[0]));
    PutFloat(record.data() + 10, float(value1));
    if (periods[0] != periods[1]) {
        const double value2 = LeadingNumber(OutValueEdit2->text());
        // Value per microsecond: periods 1000 and 3000 with values 10 and 50 give 40 / 2000 =
        // 0.02.
        PutFloat(record.data() + 6, float((value2 - value1) / double(periods[1] - periods[0])));
    } else if (CalibrationGroupShown()) {
        // Two equal points give no slope: it stays as it was, and the user
        // is told; the rest applies.
        equalPeriods_ = true;
    }
}

// Checks and assembles first, then stores, then refreshes the form, and informs the listeners
// last.
void TInputsFormWuz::Apply()
{
    if (!BoundRecord || !BoundName || !records_)
        return;
    // Local copies, because a refused field throws halfway through; RecordCopy and MeasureCopy
    // then still hold the last good state.
    std::array<quint8, 16> record = RecordCopy;
    std::array<quint8, 76> block = MeasureCopy;
    const bool active = UseCheckBox->isChecked();
    record[kKindByte] = quint8((record[kKindByte] & ~0x04) | (active ? 0x04 : 0));
    Panel1->setVisible(active);
    QString name;
    // Stays -1 for kinds that have no button setting, and nothing is stored for them.
    int buttonSetType = -1;
    const int kind = Kind();
    switch (kind) {
    case kGuard: {
        // The base class fills this from the guard fields. If it sets no name, the one in the name
        // field is taken.
        TInputWork work;
        work.Bytes = record;
        WriteGuard(work);
        record = work.Bytes;
        name = work.Name.value_or(NameEdit->text());
        buttonSetType = work.ButtonSetType;
        break;
    }
    case kMeasuring:
        ApplyMeasuring(record, block, name);
        break;
    case kCounting:
        // Set only by ApplyCounting when two equal points give no slope, so it is cleared first;
        // the message does not stop the Apply.
        equalPeriods_ = false;
        ApplyCounting(record, block, name);
        if (equalPeriods_) {
            if (TSessionEngine* main = Main())
                main->Ui->ShowMessage(kEqualPeriods);
        }
        break;
    default:
        name = NameOrDefault("Электронный ключ");
    }

    // Everything is checked: the partner of a three-wire input goes off, and
    // is written with the input on every Apply.
    int partnerOff = -1;
    // The index test keeps the partner within the sixteen records and leaves out inputs that
    // cannot be three-wire.
    if (kind == kMeasuring && InputIndex < 8 && (record[kKindByte] & 0x10)) {
        const int partner = InputIndex + 8;
        quint8* other = records_ + 16 * partner;
        // Goes directly into the shared array, as the partner has no working copy here. Only its
        // active bit is cleared; its other settings stay.
        other[kKindByte] &= quint8(~0x04);
        partnerOff = partner;
        // Relies on the tree listing the inputs in index order under one parent.
        if (BoundNode && BoundNode->parent() && partner < BoundNode->parent()->childCount())
            SetNodeActive(BoundNode->parent()->child(partner), false);
    }
    // From here on values are only stored; the checks that can refuse a field are behind.
    std::memcpy(BoundRecord, record.data(), record.size());
    NameSlot(BoundName).SetText(name);
    if (BoundMeasure)
        std::memcpy(BoundMeasure, block.data(), block.size());
    if (ButtonSetTypes && buttonSetType >= 0)
        ButtonSetTypes[0] = quint8(buttonSetType);
    // The copies have to be renewed before ShowInput, which reads them and would otherwise bring
    // the old values back.
    RecordCopy = record;
    MeasureCopy = block;
    SetNodeText(BoundNode, InputIndex, NameSlot(BoundName).Text());
    ShowInput();
    UpdateCalibrationPanel(CalibrationMode());
    if (BoundNode)
        SetNodeActive(BoundNode, active);
    // Cleared after the refresh, which may mark the form, and before the callbacks.
    Modified = false;
    // A callback may destroy this form. The pointer is tested before OnApplied, a member that
    // would be gone with it.
    const QPointer<TInputsFormWuz> alive(this);
    if (partnerOff >= 0 && OnPartnerChanged)
        OnPartnerChanged(partnerOff);
    if (alive && OnApplied)
        OnApplied(InputIndex, 0);
}
