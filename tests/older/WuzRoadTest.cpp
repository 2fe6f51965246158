// The measuring panel end to end on a pseudo-terminal against the simulated
// device: a whole read fills the image and the tree, a whole write gives the
// device its configuration back, the file keeps it.

#include "OlderRoad.h"
#include "models/older/InputsFormWuz.h"
#include "models/older/VarskWuz.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
struct WuzRoad : OlderRoad
{
    WuzRoad() : OlderRoad(14) {}

    // Starts a full load and waits up to 60000 ms for the engine to go idle. A timeout is recorded
    // but does not stop the test, and the cast gives null when another kind of page is current, so
    // callers assert the pointer before using it.
    TVarskWuz* ReadWhole()
    {
        engine.ActionLoadFromDeviceExecute();
        EXPECT_TRUE(WaitIdle(60000));
        return dynamic_cast<TVarskWuz*>(engine.CurrentPage());
    }
};
}  // namespace

TEST_F(WuzRoad, AWholeReadBuildsTheTreeAndAWholeWriteGivesItBack)
{
    // Set before the read, so the same four bytes found through MeasureSettings() must have come
    // over the line.
    sim.Device.SetRecord(109, 0, QByteArray::fromHex("3c000a00"));
    TVarskWuz* page = ReadWhole();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(engine.FailedReplies, 0);
    const QStringList read = Tokens(Requests());
    EXPECT_EQ(read.last(), "r109.0");
    EXPECT_FALSE(read.contains("r31.0"));
    EXPECT_FALSE(read.contains("r27.0"));
    std::vector<quint8> expected = ImageOf(sim.Device, MeasuringPanelLayout(), 16);
    // Offsets 5254 to 5381 (128 bytes) are expected as zero although the device holds masks, and
    // 5399 to 5498 (100 bytes) as dots, so both ranges replace what ImageOf() took from the
    // device.
    std::fill(expected.begin() + 5254, expected.begin() + 5382, 0);  // the masks are not read
    std::fill(expected.begin() + 5399, expected.begin() + 5499, '.');
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(page->ConfigBlock[i], expected[i]) << "offset " << i;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(page->MeasureSettings()), 4), QByteArray::fromHex("3c000a00"));

    ASSERT_NE(Top("Режимы работы"), nullptr);
    ASSERT_NE(Top("Состояние прибора"), nullptr);
    EXPECT_EQ(Top("Разделы"), nullptr);
    EXPECT_EQ(Top("Входы")->child(0)->text(0), "<1> Имя2-0");
    EXPECT_EQ(Top("Пользователи")->childCount(), 32);

    // The device keeps its masks: the whole write never sends them.
    const QByteArray mask = sim.Device.Record(31, 7);
    WriteBackForgotten();
    EXPECT_FALSE(Tokens(Requests()).contains("w31.7"));
    EXPECT_EQ(sim.Device.Record(31, 7), mask);
    ExpectFileLoadsBack(page, 14);
}

TEST_F(WuzRoad, AnEditIsAppliedAndWrittenBeforeItsCalibration)
{
    // Input 7 an active 24-hour loop; the device fails loop 7.
    sim.Device.SetRecord(0, 6, QByteArray::fromHex("02000000000000000000000000000400"));
    // Bit n stands for loop n + 1: 0x0040 is bit 6, hence the 7 in the failure message.
    sim.Device.CalibrationMask = 0x0040;
    TVarskWuz* page = ReadWhole();
    ASSERT_NE(page, nullptr);
    host.Panel()->show();
    tree->setCurrentItem(Top("Входы")->child(6));
    auto* form = dynamic_cast<TInputsFormWuz*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    form->SetDelayEdit->selectAll();
    QTest::keyClicks(form->SetDelayEdit, "25");
    ASSERT_TRUE(form->Modified);
    sim.Device.ClearLog();
    // Two questions are asked in turn: whether to apply the edit, then whether to calibrate.
    ui.YesNo = {true, true};
    QApplication::processEvents();
    QTest::mouseClick(form->CalibrateBtn, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ui.Questions.value(0), "Применить изменения перед калибровкой?");
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 10000));
    EXPECT_EQ(ui.Questions.value(1).left(36), "Производится калибровка входа №7\n\nУб");
    EXPECT_EQ(ui.Messages, QStringList{"Не удалось откалибровать шлейфы: 7"});
    const QStringList sent = Tokens(Requests());
    // The order is the point: the edited records w2.6 and w0.6 go out ahead of c17, so the device
    // already has the new delay when it calibrates.
    EXPECT_EQ(sent, (QStringList{"L", "i0", "r17.0", "w2.6", "w0.6", "w15.0", "L", "c17"})) << sent.join(' ').toStdString();
    // Record index 6 is input 7, and its delay is a little-endian 16-bit number at byte 3.
    EXPECT_EQ(GetLe16(UBytes(sim.Device.Record(0, 6)) + 3), 25);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(form->CalibrateBtn->isEnabled());

    // Refused: nothing is applied or sent.
    QTest::keyClicks(form->SetDelayEdit, "0");
    sim.Device.ClearLog();
    ui.YesNo = {false};
    QApplication::processEvents();
    QTest::mouseClick(form->CalibrateBtn, Qt::LeftButton, {}, QPoint(5, 5));
    // Gives a wrongly queued frame time to reach the device, so that an empty log means something.
    Spin(50);
    EXPECT_TRUE(sim.Device.Frames.isEmpty());
    EXPECT_TRUE(form->Modified);
}
