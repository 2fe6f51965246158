/*
 * Loads one 10-byte input record into the form's controls and writes them back after range checks.
 * A constant table of zone functions is cut into one or two lists for each variant during static
 * initialization, and each form class runs the shared constructor with a reference to its variant.
 * Binding copies the record into a work copy and fills the controls. Applying refreshes the work
 * copy, checks and stores into it, copies it back to the record and binds again, so a refused
 * field leaves the record untouched. The record and tree node pointers are kept between calls, so
 * both must stay valid while bound.
 */
#include "editors/CompactInputForm.h"

#include "app/engine/SessionEngine.h"
#include "pages/FieldError.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/CompactRecords.h"
#include "protocol/Request.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <cstring>

namespace {
using Form = TCompactInputForm;

// Codes start at 0, so a negative mark cannot collide with one.
constexpr int kNone = -1;
// Goes out in the place of an input index when one request covers every loop.
constexpr quint8 kAllLoops = 255;

// Every zone function a panel offers, in the order the lists show them, with
// its code in each list (kNone: the list lacks it).
struct TFunctionRow
{
    const char* Text;
    // The rows below are initialized in this order. A new column needs a value in each row: one
    // left out becomes 0, which is a valid code and not kNone.
    int Xeb, ZukA, ZukB, WyvA, WyvB, KyvA, KyvB;
};
// A code belongs to its column and not to the row's position: "Пожарн. зона пасс." is 3 in Xeb, 10
// in ZukB and absent from ZukA. In ZukB it is the fourth item shown, so there the position in the
// list is not the code.
const TFunctionRow kRows[] = {
    {"Зона с задержкой", 0, 0, 0, 0, 0, 0, 0},
    {"Внутренняя зона", 1, 1, 1, 1, 1, 1, 1},
    {"24х.часовая", 2, 2, 2, 2, 2, 2, 2},
    {"Пожарн. зона пасс.", 3, kNone, 10, 3, 3, 3, 3},
    {"Пожарн. зона акт.", 4, kNone, 11, kNone, 4, 4, 4},
    {"Быстрая зона", 5, 3, 3, 5, 5, 5, 5},
    {"Постан. тумблером", 6, 4, 4, 6, 6, 6, 6},
    {"Постан. кнопкой", 7, 5, 5, 7, 7, 7, 7},
    {"Снятие кнопкой", 8, 6, 6, 8, 8, 8, 8},
    {"Кнопка \"Тревога\"", 9, 7, 7, 9, 9, 9, 9},
    {"Сброс пож. трев.", 10, kNone, kNone, 10, 10, 10, 10},
    {"ИБП Tovrin", kNone, kNone, kNone, kNone, kNone, 11, kNone},
    {"Авария напр. ИБП", kNone, kNone, kNone, kNone, kNone, 12, 12},
    {"Авария аккум. ИБП", kNone, kNone, kNone, kNone, kNone, 13, 13},
    {"Вход отметки", 11, 8, kNone, 11, 11, 14, 14},
    {"Флаг пользоват.1", 12, 9, kNone, 12, 12, 15, 15},
};

// The member pointer picks the column. The texts are string literals, so copying the pointers into
// the list is enough.
Form::TFunctionList List(int TFunctionRow::*column)
{
    Form::TFunctionList list;
    for (const TFunctionRow& row : kRows)
        if (row.*column != kNone)
            list.push_back({row.Text, row.*column});
    return list;
}

// The first two codes are the zones with entry and exit delays.
bool Delayed(int code)
{
    // The -1 that stands for no choice also gives false, which hides the delays and skips their
    // range check.
    return code == 0 || code == 1;
}

// A null listB leaves ListB empty, and Functions then offers ListA for every input.
Form::TVariant Make(const char* name, int TFunctionRow::*listA, int TFunctionRow::*listB,
                    Form::TCalibration calibration)
{
    Form::TVariant v;
    v.FormName = name;
    v.ListA = List(listA);
    if (listB)
        v.ListB = List(listB);
    v.Calibration = calibration;
    return v;
}

using C = Form::TCalibration;
Form::TVariant MakeXar()
{
    Form::TVariant v = Make("InputsFormXar", &TFunctionRow::Xeb, nullptr, C::None);
    // Switches CheckAndStore from reading the hidden delay boxes to keeping the delay bytes
    // already stored.
    v.HiddenDelaysKept = true;
    return v;
}
// Forms hold a reference to these objects, not a copy, so they must have static lifetime.
const Form::TVariant kXar = MakeXar();
const Form::TVariant kXeb = Make("InputsFormXeb", &TFunctionRow::Xeb, nullptr, C::BoundInput);
const Form::TVariant kXebGsm = Make("InputsFormXebGSM", &TFunctionRow::Xeb, nullptr, C::AllInputs);
const Form::TVariant kZuk = Make("InputsFormZuk", &TFunctionRow::ZukA, &TFunctionRow::ZukB, C::BoundInput);
const Form::TVariant kWyv = Make("InputsFormWyv", &TFunctionRow::WyvA, &TFunctionRow::WyvB, C::BoundInput);
Form::TVariant MakeKyv()
{
    Form::TVariant v = Make("InputsFormKyv", &TFunctionRow::KyvA, &TFunctionRow::KyvB, C::AllInputs);
    v.ButtonName = "Button1";
    v.ButtonCaption = "Калибровать входы";
    return v;
}
const Form::TVariant kKyv = MakeKyv();

// The length limits typing but not the range: three digits still allow 999, which Checked has to
// refuse.
QLineEdit* NumberEdit(int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    TEditForm::MakeDigitsOnly(e);
    return e;
}

void ZeroWhenEmpty(QLineEdit* e)
{
    if (e->text().trimmed().isEmpty())
        e->setText("0");
}

// The number in the edit; a text that is no number (an empty threshold
// among them) fails with the field's message.
qint64 Checked(QLineEdit* edit, qint64 low, qint64 high, const QString& caption, const QString& reason)
{
    // Callers narrow the result to a byte, so high must not exceed 255. The read comes before the
    // range test because an empty threshold would otherwise pass as 0, which is inside 0-100.
    qint64 v = 0;
    if (!TEditForm::ReadNumber(edit, &v) || v < low || v > high)
        RefuseField(edit, caption, reason);
    return v;
}

// A delay box that the chosen zone function does not use is not checked; its
// number is stored as it is (0 for a text that is no number), but a number
// that does not fit a byte keeps the byte stored.
quint8 UncheckedByte(const QLineEdit* edit, quint8 stored)
{
    // With 7 stored, the text "45" gives 45, an empty text gives 0, and "300" gives the stored 7.
    bool ok = false;
    const qint64 v = edit->text().trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return v >= 0 && v <= 255 ? quint8(v) : stored;
}
}  // namespace

TInputsFormXar::TInputsFormXar(TCommForm* owner) : TCompactInputForm(owner, kXar) {}
TInputsFormXeb::TInputsFormXeb(TCommForm* owner) : TCompactInputForm(owner, kXeb) {}
TInputsFormXebGSM::TInputsFormXebGSM(TCommForm* owner) : TCompactInputForm(owner, kXebGsm) {}
TInputsFormZuk::TInputsFormZuk(TCommForm* owner) : TCompactInputForm(owner, kZuk) {}
TInputsFormWyv::TInputsFormWyv(TCommForm* owner) : TCompactInputForm(owner, kWyv) {}
TInputsFormKyv::TInputsFormKyv(TCommForm* owner) : TCompactInputForm(owner, kKyv) {}

// The position equals the code because the Xeb column runs 0 to 12 in row order without a gap. A
// row inserted with a code out of that order would break callers that index by code.
QStringList TInputsFormXar::FunctionNames()
{
    QStringList names;
    for (const TFunction& f : kXar.ListA)
        names << f.Text;
    return names;
}

QStringList TInputsFormKyv::FunctionNames()
{
    QStringList names;
    for (const TFunction& f : kKyv.ListA) {
        // Blank names are appended until the code is a valid position: code 5 on an empty list
        // adds six, then the last one is filled.
        while (names.size() <= f.Code)
            names << QString();
        names[f.Code] = f.Text;
    }
    return names;
}

// The reference to the variant is kept for the form's life. Controls a variant lacks are not
// built, so CalibrateBtn stays null without calibration.
TCompactInputForm::TCompactInputForm(TCommForm* owner, const TVariant& variant) : TEditForm(owner), variant_(variant)
{
    setObjectName(variant_.FormName);
    Tag = KindInput;
    HelpContext = 18;
    UseCheckBox = new QCheckBox("Активный", this);
    Panel1 = new QWidget(this);
    NameEdit = new QLineEdit(Panel1);
    NameEdit->setMaxLength(16);
    NameEdit->setReadOnly(true);
    PartNamesCombo = new QComboBox(Panel1);
    PartNamesCombo->addItem("Раздел 1");
    PartNamesCombo->setEnabled(false);
    Edit2 = new QLineEdit(Panel1);
    Edit2->setReadOnly(true);
    TypeComboBox = new QComboBox(Panel1);
    TypeComboBox->addItems({"Охранный", "Измерительный", "Счетный"});
    // Disabled and not set from the record, so it stays on the first item.
    TypeComboBox->setEnabled(false);
    FuncComboBox = new QComboBox(Panel1);
    // Gives the list a content before an input is bound; BindInput replaces it with the list for
    // that input's index.
    for (const TFunction& f : variant_.ListA)
        FuncComboBox->addItem(f.Text, f.Code);
    // By the captions below one unit is 50 ms, so 4 means 200 ms and the largest accepted value,
    // 255, means 12.75 s.
    SetDelayEdit = NumberEdit(4, Panel1);
    ResetDelayEdit = NumberEdit(4, Panel1);
    // Both delays sit in a widget of their own, so one setVisible call hides them with their
    // captions.
    DelayPanel = new QWidget(Panel1);
    DelayInEdit = NumberEdit(3, DelayPanel);
    DelayOutEdit = NumberEdit(3, DelayPanel);
    TreshEdit = NumberEdit(3, Panel1);

    auto* delays = new QFormLayout(DelayPanel);
    delays->setContentsMargins(0, 0, 0, 0);
    delays->addRow("Задержка на вход, C", DelayInEdit);
    delays->addRow("Задержка на выход, C", DelayOutEdit);
    auto* form = new QFormLayout(Panel1);
    form->addRow("Наименование", NameEdit);
    form->addRow("Раздел", PartNamesCombo);
    form->addRow("Номер зоны", Edit2);
    form->addRow("Тип", TypeComboBox);
    form->addRow("Выполняемая функция", FuncComboBox);
    form->addRow("Время сработки * 50 мсек.", SetDelayEdit);
    form->addRow("Время восстанов. * 50 мсек.", ResetDelayEdit);
    form->addRow(DelayPanel);
    form->addRow("Порог сработки, % от номинала", TreshEdit);
    if (variant_.Calibration != TCalibration::None) {
        CalibrateBtn = new QPushButton(variant_.ButtonCaption, Panel1);
        CalibrateBtn->setObjectName(variant_.ButtonName);
        form->addRow(CalibrateBtn);
        connect(CalibrateBtn, &QPushButton::clicked, this, &TCompactInputForm::CalibrateBtnClick);
    }
    auto* top = new QVBoxLayout(this);
    top->addWidget(UseCheckBox);
    top->addWidget(Panel1);
    top->addStretch(1);

    WatchChanges(this);
    // The signals activated and clicked come from user actions alone, so filling the controls in
    // BindInput does not run these slots.
    connect(FuncComboBox, &QComboBox::activated, this, &TCompactInputForm::FuncComboBoxClick);
    connect(UseCheckBox, &QCheckBox::clicked, this, &TCompactInputForm::UseCheckBoxClick);
}

// The index counts from 0: 0 and 1 use ListA, 2 and above use ListB if it has entries.
const TCompactInputForm::TFunctionList& TCompactInputForm::Functions(int index) const
{
    return index >= 2 && !variant_.ListB.empty() ? variant_.ListB : variant_.ListA;
}

int TCompactInputForm::ChosenCode() const
{
    const QVariant code = FuncComboBox->currentData();
    return code.isValid() ? code.toInt() : -1;
}

// A null record unbinds the form: the controls keep their old content and Apply does nothing. The
// node may be null with a valid record; then no tree item is updated.
void TCompactInputForm::BindInput(QTreeWidgetItem* node, quint8* record, int index)
{
    record_ = record;
    index_ = index;
    node_ = node;
    if (!record)
        return;
    NameEdit->setText("Вход " + QString::number(index + 1));
    std::memcpy(work_.data(), record, work_.size());
    // This is a view over the work copy, so its setters in CheckAndStore change those bytes
    // although the object is const.
    const CompactInputRecord r(work_.data());
    DelayInEdit->setText(QString::number(r.EntryDelay()));
    DelayOutEdit->setText(QString::number(r.ExitDelay()));
    SetDelayEdit->setText(QString::number(r.TriggerTime()));
    ResetDelayEdit->setText(QString::number(r.RestoreTime()));
    TreshEdit->setText(QString::number(r.Threshold()));
    {
        // Clearing and refilling moves the current index several times; without the blocker each
        // move would be signalled.
        const QSignalBlocker block(FuncComboBox);
        FuncComboBox->clear();
        for (const TFunction& f : Functions(index))
            FuncComboBox->addItem(f.Text, f.Code);
    }
    // A stored function the list lacks is shown as its code, marked, and
    // kept until the user picks a function.
    QStringList codes;
    for (const TFunction& f : Functions(index))
        codes << QString::number(f.Code);
    // findData gives -1 for a code the list lacks, such as 10 for one of the first two Zuk inputs,
    // whose codes end at 9.
    ShowStoredChoice(FuncComboBox, r.Function(), FuncComboBox->findData(int(r.Function())), codes.join(", "));
    // The delays show with the function shown.
    DelayPanel->setVisible(Delayed(ChosenCode()));
    UseCheckBox->setChecked(r.Enabled());
    // Set here as well because setChecked does not emit clicked, so UseCheckBoxClick does not run.
    Panel1->setVisible(r.Enabled());
    Edit2->setText(QString::number(index + 1));
    if (node)
        SetNodeActive(node, r.Enabled());
    // Comes last because filling the controls above can mark the form as changed.
    Modified = false;
}

void TCompactInputForm::CheckAndStore()
{
    // The threshold is left out on purpose of the range rules: a blank time counts as 0, a blank
    // threshold is refused.
    for (QLineEdit* e : {DelayInEdit, DelayOutEdit, SetDelayEdit, ResetDelayEdit})
        ZeroWhenEmpty(e);
    const int code = ChosenCode();
    const CompactInputRecord r(work_.data());
    const bool kept = variant_.HiddenDelaysKept;
    // These are the values for a function without delays; the block below replaces both when the
    // function uses them. They read the stored bytes, so the work copy must be current before this
    // call.
    qint64 entry = kept ? r.EntryDelay() : UncheckedByte(DelayInEdit, r.EntryDelay());
    qint64 exit = kept ? r.ExitDelay() : UncheckedByte(DelayOutEdit, r.ExitDelay());
    // Zero is outside the range here, so a delay left blank, turned into "0" above, is refused.
    if (Delayed(code)) {
        entry = Checked(DelayInEdit, 1, 255, "Задержка на вход",
                        "Значение параметра должно находиться в пределах 1-255 С!");
        exit = Checked(DelayOutEdit, 1, 255, "Задержка на выход",
                       "Значение параметра должно находиться в пределах 1-255 С!");
    }
    const qint64 trigger = Checked(SetDelayEdit, 0, 255, "Время сработки",
                                   "Значение параметра должно находиться в пределах 0-255!");
    const qint64 restore = Checked(ResetDelayEdit, 0, 255, "Время восстановления",
                                   "Значение параметра должно находиться в пределах 0-255!");
    const qint64 threshold = Checked(TreshEdit, 0, 100, "Порог сработки, % от номинала",
                                     "Значение параметра должно находиться в пределах 0-100%!");
    // The setters start only after the last check, and each checked value fits a byte.
    r.SetEnabled(UseCheckBox->isChecked());
    // Without a code the function byte keeps its stored value.
    if (code >= 0)
        r.SetFunction(quint8(code));
    r.SetEntryDelay(quint8(entry));
    r.SetExitDelay(quint8(exit));
    r.SetTriggerTime(quint8(trigger));
    r.SetRestoreTime(quint8(restore));
    r.SetThreshold(quint8(threshold));
}

void TCompactInputForm::Apply()
{
    if (!record_)
        return;
    // The work copy is the record as it is now: a failed check leaves both
    // as they were.
    std::memcpy(work_.data(), record_, work_.size());
    CheckAndStore();
    Panel1->setVisible(CompactInputRecord(work_.data()).Enabled());
    std::memcpy(record_, work_.data(), work_.size());
    // Binding again shows the stored bytes, updates the tree node and clears Modified.
    BindInput(node_, record_, index_);
    if (OnApplied)
        OnApplied(node_ ? StateIndex(node_) : index_, 0);
}

void TCompactInputForm::Revert()
{
    // The record is untouched until Apply succeeds, so loading it again discards the edits.
    BindInput(node_, record_, index_);
}

void TCompactInputForm::FuncComboBoxClick()
{
    // Only visibility changes: switching from function 0 to 2 and back brings the typed delays
    // back.
    DelayPanel->setVisible(Delayed(ChosenCode()));
    Modified = true;
}

void TCompactInputForm::UseCheckBoxClick()
{
    Modified = true;
    // The record's enabled flag changes later, in Apply.
    Panel1->setVisible(UseCheckBox->isChecked());
}

void TCompactInputForm::CalibrateBtnClick()
{
    TSessionEngine* main = Main();
    if (!main || variant_.Calibration == TCalibration::None)
        return;
    // A refused or cancelled login queues nothing: the request would
    // otherwise wait in the queue and go out with some later exchange.
    if (!main->BeginSession())
        return;
    // A form for the bound input sends the index from 0, so the third input gives 2.
    const quint8 loop = variant_.Calibration == TCalibration::AllInputs ? kAllLoops : quint8(index_);
    main->QueueCommand(CmdCalibrate, 0, loop);
    // Drops a handler left by an earlier exchange, which would otherwise run when this request
    // empties the queue.
    main->OnQueueEmpty = nullptr;
    // A request under way carries the queue on with its reply.
    if (!main->ResponseTimerActive())
        main->SendNext();
}
