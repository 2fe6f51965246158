// The small radio panel's editors through their widgets: the channel editor's
// grid and range, the input editor's limits, the twin key editors and the
// system settings.

#include "pages/StoredValue.h"
#include "editors/AcEditFrmXar.h"
#include "editors/ChEdFrmXar.h"
#include "editors/InputsFormXar.h"
#include "editors/TimeFormXar.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "protocol/CompactRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <array>
#include <gtest/gtest.h>

namespace {
// Applies and returns the refusal's text, or "" when the editor applied.
template <typename Form>
QString ApplyText(Form& form)
{
    // Only TEditError is turned into text; an exception of another type leaves the helper and
    // fails the test. An empty result therefore means that Apply ran through.
    try {
        form.Apply();
    } catch (const TEditError& e) {
        return e.Text;
    }
    return QString();
}

// One frequency typed into the channel editor and what must come of it. The typed text and Stored
// are in Hz while the range is in kHz, as BindChannel takes it; Error is empty when the value is
// accepted.
struct ChannelCase
{
    int Channel;
    const char* Frequency;
    qint64 RangeMin, RangeWidth;  // kHz
    qint64 Stored;                // -1: refused
    const char* Error;
};

// The grid step is 12500 Hz and both ends of the range belong to it: 146000 + 28000 kHz ends at
// 174000000 Hz, which passes, and one step more is refused. 146012499 holds 11680 whole steps and
// so becomes 146000000. In the last row the upper bound is 4440967000 Hz; cut to 32 bits it would
// be 145999704, below the minimum, and 150000000 would be refused.
const ChannelCase kChannelCases[] = {
    // One grid step minus a little above the minimum is cut to it.
    {0, "146012499", 146000, 28000, 146000000, ""},
    {0, "174000000", 146000, 28000, 174000000, ""},
    {1, "174012500", 146000, 28000, -1,
     "Ошибка параметра 'Частота канала, Гц':\nЧастота канала должна находится в диапазоне: 146000000%174000000!"},
    {2, "145999999", 146000, 28000, -1,
     "Ошибка параметра 'Частота канала, Гц':\nЧастота канала должна находится в диапазоне: 146000000%174000000!"},
    // No range reported: only frequencies below one step pass, stored as 0.
    {0, "12499", 0, 0, 0, ""},
    {0, "12500", 0, 0, -1,
     "Ошибка параметра 'Частота канала, Гц':\nЧастота канала должна находится в диапазоне: 0%0!"},
    // A range whose upper bound lies beyond 32 bits is computed whole.
    {0, "150000000", 146000, 4294967, 150000000, ""},
};
}  // namespace

// Runs each row on a fresh block and form. The addresses are filled with valid values first, so
// that the frequency alone decides whether Apply refuses.
TEST(ChEdFrmXar, FrequencyOnTheGridInsideTheRange)
{
    for (const ChannelCase& c : kChannelCases) {
        SCOPED_TRACE(c.Frequency);
        std::array<quint8, 29> block{};
        const RadioChannelBlock b(block.data());
        b.SetOwnAddress(1);
        for (int ch = 0; ch < 3; ++ch) {
            b.SetReceiver(ch, 2);
            b.SetRepeater(ch, 3);
        }
        b.SetFlag(6, true);  // preserved
        // A copy of the whole block, to show after a refusal that no byte has changed, not just
        // the frequency.
        const auto before = block;
        TChEdFrmXar form;
        int applied = -1;
        form.OnApplied = [&](int index, int) { applied = index; };
        form.BindChannel(block.data(), c.Channel, c.RangeMin, c.RangeWidth);
        form.FrequencyEdit->setText(c.Frequency);
        form.TelemChBox->setChecked(true);
        EXPECT_EQ(ApplyText(form), QString(c.Error));
        // A refusal must leave no trace: neither the ticked switch nor another field may have been
        // stored before the frequency was checked, and OnApplied must not have been called.
        if (c.Stored < 0) {
            EXPECT_EQ(block, before);
            EXPECT_EQ(applied, -1);
            continue;
        }
        EXPECT_EQ(b.Frequency(c.Channel), c.Stored);
        // The field shows the value cut to the grid, not what was typed: "146012499" turns into
        // "146000000" and "12499" into "0".
        EXPECT_EQ(form.FrequencyEdit->text(), QString::number(c.Stored));
        EXPECT_EQ(applied, c.Channel);
        EXPECT_TRUE(b.Flag(6));
    }
}

// Follows one block through two editors: an alarm channel that starts switched off, then the
// telemetry channel bound to the same bytes. What the first one stores is still there for the
// second.
TEST(ChEdFrmXar, AddressesPeriodsAndTheSwitch)
{
    std::array<quint8, 29> block{};
    const RadioChannelBlock b(block.data());
    b.SetFrequency(1, 146000000);
    b.SetReceiver(1, 5);
    b.SetRepeater(1, 6);
    b.SetOwnAddress(7);
    TChEdFrmXar form;
    form.BindChannel(block.data(), 1, 146000, 28000);
    // An alarm channel that is off shows the switch only.
    EXPECT_FALSE(form.TelemChBox->isChecked());
    EXPECT_TRUE(form.TelemChBox->isEnabled());
    EXPECT_TRUE(form.Panel1->isHidden());
    EXPECT_TRUE(form.PeriodDayEdit->isHidden());

    // An empty repeater becomes "0" and is refused; nothing is stored.
    form.RetransEdit->clear();
    // Taken after the field is emptied, so the comparison shows that the failed Apply kept the
    // stored repeater 6 although it rewrote the field to "0".
    const auto before = block;
    EXPECT_EQ(ApplyText(form),
              "Ошибка параметра 'Адрес ретранслятора':\nАдрес ретранслятора должен находится в диапазоне 1-4095!");
    EXPECT_EQ(form.RetransEdit->text(), "0");
    EXPECT_EQ(block, before);

    // The alarm channel: its frequency at 8, its switch in bit 0, the own address at 24.
    form.RetransEdit->setText("4095");
    form.SenderEdit->setText("99");
    QTest::mouseClick(form.TelemChBox, Qt::LeftButton);
    EXPECT_TRUE(form.TelemChBox->isChecked());
    EXPECT_FALSE(form.Panel1->isHidden());
    EXPECT_EQ(ApplyText(form), "");
    // The click sets this channel's own bit and must leave the neighbouring bit alone.
    EXPECT_TRUE(b.Flag(0));
    EXPECT_FALSE(b.Flag(1));
    // 4095 is the highest address the refusal above allows, so the upper bound itself has to be
    // stored.
    EXPECT_EQ(b.Repeater(1), 4095);
    EXPECT_EQ(b.OwnAddress(), 99);

    // The telemetry channel checks its periods and cannot be switched off.
    TChEdFrmXar telemetry;
    // Bound after the first editor's Apply, so it finds the own address 99 in the block and this
    // test does not fill SenderEdit again.
    telemetry.BindChannel(block.data(), 0, 146000, 28000);
    EXPECT_TRUE(telemetry.TelemChBox->isChecked());
    EXPECT_FALSE(telemetry.TelemChBox->isEnabled());
    telemetry.ReceiverEdit->setText("1");
    telemetry.RetransEdit->setText("1");
    telemetry.FrequencyEdit->setText("146000000");
    // One above what a byte holds; stored without the check it would turn into 0. The retry with
    // 255 takes the limit itself.
    telemetry.PeriodNightEdit->setText("256");
    EXPECT_EQ(ApplyText(telemetry),
              "Ошибка параметра 'Период телеметрии, ночь':\nЗначение периода должно находится в диапазоне 0-255 мин!");
    telemetry.PeriodNightEdit->setText("255");
    telemetry.PeriodDayEdit->setText("10");
    EXPECT_EQ(ApplyText(telemetry), "");
    EXPECT_EQ(b.DayPeriod(), 10);
    EXPECT_EQ(b.NightPeriod(), 255);

    // Letters never reach a number field.
    form.SenderEdit->clear();
    // Keys are sent instead of calling setText because a QLineEdit filters typed input, whereas
    // setText bypasses a validator. The letter is dropped and the digits around it stay.
    form.SenderEdit->setFocus();
    QTest::keyClicks(form.SenderEdit, "1a2");
    EXPECT_EQ(form.SenderEdit->text(), "12");
}

namespace {
// One set of texts for the input editor's fields. The exit delay is not among them, as the test
// types 7 for it in every case; an empty Error means the record is stored.
struct InputCase
{
    int Function;
    const char* Entry;
    const char* Trigger;
    const char* Restore;
    const char* Threshold;
    const char* Error;
};

// Functions 0 and 1 show the delays and 2 hides them, which is why an entry delay of "0" is
// refused in the first row and ignored in the third. Each refused row has one checked field out of
// range, so the error can name just that one. An empty threshold is refused although the range
// starts at 0. The last row takes limits that are allowed: 255, 0, 0 and 100.
const InputCase kInputCases[] = {
    {0, "0", "1", "1", "1", "Ошибка параметра 'Задержка на вход':\nЗначение параметра должно находиться в пределах 1-255 С!"},
    {1, "256", "1", "1", "1", "Ошибка параметра 'Задержка на вход':\nЗначение параметра должно находиться в пределах 1-255 С!"},
    // Hidden delays are neither checked nor changed.
    {2, "0", "1", "1", "1", ""},
    // The times are one byte each.
    {2, "0", "256", "1", "1", "Ошибка параметра 'Время сработки':\nЗначение параметра должно находиться в пределах 0-255!"},
    {2, "0", "255", "1200", "1", "Ошибка параметра 'Время восстановления':\nЗначение параметра должно находиться в пределах 0-255!"},
    {2, "0", "255", "255", "101", "Ошибка параметра 'Порог сработки, % от номинала':\nЗначение параметра должно находиться в пределах 0-100%!"},
    {2, "0", "255", "255", "", "Ошибка параметра 'Порог сработки, % от номинала':\nЗначение параметра должно находиться в пределах 0-100%!"},
    {0, "255", "0", "0", "100", ""},
};
}  // namespace

// Checks both outcomes on a record with a known pattern: a refusal must leave it untouched and put
// the focus on the faulty field, while a success must change the edited parts and keep the rest.
TEST(InputsFormXar, Limits)
{
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(std::string(c.Entry) + "/" + c.Trigger + "/" + c.Restore + "/" + c.Threshold);
        // The last byte packs three things: bit 7, which the editor must keep, bit 6 for an active
        // input, and the function 5, which the chosen one replaces. The 9s make a field that was
        // left alone recognisable afterwards.
        std::array<quint8, 10> record{1, 2, 3, 4, 9, 9, 9, 9, 9, 0x80 | 0x40 | 5};
        const auto before = record;
        TInputsFormXar form;
        form.BindInput(nullptr, record.data(), 0);
        form.FuncComboBox->setCurrentIndex(c.Function);
        form.DelayInEdit->setText(c.Entry);
        // Differs from the stored 9, so the exit delay read back tells whether the field was
        // stored or skipped.
        form.DelayOutEdit->setText("7");
        form.SetDelayEdit->setText(c.Trigger);
        form.ResetDelayEdit->setText(c.Restore);
        form.TreshEdit->setText(c.Threshold);
        EXPECT_EQ(ApplyText(form), QString(c.Error));
        if (*c.Error) {
            EXPECT_EQ(record, before);
            // The field at fault is the one the error names.
            const QString error = c.Error;
            // The closing quote matters: both the trigger time and the threshold have "сработки"
            // in their names, but only in the first does the quote follow it directly.
            QLineEdit* named = error.contains("вход'") ? form.DelayInEdit
                               : error.contains("сработки'") ? form.SetDelayEdit
                               : error.contains("восстановления") ? form.ResetDelayEdit
                                                                   : form.TreshEdit;
            // focusWidget() remembers the child that was last given the focus even though the form
            // is not shown; hasFocus() would be false here.
            EXPECT_EQ(form.focusWidget(), named);
            continue;
        }
        const CompactInputRecord r(record.data());
        EXPECT_EQ(r.Function(), c.Function);
        EXPECT_EQ(record[9] & 0x80, 0x80);  // preserved
        EXPECT_EQ(record[0], 1);
        EXPECT_EQ(record[3], 4);
        EXPECT_EQ(r.TriggerTime(), QByteArray(c.Trigger).toInt());
        // Under function 2 the typed "0" and "7" stay out of the record and both delays keep their
        // 9. The accepted row with function 0 stores 255 and 7.
        EXPECT_EQ(r.EntryDelay(), c.Function < 2 ? 255 : 9);
        EXPECT_EQ(r.ExitDelay(), c.Function < 2 ? 7 : 9);
    }
}

// Takes an input whose stored function has no name in the list through being switched on and off
// again, and checks that the record, the panel and the tree node's overlay stay in step.
TEST(InputsFormXar, BindingActivityAndAFunctionBeyondTheNames)
{
    // 40 is 0x28, so bit 6 is clear and the input counts as disabled, while the low bits hold the
    // function.
    std::array<quint8, 10> record{0, 0, 0, 0, 5, 6, 7, 8, 9, 40};  // disabled, function 40
    QTreeWidget tree;
    QTreeWidgetItem* node = AddNode(&tree, nullptr, "<3> Вход 3", KindInput, 8, 2);
    TInputsFormXar form;
    int applied = -1;
    form.OnApplied = [&](int index, int) { applied = index; };
    form.BindInput(node, record.data(), 2);
    // The name comes from the node's text without the "<3> " in front of it.
    EXPECT_EQ(form.NameEdit->text(), "Вход 3");
    EXPECT_EQ(form.Edit2->text(), "3");
    EXPECT_EQ(form.FuncComboBox->currentText(), "40 (вне списка)");
    EXPECT_TRUE(KeepsStoredChoice(form.FuncComboBox));
    EXPECT_FALSE(form.UseCheckBox->isChecked());
    EXPECT_TRUE(form.Panel1->isHidden());
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);
    EXPECT_FALSE(form.TypeComboBox->isEnabled());
    EXPECT_EQ(form.TypeComboBox->currentText(), "Охранный");

    // Activated without choosing a function: the stored function stays.
    QTest::mouseClick(form.UseCheckBox, Qt::LeftButton);
    EXPECT_TRUE(form.Modified);
    EXPECT_FALSE(form.Panel1->isHidden());
    EXPECT_EQ(ApplyText(form), "");
    // Only bit 6 is added: 0x28 becomes 0x68. Storing the position in the list instead of the kept
    // value would lose function 40.
    EXPECT_EQ(record[9], 0x40 | 40);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(OverlayIndex(node), -1);
    EXPECT_FALSE(form.Modified);

    // Switched off again: bit 6 clear, panel hidden, overlay 16.
    QTest::mouseClick(form.UseCheckBox, Qt::LeftButton);
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(record[9], 40);
    EXPECT_TRUE(form.Panel1->isHidden());
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);
}

// Covers the six-byte key from empty to set and back to empty. A key of zeros counts as disabled,
// which the label and the node's overlay must show after every change.
TEST(AcEditFrmXar, KeysStoredWholeOrNotAtAll)
{
    std::array<quint8, 6> key{};
    QTreeWidget tree;
    QTreeWidgetItem* node = AddNode(&tree, nullptr, "<10> Пользователь 10", KindUser, 10, 9);
    TAcEditFrmXar form;
    int applied = -1;
    form.OnApplied = [&](int index, int) { applied = index; };
    form.BindUser(node, key.data());
    EXPECT_EQ(form.NameEdit->text(), "Пользователь 10 (ключ отметки)");
    for (QLineEdit* e : form.EKEdits)
        EXPECT_EQ(e->text(), "00");
    EXPECT_EQ(form.Label3->text(), "Код доступа (отключен)");
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);
    EXPECT_EQ(form.EKEdits[0]->echoMode(), QLineEdit::Password);

    // Untouched fields store nothing but still apply.
    key[0] = 0x55;
    // The byte was changed behind the editor's back, so its field still reads "00". Had Apply
    // written fields nobody touched, 0x55 would be gone; the callback still reports the node's
    // index 9.
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(applied, 9);
    EXPECT_EQ(key[0], 0x55);
    form.Revert();

    // Typed as the user types: the field takes only hexadecimal digits and
    // the focus moves on after two.
    form.show();
    form.EKEdits[5]->setFocus();
    // Selected so that the typed digits replace the "00" instead of being added to it.
    form.EKEdits[5]->selectAll();
    // The "z" is dropped and "A1" fills the field.
    QTest::keyClicks(form.EKEdits[5], "zA1");
    EXPECT_EQ(form.EKEdits[5]->text(), "A1");
    EXPECT_EQ(form.KeyEditTag, 1);
    EXPECT_TRUE(form.Modified);

    // One field that is no number: nothing of the key is stored.
    form.EKEdits[2]->setText("");
    // Field 5 already holds a valid A1 while field 2 is empty. The comparison shows that the good
    // byte is not stored ahead of the bad one.
    const auto before = key;
    EXPECT_EQ(ApplyText(form), "Ошибка параметра 'Пароль ключа':\nКод ключа задается шестнадцатеричными числами 00-FF!");
    EXPECT_EQ(key, before);
    form.EKEdits[2]->setText("03");
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(key[5], 0xA1);
    EXPECT_EQ(key[2], 0x03);
    EXPECT_EQ(form.Label3->text(), "Код доступа (активен)");
    EXPECT_EQ(OverlayIndex(node), -1);

    // Held down, the show button unmasks the fields.
    QTest::mousePress(form.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(form.EKEdits[0]->echoMode(), QLineEdit::Normal);
    QTest::mouseRelease(form.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(form.EKEdits[0]->echoMode(), QLineEdit::Password);

    // The delete button clears the key with the next apply.
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(ApplyText(form), "");
    // Six zero bytes are the deleted key, the same state the test started from, so the label reads
    // as disabled again.
    EXPECT_EQ(key, (std::array<quint8, 6>{}));
    EXPECT_EQ(form.Label3->text(), "Код доступа (отключен)");
}

// A key read from a device goes into the editor first and reaches the record with Apply, like a
// typed one. The node has index 10, which gives the administrator's name suffix where index 9 gave
// the mark key's.
TEST(AcEditFrmKyv, AssignsAReadKeyUntilApply)
{
    std::array<quint8, 6> key{};
    QTreeWidget tree;
    QTreeWidgetItem* node = AddNode(&tree, nullptr, "<11> Польз-тель 11", KindUser, 10, 10);
    TAcEditFrmKyv form;
    QStringList said;
    // Collects the message, so that its text can be compared.
    form.ShowMessage = [&](const QString& t) { said << t; };
    form.BindUser(node, key.data());
    EXPECT_EQ(form.NameEdit->text(), "Польз-тель 11 (администратор)");
    ASSERT_NE(form.ReadKeyButton, nullptr);
    EXPECT_EQ(form.ReadKeyButton->text(), "Считать электронный ключ");
    EXPECT_EQ(form.SpeedButton2->text(), "Показать скрытые коды");

    // The bytes all differ, which makes their order visible: the message lists them from last to
    // first, AB0504030201, while the record keeps them in the order read.
    const quint8 read[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0xAB};
    form.AssignReadKey(read);
    EXPECT_EQ(said, QStringList{"Cчитан и присвоен пользователю ключ: AB0504030201"});
    EXPECT_TRUE(form.Modified);
    // Still empty although the form is already marked as modified; the assignment alone must not
    // touch the record.
    EXPECT_EQ(key, (std::array<quint8, 6>{}));
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(key, (std::array<quint8, 6>{0x01, 0x02, 0x03, 0x04, 0x05, 0xAB}));
}

// The options live in two separate blocks, the third event byte and the last channel byte. The
// starting values have other bits set around the ones the check boxes change, so a careless
// overwrite would show.
TEST(TimeFormXar, BindsAndStoresTheSettingsAndOptionBits)
{
    std::array<quint8, 3> events{0, 0, 0xFC};  // period 0, repeats 0, other bits preserved
    std::array<quint8, 29> channels{};
    // 0xC3 has bits 0, 1, 6 and 7 set and leaves bits 4 and 5, which the clicks below set, clear.
    channels[28] = 0xC3;  // channel switches and preserved bits
    TTimeFormXar form;
    int applied = -1;
    form.OnApplied = [&](int index, int) { applied = index; };
    form.BindSystem(events.data(), channels.data());
    EXPECT_EQ(form.RepeatPeriodUpDown->value(), 0);
    EXPECT_EQ(form.NumRepeatUpDown->value(), 0);
    // Filling the widgets while binding must not count as an edit by the user.
    EXPECT_FALSE(form.Modified);
    QTest::mouseClick(form.Enable_short_pack, Qt::LeftButton);
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(events[0], 0);
    EXPECT_EQ(events[1], 0);
    EXPECT_EQ(events[2], 0xFC);
    // One bit is added, 0xC3 to 0xD3; the event bytes checked above stay as they were, with a
    // period and repeat count of 0 accepted.
    EXPECT_EQ(channels[28], 0xC3 | 0x10);
    QTest::mouseClick(form.ResetAlert, Qt::LeftButton);
    QTest::mouseClick(form.Disable_transmit_eeror_trans, Qt::LeftButton);
    // Applied once for both clicks, which change one bit in each block: 0xFC becomes 0xFE and 0xD3
    // becomes 0xF3. The bit from the first Apply must survive.
    EXPECT_EQ(ApplyText(form), "");
    EXPECT_EQ(events[2], 0xFE);
    EXPECT_EQ(channels[28], 0xC3 | 0x10 | 0x20);
}
