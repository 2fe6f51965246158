// A whole read against a compact radio panel that answers one record short:
// the read ends incomplete, the status line and the log say which record,
// and saving or writing that configuration asks first, as after "Стоп".

#include "window/FamilyWindow.h"

#include <QLabel>
#include <QPlainTextEdit>

TEST_F(FamilyWindowFixture, ARecordAnsweredShortEndsTheReadIncompleteAndSaysWhichRecord)
{
    ASSERT_TRUE(StartFamily(65));
    // Input 2's record (type 0, index 1) comes with 9 of its 10 bytes.
    sim.Device.Faults.ShortReads = {{quint8(0), quint8(1)}};
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
    EXPECT_TRUE(w.Main.ReadIncomplete);
    // The line names it as the tree does; its hint and the log add the
    // type and the index.
    const QString which = "вход <2> «Конфигурация входа» (тип 0, индекс 1)";
    EXPECT_EQ(w.StatusText->text(),
              "Конфигурация прочитана из прибора не полностью. Неполные ответы прибора: вход <2> «Конфигурация "
              "входа».");
    EXPECT_EQ(w.StatusText->toolTip(),
              "Конфигурация прочитана из прибора не полностью. Неполные ответы прибора: " + which + ".");
    const QString log = w.Memo1->toPlainText();
    EXPECT_TRUE(log.contains("Запись " + which + " получена не полностью: 9 байт из 10.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Неполные ответы прибора: " + which)) << log.toStdString();
    EXPECT_GT(Tree()->topLevelItemCount(), 0);

    const QString file = dir.path() + "/short.vkf";
    ExpectSaveAndWriteAskFirst(file);

    // The device answers whole again: the next read is complete.
    sim.Device.Faults.ShortReads.clear();
    ASSERT_TRUE(Read());
    EXPECT_FALSE(w.Main.ReadIncomplete);
    EXPECT_EQ(w.StatusText->text(), "Конфигурация прочитана из прибора.");
    EXPECT_TRUE(w.ExportFile(file));
    EXPECT_TRUE(w.Questions.isEmpty()) << w.Questions.join("|").toStdString();
}

// The serial number answered short (three of its four bytes): the read ends
// incomplete and names it, as for any other record; the number stays
// unknown until a read that gets it whole.
TEST_F(FamilyWindowFixture, ASerialNumberAnsweredShortEndsTheReadIncompleteAndSaysSo)
{
    ASSERT_TRUE(StartFamily(65));
    sim.Device.SetSerial(0x0A0B0C0D);
    sim.Device.Faults.ShortReads = {{quint8(17), quint8(0)}};
    UserWindow& w = OpenConnected();
    ASSERT_TRUE(Read());
    EXPECT_TRUE(w.Messages.isEmpty()) << w.Messages.join("|").toStdString();
    EXPECT_TRUE(w.Main.ReadIncomplete);
    const QString which = "«Серийный номер объектового» (тип 17, индекс 0)";
    EXPECT_EQ(w.StatusText->text(), "Конфигурация прочитана из прибора не полностью. Неполные ответы прибора: "
                                    "«Серийный номер объектового»[0].");
    EXPECT_EQ(w.StatusText->toolTip(),
              "Конфигурация прочитана из прибора не полностью. Неполные ответы прибора: " + which + ".");
    const QString log = w.Memo1->toPlainText();
    EXPECT_TRUE(log.contains("Запись " + which + " получена не полностью: 3 байт из 4.")) << log.toStdString();
    EXPECT_EQ(w.Main.DeviceInfo.Serial(), 0u);
    ExpectSaveAndWriteAskFirst(dir.path() + "/short-serial.vkf");

    sim.Device.Faults.ShortReads.clear();
    ASSERT_TRUE(Read());
    EXPECT_FALSE(w.Main.ReadIncomplete);
    EXPECT_EQ(w.StatusText->text(), "Конфигурация прочитана из прибора.");
    EXPECT_EQ(w.Main.DeviceInfo.Serial(), 0x0A0B0C0Du);
}
