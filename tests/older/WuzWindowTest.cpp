// The real main window, headless, against the simulated measuring panel on a
// pseudo-terminal: a whole read builds the tree; input 3 made a three-wire
// measuring input switches input 11 off and writes both; a counting input's
// points give its slope on the device; a fire loop's short-circuit
// calibration is asked, sent and answered from the device's failure mask; the
// state page shows the device's state and measured values and stops polling
// when left.

#include "OlderSupport.h"
#include "models/older/InputsFormWuz.h"
#include "models/older/StatWuzForm.h"
#include "models/older/VarskWuz.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"
#include "sim/SimModels.h"
#include "support/PanelWindow.h"
#include "support/Typing.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <bit>

namespace {
void Pick(QComboBox* combo, const QString& text)
{
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
}

void Type(QLineEdit* edit, const QString& text)
{
    TypeChars(edit, text);
}
}  // namespace

TEST(WuzWindowRoad, MeasuringInputsCalibrationAndLiveState)
{
    TSimOnCom1 line;
    TDeviceSimulator& device = line.sim.Device;
    UseSimPanel(device, 14);
    device.StateRecords = SimStateRecordsFor(14);
    QByteArray admin = device.Record(5, 1);
    admin[0] = 8;
    admin[2] = 1;
    device.SetRecord(5, 1, admin);
    // Input 3 an active guard input, input 11 active, input 5 an active fire
    // loop, input 12 an active counting input.
    device.SetRecord(0, 2, QByteArray::fromHex("00000000000000000000000000000400"));
    device.SetRecord(0, 10, QByteArray::fromHex("00000000000000000000000000000400"));
    device.SetRecord(0, 4, QByteArray::fromHex("03000000000000000000000000000400"));
    device.SetRecord(0, 11, QByteArray::fromHex("00000000000000000000000000000600"));
    device.CalibrationMask = 0x0010;  // loop 5 fails
    RegisterOlderPages();

    TScriptedWindow form;
    ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
    ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form, 60000));
    auto* page = dynamic_cast<TVarskWuz*>(form.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(form.Main.FailedReplies, 0);
    QTreeWidget* tree = form.TreeView1();
    QTreeWidgetItem* inputs = TopNode(tree, "Входы");
    ASSERT_NE(inputs, nullptr);
    ASSERT_NE(TopNode(tree, "Режимы работы"), nullptr);

    // ---- input 3: three-wire measuring ----
    tree->setCurrentItem(inputs->child(2));
    auto* editor = dynamic_cast<TInputsFormWuz*>(form.ShownEditor());
    ASSERT_NE(editor, nullptr);
    Pick(editor->TypeComboBox, "Измерительный");
    Pick(editor->BandCombo, "Трехпроводный");
    device.ClearLog();
    ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
    form.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
    EXPECT_EQ(ByteAt(device.Record(0, 2), 14) & 0x13, 0x11);
    EXPECT_EQ(ByteAt(device.Record(0, 10), 14) & 0x04, 0);
    EXPECT_EQ(OverlayIndex(inputs->child(10)), 16);
    tree->setCurrentItem(inputs->child(10));
    editor = dynamic_cast<TInputsFormWuz*>(form.ShownEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->StateInfoLabel->text().startsWith("Вход участвует в 3х проводной схеме совместно со входом 3."));

    // ---- input 12: counting points ----
    tree->setCurrentItem(inputs->child(11));
    editor = dynamic_cast<TInputsFormWuz*>(form.ShownEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->TypeComboBox->currentText(), "Счетный");
    Type(editor->InValueEdit1, "100");
    Type(editor->OutValueEdit1, "0");
    Type(editor->InValueEdit2, "200");
    Type(editor->OutValueEdit2, "50");
    ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
    form.ActionOK->trigger();
    ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
    EXPECT_FLOAT_EQ(std::bit_cast<float>(GetLe32(UBytes(device.Record(0, 11)) + 6)), 0.5f);

    // ---- input 5: fire loop short circuit ----
    tree->setCurrentItem(inputs->child(4));
    editor = dynamic_cast<TInputsFormWuz*>(form.ShownEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->CalibrateBtn2->text(), "Калибровать на КЗ");
    form.Answer = true;
    form.Questions.clear();
    form.Messages.clear();
    device.ClearLog();
    QTest::mouseClick(editor->CalibrateBtn2, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !form.Messages.isEmpty(); }, 10000));
    EXPECT_TRUE(form.Questions.value(0).startsWith("Производится калибровка пожарного входа №5 на КЗ."));
    EXPECT_EQ(form.Messages, QStringList{"Не удалось откалибровать шлейфы: 5"});
    bool sent = false;
    for (const QByteArray& frame : device.Frames)
        sent = sent || frame.mid(1, 5) == QByteArray::fromHex("d004110104");
    EXPECT_TRUE(sent);
    EXPECT_TRUE(editor->CalibrateBtn->isEnabled());
    EXPECT_TRUE(editor->CalibrateBtn2->isEnabled());
    form.Answer = false;

    // ---- the live state ----
    tree->setCurrentItem(TopNode(tree, "Состояние прибора"));
    auto* state = dynamic_cast<TStatWuzForm*>(form.ShownEditor());
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return state->Inp[1]->text() == " 47.2500"; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return state->Inp[3]->text() == " Сработал"; }, 10000));
    EXPECT_EQ(state->InV->text(), "12.34");
    EXPECT_EQ(state->Inp[3]->palette().color(QPalette::Base), QColor(255, 0, 0));
    ASSERT_TRUE(WaitUntil([&] { return state->Inp[4]->text() == "NAN"; }, 10000));
    tree->setCurrentItem(TopNode(tree, "Текстовые описания"));
    Spin(50);
    device.ClearLog();
    QTest::qWait(1500);
    EXPECT_TRUE(device.Frames.isEmpty());
    EXPECT_TRUE(form.Messages.size() <= 1) << form.Messages.join("|").toStdString();
}

// A measuring input whose limits were typed before any calibration: the
// question to apply before calibrating leads on to the calibration (the
// limits wait as texts), the device works out the coefficients, the input's
// record is read again, and the limits are then applied as device codes.
// A new read brings the same coefficients.
TEST(WuzWindowRoad, ThresholdsAreSetAfterACalibration)
{
    TSimOnCom1 line;
    TDeviceSimulator& device = line.sim.Device;
    UseSimPanel(device, 14);
    AttachSimMeasuringCalibration(device);
    device.SetRecord(0, 2, QByteArray::fromHex("00000000000000000000000000000400"));
    RegisterOlderPages();

    TScriptedWindow form;
    ASSERT_NO_FATAL_FAILURE(ShowOnCom1(form));
    ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form, 60000));
    QTreeWidget* tree = form.TreeView1();
    QTreeWidgetItem* inputs = TopNode(tree, "Входы");
    ASSERT_NE(inputs, nullptr);
    tree->setCurrentItem(inputs->child(2));
    auto* editor = dynamic_cast<TInputsFormWuz*>(form.ShownEditor());
    ASSERT_NE(editor, nullptr);
    Pick(editor->TypeComboBox, "Измерительный");
    ASSERT_EQ(editor->KalibrateMethod->currentText(), "По введенным параметрам");
    Type(editor->InValueEdit1, "0");
    Type(editor->InValueEdit2, "200");
    Type(editor->OutValueEdit1, "0");
    Type(editor->OutValueEdit2, "100");
    Type(editor->LimitLoMEdit, "10");
    Type(editor->LimitHiMEdit, "90");

    // OK alone refuses the limits: the input has no coefficients yet.
    form.Answer = true;  // correct, apply, calibrate
    form.Questions.clear();
    ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
    form.ActionOK->trigger();
    ASSERT_EQ(form.Questions.size(), 1);
    EXPECT_TRUE(form.Questions[0].startsWith("Ошибка параметра 'Нижний порог':\nКоэффициент преобразования входа равен 0"));
    EXPECT_EQ(form.focusWidget(), editor->LimitLoMEdit);

    // "Калибровать": applied (the limits kept as texts), written, calibrated.
    form.Questions.clear();
    form.Messages.clear();
    device.ClearLog();
    QTest::mouseClick(editor->CalibrateBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !form.Messages.isEmpty(); }, 10000));
    EXPECT_EQ(form.Questions, QStringList{"Применить изменения перед калибровкой?"});
    EXPECT_EQ(form.Messages, QStringList{"Калибровка успешно завершена!"});
    const auto slope = [&] { return std::bit_cast<float>(GetLe32(UBytes(device.Record(0, 2)) + 6)); };
    EXPECT_FLOAT_EQ(slope(), 0.005f);  // 100 over 20000 codes
    QByteArray block = device.Record(3, 2);
    EXPECT_EQ(NameSlot(UBytes(block) + 42).Text(), "10");

    // The record read again: the limits now apply as codes.
    ASSERT_TRUE(WaitUntil([&] { return editor->Modified && form.Main.IdleFlag() == 1; }, 10000));
    EXPECT_TRUE(form.Messages.size() == 1) << form.Messages.join("|").toStdString();
    ASSERT_TRUE(ApplyWithOk(form));
    EXPECT_EQ(GetLe16(UBytes(device.Record(0, 2)) + 2), 2000);
    EXPECT_EQ(GetLe16(UBytes(device.Record(0, 2)) + 4), 18000);
    EXPECT_FLOAT_EQ(slope(), 0.005f);  // the device's coefficients written back as they are

    // After a new read the editor converts with the device's coefficients.
    ASSERT_NO_FATAL_FAILURE(ReadThroughWindow(form, 60000));
    tree->setCurrentItem(TopNode(tree, "Входы")->child(2));
    editor = dynamic_cast<TInputsFormWuz*>(form.ShownEditor());
    ASSERT_NE(editor, nullptr);
    Type(editor->LimitHiMEdit, "50");
    form.Questions.clear();
    ASSERT_TRUE(ApplyWithOk(form));
    EXPECT_TRUE(form.Questions.isEmpty()) << form.Questions.join("|").toStdString();
    EXPECT_EQ(GetLe16(UBytes(device.Record(0, 2)) + 4), 10000);
}
