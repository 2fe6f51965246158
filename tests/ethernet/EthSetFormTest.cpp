// The module's settings editor through its fields: the dotted-quad check, the
// order of the checks and their messages, the bytes Apply keeps, the address
// type and the key filter.

#include "models/ethernet/EthSetForm.h"
#include "protocol/Bytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace {
// Runs the settings editor on a 32-byte block in memory, with no link or device behind it. The
// fixture owns the block and binds the form to it, so an accepted Apply writes straight into the
// bytes the tests then read. A refused Apply throws TEditError and must leave the block as it was;
// ApplyError turns the throw into text, and a fresh SampleBlock() is the untouched copy to compare
// with. Sixteen-bit values lie low byte first, IP addresses as four bytes in reading order.
std::array<quint8, 32> SampleBlock()
{
    std::array<quint8, 32> b{};
    // Bytes 0, 1 and 31 carry recognisable non-zero values, so that ApplyKeepsWhatItDoesNotEdit
    // can see whether the form wrote over them.
    b[0] = 0xAB;
    b[1] = 0xCD;
    PutLe16(&b[2], 10);     // device address
    PutLe16(&b[4], 11);     // receiver address
    PutLe16(&b[6], 20);     // accumulation time
    b[8] = 3;               // 38400
    b[9] = 0xF5;            // family protocol on, remote control off, bits 2-7 set
    const quint8 own[] = {192, 168, 1, 10}, rec[] = {192, 168, 1, 1}, mask[] = {255, 255, 255, 0},
                 gw[] = {192, 168, 1, 254};
    std::copy(own, own + 4, &b[10]);
    std::copy(rec, rec + 4, &b[14]);
    std::copy(mask, mask + 4, &b[18]);
    std::copy(gw, gw + 4, &b[22]);
    PutLe16(&b[26], 15000);
    // Differs from the port at 26, so finding the two equal after Apply shows that the form stores
    // the port in both places.
    PutLe16(&b[28], 0);
    b[30] = 1;  // any non-zero value is static
    b[31] = 0x5A;
    return b;
}

void SetText(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
}

struct EthSetFormTest : ::testing::Test
{
    // Must stay declared before the form: the form works on this memory, and members are destroyed
    // in reverse order.
    std::array<quint8, 32> block = SampleBlock();
    TEthSetForm form;
    int applied = 0;

    EthSetFormTest()
    {
        form.OnApplied = [this](int, int) { ++applied; };
        form.BindBlock(block.data());
        // isVisible() is true only for a widget whose window is shown, so the visibility checks
        // below depend on this call.
        form.show();
    }

    // Gives the message of a refused Apply, or an empty string when it went through. Exceptions of
    // other types are not caught and fail the test.
    QString ApplyError()
    {
        try {
            form.Apply();
        } catch (const TEditError& e) {
            return e.Text;
        }
        return {};
    }
};
}  // namespace

TEST(EthSetFormCheck, DottedQuads)
{
    for (const char* good : {"192.168.1.10", "0.0.0.0", "255.255.255.255", "10.0.0.1"})
        EXPECT_TRUE(TEthSetForm::CheckIpText(good)) << good;
    // Covers no text, too few and too many groups, a group of four digits, an empty group, a value
    // over 255, a trailing letter and a leading blank.
    for (const char* bad :
         {"", "192.168.1", "192.168.1.1.1", "1921.168.1.1", "192.168..1", "256.1.1.1", "192.168.1.1a", " 1.2.3.4"})
        EXPECT_FALSE(TEthSetForm::CheckIpText(bad)) << bad;
}

TEST_F(EthSetFormTest, BindShowsTheBlock)
{
    EXPECT_EQ(form.StatDinComboBox->currentText(), "Статический");
    EXPECT_EQ(form.StatAdrEdit->text(), "192.168.1.10");
    EXPECT_EQ(form.RecIPEdit->text(), "192.168.1.1");
    EXPECT_EQ(form.MaskSubnetEdit->text(), "255.255.255.0");
    EXPECT_EQ(form.GatewayEdit->text(), "192.168.1.254");
    EXPECT_EQ(form.PortEdit->text(), "15000");
    EXPECT_EQ(form.GapEdit->text(), "20");
    EXPECT_EQ(form.SkorComboBox->currentText(), "38400");
    // Both boxes come from byte 9: 0xF5 has bit 0 set, so this one is checked, and bit 1 clear, so
    // the next is not.
    EXPECT_TRUE(form.UseTovrinCheckBox->isChecked());
    EXPECT_FALSE(form.EnableCtrlCheckBox->isChecked());
    EXPECT_TRUE(form.TovrinAdrEdit->isVisible());
    EXPECT_FALSE(form.Modified);
}

TEST_F(EthSetFormTest, ReceiverAddressTextsAreRefusedWithTheMessage)
{
    for (const char* bad : {"192.168.1", "192.168.1.1.1", "1921.168.1.1", "192.168..1", "256.1.1.1", "192.168.1.1a"}) {
        SCOPED_TRACE(bad);
        SetText(form.RecIPEdit, bad);
        EXPECT_EQ(ApplyError(), "Ошибка параметра 'IP адрес получателя'!\nПроверьте правильность ввода IP адреса.");
        // The whole block is compared, so a check that failed after some bytes had already been
        // stored would show here.
        EXPECT_EQ(block, SampleBlock());
    }
    EXPECT_EQ(applied, 0);
}

TEST_F(EthSetFormTest, ChecksRunInOrder)
{
    // Seven fields are wrong at once. Apply reports the first failing check, so mending the field
    // just named must bring up the next message in the table; after the seventh, Apply succeeds
    // once.
    SetText(form.RecIPEdit, "1.2.3");
    SetText(form.MaskSubnetEdit, "x");
    SetText(form.GatewayEdit, "x");
    SetText(form.StatAdrEdit, "x");
    SetText(form.PortEdit, "0");
    SetText(form.TovrinAdrEdit, "0");
    SetText(form.TovrinRetrEdit, "4096");
    const struct
    {
        QLineEdit* fix;
        const char* good;
        const char* message;
    } steps[] = {
        {form.RecIPEdit, "1.2.3.4", "Ошибка параметра 'IP адрес получателя'!\nПроверьте правильность ввода IP адреса."},
        {form.MaskSubnetEdit, "255.0.0.0", "Ошибка параметра 'Маска подсети'!\nПроверьте правильность ввода маски."},
        {form.GatewayEdit, "1.2.3.1", "Ошибка параметра 'Шлюз по умолчанию'!\nПроверьте правильность ввода IP адреса."},
        {form.StatAdrEdit, "1.2.3.9",
         "Ошибка параметра 'Статический IP адрес'!\nПроверьте правильность ввода IP адреса."},
        {form.PortEdit, "1", "Ошибка параметра 'Порт получателя'!\nПроверьте правильность ввода номера порта."},
        {form.TovrinAdrEdit, "4095",
         "Ошибка параметра 'Адрес прибора'!\nАдрес прибора должен находится в диапазоне 1-4095."},
        {form.TovrinRetrEdit, "1",
         "Ошибка параметра 'Адрес приемника'!\nАдрес приемника должен находится в диапазоне 1-4095."},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(ApplyError(), s.message);
        EXPECT_EQ(block, SampleBlock());
        SetText(s.fix, s.good);
    }
    EXPECT_EQ(ApplyError(), "");
    EXPECT_EQ(applied, 1);
}

TEST_F(EthSetFormTest, PortOutsideSixteenBitsIsRefused)
{
    // 65536 is the first number past 16 bits and would be stored as 0 if it were merely cut; 70000
    // would become 4464.
    for (const char* port : {"0", "70000", "65536", "abc"}) {
        SetText(form.PortEdit, port);
        EXPECT_EQ(ApplyError(), "Ошибка параметра 'Порт получателя'!\nПроверьте правильность ввода номера порта.")
            << port;
    }
    SetText(form.PortEdit, "65535");
    EXPECT_EQ(ApplyError(), "");
    EXPECT_EQ(GetLe16(&block[26]), 65535);
}

TEST_F(EthSetFormTest, ApplyKeepsWhatItDoesNotEdit)
{
    SetText(form.RecIPEdit, "10.20.30.40");
    // Repeating Apply and Revert shows that a value does not drift as it goes from bytes to fields
    // and back.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(ApplyError(), "");
        form.Revert();
    }
    EXPECT_EQ(block[0], 0xAB);
    EXPECT_EQ(block[1], 0xCD);
    EXPECT_EQ(block[31], 0x5A);
    // The mask leaves out bits 0 and 1, which belong to the two check boxes: 0xF5 & 0xFC is 0xF4.
    EXPECT_EQ(block[9] & 0xFC, 0xF4);
    EXPECT_EQ(block[30], 1);  // 1 is shown as static and stays as the device holds it
    EXPECT_EQ(GetLe16(&block[28]), GetLe16(&block[26]));
    EXPECT_EQ(block[14], 10);
    EXPECT_EQ(block[17], 40);
    EXPECT_FALSE(form.Modified);
}

TEST_F(EthSetFormTest, DynamicAddressLeavesTheHiddenStaticOne)
{
    form.StatDinComboBox->setCurrentIndex(1);
    // Called by hand because QComboBox does not emit its activated signal when the index is set
    // from code.
    form.StatDinComboBoxClick();
    EXPECT_FALSE(form.StatAdrEdit->isVisible());
    EXPECT_TRUE(form.Modified);
    SetText(form.StatAdrEdit, "999.1.1.1");
    ASSERT_EQ(ApplyError(), "");
    EXPECT_EQ(block[30], 0);
    // The static address is neither checked nor converted.
    EXPECT_EQ(block[10], 192);
    EXPECT_EQ(block[13], 10);

    form.StatDinComboBox->setCurrentIndex(0);
    form.StatDinComboBoxClick();
    SetText(form.StatAdrEdit, "192.168.1.77");
    ASSERT_EQ(ApplyError(), "");
    // The block held 0 after the dynamic round, so choosing static writes 0xA5; the sample's 1 is
    // kept when the type was static already.
    EXPECT_EQ(block[30], 0xA5);
    EXPECT_EQ(block[13], 77);
}

TEST_F(EthSetFormTest, FlagsAndSpeed)
{
    QTest::mouseClick(form.EnableCtrlCheckBox, Qt::LeftButton);
    EXPECT_TRUE(form.Modified);
    form.SkorComboBox->setCurrentIndex(5);
    // This field has no range check, unlike the port: 70000 is stored as its low 16 bits, 4464.
    SetText(form.GapEdit, "70000");
    ASSERT_EQ(ApplyError(), "");
    // The click set bit 1, turning 0xF5 into 0xF7, with the upper bits as they were.
    EXPECT_EQ(block[9], 0xF7);
    EXPECT_EQ(block[8], 5);
    EXPECT_EQ(GetLe16(&block[6]), 70000 & 0xFFFF);
    // Switching the family protocol off hides its fields and clears bit 0.
    QTest::mouseClick(form.UseTovrinCheckBox, Qt::LeftButton);
    EXPECT_FALSE(form.TovrinAdrEdit->isVisible());
    ASSERT_EQ(ApplyError(), "");
    EXPECT_EQ(block[9], 0xF6);
}

TEST_F(EthSetFormTest, KeyFilterRefusesLettersAndBlanks)
{
    form.GapEdit->setFocus();
    form.GapEdit->clear();
    for (const QChar c : QString("1ж 2,")) {
        // The character travels as the event's text under an unknown key code, so the filter has
        // to judge the character itself; the letter, the blank and the comma are dropped.
        QTest::sendKeyEvent(QTest::KeyAction::Click, form.GapEdit, Qt::Key_unknown, c, Qt::NoModifier);
    }
    EXPECT_EQ(form.GapEdit->text(), "12");
    form.RecIPEdit->setFocus();
    QTest::keyClick(form.RecIPEdit, Qt::Key_A, Qt::ControlModifier);  // select all: a shortcut, not typing
    QTest::keyClicks(form.RecIPEdit, "10.0.0.1");
    EXPECT_EQ(form.RecIPEdit->text(), "10.0.0.1");
}
