// The channel, additional-properties and system settings editors of the
// older family, driven through their widgets, and every editor the 16-input
// page opens for its nodes.

#include "OlderSupport.h"
#include "editors/AccessEditForm.h"
#include "editors/AddDevFrm.h"
#include "editors/ChanEditFrm.h"
#include "editors/DescrFrm.h"
#include "editors/ExtDevEdForm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InfoForm.h"
#include "editors/InputsCfgDlg.h"
#include "editors/ListFrm.h"
#include "editors/OutputEditForm.h"
#include "editors/PartForm.h"
#include "editors/PartPrForm.h"
#include "editors/SetEditForm.h"
#include "editors/TimeForm.h"
#include "editors/TimerForm.h"
#include "pages/TreeNodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace {
// Four names, so a gateway box filled from this list holds indexes 0 to 3, and the 3 chosen in the
// tests below is the last entry.
const QStringList kGateways = {"Шлюз 1 (радиоканал)", "Шлюз 2 (радиоканал)", "Шлюз 3 (радиоканал)",
                               "Шлюз 4 (485)"};

// Works through key events, so the field reacts as it does to a user; QLineEdit's textEdited
// signal, for one, isn't emitted by setText. Backspace on the selection empties the field first,
// which is what makes an empty text usable here: keyClicks then sends nothing and the field stays
// blank.
void Type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Turns a refusal into its message so that a test can compare it. An empty result means that Apply
// went through; an exception of another type isn't caught and fails the test.
QString ApplyError(TEditForm& form)
{
    try {
        form.Apply();
    } catch (const TEditError& e) {
        return e.Text;
    }
    return {};
}

// A channel record with a different value in each byte, so that a store into the wrong place
// shows. As the tests read it, byte 0 is the day period, byte 1 the night period, byte 2 the
// period shared by phone and measuring, byte 3 the telemetry gateway and byte 7 the flags.
struct Block
{
    std::array<quint8, 8> Bytes{10, 20, 30, 0, 1, 2, 3, 0x40};
};
}  // namespace

// ---- channel editor ----------------------------------------------------------------------------

TEST(ChanEditFrm, TelemetryPeriodsAreCheckedBeforeAnythingIsStored)
{
    Block b;
    TChanEditFrm form;
    int applied = -1;
    // Starts from -1 because node 0 with kind 0 gives 0: a callback with zeros can still be told
    // from no callback.
    form.OnApplied = [&](int node, int kind) { applied = node * 10 + kind; };
    form.BindChannel(b.Bytes.data(), 0, 7, kGateways, 0);
    EXPECT_EQ(form.NigthTMEdit->text(), "20");
    EXPECT_EQ(form.DayTMEdit->text(), "10");
    EXPECT_EQ(form.TGateCBox->count(), 4);
    // Only the night period is bad. The day period of 5 is valid, so byte 0 still holding 10 after
    // the refusal shows that both fields are checked before either is stored.
    Type(form.NigthTMEdit, "300");
    Type(form.DayTMEdit, "5");
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(ApplyError(form), "Ошибка параметра 'Период телеметрии, ночь':\n"
                                "Период задается целым числом в диапазоне 0-255 минут!");
    EXPECT_EQ(b.Bytes[0], 10);
    EXPECT_EQ(b.Bytes[1], 20);
    EXPECT_EQ(applied, -1);
    // The refused form keeps its texts, so the day field still reads 5 and only the night period
    // is typed again. The next Apply stores both.
    Type(form.NigthTMEdit, "200");
    form.TGateCBox->setCurrentIndex(3);
    form.Apply();
    EXPECT_EQ(b.Bytes[0], 5);
    EXPECT_EQ(b.Bytes[1], 200);
    EXPECT_EQ(b.Bytes[3], 3);
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(form.Modified);
}

TEST(ChanEditFrm, MeasuringAndPhoneShareTheirPeriodAndFailWithoutStoring)
{
    Block b;
    TChanEditFrm form;
    form.show();
    form.BindChannel(b.Bytes.data(), 4, 7, kGateways, 1);
    // Aimed near the left edge, where the indicator is; the middle of a wide checkbox may lie
    // outside the area that reacts to a click.
    QTest::mouseClick(form.TLFPanelChBox, Qt::LeftButton, {}, QPoint(5, 5));
    Type(form.TelemEdit, "");
    // An empty phone period fails and stores nothing, not even the on flag.
    EXPECT_EQ(ApplyError(form), "Ошибка параметра 'Период телеметрии,м':\n"
                                "Параметр задается целым числом в диапазоне 0-255!");
    EXPECT_EQ(b.Bytes[7], 0x40);
    Type(form.TelemEdit, "10");
    form.Apply();
    EXPECT_EQ(b.Bytes[2], 10);
    // The phone flag is bit 7: 0x40 | 0x80 = 0xC0. The bit that was already set has to survive.
    EXPECT_EQ(b.Bytes[7], 0xC0);

    form.BindChannel(b.Bytes.data(), 3, 79, kGateways, 0);
    EXPECT_EQ(form.MeasureRepTimeEdit->text(), "10");  // the phone's period
    // The measuring flag, 0x04, is clear in 0xC0, so the channel is off and its gateway can't be
    // chosen. Revert must not enable the box either.
    EXPECT_FALSE(form.MGateCBox->isEnabled());
    form.Revert();
    EXPECT_FALSE(form.MGateCBox->isEnabled());
    form.MeasureCheckBox->setChecked(true);
    form.MeasureRepTimeEdit->setText("999");
    EXPECT_EQ(ApplyError(form), "Ошибка параметра 'Период измерения':\n"
                                "Период задается целым числом в диапазоне 0-255 минут!");
    EXPECT_EQ(b.Bytes[7], 0xC0);  // the measuring flag waits for a good period
    // An empty period means different things to the two channels: measuring stores it as 0, while
    // the phone channel refused it above. Since byte 2 is shared, this also sets the phone's
    // period to 0.
    form.MeasureRepTimeEdit->setText("");
    form.Apply();
    EXPECT_EQ(b.Bytes[2], 0);
    // 0xC0 | 0x04 = 0xC4: measuring is switched on and the phone flag stays.
    EXPECT_EQ(b.Bytes[7], 0xC4);

    TChanEditFrm none;
    EXPECT_THROW(none.BindChannel(nullptr, 0, 7, kGateways, 0), TEditError);
}

// ---- additional properties ----------------------------------------------------------------------

TEST(AddDevFrm, OptionsFollowTheMaskAndTheType)
{
    Block b;
    b.Bytes[7] = 0x47;
    TAddDevFrm form;
    form.show();
    form.BindOptions(b.Bytes.data(), 0x01, 21);
    EXPECT_EQ(form.AccCheckBox->text(), "Режим энергосбережения");
    EXPECT_FALSE(form.AccCheckBox->isHidden());
    EXPECT_TRUE(form.SupplCheckBox->isHidden());
    EXPECT_TRUE(form.ResetSupplCheckBox->isHidden());
    QTest::mouseClick(form.AccCheckBox, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(form.Modified);
    // Had the hidden box been stored, its bit 0x10 would turn the expected 0x4F into 0x5F. The
    // click above accounts for the rest: 0x47 | 0x08 = 0x4F.
    form.SupplCheckBox->setChecked(true);  // hidden: not stored
    form.Apply();
    EXPECT_EQ(b.Bytes[7], 0x4F);

    // Same block, now with a wider mask and another type: the type changes the caption of the
    // first box, the mask lets the other two be stored. Their bits are 0x10 and 0x20, so 0x4F
    // becomes 0x7F.
    form.BindOptions(b.Bytes.data(), 0x07, 7);
    EXPECT_EQ(form.AccCheckBox->text(), "Внутренний аккумулятор");
    form.SupplCheckBox->setChecked(true);
    form.ResetSupplCheckBox->setChecked(true);
    form.Apply();
    EXPECT_EQ(b.Bytes[7], 0x7F);
}

TEST(AddDevFrm, ThePeriodMustExceedThePresetTime)
{
    Block b;
    std::array<quint8, 4> pair{};
    TAddDevFrm form;
    form.ShowMeasuringControls();
    // Selecting first makes the typed digits replace the bound number instead of being added to
    // it.
    const auto typeInto = [](QSpinBox* box, int value) {
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    };
    // A period not greater than the preset time is refused before anything
    // is stored; the 0/0 of a new configuration left as it is passes, 0/0
    // typed over another pair does not.
    struct Case
    {
        int boundPeriod, boundPreset, period, preset;
        bool ok;
    };
    // 30/30 and 31/30 mark the limit: equal values are refused, one more is accepted.
    for (const Case& c : {Case{10, 5, 60, 30, true}, Case{10, 5, 30, 30, false}, Case{10, 5, 20, 30, false},
                          Case{0, 0, 0, 0, true}, Case{10, 5, 0, 0, false}, Case{0, 0, 31, 30, true}}) {
        SCOPED_TRACE(std::to_string(c.period) + "/" + std::to_string(c.preset) + " bound " +
                     std::to_string(c.boundPeriod) + "/" + std::to_string(c.boundPreset));
        b.Bytes[7] = 0x40;
        // The period lies in byte 0 and the preset time in byte 2. Every value used here fits one
        // byte, so bytes 1 and 3 stay zero.
        pair = {quint8(c.boundPeriod), 0, quint8(c.boundPreset), 0};
        form.BindOptionsWithMeasuring(b.Bytes.data(), pair.data(), 14, 0x01);
        // Each case is bound with bit 0x08 clear, so this click switches the option on. It gives
        // 0x48 when accepted; 0x40 after a refusal shows that the option isn't stored ahead of the
        // period check.
        form.AccCheckBox->click();
        // A case whose numbers equal the bound ones must leave the boxes untouched, because 0/0
        // passes only as an unedited pair.
        if (c.period != c.boundPeriod || c.preset != c.boundPreset) {
            typeInto(form.PeriodUD, c.period);
            typeInto(form.ResetTimeUD, c.preset);
        }
        const std::array<quint8, 4> before = pair;
        if (c.ok) {
            EXPECT_EQ(ApplyError(form), "");
            EXPECT_EQ(pair, (std::array<quint8, 4>{quint8(c.period), 0, quint8(c.preset), 0}));
            EXPECT_EQ(b.Bytes[7], 0x48);
        } else {
            EXPECT_EQ(ApplyError(form), "Период измерений должен быть больше времени предустановки питания!");
            EXPECT_EQ(form.focusWidget(), form.PeriodUD);
            EXPECT_EQ(b.Bytes[7], 0x40);
            EXPECT_EQ(pair, before);
        }
    }
}

// ---- system settings -------------------------------------------------------------------------

TEST(TimeForm, RangesGroupsAndModified)
{
    // Byte 0 is the repeat period, byte 1 the number of repeats, byte 2 the switches and byte 3
    // the sending period.
    std::array<quint8, 4> settings{5, 0, 0xF8, 60};
    TTimeForm form;
    form.show();
    // 0x18 has bits 3 and 4 set. Bit 3 shows the additional group and bit 4 the sending rows in
    // it, as the later bindings with 0x08 and 0x00 confirm.
    form.BindSystem(settings.data(), 0x18);
    // Stored values outside the ranges are shown as they are and kept.
    EXPECT_EQ(form.RepeatPeriodUpDown->value(), 5);
    EXPECT_EQ(form.NumRepeatUpDown->value(), 0);
    EXPECT_FALSE(form.AddGroup->isHidden());
    EXPECT_FALSE(form.SendCfgCheckBox->isHidden());
    // The group grows to hold the sending rows, each row with its full height.
    const int withSending = form.AddGroup->sizeHint().height();
    EXPECT_GE(form.AddGroup->height(), form.AddGroup->minimumSizeHint().height());
    EXPECT_GE(form.SendCfgPeriod->height(), form.SendCfgPeriod->minimumSizeHint().height());
    EXPECT_FALSE(form.Modified);
    QTest::keyClick(form.SendCfgPeriod, Qt::Key_Up);
    EXPECT_TRUE(form.Modified);
    QTest::mouseClick(form.ResetIsEventCheckBox, Qt::LeftButton, {}, QPoint(5, 5));
    form.Apply();
    // One step up takes 60 to 61, and the clicked switch is bit 0: 0xF8 | 0x01 = 0xF9. The upper
    // switch bits and the out-of-range 5 and 0 come through unchanged.
    EXPECT_EQ(settings, (std::array<quint8, 4>{5, 0, 0xF9, 61}));

    std::array<quint8, 4> plain{5, 0, 0xF8, 60};
    form.BindSystem(plain.data(), 0x08);
    EXPECT_TRUE(form.SendCfgPeriod->isHidden());
    EXPECT_LT(form.AddGroup->sizeHint().height(), withSending);

    // Without option bit 3 the group is hidden and applying keeps the values.
    std::array<quint8, 4> other{30, 3, 0x05, 10};
    form.BindSystem(other.data(), 0x00);
    EXPECT_TRUE(form.AddGroup->isHidden());
    form.Apply();
    EXPECT_EQ(other, (std::array<quint8, 4>{30, 3, 0x05, 10}));
}

// ---- the page's editors ----------------------------------------------------------------------

TEST_F(OlderFixture, EveryNodeKindOpensItsEditor)
{
    TVarskQel* page = Open();
    MakeAdministrator(page, 1);
    QTreeWidget* tree = host.TreeView1();
    *page->PartitionCountByte() = 0x03;
    // The tree has to be built again after the partition count changes, since the partition nodes
    // used below, up to child(3), depend on it.
    tree->clear();
    page->BuildTree(tree);
    // The editor is read straight after the selection, so the page must open it within
    // setCurrentItem. If none is shown, dynamic_cast passes the null on and the expectation fails.
    const auto select = [&](QTreeWidgetItem* node) {
        tree->setCurrentItem(node);
        return host.ShownEditor();
    };
    EXPECT_NE(dynamic_cast<TInfoForm*>(select(Top("Общая информация о приборе"))), nullptr);
    EXPECT_NE(dynamic_cast<TTimeForm*>(select(Top("Системные настройки"))), nullptr);
    EXPECT_NE(dynamic_cast<TDescrFrm*>(select(Top("Текстовые описания"))), nullptr);
    EXPECT_NE(dynamic_cast<TAddDevFrm*>(select(Top("Дополнительное оборудование"))), nullptr);
    EXPECT_NE(dynamic_cast<TListFrm*>(select(Top("Каналы"))), nullptr);
    EXPECT_NE(dynamic_cast<TChanEditFrm*>(select(Top("Каналы")->child(2))), nullptr);
    EXPECT_NE(dynamic_cast<TGatewayEditFrm*>(select(Top("Шлюзы")->child(3))), nullptr);
    EXPECT_NE(dynamic_cast<TInputsForm*>(select(Top("Входы")->child(15))), nullptr);
    auto* outputs = dynamic_cast<TOutputsForm*>(select(Top("Выходы")->child(4)));
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(outputs->TypeComboBox->count(), TOutputsForm::FunctQelList().size());
    EXPECT_NE(dynamic_cast<TSetEditFrm*>(select(Top("Типы постановок")->child(3))), nullptr);
    EXPECT_NE(dynamic_cast<TExtDevEdForm*>(select(Top("Локальные пульты")->child(3))), nullptr);
    EXPECT_NE(dynamic_cast<TTimerForm*>(select(Top("Таймеры")->child(3))), nullptr);
    EXPECT_NE(dynamic_cast<TAccessEditFrm*>(select(Top("Пользователи")->child(62))), nullptr);
    EXPECT_NE(dynamic_cast<TPartPrForm*>(select(Top("Разделы"))), nullptr);
    EXPECT_NE(dynamic_cast<TPartForm*>(select(Top("Разделы")->child(3))), nullptr);
    // Arming types have the same editor in two places: under their own top node, and here two
    // levels below a partition.
    EXPECT_NE(dynamic_cast<TSetEditFrm*>(select(Top("Разделы")->child(3)->child(3)->child(0))), nullptr);
}

// The send period (byte 3 of the event record) is edited on the system page;
// a whole write carries the whole record, so that the edit reaches the device.
TEST_F(OlderFixture, TheSendPeriodEditedOnTheSystemPageGoesWithAWholeWrite)
{
    for (const int code : {7, 9}) {
        SCOPED_TRACE(code);
        TVarskQel* page = Open(code);
        MakeAdministrator(page, 1);
        host.TreeView1()->setCurrentItem(Top("Системные настройки"));
        auto* system = dynamic_cast<TTimeForm*>(host.ShownEditor());
        ASSERT_NE(system, nullptr);
        ASSERT_FALSE(system->SendCfgPeriod->isHidden());
        // Ctrl+A selects the old number, so that "42" replaces it.
        QTest::keyClick(system->SendCfgPeriod, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(system->SendCfgPeriod, "42");
        system->Apply();
        // Applying the system page queues a w32.0 of its own. Without this Reset, the check below
        // could be met by that record instead of the one from WriteAll.
        Reset();
        page->WriteAll();
        const QByteArray record = Sent("w32.0");
        ASSERT_EQ(record.size(), 4);
        EXPECT_EQ(ByteAt(record, 3), 42);
    }
}

TEST_F(OlderFixture, EditorsAppliedOnThePageWriteTheirRecords)
{
    TVarskQel* page = Open();
    QTreeWidget* tree = host.TreeView1();

    tree->setCurrentItem(Top("Каналы")->child(1));
    auto* channel = dynamic_cast<TChanEditFrm*>(host.ShownEditor());
    ASSERT_NE(channel, nullptr);
    QTest::mouseClick(channel->AlertCUsedCheckBox, Qt::LeftButton, {}, QPoint(5, 5));
    channel->AGateCBox->setCurrentIndex(3);
    Reset();
    channel->Apply();
    EXPECT_EQ(Queue(), Session({"w9.0"}));
    // Bytes 4 to 7 of the record: byte 4 holds the chosen gateway index 3, and bit 0 of byte 7 is
    // the alert channel's on flag.
    EXPECT_EQ(Sent("w9.0").mid(4), QByteArray::fromHex("03000001"));

    tree->setCurrentItem(Top("Системные настройки"));
    auto* system = dynamic_cast<TTimeForm*>(host.ShownEditor());
    ASSERT_NE(system, nullptr);
    system->NumRepeatUpDown->setValue(7);
    Reset();
    system->Apply();
    // The system page spreads its values over two records, so both are written even though only
    // the number of repeats, byte 1 of w32.0, was changed.
    EXPECT_EQ(Queue(), Session({"w9.0", "w32.0"}));
    EXPECT_EQ(ByteAt(Sent("w32.0"), 1), 7);

    tree->setCurrentItem(Top("Дополнительное оборудование"));
    auto* additional = dynamic_cast<TAddDevFrm*>(host.ShownEditor());
    ASSERT_NE(additional, nullptr);
    additional->SupplCheckBox->setChecked(true);
    Reset();
    additional->Apply();
    EXPECT_EQ(Queue(), Session({"w9.0"}));
    // The steps build on each other: 0x01 is the alert flag stored by the first one, 0x10 the
    // supply option set here.
    EXPECT_EQ(ByteAt(Sent("w9.0"), 7), 0x11);

    // A refused user edit stays in the image.
    tree->setCurrentItem(Top("Пользователи")->child(4));
    auto* user = dynamic_cast<TAccessEditFrm*>(host.ShownEditor());
    ASSERT_NE(user, nullptr);
    page->User(1).SetCodeLevel(3);
    page->User(5).SetCodeLevel(3);
    // User records are 14 bytes each from offset 256, so user 5 starts at 326. The copy is taken
    // after the level is set, so the last comparison proves that the refused write doesn't roll
    // the edit back.
    const QByteArray edited = At(page, 256 + 14 * 5, 14);
    Reset();
    page->WriteUser(5, 0);
    EXPECT_TRUE(Queue().isEmpty());
    EXPECT_EQ(At(page, 256 + 14 * 5, 14), edited);
}
