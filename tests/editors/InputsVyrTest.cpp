/*
 * Checks the editor for the 14-byte input records in its two forms, the plain and the GSM one,
 * with several tests running the same steps on both. A test writes a record with Guard, makes a
 * form, binds it and applies edits, then compares the bytes. The first six bytes belong to the
 * device and have to come through an apply as they were. Delays and times take one byte apiece,
 * which bounds them at 255. One test instead follows the calibration button into the engine's
 * queue.
 */
#include "EditorPage.h"

#include "editors/InputsVyr.h"
#include "protocol/InputRecords.h"
#include "support/Typing.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
struct InputsVyr : EditorPage
{
    std::unique_ptr<TInputCfgVyrForm> owned;
    QTreeWidgetItem* node = nullptr;
    std::vector<std::pair<int, int>> applied;

    TInputCfgVyrForm* Make(bool gsm)
    {
        // The result has the base type, so a test can run one body on both forms. A new form is
        // made per call, with the page as its parent.
        return gsm ? new TInputCfgVyrForm_gsm(page.get()) : new TInputCfgVyrForm(page.get());
    }
    void Bind(TInputCfgVyrForm* form, int index, int deviceType = 50)
    {
        node = Node(KindInput, index);
        form->BindInput(Rec(PartitionNames), node, Rec(ShortInputs, index), Rec(Measures, index),
                        Rec(InputNames, index), index, 16, ZoneFunctionCodesLarge, Rec(ButtonSetTypes),
                        Rec(ArmingTypeNames), 4, false, deviceType);
        form->OnApplied = [this](int i, int v) { applied.push_back({i, v}); };
    }
    ShortInputRecord In(int i) { return ShortInputRecord(Rec(ShortInputs, i)); }
    // Bytes 0-5 belong to the device; an active input of partition 2, zone 5.
    void Guard(int i, int function = 0)
    {
        // From byte 6: function, entry and exit delay, two times, threshold 50. Byte 12 packs the
        // zone less one above the partition row, 0x41 being zone 5, row 1. Bit 0 of byte 13 is the
        // active flag.
        SetBytes(ShortInputs, i, {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, function, 30, 40, 6, 8, 50, 0x41, 0xF1});
    }
};
}  // namespace

TEST_F(InputsVyr, ActiveFireZoneIsOfferedWhereTheDeviceHasIt)
{
    struct Case
    {
        bool gsm;
        int index, deviceType;
        bool offered;
    };
    // With type 50, index 8 has the function on either form and index 7 lacks it; with type 57,
    // index 7 has it on the plain form alone.
    const Case cases[] = {
        {false, 8, 50, true}, {true, 8, 50, true},   {false, 7, 57, true},
        {true, 7, 57, false}, {false, 7, 50, false},
    };
    for (const Case& c : cases) {
        TInputCfgVyrForm* form = Make(c.gsm);
        Guard(c.index, 17);
        Bind(form, c.index, c.deviceType);
        // The active fire zone is the eighteenth entry, row 17, at the end of the list.
        EXPECT_EQ(form->FuncComboBox->count(), c.offered ? 18 : 17) << c.gsm << c.index << c.deviceType;
        // A stored function the list does not offer is not shown as chosen,
        // and Apply keeps it.
        EXPECT_EQ(form->FuncComboBox->currentIndex(), c.offered ? 17 : -1);
        form->Apply();
        EXPECT_EQ(In(c.index).Function(), 17);
        // The same count after a revert shows that the list has not been appended to its old
        // items.
        form->Revert();
        EXPECT_EQ(form->FuncComboBox->count(), c.offered ? 18 : 17);
        EXPECT_EQ(form->PartNamesCombo->itemText(1), "Раздел 2");
    }
}

TEST_F(InputsVyr, ApplyStoresTheGuardFieldsAndKeepsTheRest)
{
    TInputCfgVyrForm* form = Make(false);
    Guard(3, 1);
    quint8* measure = Rec(Measures, 3);
    // The product wraps at 256 in quint8; the pattern just has to make a stray write visible.
    for (int b = 0; b < InputMeasureRecord::Size; ++b)
        measure[b] = quint8(b * 3);
    const QByteArray measureBefore = Bytes(measure, InputMeasureRecord::Size);
    Bind(form, 3);
    EXPECT_EQ(form->FuncComboBox->currentText(), "Внутренняя зона");
    EXPECT_EQ(form->LimitNomEdit->text(), "50");
    EXPECT_EQ(form->ZoneUpDown->value(), 5);
    Type(form->DelayInEdit, "1");
    Type(form->DelayOutEdit, "255");
    Type(form->SetDelayEdit, "255");
    Type(form->ResetDelayEdit, "0");
    Type(form->LimitNomEdit, "100");
    form->ZoneUpDown->setValue(1);
    form->Apply();
    // The values sit at the ends of their ranges: 1 and 255 for the delays, 255 and 0 for the
    // times, 100 (0x64) for the threshold. Zone 1 in partition row 1 gives 0x01.
    EXPECT_EQ(Bytes(Rec(ShortInputs, 3), 14), QByteArray::fromHex("d0d1d2d3d4d50101ffff006401f1"));
    EXPECT_EQ(Bytes(measure, InputMeasureRecord::Size), measureBefore);
    EXPECT_EQ(node->text(0), "<4> Вход 4");
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{3, 1}}));
}

TEST_F(InputsVyr, RefusalsChangeNothing)
{
    struct Case
    {
        // A pointer to member lets one table serve both forms, whose edits are declared in the
        // shared base.
        QLineEdit* TInputEditBase::*edit;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {&TInputEditBase::DelayInEdit, "0",
         "Ошибка параметра 'Задержка на вход':\nЗначение параметра должно находиться в пределах 1-255 С!"},
        {&TInputEditBase::SetDelayEdit, "256",
         "Ошибка параметра 'Время сработки':\nЗначение параметра должно находиться в пределах 0-255!"},
        {&TInputEditBase::ResetDelayEdit, "9999",
         "Ошибка параметра 'Время восстановления':\nЗначение параметра должно находиться в пределах 0-255!"},
        {&TInputEditBase::LimitNomEdit, "101", "Ошибка параметра 'Порог%':\nЗначение параметра должно находиться в пределах 0-100%!"},
    };
    for (bool gsm : {false, true}) {
        TInputCfgVyrForm* form = Make(gsm);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.error);
            Guard(3, 0);
            // A fresh record and bind per case, so that one bad value is left to refuse.
            Bind(form, 3);
            // Choosing "Внутренняя зона" keeps the delays shown.
            Choose(form->FuncComboBox, 1);
            EXPECT_FALSE(form->DelayPanel->isHidden());
            EXPECT_EQ(form->DelayInEdit->text(), "30");
            Type(form->NameEdit, "Окно");
            // Two clicks put the active flag back where it was, so the box has been touched but
            // its value has not changed.
            form->UseCheckBox->click();
            form->UseCheckBox->click();
            Type(form->*c.edit, c.text);
            ExpectRefused(form, c.error);
        }
    }
}

TEST_F(InputsVyr, ButtonArmingTypeChoiceIsApplied)
{
    TInputCfgVyrForm* form = Make(true);
    Guard(2, 0);
    Bind(form, 2);
    EXPECT_TRUE(form->FSetTypeCBox->isHidden());
    Choose(form->FuncComboBox, 5);
    EXPECT_FALSE(form->FSetTypeCBox->isHidden());
    EXPECT_FALSE(form->Label8->isHidden());
    EXPECT_TRUE(form->DelayPanel->isHidden());
    // Clears Modified, so the check after the next choice is about the arming type alone.
    form->Apply();
    Choose(form->FSetTypeCBox, 2);
    EXPECT_TRUE(form->Modified);
    form->Apply();
    // Stored under partition row 1, the one Guard put in the record.
    EXPECT_EQ(*Rec(ButtonSetTypes, 1), 2);
    EXPECT_EQ(In(2).Function(), 5);
    EXPECT_EQ(In(2).EntryDelay(), 30);  // hidden: stored from the edit
}

// Bytes 7 and 8 come from the delay edits for every function: checked for
// the two delay functions only.  Both editors share this.
TEST_F(InputsVyr, DelaysOfOtherFunctionsAreStoredFromTheEditsUnchecked)
{
    for (bool gsm : {false, true}) {
        SCOPED_TRACE(gsm ? "gsm" : "radio");
        TInputCfgVyrForm* form = Make(gsm);
        Guard(3, 0);
        Bind(form, 3);
        TypeInto(form->DelayInEdit, "0");
        TypeInto(form->DelayOutEdit, "7");
        // Function 0 is one of the two whose delays are checked, so the 0 is refused.
        EXPECT_EQ(ApplyErrorText(form), "Ошибка параметра 'Задержка на вход':\n"
                                        "Значение параметра должно находиться в пределах 1-255 С!");
        Choose(form->FuncComboBox, 2);  // "24х.часовая"
        EXPECT_TRUE(form->DelayPanel->isHidden());
        EXPECT_EQ(ApplyErrorText(form), "");
        // 00 and 07 are the typed delays; the times, threshold, zone and flags are those from
        // Guard.
        EXPECT_EQ(Bytes(Rec(ShortInputs, 3), 14), QByteArray::fromHex("d0d1d2d3d4d502000706083241f1"));
    }
}

TEST_F(InputsVyr, ChoosingTheTypeResetsTheFunctionAndOnRadioPagesTheName)
{
    for (bool gsm : {false, true}) {
        TInputCfgVyrForm* form = Make(gsm);
        Guard(6, 3);
        Bind(form, 6);
        Type(form->NameEdit, "Свой");
        Choose(form->TypeComboBox, 0);
        EXPECT_EQ(form->FuncComboBox->currentIndex(), 0);
        // The leading spaces are part of the default name and are stored with it.
        EXPECT_EQ(form->NameEdit->text(), gsm ? "Свой" : "  Зона 7") << gsm;
        EXPECT_TRUE(form->Modified);
        // Function 0 has its delays checked; the 30 and 40 from Guard pass.
        form->Apply();
        EXPECT_EQ(In(6).Function(), 0);
        EXPECT_EQ(NameOf(InputNames, 6), gsm ? "Свой            " : "  Зона 7        ");
    }
}

TEST_F(InputsVyr, InactiveInputKeepsItsFieldsAndRevertRestores)
{
    TInputCfgVyrForm* form = Make(false);
    Guard(4, 0);
    SetBytes(ShortInputs, 4, {0}, 7);  // an entry delay an active input refuses
    Bind(form, 4);
    form->UseCheckBox->click();
    // Inactive or not, the editor's values are checked and stored.
    EXPECT_THROW(form->Apply(), TEditError);
    EXPECT_EQ(In(4).EntryDelay(), 0);
    Type(form->DelayInEdit, "9");
    form->Apply();
    EXPECT_EQ(In(4).EntryDelay(), 9);
    EXPECT_EQ(Rec(ShortInputs, 4)[13], 0xF0);  // bits 1-7 kept
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);

    form->UseCheckBox->click();
    Type(form->LimitNomEdit, "7");
    form->Revert();
    // The apply stored the input as inactive, so a revert returns to that state and not to the one
    // Guard wrote.
    EXPECT_FALSE(form->UseCheckBox->isChecked());
    EXPECT_EQ(form->LimitNomEdit->text(), "50");
    EXPECT_FALSE(form->Modified);
}

TEST_F(InputsVyr, CalibrationIsQueuedInANewExchange)
{
    TInputCfgVyrForm* form = Make(false);
    Guard(5);
    Bind(form, 5);
    // Set beforehand so that the session can start; the second half uses 0 and a prompt that
    // yields no code.
    engine.AccessCode = 1234;
    form->CalibrateBtn->click();
    ASSERT_EQ(engine.ConfigQueue.Count(), 2);  // the login, then the calibration
    // Takes the login away to look at the message behind it.
    engine.ConfigQueue.RemoveHead();
    EXPECT_EQ(HexLine(engine.ConfigQueue.Head()), "D0 04 11 00 05 ");
    EXPECT_FALSE(engine.OnQueueEmpty);
    engine.StopResponseTimer();

    // A session that does not start queues nothing.
    engine.ClearConfigQueue();
    engine.AccessCode = 0;
    ui.AccessCodes = {std::nullopt};
    form->CalibrateBtn->click();
    EXPECT_EQ(engine.ConfigQueue.Count(), 0);
}

// A zone number the device holds above the field's maximum (the Jux GSM
// panel's page ends it at 8; the nibble holds up to 16): shown as it is,
// marked, kept by an apply of another field; a key in it brings it within.
TEST_F(InputsVyr, AStoredZoneNumberAboveTheMaximumIsShownAndKept)
{
    TInputCfgVyrForm* form = Make(true);
    // Set before the bind, so the stored 16 meets the lower maximum when it is shown.
    form->ZoneUpDown->setMaximum(8);
    Guard(2, 1);
    Rec(ShortInputs, 2)[ShortInputRecord::PartitionByte] = 0xF1;  // zone 16, partition 2
    Bind(form, 2, 56);
    EXPECT_EQ(form->ZoneUpDown->text(), "16");
    EXPECT_TRUE(form->ZoneUpDown->toolTip().contains("Значение в приборе: 16")) << form->ZoneUpDown->toolTip().toStdString();
    EXPECT_TRUE(form->ZoneUpDown->toolTip().contains("1…8"));
    Type(form->DelayInEdit, "2");
    form->Apply();
    // Cutting the zone down to the maximum would have given 0x71 here.
    EXPECT_EQ(Rec(ShortInputs, 2)[ShortInputRecord::PartitionByte], 0xF1);
    EXPECT_EQ(In(2).EntryDelay(), 2);

    form->ZoneUpDown->setFocus();
    // One step down from 16 lands on 8, not on 15; 8 less one is the 7 in the high nibble.
    QTest::keyClick(form->ZoneUpDown, Qt::Key_Down);
    form->Apply();
    EXPECT_EQ(Rec(ShortInputs, 2)[ShortInputRecord::PartitionByte], 0x71);  // zone 8
}
