/*
 * Writes raw gateway records into a test page, binds one of three gateway editors to a record,
 * types into its widgets and compares the stored bytes after an apply. Control runs from the
 * record through BindGateway, the edits and ApplyError back to the record: the editors write
 * through the bound pointer, so the tests read the result from the page. The kind passed to
 * BindGateway picks the page of PageControl1 that is shown. An accepted apply is also seen through
 * OnApplied, which the fixture logs, while a refused one must leave both the bytes and the log
 * alone.
 */
#include "AccessOutputsPage.h"

#include "editors/GatewayEdFrm.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace editors_test;

namespace {
constexpr quint32 kMin = 433050000;    // Hz
constexpr quint32 kWidth = 1750000;  // up to 434800000
// Bit 31 lies above the frequencies used here: 433937000 needs 29 bits, so the flag can be ORed in
// and later cleared without touching the number.
constexpr quint32 kFlag = 0x80000000u;

struct GatewayEditorTest : ::testing::Test, TEditorPage
{
    // Index and value of accepted applies, in call order; it grows across the cases of a loop
    // unless a test clears it.
    std::vector<std::pair<int, int>> applied;

    // GatewayRecord is a view over the page's bytes, not a copy: setters on the temporary returned
    // here change the record an editor is bound to.
    GatewayRecord Gateway(int g = 0) { return GatewayRecord(Rec(Gateways, g)); }

    template <typename Editor>
    Editor* Open()
    {
        auto* editor = new Editor(page.get());
        page->ShowEditor(editor);
        // The callback captures the fixture, so an editor must not report after the fixture is
        // gone.
        editor->OnApplied = [this](int index, int value) { applied.emplace_back(index, value); };
        return editor;
    }

    // A record with something in every field, hidden ones included.
    void Fill(int g = 0)
    {
        // The const covers the view, not the bytes behind it, so the setters can still write. The
        // three addresses differ, so one stored in the wrong word shows up.
        const GatewayRecord r = Gateway(g);
        r.SetWord(0, 0x3123);  // kind 3, sender 0x123
        r.SetWord(1, 0x5456);  // list 5, relay 0x456
        r.SetWord(2, 0x9789);  // spare nibble 9, receiver 0x789
        r.SetPower(5);
        r.SetFrequency(kFlag | 433937000);  // off the grid, bit 31 set
        r.SetSubnetMask(1234);
    }
};
}  // namespace

// Bytes that an apply changes even without an edit are checked and then put back by hand, so that
// the comparison of the whole image covers whatever is left. Another byte rewritten by an editor
// would need the same treatment here.
TEST_F(GatewayEditorTest, ApplyWithoutEditChangesNoByte)
{
    struct Case
    {
        const char* what;
        // Deferred, so the editor is created after its record has been filled.
        std::function<TGatewayEditBase*()> open;
        // The kind doubles as the expected page index. The record's own kind nibble stays 3
        // whatever is bound, because an unedited apply does not write the kind.
        int type, index, kind;
    };
    const std::vector<Case> cases = {
        {"radio page, radio", [this] { return Open<TGatewayEditFrmVyr>(); }, 54, 0, 0},
        {"radio page, RS-485", [this] { return Open<TGatewayEditFrmVyr>(); }, 54, 3, 1},
        {"GSM page, GSM", [this] { return Open<TGatewayEditFrmVyr_gsm>(); }, 52, 0, 0},
        {"GSM page, RS-485", [this] { return Open<TGatewayEditFrmVyr_gsm>(); }, 52, 1, 1},
        {"older, low-power flag", [this] { return Open<TGatewayEditFrm>(); }, 12, 0, 0},
        {"older, output power", [this] { return Open<TGatewayEditFrm>(); }, 11, 0, 0},
        {"older, power level", [this] { return Open<TGatewayEditFrm>(); }, 26, 0, 0},
        {"older, Hz", [this] { return Open<TGatewayEditFrm>(); }, 28, 0, 0},
        {"older, RS-485", [this] { return Open<TGatewayEditFrm>(); }, 12, 1, 1},
        {"older, telephone", [this] { return Open<TGatewayEditFrm>(); }, 12, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(c.index);
        // Taken with bit 31 and the power of 5 in place; where an apply changes them they have to
        // be restored below before comparing.
        const std::vector<quint8> before = Image();
        TGatewayEditBase* editor = c.open();
        editor->BindGateway(Rec(Gateways, c.index), c.type, c.index, 0, 0, c.kind);
        EXPECT_EQ(editor->PageControl1->currentIndex(), c.kind);
        EXPECT_FALSE(editor->Modified);
        EXPECT_EQ(ApplyError(*editor), "");
        // Shown on the radio (or GSM) kind, the frequency never keeps bit 31;
        // the low-power box, shown or hidden, stores a power of 5 as 1.
        if (c.kind == 0) {
            // The number itself stays off the grid: rounding down to a step of 12500 happens to an
            // edited frequency, not to one merely shown.
            EXPECT_EQ(Gateway(c.index).Frequency(), 433937000u);
            Gateway(c.index).SetFrequency(kFlag | 433937000);
        }
        const std::string what = c.what;
        // The other three cases of kind 0 keep the 5: the GSM page leaves the power byte alone,
        // and types 11 and 26 store it as a number or a level.
        if (what == "radio page, radio" || what == "older, low-power flag" || what == "older, Hz") {
            EXPECT_EQ(Gateway(c.index).Power(), 1);
            Gateway(c.index).SetPower(5);
        }
        EXPECT_EQ(Image(), before);  // nothing else
        // Guards back(), which is undefined on an empty vector.
        ASSERT_FALSE(applied.empty());
        EXPECT_EQ(applied.back(), std::make_pair(c.index, 0));
    }
}

TEST_F(GatewayEditorTest, RadioPageStoresAddressesAndFrequencyOnTheGrid)
{
    Fill();
    auto* editor = Open<TGatewayEditFrmVyr>();
    editor->BindGateway(Rec(Gateways), 54, 0, kWidth, kMin, 0);
    EXPECT_EQ(editor->Edit11->text(), "433937000");  // bit 31 not shown
    EXPECT_EQ(editor->Label2->text(), "Частота канала, Гц");
    EXPECT_TRUE(editor->Edit1->isHidden());
    EXPECT_FALSE(editor->TypeCombo->isEnabled());
    // 4095 is 0xFFF, the largest 12-bit address: word 2 goes from 0x9789 to 0x9FFF, its top nibble
    // kept. An address of 0 is accepted too and turns word 1 from 0x5456 into 0x5000.
    Type(editor->Edit2, "4095");
    Type(editor->Edit3, "0");
    // The same number as shown still counts as an edit, and so it is rounded: 433937000 / 12500 is
    // 34714.96, and 34714 * 12500 gives 433925000.
    Type(editor->Edit11, "433937000");
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(ApplyError(*editor), "");
    // After the apply the field shows what was stored, not what was typed.
    EXPECT_EQ(editor->Edit11->text(), "433925000");
    const GatewayRecord g = Gateway();
    EXPECT_EQ(g.Word(0), 0x3123);  // no sender edit: untouched
    EXPECT_EQ(g.Word(1), 0x5000);
    EXPECT_EQ(g.Word(2), 0x9FFF);
    EXPECT_EQ(g.Frequency(), 433925000u);  // bit 31 shown and stored cleared
    EXPECT_EQ(g.Power(), 1);  // hidden low-power flag: a power of 5 goes back as 1
    EXPECT_EQ(g.SubnetMask(), 1234);
    EXPECT_FALSE(editor->Modified);
}

TEST_F(GatewayEditorTest, FrequencyRange)
{
    struct Case
    {
        quint32 min;
        const char* typed;
        const char* error;
        // Not used in the refused rows, which compare the whole image instead.
        quint32 stored;
    };
    // The refused values lie one step of 12500 outside the bounds, so they are on the grid and
    // fail for the range alone. Without a minimum 999999999 is just rounded down, to 79999 *
    // 12500.
    const Case cases[] = {
        {kMin, "434800000", "", 434800000},  // the upper bound itself
        {kMin, "433050000", "", 433050000},  // the lower bound itself
        {kMin, "434812500", "Введенная частота находится вне диапазона!", 0},
        {kMin, "433037500", "Введенная частота находится вне диапазона!", 0},
        {0, "999999999", "", 999987500},  // no range without a minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Gateway().SetFrequency(433920000);
        auto* editor = Open<TGatewayEditFrmVyr>();
        // The index is 1 while the pointer is to record 0: the frequency is stored through the
        // pointer.
        editor->BindGateway(Rec(Gateways), 54, 1, kWidth, c.min, 0);
        Type(editor->Edit11, c.typed);
        const std::vector<quint8> before = Image();
        EXPECT_EQ(ApplyError(*editor), c.error);
        if (*c.error) {
            EXPECT_EQ(Image(), before);
            // A refusal keeps the edit pending.
            EXPECT_TRUE(editor->Modified);
        } else {
            EXPECT_EQ(Gateway().Frequency(), c.stored);
        }
    }
}

TEST_F(GatewayEditorTest, FrequencyUnitAndGridByDeviceType)
{
    struct Case
    {
        int type;
        // Both are in kHz, also for the types whose field is in Hz: for type 27 the range 433050
        // to 434790 is scaled by 1000 before 433937000 is compared with it.
        quint32 min, width;  // as the device information holds them
        const char* typed;
        const char* caption;
        quint32 stored;
    };
    // The step depends on the type: type 10 takes 433930 down by 180, type 12 takes 433937 down by
    // 12. For type 29 the minimum of 4000000 kHz lies far above the typed value.
    const Case cases[] = {
        {27, 433050, 1740, "433937000", "Частота канала, Гц", 433925000},  // kHz limits shown in Hz
        {10, 433000, 2000, "433930", "Частота канала, КГц", 433750},
        {12, 433000, 2000, "433937", "Частота канала, КГц", 433925},
        {29, 4000000, 1, "433937000", "Частота канала, Гц", 0},  // limits beyond 32 bits in Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto* editor = Open<TGatewayEditFrm>();
        // BindGateway takes the width before the minimum, the reverse of their order in Case.
        editor->BindGateway(Rec(Gateways), c.type, 0, c.width, c.min, 0);
        EXPECT_EQ(editor->Label2->text(), c.caption);
        Type(editor->Edit11, c.typed);
        const QString error = ApplyError(*editor);
        // A stored value of 0 marks a row that must be refused.
        if (c.stored) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(Gateway().Frequency(), c.stored);
        } else {
            EXPECT_EQ(error, "Введенная частота находится вне диапазона!");
        }
        // The empty-field message names Hz, also under a kHz label.
        Type(editor->Edit11, "");
        EXPECT_EQ(ApplyError(*editor), "Ошибка параметра 'Частота канала, Гц':\nЧастота канала должна быть указана!");
    }
}

TEST_F(GatewayEditorTest, InvalidValuesGiveTheirMessageAndChangeNothing)
{
    struct Case
    {
        const char* what;
        int kind;
        // Kind 0 has Edit1 to Edit3 for sender, receiver and relay, kind 1 has Edit4 to Edit6 and
        // kind 2 has Edit8 to Edit10; each case edits fields of its own kind.
        std::function<void(TGatewayEditFrm*)> edit;
        QString message;
    };
    // Text that is not a number, such as 12a, gets the range message; the one for a required value
    // is kept for an empty field.
    const std::vector<Case> cases = {
        {"sender", 0, [](TGatewayEditFrm* e) { Type(e->Edit1, ""); },
         "Ошибка параметра 'Адрес отправителя':\nАдрес отправителя должен быть указан!"},
        {"receiver", 0, [](TGatewayEditFrm* e) { Type(e->Edit2, ""); },
         "Ошибка параметра 'Адрес получателя':\nАдрес получателя должен быть указан!"},
        {"relay", 2, [](TGatewayEditFrm* e) { Type(e->Edit10, ""); },
         "Ошибка параметра 'Адрес ретранслятора':\nАдрес ретранслятора должен быть указан!"},
        {"required before range", 0,
         [](TGatewayEditFrm* e) {
             // Out of range, and the sender comes first, yet the missing relay is reported: empty
             // fields are looked for before the ranges are checked.
             Type(e->Edit1, "5000");
             Type(e->Edit3, "");
         },
         "Ошибка параметра 'Адрес ретранслятора':\nАдрес ретранслятора должен быть указан!"},
        {"sender range", 1, [](TGatewayEditFrm* e) { Type(e->Edit4, "4096"); },
         "Ошибка параметра 'Адрес отправителя':\nАдрес отправителя должен находится в диапазоне 0-4095!"},
        {"receiver range", 1, [](TGatewayEditFrm* e) { Type(e->Edit5, "9999"); },
         "Ошибка параметра 'Адрес получателя':\nАдрес получателя должен находится в диапазоне 0-4095!"},
        {"relay range", 2, [](TGatewayEditFrm* e) { Type(e->Edit10, "4096"); },
         "Ошибка параметра 'Адрес ретранслятора':\nАдрес ретранслятора должен находится в диапазоне 0-4095!"},
        {"pasted text", 2, [](TGatewayEditFrm* e) { Type(e->Edit9, "12a"); },
         "Ошибка параметра 'Адрес получателя':\nАдрес получателя должен находится в диапазоне 0-4095!"},
        {"subnet mask", 1, [](TGatewayEditFrm* e) { Type(e->SubNetMaskEdit2, "4096"); },
         "Ошибка параметра 'Маска субсети':\nЗначение должно находится в диапазоне 0-4095!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill();
        auto* editor = Open<TGatewayEditFrm>();
        editor->BindGateway(Rec(Gateways), 12, 0, 0, 0, c.kind);
        Type(editor->Edit2, "1");  // valid edits before the bad one are not stored either
        Type(editor->Edit5, "1");
        c.edit(editor);
        const std::vector<quint8> before = Image();
        applied.clear();
        EXPECT_EQ(ApplyError(*editor), c.message);
        EXPECT_EQ(Image(), before);
        EXPECT_TRUE(editor->Modified);
        EXPECT_TRUE(applied.empty());
    }
}

TEST_F(GatewayEditorTest, OlderEditorSwitchesTheKind)
{
    Fill();
    auto* editor = Open<TGatewayEditFrm>();
    editor->BindGateway(Rec(Gateways), 12, 0, 0, 0, 0);
    ASSERT_TRUE(editor->TypeCombo->isEnabled());
    Pick(editor->TypeCombo, 2);
    EXPECT_EQ(editor->PageControl1->currentIndex(), 2);
    EXPECT_EQ(editor->Edit9->text(), QString::number(0x789));  // filled from the record
    // The combo counts from 0, so row 1 puts a 1 in the top nibble of word 1 and leaves the relay
    // address below it.
    Pick(editor->NumNotebookCombo, 1);
    // 17 is 0x011; with the chosen kind 2 in the top nibble word 0 becomes 0x2011.
    Type(editor->Edit8, "17");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Gateway().Word(0), 0x2011);  // telephone kind, sender 17
    EXPECT_EQ(Gateway().Word(1), 0x1456);  // list 2
    EXPECT_EQ(Gateway().Frequency(), 433937000u);  // the radio kind was shown: bit 31 goes

    // Revert shows the kind of the last bind again.
    Pick(editor->TypeCombo, 1);
    editor->Revert();
    // The record holds kind 2 since the apply, but the page shown after a revert comes from the
    // kind given to BindGateway, here 0.
    EXPECT_EQ(editor->TypeCombo->currentIndex(), 0);
    EXPECT_EQ(editor->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(editor->Modified);

    // These device types do not let the user change the kind.
    for (int type : {5, 11, 22, 26, 48}) {
        editor->BindGateway(Rec(Gateways), type, 0, 0, 0, 0);
        EXPECT_FALSE(editor->TypeCombo->isEnabled()) << type;
    }
}

TEST_F(GatewayEditorTest, OlderEditorPowerByDeviceType)
{
    auto* editor = Open<TGatewayEditFrm>();
    Fill();
    editor->BindGateway(Rec(Gateways), 11, 0, 0, 0, 0);
    EXPECT_FALSE(editor->PowPanel->isHidden());
    EXPECT_TRUE(editor->RPanel->isHidden());
    // Type 11 stores the spin box value as the byte itself. The 200 also sets up the next bind,
    // where it is outside the 21 levels.
    editor->PowerEdit->setValue(200);
    EXPECT_TRUE(editor->Modified);
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Gateway().Power(), 200);

    editor->BindGateway(Rec(Gateways), 26, 0, 0, 0, 0);
    EXPECT_FALSE(editor->SwPanel->isHidden());
    EXPECT_EQ(editor->PowerComboBox->count(), 21);
    EXPECT_EQ(editor->PowerComboBox->itemText(20), "55");
    EXPECT_EQ(editor->PowerComboBox->currentIndex(), -1);  // 200 is no level
    // The row number is stored, not the text of the row.
    Pick(editor->PowerComboBox, 7);
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Gateway().Power(), 7);

    // With the low-power box the byte is the box, 0 or 1, toggled or not.
    Gateway().SetPower(5);
    editor->BindGateway(Rec(Gateways), 12, 0, 0, 0, 0);
    EXPECT_FALSE(editor->RPanel->isHidden());
    EXPECT_TRUE(editor->QRPCheckBox->isChecked());
    EXPECT_EQ(ApplyError(*editor), "");
    // Read raw: the power byte follows the three words, which take bytes 0 to 5.
    EXPECT_EQ(Rec(Gateways)[6], 0x01);
    editor->QRPCheckBox->click();
    EXPECT_FALSE(editor->QRPCheckBox->isChecked());
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Rec(Gateways)[6], 0x00);
}

TEST_F(GatewayEditorTest, GsmPageEditsReceiverAndRelayOnly)
{
    Fill(1);
    auto* editor = Open<TGatewayEditFrmVyr_gsm>();
    editor->BindGateway(Rec(Gateways, 1), 52, 1, kWidth, kMin, 1);
    EXPECT_EQ(editor->TypeCombo->currentText(), "485");
    EXPECT_TRUE(editor->SubNetMaskEdit2->isHidden());
    // 300 is 0x12C and goes to word 2, 301 is 0x12D and goes to word 1; the top nibbles 9 and 5
    // stay.
    Type(editor->Edit5, "300");
    Type(editor->Edit6, "301");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Gateway(1).Word(0), 0x3123);
    EXPECT_EQ(Gateway(1).Word(1), 0x512D);
    EXPECT_EQ(Gateway(1).Word(2), 0x912C);
    EXPECT_EQ(Gateway(1).SubnetMask(), 1234);

    // Same editor and record, now under kind 0, where the receiver field is Edit2 rather than
    // Edit5.
    editor->BindGateway(Rec(Gateways, 1), 52, 0, kWidth, kMin, 0);
    EXPECT_EQ(editor->TypeCombo->currentText(), "GSM");
    EXPECT_TRUE(editor->Edit11->isHidden());
    Type(editor->Edit2, "");
    EXPECT_EQ(ApplyError(*editor), "Ошибка параметра 'Адрес получателя':\nАдрес получателя должен быть указан!");
    Type(editor->Edit2, "7");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Gateway(1).Frequency(), 433937000u);  // not edited, yet bit 31 is cleared
    EXPECT_EQ(Gateway(1).Power(), 5);  // the GSM editor leaves the power byte alone
}

TEST_F(GatewayEditorTest, NullRecordLeavesTheEditorUnbound)
{
    auto* editor = Open<TGatewayEditFrmVyr>();
    const std::vector<quint8> before = Image();
    // Unlike a bad field, a missing record gives no message: the apply returns without writing or
    // reporting.
    editor->BindGateway(nullptr, 54, 0, 0, 0, 0);
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(Image(), before);
}
