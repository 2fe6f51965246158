// The measuring panel's input editor through its widgets: the kinds each
// input offers, the three-wire partner, the limits and the counting slope,
// the checks of Apply, the key filters and the calibration group with its
// requests and results.

#include "OlderSupport.h"
#include "editors/AccessEditForm.h"
#include "editors/AddDevFrm.h"
#include "editors/ExtDevEdForm.h"
#include "editors/OutputEditForm.h"
#include "editors/TimerForm.h"
#include "models/older/InputsFormWuz.h"
#include "models/older/VarskWuz.h"
#include "pages/TreeNodes.h"
#include "support/Typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <bit>

namespace {
// Puts bytes into the page's records, opens an input in the editor, works its widgets by keys and
// clicks, and compares the records, tree texts, messages and queued requests that result. The
// order matters: a record is prepared before OpenInput, since the editor loads its fields on
// opening. Changes reach the record through Apply, whose refusals TryApply turns into text.
// Calibration requests are read from the queue, while their replies are handed straight to the
// page, which passes them to the editor on screen.
struct WuzEditorFixture : OlderFixture
{
    TVarskWuz* page = nullptr;

    WuzEditorFixture()
    {
        page = dynamic_cast<TVarskWuz*>(Open(14));
        // The panel is shown so that its widgets can be laid out and take clicks and keys.
        host.Panel()->show();
    }

    QTreeWidgetItem* InputNode(int input) { return Top("Входы")->child(input); }

    // The selection is cleared first, because selecting the node that is already current emits no
    // signal and the editor would not load the record again.
    TInputsFormWuz* OpenInput(int input)
    {
        host.TreeView1()->setCurrentItem(nullptr);
        host.TreeView1()->setCurrentItem(InputNode(input));
        return dynamic_cast<TInputsFormWuz*>(host.ShownEditor());
    }

    // Chooses an item of a list with the arrow keys, as a user does.
    static void Pick(QComboBox* combo, const QString& text)
    {
        const int target = combo->findText(text);
        // A missing text ends Pick but not the calling test, which goes on with the old choice.
        ASSERT_GE(target, 0) << text.toStdString();
        // With nothing chosen the index is -1, and Home moves to the first item. From index 0 a
        // target of 2 then takes two Down keys. Keys also raise the signals of a user's choice,
        // which setting the index from code does not.
        if (combo->currentIndex() < 0)
            QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
    }

    static void Type(QLineEdit* edit, const QString& text) { TypeChars(edit, text); }

    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // Applies; the error text, empty when it applied.
    // A click where the user clicks: on the laid-out button.
    static void Click(QAbstractButton* button)
    {
        // Lets a pending layout run, so that the button has its final size and place before the
        // click.
        QApplication::processEvents();
        ASSERT_FALSE(button->size().isEmpty());
        // The point lies on the indicator of a check box as well, even if the widget is wider than
        // its text.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
    }

    // Gives the text of a TEditError and an empty string on success. An exception of another type
    // is not caught here and fails the test.
    static std::string TryApply(TInputsFormWuz* form)
    {
        try {
            form->Apply();
        } catch (const TEditError& e) {
            return e.Text.toStdString();
        }
        return {};
    }

    // Stores the bits of the float with the low byte first: 0.5f is 0x3F000000 and becomes 00 00
    // 00 3f. Going through the bits needs no alignment of the record.
    static void SetFloat(quint8* at, float v) { PutLe32(at, std::bit_cast<quint32>(v)); }
    static float Float(const quint8* at) { return std::bit_cast<float>(GetLe32(at)); }
};
}  // namespace

// ---- kinds ------------------------------------------------------------------------------------

TEST_F(WuzEditorFixture, EachInputOffersItsKinds)
{
    const QStringList both = {"Охранный", "Измерительный"};
    // Inputs are counted from 0 here and from 1 on screen. Counting is offered at 11, 13 and 14
    // but not at 12 between them, and the key at 15.
    const std::vector<std::pair<int, QStringList>> cases = {
        {0, both}, {7, both}, {10, both}, {11, both + QStringList{"Счетный"}}, {12, both},
        {13, both + QStringList{"Счетный"}}, {14, both + QStringList{"Счетный"}}, {15, both + QStringList{"Электр. ключ"}}};
    for (const auto& [input, kinds] : cases) {
        TInputsFormWuz* form = OpenInput(input);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->objectName(), "InputsFormWuz");
        EXPECT_EQ(Items(form->TypeComboBox), kinds) << input;
        EXPECT_FALSE(form->PartNamesCombo->isEnabled());
        EXPECT_EQ(form->ZoneUpDown->value(), input + 1);
    }
    TInputsFormWuz* guard = OpenInput(0);
    EXPECT_EQ(guard->FuncComboBox->count(), 20);
    EXPECT_EQ(guard->FuncComboBox->itemText(19), "Внеочередная передача");

    // A counting input where the list offers none is shown and applied as a
    // guard input.
    page->Input(12).SetKind(2);
    page->Input(12).SetActive(true);
    page->Input(12).SetFunction(2);  // 24 hours: no delays to check
    TInputsFormWuz* form = OpenInput(12);
    EXPECT_EQ(form->TypeComboBox->currentText(), "Охранный");
    EXPECT_EQ(TryApply(form), "");
    // The kind was 2 before. Applying the editor without touching the kind list has therefore
    // changed the record.
    EXPECT_EQ(page->Input(12).Kind(), 0);
}

TEST_F(WuzEditorFixture, AThreeWireInputSwitchesItsPartnerOffAndWritesItOnEveryApply)
{
    // Input 10, eight places after input 2, is the partner in this test. It starts active so that
    // switching it off can be seen.
    page->Input(10).SetActive(true);
    page->Input(2).SetActive(true);
    TInputsFormWuz* form = OpenInput(2);
    Pick(form->TypeComboBox, "Измерительный");
    EXPECT_EQ(form->NameEdit->text(), "Измерение 3");
    EXPECT_TRUE(form->BandCombo->isEnabled());
    Pick(form->BandCombo, "Трехпроводный");
    Reset();
    ASSERT_EQ(TryApply(form), "");
    // One Apply writes the name, the input's own record, the partner's record, record 3 of the
    // input and record 15.0.
    EXPECT_EQ(Queue(), Session({"w2.2", "w0.2", "w0.10", "w3.2", "w15.0"}));
    EXPECT_FALSE(page->Input(10).Active());
    // The partner's node gets its new overlay at once, without the tree being rebuilt.
    EXPECT_EQ(OverlayIndex(InputNode(10)), 16);
    EXPECT_EQ(InputNode(2)->text(0), "<3> Измерение 3");
    // The partner, already off, is switched off and written again.
    Reset();
    // Made active behind the editor's back: the next Apply has to switch it off again although no
    // widget was changed.
    page->Input(10).SetActive(true);
    form->Apply();
    EXPECT_EQ(Queue(), Session({"w2.2", "w0.2", "w0.10", "w3.2", "w15.0"}));
    EXPECT_FALSE(page->Input(10).Active());
    // This time the partner is already off, and its record is still among those written.
    Reset();
    form->Apply();
    EXPECT_EQ(Queue(), Session({"w2.2", "w0.2", "w0.10", "w3.2", "w15.0"}));

    // The partner's editor names its input instead of offering the box.
    TInputsFormWuz* partner = OpenInput(10);
    EXPECT_TRUE(partner->UseCheckBox->isHidden());
    EXPECT_EQ(partner->StateInfoLabel->text(),
              "Вход участвует в 3х проводной схеме совместно со входом 3.\n Если хотите его использовать, "
              "отключите трехпроводный режим у входа 3.");
    EXPECT_FALSE(partner->StateInfoLabel->isHidden());

    // Voltage measuring is two-wire only.
    form = OpenInput(2);
    // The three-wire choice made above is still in force, so this function has to take it back and
    // not just disable the list.
    Pick(form->FuncComboBox, "Измерение напряжения");
    EXPECT_FALSE(form->BandCombo->isEnabled());
    EXPECT_EQ(form->BandCombo->currentText(), "Двухпроводный");
    form->InValueEdit1->setText("1");
    form->InValueEdit2->setText("2");
    ASSERT_EQ(TryApply(form), "");
    // 0x18 covers bits 3 and 4 of byte 14: bit 3 has to be set and bit 4 clear. The other bits are
    // not looked at.
    EXPECT_EQ(page->Input(2).Data()[14] & 0x18, 0x08);
    // Inputs 9-16 have no three-wire choice.
    form = OpenInput(9);
    Pick(form->TypeComboBox, "Измерительный");
    EXPECT_FALSE(form->BandCombo->isEnabled());
}

// ---- limits and slopes ------------------------------------------------------------------------

TEST_F(WuzEditorFixture, LimitsBecomeDeviceCodesOrAreRefused)
{
    // The code is the limit less the offset, divided by the slope: (10 - 2) / 0.5 is 16 and (20 -
    // 2) / 0.5 is 36. The limit 10.5 gives 20 and not 21, as if just its whole part counted.
    struct Case
    {
        float slope, offset;
        const char *low, *high;
        // An empty limit gives 0. Refused are a limit with slope 0, 5 with offset 10, which would
        // be -5, and 100 / 0.001, which is 100000 and does not fit in 16 bits. The high code is
        // not compared in a refused row.
        int lowCode, highCode;  // -1: refused
    };
    const Case cases[] = {
        {0.5f, 0, "10.5", "90", 20, 180},
        {0.5f, 2, "10", "20", 16, 36},
        {0, 0, "", "", 0, 0},   // an uncalibrated input without limits applies
        {0, 0, "5", "", -1, 0},  // but a limit cannot be converted
        {1, 10, "5", "20", -1, 10},  // below the offset
        {0.001f, 0, "100", "", -1, 0},  // beyond the device's codes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.low) + "/" + c.high);
        quint8* record = page->Input(4).Data();
        // All rows use the same input, so codes left by the row before must not pass for this
        // row's result.
        std::fill(record, record + 16, 0);
        page->Input(4).SetKind(1);
        page->Input(4).SetActive(true);
        SetFloat(record + 6, c.slope);
        SetFloat(record + 10, c.offset);
        page->Name(2, 4).SetText("Датчик");
        // Taken after the last change to the record and before the editor opens, as the state a
        // refused Apply has to leave.
        const QByteArray before(reinterpret_cast<const char*>(record), 16);
        TInputsFormWuz* form = OpenInput(4);
        const QString nodeBefore = InputNode(4)->text(0);
        Type(form->LimitLoMEdit, c.low);
        Type(form->LimitHiMEdit, c.high);
        // The new name is valid in itself. In a refused row it shows whether anything was stored
        // before the limits were checked.
        Type(form->NameEdit, "Renamed");
        const std::string error = TryApply(form);
        if (c.lowCode < 0) {
            // Finding the text at position 0 means that the message starts with it; the
            // explanation after it is left open.
            EXPECT_EQ(error.rfind("Ошибка параметра 'Нижний порог':", 0), 0u) << error;
            // A failed Apply changes neither the record, the name nor the node.
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record), 16), before);
            EXPECT_EQ(page->Name(2, 4).Text(), "Датчик");
            EXPECT_EQ(InputNode(4)->text(0), nodeBefore);
            continue;
        }
        ASSERT_EQ(error, "");
        EXPECT_EQ(GetLe16(record + 2), c.lowCode);
        EXPECT_EQ(GetLe16(record + 4), c.highCode);
        // The text of the limit is kept as typed, from byte 42 of record 3.4, so "10.5" survives
        // although its code has lost the fraction.
        EXPECT_EQ(NameSlot(page->Record(3, 4) + 42).Text(), c.low);
        EXPECT_EQ(InputNode(4)->text(0), "<5> Renamed");
    }
}

TEST_F(WuzEditorFixture, CountingPointsGiveTheSlope)
{
    // The slope is the change of value over the change of period: (50 - 0) / (200 - 100) is 0.5.
    // With the points swapped both differences turn negative and the slope is the same, but the
    // stored first value becomes 50.
    struct Case
    {
        const char *p1, *v1, *p2, *v2;
        float slope, value1;
        bool told;
    };
    const Case cases[] = {
        {"100", "0", "200", "50", 0.5f, 0, false},
        {"200", "50", "100", "0", 0.5f, 50, false},
        // Equal periods: the slope stays, the user is told, the rest applies.
        {"100", "7", "100", "9", 3.0f, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.p1) + "->" + c.p2);
        page->Input(11).SetKind(2);
        page->Input(11).SetActive(true);
        // A starting slope unlike 0.5 tells a newly computed slope from a kept one. In the last
        // row 100 - 100 would be the divisor, and 3.0 has to remain.
        SetFloat(page->Input(11).Data() + 6, 3.0f);
        TInputsFormWuz* form = OpenInput(11);
        ASSERT_FALSE(form->CalibrPanel->isHidden());
        EXPECT_EQ(form->CalLabel1->text(), "Период в 1 точке, мкс");
        Type(form->InValueEdit1, c.p1);
        Type(form->OutValueEdit1, c.v1);
        Type(form->InValueEdit2, c.p2);
        Type(form->OutValueEdit2, c.v2);
        ui.Messages.clear();
        // The advice about equal periods is a message and not a refusal, so Apply succeeds in each
        // row and leaves the form unmodified.
        ASSERT_EQ(TryApply(form), "");
        EXPECT_EQ(ui.Messages, c.told ? QStringList{"Проверьте параметры калибровки! Период в первой точке не "
                                                       "должен совпадать с периодом во второй точке!"}
                                         : QStringList{});
        EXPECT_FALSE(form->Modified);
        const quint8* record = page->Input(11).Data();
        // For a counting input bytes 2, 6 and 10 start three floats: the first period, the slope
        // and the first value. A measuring input keeps two 16-bit limit codes in bytes 2-5
        // instead.
        EXPECT_FLOAT_EQ(Float(record + 6), c.slope);
        EXPECT_FLOAT_EQ(Float(record + 10), c.value1);
        EXPECT_FLOAT_EQ(Float(record + 2), float(QString(c.p1).toInt()));
        // The first period is kept a second time, as a whole number at the start of record 3.11.
        EXPECT_EQ(qint32(GetLe32(page->Record(3, 11))), QString(c.p1).toInt());
    }
}

TEST_F(WuzEditorFixture, AnotherKindKeepsTheRecordsBytes)
{
    page->Input(13).SetActive(true);
    quint8* record = page->Input(13).Data();
    record[0] = 5;   // function; with byte 1 the counting input's averaging time
    record[1] = 1;   // entry delay
    record[3] = 9;   // trigger time
    // A marker inside the four bytes at 10, which hold the offset of a measuring input; a
    // rewritten offset would destroy it.
    record[12] = 0x5A;
    page->Name(2, 13).SetText("Вход");
    TInputsFormWuz* form = OpenInput(13);
    Pick(form->TypeComboBox, "Счетный");
    // The low byte comes first: 5 + 1 * 256 is 261.
    EXPECT_EQ(form->AverageEdit->text(), "261");  // the bytes 05 01
    EXPECT_EQ(form->NameEdit->text(), " Счетный 14");
    Pick(form->TypeComboBox, "Охранный");
    // Coming back to the guard kind starts from the first function and not from the 5 in byte 0,
    // while the trigger time is taken from byte 3 again.
    EXPECT_EQ(form->FuncComboBox->currentIndex(), 0);
    EXPECT_EQ(form->SetDelayEdit->text(), "9");
    EXPECT_EQ(form->NameEdit->text(), "  Зона 14");
    // Applied as a measuring input, the bytes its fields do not name stay:
    // bytes 0-1 and the device's coefficients.
    SetFloat(record + 6, 0.5f);
    // Opened again to load the slope just stored and to leave the unapplied choices behind.
    form = OpenInput(13);
    Pick(form->TypeComboBox, "Измерительный");
    EXPECT_EQ(form->NameEdit->text(), "Измерение 14");
    ASSERT_EQ(TryApply(form), "");
    EXPECT_EQ(page->Input(13).Kind(), 1);
    // Bytes 0 and 1 have no field in the measuring kind, so they have to come through Apply as
    // they were.
    EXPECT_EQ(record[0], 5);
    EXPECT_EQ(record[1], 1);
    EXPECT_EQ(record[12], 0x5A);
    EXPECT_FLOAT_EQ(Float(record + 6), 0.5f);
}

TEST_F(WuzEditorFixture, ApplyChecksGuardFieldsAndNamesEmptyInputs)
{
    page->Input(0).SetActive(true);
    TInputsFormWuz* form = OpenInput(0);
    ASSERT_EQ(form->FuncComboBox->currentText(), "Зона с задержкой");
    Type(form->DelayInEdit, "0");
    Type(form->NameEdit, "Дверь");
    EXPECT_EQ(TryApply(form),
              "Ошибка параметра 'Задержка на вход':\nЗначение параметра должно находиться в пределах 1-255 С!");
    // The refusal also puts the cursor into the field at fault.
    EXPECT_EQ(form->focusWidget(), form->DelayInEdit);
    // The valid name was not stored either: the checks come before the first change.
    EXPECT_NE(page->Name(2, 0).Text(), "Дверь");
    // A 24-hour zone does not check its (hidden) delays.
    Pick(form->FuncComboBox, "24х.часовая");
    // The same 0 that was refused above is accepted for this function.
    Type(form->DelayInEdit, "0");
    form->NameEdit->clear();
    ASSERT_EQ(TryApply(form), "");
    // An empty name is replaced by the default one, filled with spaces to 16 characters. The tree
    // shows it without the outer spaces.
    EXPECT_EQ(page->Name(2, 0).Raw(), "  Зона 1        ");
    EXPECT_EQ(InputNode(0)->text(0), "<1> Зона 1");
    // One above the upper end of 0-1200.
    Type(form->SetDelayEdit, "1201");
    EXPECT_EQ(TryApply(form), "Ошибка параметра 'Время сработки':\nЗначение параметра должно находиться в пределах 0-1200!");
}

TEST_F(WuzEditorFixture, NumberFieldsTakeTheirKeysOnly)
{
    page->Input(2).SetKind(1);
    page->Input(2).SetActive(true);
    TInputsFormWuz* form = OpenInput(2);
    form->LimitHiMEdit->clear();
    // Limits take a minus and turn a comma into a point; the letter is dropped.
    QTest::keyClicks(form->LimitHiMEdit, "-1,5x");
    EXPECT_EQ(form->LimitHiMEdit->text(), "-1.5");
    form->DelayInEdit->clear();
    // A delay is a whole number, so the point, the minus and the letter are dropped and 123
    // remains.
    QTest::keyClicks(form->DelayInEdit, "1.2-a3");
    EXPECT_EQ(form->DelayInEdit->text(), "123");
    form->InValueEdit1->clear();
    // Calibration points take a fraction but no minus in this field.
    QTest::keyClicks(form->InValueEdit1, "2,5-");
    EXPECT_EQ(form->InValueEdit1->text(), "2.5");
}

// ---- calibration ----------------------------------------------------------------------------------

TEST_F(WuzEditorFixture, TheCalibrationGroupFollowsKindFunctionAndMethod)
{
    page->Input(4).SetActive(true);
    TInputsFormWuz* form = OpenInput(4);
    // This function has one calibration, so a single button is shown; the fire zone below needs
    // one for the normal state and one for the short circuit.
    Pick(form->FuncComboBox, "Быстрая зона");
    EXPECT_FALSE(form->CalibrPanel->isHidden());
    EXPECT_EQ(form->CalibrPanel->title(), " Калибровка ");
    EXPECT_EQ(form->CalibrateBtn->text(), "Калибровать");
    EXPECT_TRUE(form->CalibrateBtn2->isHidden());
    EXPECT_TRUE(form->InValueEdit1->isHidden());
    Pick(form->FuncComboBox, "Пожарн. зона ");
    EXPECT_EQ(form->CalibrateBtn->text(), "Калибровать на норму");
    EXPECT_EQ(form->CalibrateBtn2->text(), "Калибровать на КЗ");
    EXPECT_FALSE(form->CalibrateBtn2->isHidden());

    Pick(form->TypeComboBox, "Измерительный");
    // With the reference method the input values are not asked for and each point has its own
    // button. With entered parameters both values of a point are shown and one button does the
    // whole calibration.
    Pick(form->KalibrateMethod, "По эталону");
    EXPECT_TRUE(form->InValueEdit1->isHidden());
    EXPECT_FALSE(form->OutValueEdit1->isHidden());
    EXPECT_EQ(form->CalibrateBtn->text(), "Калибровать в 1 точке");
    EXPECT_EQ(form->CalibrateBtn2->text(), "Калибровать во 2 точке");
    Pick(form->KalibrateMethod, "По введенным параметрам");
    EXPECT_FALSE(form->InValueEdit1->isHidden());
    EXPECT_EQ(form->CalLabel1->text(), "Сопротивление в 1 точке");
    EXPECT_TRUE(form->CalibrateBtn2->isHidden());
    // The function alone changes the wording from resistance to voltage; the method stays as
    // chosen.
    Pick(form->FuncComboBox, "Измерение напряжения");
    EXPECT_EQ(form->CalLabel2->text(), "Напряжение во 2 точке");

    // An inactive input hides the group; pulses and keys never show it.
    Click(form->UseCheckBox);
    EXPECT_FALSE(form->UseCheckBox->isChecked());
    EXPECT_TRUE(form->CalibrPanel->isHidden());
    page->Input(14).SetKind(2);
    page->Input(14).SetActive(true);
    form = OpenInput(14);
    Pick(form->FuncComboBox, "Подсчет импульсов");
    EXPECT_TRUE(form->CalibrPanel->isHidden());
    page->Input(15).SetKind(3);
    page->Input(15).SetActive(true);
    form = OpenInput(15);
    EXPECT_TRUE(form->CalibrPanel->isHidden());
}

TEST_F(WuzEditorFixture, AFireLoopShortCircuitIsAskedThenSent)
{
    page->Input(4).SetActive(true);
    // Function 3 is the fire zone, the one with the second button.
    page->Input(4).SetFunction(3);
    TInputsFormWuz* form = OpenInput(4);
    ASSERT_EQ(form->CalibrateBtn2->text(), "Калибровать на КЗ");
    const QString question =
        "Производится калибровка пожарного входа №5 на КЗ.\n\nУбедитесь, что шлейф находится в замкнутом состоянии, "
        "и нажмите кнопку\n'Да' для продолжения. Для отказа от калибровки нажмите кнопку 'Нет'.";
    // No: nothing is sent.
    ui.YesNo = {false};
    // The answer has to be in place before the click, as the question is asked while the click is
    // handled.
    Click(form->CalibrateBtn2);
    EXPECT_EQ(ui.Questions.value(0), question);
    EXPECT_TRUE(Queue().isEmpty());
    EXPECT_TRUE(form->CalibrateBtn->isEnabled());
    // Yes: the request goes out at once.
    ui.YesNo = {true};
    Click(form->CalibrateBtn2);
    // The step is remembered because the reply's message depends on it.
    EXPECT_EQ(form->CalibrationStep, 4);
    ASSERT_EQ(Queue(), (QStringList{"L", "c17"}));
    // 0x11 is 17, the number in the token c17, and the last byte is the input counted from 0: 4
    // here, although the question names input 5.
    EXPECT_EQ(engine.ConfigQueue.At(engine.ConfigQueue.Count() - 1), QByteArray::fromHex("d004110104"));
    EXPECT_FALSE(form->CalibrateBtn->isEnabled());
    EXPECT_FALSE(form->CalibrateBtn2->isEnabled());

    // The result by the step, and the buttons back.
    struct Case
    {
        int step;
        // The reply is a mask of the inputs that failed, low byte first: 05 00 has bits 0 and 2
        // set and names 1 and 3, while 00 80 has bit 15 set and names 16.
        QByteArray reply;
        QString message;
    };
    const Case cases[] = {
        {0, QByteArray::fromHex("0500"), "Не удалось откалибровать шлейфы: 1,3"},
        {4, QByteArray::fromHex("0080"), "Не удалось откалибровать шлейфы: 16"},
        {2, QByteArray::fromHex("0500"), "Калибровка завершена! Не удалось откалибровать шлейфы: 1,3"},
        {1, QByteArray::fromHex("0000"), "Калибровка успешно завершена!"},
        {3, QByteArray::fromHex("000000"), ""},
    };
    for (const Case& c : cases) {
        ui.Messages.clear();
        // The step and the disabled buttons are set by hand in place of a request under way, so
        // enabled buttons afterwards are the work of the reply.
        form->CalibrationStep = c.step;
        form->CalibrateBtn->setEnabled(false);
        form->CalibrateBtn2->setEnabled(false);
        page->OnCalibrationReply(UBytes(c.reply), int(c.reply.size()), 0, 4);
        EXPECT_EQ(ui.Messages.join('|'), c.message) << c.step;
        EXPECT_TRUE(form->CalibrateBtn->isEnabled());
        EXPECT_TRUE(form->CalibrateBtn2->isEnabled());
    }
    // Another editor shown: the reply is dropped.
    ui.Messages.clear();
    host.TreeView1()->setCurrentItem(Top("Текстовые описания"));
    // This mask would report input 1 as failed, so silence means that the reply was not shown.
    const QByteArray mask = QByteArray::fromHex("0100");
    page->OnCalibrationReply(UBytes(mask), 2, 0, 4);
    EXPECT_TRUE(ui.Messages.isEmpty());
}

// An input opened and left as the device holds it (a delay zone with both
// delays 0) calibrates without being applied or checked first.
TEST_F(WuzEditorFixture, AnUntouchedInputCalibratesWithoutAnApply)
{
    page->Input(0).SetActive(true);
    TInputsFormWuz* form = OpenInput(0);
    ASSERT_EQ(form->FuncComboBox->currentText(), "Зона с задержкой");
    ASSERT_EQ(form->DelayInEdit->text(), "0");
    // Nothing has been changed, so there is nothing to apply before calibrating. An Apply would
    // refuse the delay of 0, which has to be within 1-255.
    ASSERT_FALSE(form->Modified);
    ui.YesNo = {true};
    Click(form->CalibrateBtn);
    EXPECT_EQ(ui.Questions, QStringList{"Производится калибровка входа №1\n\nУбедитесь, что шлейф находится в "
                                        "нормальном состоянии, и нажмите кнопку\n'Да' для продолжения. Для отказа "
                                        "от калибровки нажмите кнопку 'Нет'."});
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
    // No record is written ahead of the request, which confirms that no Apply took place.
    EXPECT_EQ(Queue(), (QStringList{"L", "c17"}));
}

TEST_F(WuzEditorFixture, ACancelledLoginLeavesNoCalibrationQueued)
{
    page->Input(6).SetActive(true);
    TInputsFormWuz* form = OpenInput(6);
    // With no code held the engine has to ask for one, and the prepared answer cancels that
    // prompt.
    engine.AccessCode = 0;
    ui.YesNo = {true};
    ui.AccessCodes = {std::nullopt};
    Click(form->CalibrateBtn);
    EXPECT_EQ(ui.AccessPrompts, 1);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_TRUE(form->CalibrateBtn->isEnabled());
    // -1 stands for no calibration under way, so the step is taken back together with the request.
    EXPECT_EQ(form->CalibrationStep, -1);
    // The next exchange runs without it.
    engine.AccessCode = 777;
    // An ordinary write now goes through the same queue; a calibration request left there would go
    // out with it.
    page->WriteDescriptions(0, 0);
    EXPECT_FALSE(Queue().contains("c17"));
}

TEST_F(WuzEditorFixture, WithoutAResultTheButtonsStayDisabledUntilTheEditorIsOpenedAgain)
{
    // A fire loop: both buttons shown.
    page->Input(6).SetActive(true);
    // The function is set in the record before opening, so the form has no unapplied change when
    // the button is clicked.
    page->Input(6).SetFunction(3);
    TInputsFormWuz* form = OpenInput(6);
    ASSERT_FALSE(form->CalibrateBtn2->isHidden());

    // No answer: the session ends with its message, the buttons stay off.
    engine.ResponseTimeout = 5;
    ui.YesNo = {true};
    Click(form->CalibrateBtn);
    EXPECT_FALSE(form->CalibrateBtn->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }, 5000));
    // Idle may be reached before the last events have run; the message and the buttons are checked
    // after those.
    Spin(50);
    EXPECT_TRUE(ui.Messages.contains("Нет ответа от прибора. Сеанс связи будет завершен!"));
    EXPECT_FALSE(form->CalibrateBtn->isEnabled());
    EXPECT_FALSE(form->CalibrateBtn2->isEnabled());

    // The group laid out again (another method, another function) enables
    // only the first button.
    Pick(form->FuncComboBox, "Быстрая зона");
    // The function has to change and change back: picking the current one sends no keys and lays
    // nothing out again.
    Pick(form->FuncComboBox, "Пожарн. зона ");
    ASSERT_FALSE(form->CalibrateBtn2->isHidden());
    EXPECT_TRUE(form->CalibrateBtn->isEnabled());
    EXPECT_FALSE(form->CalibrateBtn2->isEnabled());
    // Takes back the function choices before the input is opened again.
    form->Revert();

    // Opened again: both buttons work.
    form = OpenInput(6);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->CalibrateBtn->isEnabled());
    EXPECT_TRUE(form->CalibrateBtn2->isEnabled());

    // "Стоп" while the request is out: the buttons wait for the page.
    engine.ResponseTimeout = 60000;
    engine.AccessCode = 777;  // the failed session forgot it
    ui.YesNo = {true};
    Click(form->CalibrateBtn2);
    ASSERT_FALSE(form->CalibrateBtn2->isEnabled());
    engine.ActionStopExecute();
    Spin(50);
    EXPECT_FALSE(form->CalibrateBtn->isEnabled());
    EXPECT_FALSE(form->CalibrateBtn2->isEnabled());
    const QByteArray done = QByteArray::fromHex("0000");
    // The step outlives the stop, and a reply handed over afterwards still gives both buttons
    // back.
    page->OnCalibrationReply(UBytes(done), 2, 0, 6);
    EXPECT_TRUE(form->CalibrateBtn->isEnabled());
    EXPECT_TRUE(form->CalibrateBtn2->isEnabled());
}

TEST_F(WuzEditorFixture, ByParametersCalibratesWithoutAQuestion)
{
    page->Input(1).SetKind(1);
    page->Input(1).SetActive(true);
    TInputsFormWuz* form = OpenInput(1);
    // Entered parameters are the method shown on opening, so nothing has to be picked and the form
    // stays unmodified.
    ASSERT_EQ(form->KalibrateMethod->currentText(), "По введенным параметрам");
    Click(form->CalibrateBtn);
    EXPECT_TRUE(ui.Questions.isEmpty());
    // The last byte is again the input counted from 0, here 1. The fourth byte is 04, where the
    // short-circuit calibration has 01.
    EXPECT_EQ(engine.ConfigQueue.At(engine.ConfigQueue.Count() - 1), QByteArray::fromHex("d004110401"));
    EXPECT_EQ(form->CalibrationStep, 1);
}

TEST_F(WuzEditorFixture, GuardThresholdAndInactiveNoticeFollowTheControls)
{
    // Nothing has switched this input on, so the form opens with the notice instead of the
    // settings.
    TInputsFormWuz* form = OpenInput(3);
    EXPECT_FALSE(form->StateInfoLabel->isHidden());
    EXPECT_EQ(form->StateInfoLabel->text(), "Вход отключен");
    QTest::mouseClick(form->UseCheckBox, Qt::LeftButton, {}, QPoint(5, form->UseCheckBox->height() / 2));
    ASSERT_TRUE(form->UseCheckBox->isChecked());
    EXPECT_TRUE(form->StateInfoLabel->isHidden());
    EXPECT_FALSE(form->LimitNomEdit->isHidden());
    // Chosen first because this function does not check the delays, which leaves the threshold as
    // the cause of the refusal.
    Pick(form->FuncComboBox, "24х.часовая");
    Type(form->LimitNomEdit, "101");
    EXPECT_EQ(TryApply(form), "Ошибка параметра 'Порог%':\nЗначение параметра должно находиться в пределах 0-100%!");
    Type(form->LimitNomEdit, "55");
    ASSERT_EQ(TryApply(form), "");
    EXPECT_EQ(page->Input(3).Threshold(), 55);
    // The box clicked above reaches the record through the same Apply as the threshold.
    EXPECT_TRUE(page->Input(3).Active());
}

TEST_F(WuzEditorFixture, TheOperatingModesWriteTheMeasuringSettings)
{
    host.TreeView1()->setCurrentItem(Top("Режимы работы"));
    auto* form = dynamic_cast<TAddDevFrm*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->PeriodUD->isHidden());
    // Filling the fields on opening must not count as a change by the user.
    EXPECT_FALSE(form->Modified);
    // Selecting the old number makes the typed digits replace it instead of adding to it.
    form->PeriodUD->selectAll();
    QTest::keyClicks(form->PeriodUD, "60");
    form->ResetTimeUD->selectAll();
    QTest::keyClicks(form->ResetTimeUD, "10");
    EXPECT_TRUE(form->Modified);
    Reset();
    form->Apply();
    EXPECT_EQ(Queue(), Session({"w9.0", "w109.0"}));
    // Two 16-bit numbers with the low byte first: 60 is 3c 00 and 10 is 0a 00.
    EXPECT_EQ(Sent("w109.0"), QByteArray::fromHex("3c000a00"));
}

// ---- the other editors of the page ------------------------------------------------------------

// The page hands its timer, user, output and keypad editors a partition count
// of 0: their partition choices list nothing to choose.
TEST_F(WuzEditorFixture, TheOtherEditorsAreGivenNoPartitions)
{
    QTreeWidget* tree = host.TreeView1();
    // Clears the selection before choosing the child, as OpenInput does, so each call shows a
    // freshly loaded editor.
    const auto open = [&](const QString& top, int child) {
        tree->setCurrentItem(nullptr);
        tree->setCurrentItem(Top(top)->child(child));
        return host.ShownEditor();
    };
    auto* timer = dynamic_cast<TTimerForm*>(open("Таймеры", 0));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->PartNamesCombo->count(), 0);
    auto* user = dynamic_cast<TAccessEditFrm*>(open("Пользователи", 0));
    ASSERT_NE(user, nullptr);
    // This editor is checked by the count it was given and not by the contents of a list.
    EXPECT_EQ(user->PartitionCount, 0);
    auto* output = dynamic_cast<TOutputsForm*>(open("Выходы", 0));
    ASSERT_NE(output, nullptr);
    // The output editor shows partition 1 without a choice.
    EXPECT_FALSE(output->PartNamesCombo->isEnabled());
    auto* device = dynamic_cast<TExtDevEdForm*>(open("Локальные пульты", 1));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->PartNamesCombo->count(), 0);
}
