// The radio channel editors of the compact panels through their widgets:
// address and frequency rules, which bytes each member leaves alone, the
// switch of the alarm and duplicate channels and Revert.

#include "compacteditors/CompactEditorsSupport.h"
#include "editors/RadioChannelForm.h"
#include "protocol/CompactRecords.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
using Block = std::array<quint8, 30>;
using Maker = std::function<TRadioChannelForm*()>;

// One row per form under test. Make returns a new form on the heap and the caller owns it, so the
// tests wrap it in a unique_ptr.
struct Member
{
    const char* Name;
    Maker Make;
};

const Member kMembers[] = {
    {"Xeb", [] { return new TChEdFrmXeb; }},
    {"XebGSM", [] { return new TChEdFrmXebGSM; }},
    {"Qad", [] { return new TChEdFrmQad; }},
    {"Kyv", [] { return new TChEdFrmKyv; }},
};

constexpr qint64 kMin = 433075;  // kHz: a lower bound on the 12.5 kHz grid
// Also in kHz, counted up from kMin: 433075 + 1750 gives 434825 kHz, the upper bound of 434825000
// Hz in the range message below.
constexpr qint64 kWidth = 1750;

// Every field valid and distinct; byte 28 carries option bits, byte 29 the
// 30-byte form's options.
Block ValidBlock()
{
    Block block{};
    const RadioChannelBlock b(block.data());
    for (int ch = 0; ch < 3; ++ch) {
        // Channels 0, 1 and 2 get 433087500, 433100000 and 433112500 Hz, so a value written to the
        // wrong channel shows up when blocks are compared.
        b.SetFrequency(ch, qint32(kMin * 1000 + 12500 * (ch + 1)));
        b.SetReceiver(ch, quint16(10 + ch));
        b.SetRepeater(ch, quint16(20 + ch));
    }
    b.SetOwnAddress(77);
    b.SetDayPeriod(5);
    b.SetNightPeriod(6);
    // Bits 0 and 1 are the switches of channels 1 and 2; 0xFC leaves both off. The six set bits
    // show whether a form disturbs the rest of the byte.
    block[28] = 0xFC;
    block[29] = 0xA5;
    return block;
}

const char* const kRangeError =
    "Ошибка параметра 'Частота канала, Гц':\nЧастота канала должна находится в диапазоне: 433075000%434825000!";

struct AddressCase
{
    const char* Field;  // "sender", "receiver", "repeater"
    const char* Text;
    const char* Error;  // "" accepted
};

// The three fields share the range 1 to 4095, so the cases sit on its limits and one step outside.
// An empty receiver is refused just like 0 in the other fields.
const AddressCase kAddressCases[] = {
    {"sender", "4095", ""},
    {"sender", "4096", "Ошибка параметра 'Адрес отправителя':\nАдрес отправителя должен находится в диапазоне 1-4095!"},
    {"sender", "0", "Ошибка параметра 'Адрес отправителя':\nАдрес отправителя должен находится в диапазоне 1-4095!"},
    {"receiver", "4095", ""},
    {"receiver", "4096", "Ошибка параметра 'Адрес получателя':\nАдрес получателя должен находится в диапазоне 1-4095!"},
    {"receiver", "", "Ошибка параметра 'Адрес получателя':\nАдрес получателя должен находится в диапазоне 1-4095!"},
    {"repeater", "1", ""},
    {"repeater", "4095", ""},
    {"repeater", "4096",
     "Ошибка параметра 'Адрес ретранслятора':\nАдрес ретранслятора должен находится в диапазоне 1-4095!"},
    {"repeater", "0",
     "Ошибка параметра 'Адрес ретранслятора':\nАдрес ретранслятора должен находится в диапазоне 1-4095!"},
};

QLineEdit* AddressField(TRadioChannelForm& form, const QString& field)
{
    if (field == "sender")
        return form.SenderEdit;
    return field == "receiver" ? form.ReceiverEdit : form.RetransEdit;
}

// Replaces the field's text as a user would.
void Type(QLineEdit* edit, const QString& text)
{
    // Backspace on the selection empties the field as an edit of its own, so an empty text, for
    // which keyClicks() sends nothing, still sets Modified.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
}  // namespace

TEST(CompactChannelEditors, AddressRulesForEveryMemberAndChannel)
{
    for (const Member& m : kMembers) {
        for (int channel = 0; channel < 3; ++channel) {
            for (const AddressCase& c : kAddressCases) {
                SCOPED_TRACE(QString("%1 channel %2 %3 '%4'").arg(m.Name).arg(channel).arg(c.Field, c.Text).toStdString());
                // A new form here and a new block below for each case keep a refusal or a stored
                // value from reaching the next one.
                std::unique_ptr<TRadioChannelForm> form(m.Make());
                QLineEdit* edit = AddressField(*form, c.Field);
                if (!edit) {
                    // The small radio panel's form has no own address.
                    EXPECT_STREQ(m.Name, "Qad");
                    continue;
                }
                Block block = ValidBlock();
                const Block before = block;
                // No channel has the number -1, so finding it afterwards proves that OnApplied was
                // not called.
                int applied = -1;
                form->OnApplied = [&](int index, int) { applied = index; };
                form->BindChannel(block.data(), channel, kMin, kWidth);
                // Channels 1 and 2 start switched off by byte 28 of the valid block. Channel 0 is
                // on already, so there this changes nothing.
                form->TelemChBox->setChecked(true);
                Type(edit, c.Text);
                EXPECT_TRUE(form->Modified);
                EXPECT_EQ(ApplyText(*form), QString::fromUtf8(c.Error));
                // A refused value must leave everything as it was: no byte written, no callback,
                // and the form still marked as modified, so the edit is not lost.
                if (*c.Error) {
                    EXPECT_EQ(block, before);
                    EXPECT_EQ(applied, -1);
                    EXPECT_TRUE(form->Modified);
                    continue;
                }
                const RadioChannelBlock b(block.data());
                const int stored = QString(c.Text).toInt();
                if (QString(c.Field) == "sender")
                    EXPECT_EQ(b.OwnAddress(), stored);
                else if (QString(c.Field) == "receiver")
                    EXPECT_EQ(b.Receiver(channel), stored);
                else
                    EXPECT_EQ(b.Repeater(channel), stored);
                EXPECT_EQ(applied, channel);
                EXPECT_FALSE(form->Modified);
            }
        }
    }
}

struct FrequencyCase
{
    const char* Text;
    qint64 Stored;  // -1: refused
    const char* Shown;
};

const FrequencyCase kFrequencyCases[] = {
    // 1 Hz below the lower bound falls one grid step below it.
    {"433074999", -1, "433062500"},
    {"433075000", 433075000, "433075000"},
    // A few hertz above a grid step is cut to it.
    {"433087503", 433087500, "433087500"},
    // The upper bound belongs to the range; the step above it does not.
    {"434825000", 434825000, "434825000"},
    {"434837500", -1, "434837500"},
    // Empty becomes "0", below every bound.
    {"", -1, "0"},
};

TEST(CompactChannelEditors, FrequencyOnTheGridWithinTheRange)
{
    for (const Member& m : kMembers) {
        // This form has no frequency field, so typing into it below would go through a null
        // pointer.
        if (QString(m.Name) == "Kyv")
            continue;
        for (const FrequencyCase& c : kFrequencyCases) {
            SCOPED_TRACE(QString("%1 '%2'").arg(m.Name, c.Text).toStdString());
            std::unique_ptr<TRadioChannelForm> form(m.Make());
            Block block = ValidBlock();
            const Block before = block;
            // Channel 2 starts at 433112500 Hz, which no accepted case uses, so a matching result
            // means the value was really stored.
            form->BindChannel(block.data(), 2, kMin, kWidth);
            form->TelemChBox->setChecked(true);
            Type(form->FrequencyEdit, c.Text);
            const QString error = ApplyText(*form);
            // The field is rewritten with the value cut to the grid even when that value is
            // refused: 433074999 is left showing 433062500.
            EXPECT_EQ(form->FrequencyEdit->text(), QString(c.Shown));
            if (c.Stored < 0) {
                EXPECT_EQ(error, QString::fromUtf8(kRangeError));
                EXPECT_EQ(block, before);
            } else {
                EXPECT_EQ(error, "");
                EXPECT_EQ(RadioChannelBlock(block.data()).Frequency(2), c.Stored);
            }
        }
    }
}

TEST(CompactChannelEditors, PeriodsOnlyOnTheTelemetryChannel)
{
    TChEdFrmXeb form;
    Block block = ValidBlock();
    form.BindChannel(block.data(), 0, kMin, kWidth);
    EXPECT_TRUE(form.TelemChBox->isChecked());
    EXPECT_FALSE(form.TelemChBox->isEnabled());
    EXPECT_FALSE(form.PeriodDayEdit->isHidden());
    // 256 is the first value a single byte cannot hold. The day period is corrected before the
    // night one is tried, so each message is checked on its own.
    Type(form.PeriodDayEdit, "256");
    EXPECT_EQ(ApplyText(form),
              "Ошибка параметра 'Период телеметрии, день':\nЗначение периода должно находится в диапазоне 0-255 мин!");
    Type(form.PeriodDayEdit, "255");
    Type(form.PeriodNightEdit, "256");
    EXPECT_EQ(ApplyText(form),
              "Ошибка параметра 'Период телеметрии, ночь':\nЗначение периода должно находится в диапазоне 0-255 мин!");
    Type(form.PeriodNightEdit, "0");
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(block[26], 255);
    EXPECT_EQ(block[27], 0);
    // The telemetry channel never touches the channel switches.
    EXPECT_EQ(block[28], 0xFC);

    // Channel 1: the hidden periods are not checked; only its own fields,
    // its switch and the own address change.
    TChEdFrmXeb alarm;
    block[28] = 0xFC;
    alarm.BindChannel(block.data(), 1, kMin, kWidth);
    EXPECT_FALSE(alarm.TelemChBox->isChecked());
    EXPECT_TRUE(alarm.Panel1->isHidden());
    QTest::mouseClick(alarm.TelemChBox, Qt::LeftButton);
    EXPECT_FALSE(alarm.Panel1->isHidden());
    EXPECT_TRUE(alarm.PeriodDayEdit->isHidden());
    // Out of the 0-255 range on purpose, and put in with setText() because the field is hidden.
    // Applying has to succeed all the same.
    alarm.PeriodDayEdit->setText("999");
    Type(alarm.ReceiverEdit, "300");
    // Copied before applying, so it holds the periods 255 and 0 stored above. The receiver and the
    // switch bit, 0xFC | 0x01 = 0xFD, are the two changes allowed; the own address stays 77.
    Block expected = block;
    RadioChannelBlock(expected.data()).SetReceiver(1, 300);
    expected[28] = 0xFD;
    EXPECT_EQ(ApplyText(alarm), "");
    EXPECT_EQ(block, expected);
}

TEST(CompactChannelEditors, QadKeepsTheOwnAddressAndItsOptionByte)
{
    TChEdFrmQad form;
    EXPECT_EQ(form.SenderEdit, nullptr);
    Block block = ValidBlock();
    // A form with a sender field would refuse an own address of 0. This one has no such field, so
    // it must apply and leave the 0 in place.
    RadioChannelBlock(block.data()).SetOwnAddress(0);  // not its to check
    form.BindChannel(block.data(), 2, kMin, kWidth);
    QTest::mouseClick(form.TelemChBox, Qt::LeftButton);
    Type(form.RetransEdit, "4000");
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(RadioChannelBlock(block.data()).OwnAddress(), 0);
    EXPECT_EQ(block[29], 0xA5);
    // The click turned channel 2 on: 0xFC | 0x02 = 0xFE, with the other bits kept.
    EXPECT_EQ(block[28], 0xFE);
    EXPECT_EQ(RadioChannelBlock(block.data()).Repeater(2), 4000);
}

TEST(CompactChannelEditors, KyvStoresNoFrequencyAndNamesItsPeriods)
{
    TChEdFrmKyv form;
    EXPECT_EQ(form.FrequencyEdit, nullptr);
    EXPECT_EQ(form.Label1->text(), "Период телеметрии (деж.реж.)");
    EXPECT_EQ(form.Label3->text(), "Период телеметрии (охрана)");
    Block block = ValidBlock();
    // There is no frequency to enter, so the bounds are passed as 0 and applying must not depend
    // on them.
    form.BindChannel(block.data(), 0, 0, 0);
    Type(form.PeriodNightEdit, "300");
    // The message keeps the period's own name.
    EXPECT_EQ(ApplyText(form),
              "Ошибка параметра 'Период телеметрии, ночь':\nЗначение периода должно находится в диапазоне 0-255 мин!");
    Type(form.PeriodNightEdit, "30");
    EXPECT_EQ(ApplyText(form), "");
    const RadioChannelBlock b(block.data());
    // Applying clears the frequency of the bound channel, which held 433087500, while channel 1
    // keeps its own.
    EXPECT_EQ(b.Frequency(0), 0);
    EXPECT_NE(b.Frequency(1), 0);
    EXPECT_EQ(block[27], 30);
    EXPECT_EQ(block[29], 0xA5);  // the 29-byte form leaves the byte behind alone
}

TEST(CompactChannelEditors, RevertShowsTheRecordAgain)
{
    TChEdFrmXebGSM form;
    EXPECT_EQ(form.objectName(), "ChEdFrmXebGSM");
    Block block = ValidBlock();
    form.BindChannel(block.data(), 0, kMin, kWidth);
    Type(form.ReceiverEdit, "1234");
    // 1 Hz is far below the range and would be refused on applying. Revert() has to drop it
    // without complaint and show the block's values again: 10, 433087500 and 77, as ValidBlock()
    // set them.
    Type(form.FrequencyEdit, "1");
    EXPECT_TRUE(form.Modified);
    form.Revert();
    EXPECT_FALSE(form.Modified);
    EXPECT_EQ(form.ReceiverEdit->text(), "10");
    EXPECT_EQ(form.FrequencyEdit->text(), QString::number(kMin * 1000 + 12500));
    EXPECT_EQ(form.SenderEdit->text(), "77");
}
