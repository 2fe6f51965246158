/*
 * Checks the input editor, a single form per test that can be bound repeatedly to 16-byte input
 * records of the guard, measuring, counting and key kinds. A test lays down raw bytes, calls Bind,
 * which fills the widgets from them, edits the widgets and applies; the result is then read from
 * the input record, the measure record, the name table or the tree node. Record bytes must be set
 * before Bind, since the form shows what it found there. The kind in byte 14 decides how other
 * bytes are read: the first ones hold delays for one kind and threshold codes or an averaging time
 * for another.
 */
#include "EditorPage.h"

#include "editors/InputsCfgDlg.h"
#include "protocol/InputRecords.h"
#include "protocol/Text.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace {
struct InputsForm : EditorPage
{
    // The base class is constructed before this member, so page is ready to be passed as the
    // parent. The form lives through the whole test, so the loops below also cover binding over an
    // earlier record.
    TInputsForm* form = new TInputsForm(page.get());
    QTreeWidgetItem* node = nullptr;
    // Pairs of the input index and the row of the chosen partition, counted from 0.
    std::vector<std::pair<int, int>> applied;
    // Partitions as OnPartitionChanged reports them, counted from 1: row 2 arrives as 3.
    std::vector<int> changed;

    void Bind(int index, int count = 16, bool measuring = true, int deviceType = 5, int partitions = 4)
    {
        // The node is null until a Bind and follows the index bound last; a test that calls
        // BindInput itself has to set it first.
        node = Node(KindInput, index);
        form->BindInput(Rec(PartitionNames), node, Rec(Inputs, index), Rec(Measures, index), Rec(InputNames, index),
                        index, count, ZoneFunctionCodesOlder16, Rec(ButtonSetTypes), Rec(ArmingTypeNames), partitions,
                        measuring, deviceType);
        form->OnApplied = [this](int i, int v) { applied.push_back({i, v}); };
        form->OnPartitionChanged = [this](int p) { changed.push_back(p); };
    }
    InputRecord In(int i) { return InputRecord(Rec(Inputs, i)); }
    // An active guard input in partition 1, zone 3, with a delay function.
    void Guard(int i, int function = 0)
    {
        // Function, entry delay 10, exit delay 20, then two little-endian times: 0x012C is 300 and
        // 0x0005 is 5. Threshold 150 follows, and A1 to A6 are filler that an apply must keep. In
        // byte 14 the 0x04 marks the input active. In byte 15 the high nibble is the zone less one
        // and the low nibble the partition row, so 0x21 is zone 3, row 1.
        SetBytes(Inputs, i, {function, 10, 20, 0x2C, 0x01, 0x05, 0x00, 150, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,
                             0xE0 | 0x04, 0x21});
    }
    void Measuring(int i, float scale, float offset, quint16 zero)
    {
        // Active, with 1 in the low bits of byte 14 for the measuring kind. Scale and offset are
        // set afterwards because this call clears the bytes they live in.
        SetBytes(Inputs, i, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04 | 0x01, 0x00});
        In(i).SetScale(scale);
        In(i).SetOffset(offset);
        // A rising pattern makes a stray write visible; the zero code has to go in after it.
        quint8* m = Rec(Measures, i);
        for (int b = 0; b < InputMeasureRecord::Size; ++b)
            m[b] = quint8(b);
        InputMeasureRecord(m).SetZeroCode(zero);
    }
};
}  // namespace

TEST_F(InputsForm, TypesOfferedByThePositionOfTheInput)
{
    struct Case
    {
        int index;
        bool measuring;
        QStringList types;
    };
    // With 16 inputs the last one can be a key, index 11 and 14 can count, and index 10 can do
    // neither. Without measuring the counting kind goes as well.
    const Case cases[] = {
        {15, true, {"Охранный", "Измерительный", "Электр. ключ"}},
        {14, true, {"Охранный", "Измерительный", "Счетный"}},
        {11, true, {"Охранный", "Измерительный", "Счетный"}},
        {10, true, {"Охранный", "Измерительный"}},
        {15, false, {"Охранный", "Электр. ключ"}},
        {14, false, {"Охранный"}},
    };
    for (const Case& c : cases) {
        Guard(c.index);
        Bind(c.index, 16, c.measuring);
        EXPECT_EQ(Items(form->TypeComboBox), c.types) << c.index << c.measuring;
    }
    // An input count beyond the form's inputs is clamped: input 16 is last.
    Bind(15, 40, false);
    EXPECT_EQ(Items(form->TypeComboBox), QStringList({"Охранный", "Электр. ключ"}));
}

TEST_F(InputsForm, MissingRecordsAreReportedNotDereferenced)
{
    node = Node(KindInput, 0);
    // The first pass lacks the input record, the second the name; both must be refused with the
    // same text.
    for (int missing = 0; missing < 2; ++missing) {
        try {
            form->BindInput(Rec(PartitionNames), node, missing == 0 ? nullptr : Rec(Inputs, 0), Rec(Measures, 0),
                            missing == 1 ? nullptr : Rec(InputNames, 0), 0, 16, ZoneFunctionCodesOlder16,
                            Rec(ButtonSetTypes), Rec(ArmingTypeNames), 4, true, 5);
            // Reached when the bind did not throw.
            ADD_FAILURE();
        } catch (const TEditError& e) {
            EXPECT_EQ(e.Text, "Некорректный указатель на конфигурацию");
        }
    }
    form->Apply();  // unbound: nothing happens
}

TEST_F(InputsForm, GuardApplyStoresTheShownFieldsAndReports)
{
    Guard(2, 1);
    Bind(2);
    EXPECT_EQ(form->FuncComboBox->currentText(), "Внутренняя зона");
    EXPECT_EQ(form->SetDelayEdit->text(), "300");
    EXPECT_FALSE(form->DelayPanel->isHidden());
    EXPECT_TRUE(form->LimitNomEdit->isHidden());
    EXPECT_EQ(form->ZoneUpDown->value(), 3);
    EXPECT_EQ(form->PartNamesCombo->currentIndex(), 1);
    Type(form->NameEdit, "Дверь");
    Type(form->DelayInEdit, "255");
    Type(form->DelayOutEdit, "1");
    Type(form->SetDelayEdit, "1200");
    // An empty time is taken as 0: it is stored as such and the field shows 0 after the apply.
    Type(form->ResetDelayEdit, "");
    form->ZoneUpDown->setValue(16);
    Choose(form->PartNamesCombo, 2);
    EXPECT_TRUE(form->Modified);
    form->Apply();
    // Threshold (hidden here), bytes 8-13 and byte 14 bits 5-7 are kept.
    EXPECT_EQ(Bytes(Rec(Inputs, 2), 16), QByteArray::fromHex("01ff01b004000096a1a2a3a4a5a6e4f2"));
    // Names fill 16 characters, padded with spaces; the tree shows the name without the padding,
    // after a number that counts from 1.
    EXPECT_EQ(NameOf(InputNames, 2), "Дверь           ");
    EXPECT_EQ(node->text(0), "<3> Дверь");
    EXPECT_EQ(form->ResetDelayEdit->text(), "0");
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(changed, std::vector<int>({3}));
    EXPECT_FALSE(form->Modified);
}

TEST_F(InputsForm, GuardRefusalsChangeNothing)
{
    struct Case
    {
        // Runs after the bind, on a record whose function 1 has valid delays of 10 and 20.
        std::function<void(TInputsForm*)> edit;
        const char* error;
    };
    const Case cases[] = {
        // Choosing a function clears both delays.
        {[](TInputsForm* f) { Choose(f->FuncComboBox, 0); },
         "Ошибка параметра 'Задержка на вход':\nЗначение параметра должно находиться в пределах 1-255 С!"},
        {[](TInputsForm* f) { Type(f->DelayOutEdit, "256"); },
         "Ошибка параметра 'Задержка на выход':\nЗначение параметра должно находиться в пределах 1-255 С!"},
        {[](TInputsForm* f) { Type(f->SetDelayEdit, "1201"); },
         "Ошибка параметра 'Время сработки':\nЗначение параметра должно находиться в пределах 0-1200!"},
        {[](TInputsForm* f) { Type(f->ResetDelayEdit, "5000"); },
         "Ошибка параметра 'Время восстановления':\nЗначение параметра должно находиться в пределах 0-1200!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Guard(2, 1);
        Bind(2);
        // Valid edits made first: a refusal over a later field must not let the name or the
        // partition through.
        Type(form->NameEdit, "Новое имя");
        Choose(form->PartNamesCombo, 3);
        c.edit(form);
        ExpectRefused(form, c.error);
        EXPECT_TRUE(applied.empty());
    }
}

TEST_F(InputsForm, HiddenFieldsDoNotBlockAndAreKept)
{
    // A stored threshold of 150 on a form that does not show it.
    Guard(2, 1);
    Bind(2);
    form->Apply();
    EXPECT_EQ(In(2).Threshold(), 150);

    // A function without delays hides them; choosing it set both edits to
    // "0", and bytes 1 and 2 are stored from the edits, unchecked.
    Choose(form->FuncComboBox, 2);
    EXPECT_TRUE(form->DelayPanel->isHidden());
    EXPECT_EQ(form->DelayInEdit->text(), "0");
    form->Apply();
    EXPECT_EQ(Bytes(Rec(Inputs, 2), 3), QByteArray::fromHex("020000"));

    // An inactive input is stored as an active one is: what its editor
    // holds is checked and written; a value an active one would refuse is
    // refused and nothing is stored.
    Guard(4, 0);
    // Clears the function and both delays. Function 0 needs delays of 1 to 255, so the bound
    // record is one that its own editor refuses.
    SetBytes(Inputs, 4, {0, 0, 0});
    Bind(4);
    const QByteArray before = Bytes(Rec(Inputs, 4), 16);
    Type(form->NameEdit, "x");
    form->UseCheckBox->click();
    EXPECT_TRUE(form->Panel1->isHidden());
    EXPECT_THROW(form->Apply(), TEditError);
    EXPECT_EQ(Bytes(Rec(Inputs, 4), 16), before);
    // The typed name is held back together with the input bytes.
    EXPECT_EQ(NameOf(InputNames, 4), "Вход 5          ");
    Type(form->DelayInEdit, "5");
    Type(form->DelayOutEdit, "6");
    form->Apply();
    EXPECT_EQ(In(4).EntryDelay(), 5);
    EXPECT_EQ(In(4).ExitDelay(), 6);
    // Bit 2 is the active flag.
    EXPECT_EQ(quint8(Rec(Inputs, 4)[14]) & 0x04, 0);
    EXPECT_EQ(NameOf(InputNames, 4), "x               ");
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);
}

TEST_F(InputsForm, ButtonArmingFunctionsStoreThePartitionsArmingType)
{
    Guard(3, 7);  // "Постан. кнопкой" on this device: ZoneFunctionCodes entry 5
    *Rec(ButtonSetTypes, 1) = 1;
    Bind(3);
    EXPECT_FALSE(form->FSetTypeCBox->isHidden());
    // Taken from the byte of partition row 1, which was set before the bind.
    EXPECT_EQ(form->FSetTypeCBox->currentIndex(), 1);
    EXPECT_EQ(form->FSetTypeCBox->itemText(0), "П2т1            ");
    // The items carry the number of the partition, so they are named anew when another one is
    // chosen.
    Choose(form->PartNamesCombo, 2);
    EXPECT_EQ(form->FSetTypeCBox->itemText(0), "П3т1            ");
    Choose(form->FSetTypeCBox, 3);
    form->Apply();
    // The arming type belongs to the partition and not to the input: it goes to the partition
    // selected at the apply, and the byte of the one left behind stays.
    EXPECT_EQ(*Rec(ButtonSetTypes, 2), 3);
    EXPECT_EQ(*Rec(ButtonSetTypes, 1), 1);

    Choose(form->FuncComboBox, 4);
    EXPECT_TRUE(form->FSetTypeCBox->isHidden());
    EXPECT_TRUE(form->Label8->isHidden());
}

TEST_F(InputsForm, FunctionListsFollowTheDeviceType)
{
    struct Case
    {
        int type;
        int count;
        const char* last;
    };
    // The device type decides both the length of the list and its last entry: types 5 and 14 offer
    // 21 functions each but end differently.
    const Case cases[] = {{9, 20, "Флаг пользоват.4"}, {27, 18, "Флаг пользоват.1"}, {5, 21, "Флаг пользоват.4"},
                          {14, 21, "Внеочередная передача"}, {21, 21, "Внеочередная передача"}};
    for (const Case& c : cases) {
        Guard(1);
        Bind(1, 16, true, c.type);
        EXPECT_EQ(form->FuncComboBox->count(), c.count) << c.type;
        EXPECT_EQ(form->FuncComboBox->itemText(c.count - 1), c.last) << c.type;
    }
    // The active fire zone sets byte 14 bit 3.
    Guard(1);
    Bind(1);
    Choose(form->FuncComboBox, 4);
    Type(form->DelayInEdit, "5");
    form->Apply();
    // Bit 3 is worked out from the function at the apply, and a different function clears it
    // again. In a measuring record the same bit holds the chosen function, in a counting one the
    // front.
    EXPECT_EQ(In(1).Function(), 4);
    EXPECT_TRUE(In(1).KindOption());
    Choose(form->FuncComboBox, 3);
    form->Apply();
    EXPECT_FALSE(In(1).KindOption());

    Measuring(12, 1, 0, 0);
    // For type 14 the combo means the wiring of the sensor: index 12 has one choice and is locked,
    // index 3 has two. For type 5 it is a measuring range, in ohms or in volts depending on the
    // function.
    Bind(12, 16, true, 14);
    EXPECT_EQ(form->Label13->text(), "Тип датчика");
    EXPECT_EQ(Items(form->BandCombo), QStringList({"Двухпроводный"}));
    EXPECT_FALSE(form->BandCombo->isEnabled());
    Measuring(3, 1, 0, 0);
    Bind(3, 16, true, 14);
    EXPECT_EQ(Items(form->BandCombo), QStringList({"Двухпроводный", "Трехпроводный"}));
    Bind(3, 16, true, 5);
    EXPECT_EQ(form->Label13->text(), "Диапазон измерения");
    EXPECT_EQ(Items(form->BandCombo), QStringList({"0-250Ом", "100Ом - 2КОм"}));
    Choose(form->FuncComboBox, 1);
    EXPECT_EQ(Items(form->BandCombo), QStringList({"0-0.25V", "0-2.5V"}));
}

TEST_F(InputsForm, MeasuringThresholdsBecomeDeviceCodes)
{
    Measuring(5, 0.5f, 0, 100);
    Bind(5);
    EXPECT_EQ(form->TypeComboBox->currentText(), "Измерительный");
    EXPECT_FALSE(form->MeasurePanel->isHidden());
    EXPECT_TRUE(form->GuardPanel->isHidden());
    // Bytes 42 and up hold the texts of the two thresholds, so the part before them must not
    // change.
    const QByteArray measureBefore = Bytes(Rec(Measures, 5), 42);
    // Bytes 6 to 13 hold the scale and the offset, which the conversion reads but must not write.
    const QByteArray scaleAndOffset = Bytes(Rec(Inputs, 5) + 6, 8);
    Type(form->LimitLoMEdit, "12.7");
    Type(form->LimitHiMEdit, "20");
    Choose(form->FuncComboBox, 1);
    Choose(form->BandCombo, 1);
    form->Apply();
    // The fraction is dropped before the division; 12.7 would otherwise give 25.4 + 100. The upper
    // code is 20 / 0.5 + 100.
    EXPECT_EQ(In(5).LowCode(), 124);  // 12 / 0.5 + 100
    EXPECT_EQ(In(5).HighCode(), 140);
    EXPECT_TRUE(In(5).KindOption());
    EXPECT_EQ(In(5).Range(), 1);
    EXPECT_EQ(In(5).Kind(), InputRecord::Measuring);
    // The text is kept as typed, fraction included, in two fields of 16 characters and a zero
    // byte.
    EXPECT_EQ(Bytes(Rec(Measures, 5) + 42, 34), QByteArray("12.7            \0" "20              \0", 34));
    EXPECT_EQ(Bytes(Rec(Measures, 5), 42), measureBefore);
    EXPECT_EQ(Bytes(Rec(Inputs, 5) + 6, 8), scaleAndOffset);
    EXPECT_EQ(NameOf(InputNames, 5), "Вход 6          ");

    // The letter and the comma are dropped at the keyboard, so just the 5 is added to 20.
    QTest::keyClicks(form->LimitHiMEdit, "x,5");
    EXPECT_EQ(form->LimitHiMEdit->text(), "205");
}

TEST_F(InputsForm, MeasuringThresholdsTheDeviceCannotTakeAreRefused)
{
    struct Case
    {
        float scale, offset;
        const char *low, *error;
    };
    // The conversion divides by the scale, so 0 cannot be used, and the code has to fit 16 bits:
    // 70 / 0.001 is 70000, above 65535. A threshold below the offset is refused too, as 9.5 is
    // with an offset of 10.
    const Case cases[] = {
        {0, 0, "5", "Ошибка параметра 'Нижний порог':\nМасштаб измерения входа равен 0: порог нельзя пересчитать в код прибора!"},
        {0.5f, 10, "9.5", "Ошибка параметра 'Нижний порог':\nЗначение порога не может быть меньше 10!"},
        {0.001f, 0, "70", "Ошибка параметра 'Нижний порог':\nЗначение порога выходит за пределы кодов прибора (0-65535)!"},
        {1, 0, "1.2.3", "Ошибка параметра 'Нижний порог':\nЗначение порога должно быть числом!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Measuring(5, c.scale, c.offset, 0);
        Bind(5);
        Type(form->LimitLoMEdit, c.low);
        // With the scale of 0.001 this one is out of range as well, at 100000, and the message
        // still names the lower threshold: it is checked first.
        Type(form->LimitHiMEdit, "100");
        ExpectRefused(form, c.error);
        // The field at fault gets the focus.
        EXPECT_EQ(form->focusWidget(), form->LimitLoMEdit);
    }
    // An input the device has not scaled yet (a new configuration's) applies
    // while its thresholds are left empty: there is nothing to convert.
    Measuring(5, 0, 0, 0);
    Bind(5);
    Type(form->LimitLoMEdit, "");
    Type(form->LimitHiMEdit, "");
    Type(form->NameEdit, "Датчик");
    form->Apply();
    EXPECT_EQ(In(5).Kind(), InputRecord::Measuring);
    // An empty threshold leaves a code of 0 in bytes 2 and 3.
    EXPECT_EQ(GetLe16(Rec(Inputs, 5) + 2), 0);
    EXPECT_EQ(NameOf(InputNames, 5), "Датчик          ");
}

TEST_F(InputsForm, CountingInputs)
{
    // Bytes 0 and 1 are the averaging time, 0x0E10 or 3600, the largest allowed. In byte 14 the
    // 0x02 is the counting kind and the 0x08 selects the second front.
    SetBytes(Inputs, 12, {0x10, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04 | 0x02 | 0x08, 0x00});
    Bind(12, 16, true, 21);
    EXPECT_EQ(form->TypeComboBox->currentText(), "Счетный");
    EXPECT_EQ(form->AverageEdit->text(), "3600");
    EXPECT_EQ(form->FrontEdit->currentIndex(), 1);
    // Only what the record can hold is offered.
    EXPECT_EQ(Items(form->FuncComboBox), QStringList({"Измерение периода"}));
    Type(form->AverageEdit, "3601");
    ExpectRefused(form,
                  "Ошибка параметра 'Время усреднения':\nВремя усреднения не может превышать 3600 секунд (1 час)!");
    Type(form->AverageEdit, "60");
    Choose(form->FrontEdit, 0);
    Type(form->LimitCountLoEdit, "1.5");
    // An empty name is replaced at the apply by the default for the kind with the input's number,
    // 13 for index 12.
    Type(form->NameEdit, "");
    form->Apply();
    EXPECT_EQ(In(12).AverageTime(), 60);
    EXPECT_FALSE(In(12).KindOption());
    EXPECT_EQ(NameOf(InputNames, 12), "Счетный 13      ");
    // The lower count limit is kept as text where a measuring input keeps its lower threshold.
    EXPECT_EQ(Bytes(Rec(Measures, 12) + 42, 17), QByteArray("1.5             \0", 17));
}

TEST_F(InputsForm, AKindTheInputDoesNotOfferShowsNoType)
{
    // A counting record at index 4, where the form offers no counting: the panel follows the
    // record while the combo stays without a choice.
    SetBytes(Inputs, 4, {0x10, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04 | 0x02, 0x00});
    Bind(4);
    EXPECT_EQ(form->TypeComboBox->currentIndex(), -1);
    EXPECT_EQ(form->TypeComboBox->currentText(), "");
    EXPECT_FALSE(form->CountPanel->isHidden());
    // With no row chosen the apply keeps the stored kind instead of falling back to the first one.
    form->Apply();
    EXPECT_EQ(In(4).Kind(), InputRecord::Counting);

    // Choosing a kind by hand sets its default name.
    Choose(form->TypeComboBox, 1);
    EXPECT_EQ(form->NameEdit->text(), "Измерение 5");
    Choose(form->TypeComboBox, 0);
    EXPECT_EQ(form->NameEdit->text(), "  Зона 5");
    EXPECT_EQ(form->FuncComboBox->currentIndex(), 0);
    Guard(15);
    Bind(15);
    Choose(form->TypeComboBox, 2);
    // This default has no number; with 16 characters it already fills the name field.
    EXPECT_EQ(form->NameEdit->text(), "Электронный ключ");
    EXPECT_TRUE(form->GuardPanel->isHidden());
    form->Apply();
    EXPECT_EQ(In(15).Kind(), InputRecord::Key);
    EXPECT_EQ(In(15).Function(), 0);  // the guard bytes stay
    EXPECT_EQ(In(15).EntryDelay(), 10);
}

TEST_F(InputsForm, RevertShowsTheRecordAgain)
{
    Guard(2, 1);
    Bind(2);
    Type(form->NameEdit, "x");
    // Choosing a kind also replaces the name and resets the function, so the revert has more to
    // undo than the typed text.
    Choose(form->TypeComboBox, 1);
    Type(form->SetDelayEdit, "7");
    form->Revert();
    EXPECT_EQ(form->NameEdit->text(), "Вход 3");
    EXPECT_EQ(form->TypeComboBox->currentText(), "Охранный");
    EXPECT_EQ(form->SetDelayEdit->text(), "300");
    EXPECT_FALSE(form->Modified);
    EXPECT_EQ(form->PartitionChoiceTag, 0);
}
