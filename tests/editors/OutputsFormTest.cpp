/*
 * Output editors are checked against the raw page image: what they show once bound, what edits do
 * to the WorkCopy, and which bytes Apply changes. Edits stay inside the editor until ApplyError
 * runs; it returns an empty string on success or the message of the failed check. A successful
 * Apply is recorded in applied as the output index and the partition counted from 1, and a changed
 * partition also in partitionChanges. Several tests snapshot the whole image and compare it
 * afterwards, so a stray write anywhere in it fails them. Packed and full records have different
 * layouts and are bound by BindPacked and BindFull.
 */
#include "OutputsTestFixture.h"
#include "pages/StoredValue.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRandomGenerator>

using namespace editors_test;

namespace {
struct OutputEditorTest : TOutputsFixture
{
    // Every byte of the output tables random, so that whatever an editor
    // writes by mistake shows.
    void Scramble()
    {
        // The fixed seed gives the same bytes on each call, so a failure can be repeated and cases
        // in a loop start from equal tables.
        QRandomGenerator random(1234);
        for (quint8 type : {PackedFunctions, PackedPartitions, FullFunctions, FullPartitions}) {
            const TRecordLayout* r = PageLayout().Find(type);
            for (int i = r->Offset; i < r->End(); ++i)
                Image()[size_t(i)] = quint8(random.bounded(256));
        }
    }
};
}  // namespace

TEST_F(OutputEditorTest, CaptionsAndTypeListsOfTheMembers)
{
    struct Case
    {
        // The editor is opened through a callable so that each case creates its own class only
        // when its turn comes.
        std::function<TOutputsFormBase*()> open;
        bool packed;
        int index;
        QString caption;
        int types;
    };
    const std::vector<Case> cases = {
        {[this] { return Open<TOutputsVyrForm_gsm>(); }, true, 0, "Конфигурация выхода 'Реле 1' ", 64},
        {[this] { return Open<TOutputsVyrForm>(); }, true, 1, "Конфигурация выхода 'Реле 2' ", 50},
        {[this] { return Open<TOutputsJuxForm_gsm>(); }, true, 2, "Конфигурация выхода 'Выход 1' ", 49},
        {[this] { return Open<TOutputsZukFormgsm>(); }, true, 0, "Конфигурация выхода 'Выход 1' ", 16},
        {[this] { return Open<TOutputsZukFormgsm>(); }, true, 1, "Конфигурация выхода 'Выход 2' ", 16},
        {[this] { return Open<TOutputsForm>(); }, false, 0, "Конфигурация выхода №1 ", 45},
        {[this] { return Open<TOutputsForm>(); }, false, 1, "Конфигурация выхода №2 ", 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        TOutputsFormBase* editor = c.open();
        // The packed flag selects the function table and the partition table together, because the
        // two have to be of the same layout.
        editor->BindOutput(Rec(c.packed ? PackedFunctions : FullFunctions), Rec(c.packed ? PackedPartitions : FullPartitions),
                           Rec(PartitionNames), kPartitions, c.index, 6, 54);
        // The number in the caption is not always the index plus one: the Jux editor titles index
        // 2 as 'Выход 1'. The trailing space belongs to the expected text.
        EXPECT_EQ(editor->GroupBox1->title(), c.caption);
        EXPECT_EQ(editor->TypeComboBox->count(), c.types);
        EXPECT_EQ(editor->Tag, 5);
        EXPECT_EQ(editor->HelpContext, 19);
        EXPECT_EQ(editor->windowTitle(), "Выходы");
    }

    // The record stores the position in this list as the type, so an entry added or dropped in the
    // middle would change the meaning of stored values after it. These spot checks pin positions,
    // not only lengths.
    const QStringList vyrGsm = TOutputsVyrForm_gsm::TypeList();
    EXPECT_EQ(vyrGsm[11], "Неисправная зона");
    EXPECT_EQ(vyrGsm[22], "Ошибка пост. входа 1");
    EXPECT_EQ(vyrGsm[38], "Отслеж. входа 1");
    EXPECT_EQ(vyrGsm[55], "Отслеж. таймера2");
    EXPECT_EQ(vyrGsm[58], "Считан эл. ключ");
    EXPECT_EQ(vyrGsm[63], "Удал. управл. выходом");
    EXPECT_EQ(TOutputsVyrForm::TypeList()[41], "Отслеж. таймера4");
    EXPECT_EQ(TOutputsVyrForm::TypeList()[45], "Блокировка доступа");
    EXPECT_EQ(TOutputsJuxForm_gsm::TypeList()[37], "Отслеж. входа 8");
    EXPECT_EQ(TOutputsJuxForm_gsm::TypeList()[48], "Ошибка выхода");
    EXPECT_EQ(TOutputsZukFormgsm::TypeList()[13], "Отсл. входа 24x");
    EXPECT_EQ(TOutputsForm::FunctQelOldList()[11], "Неиспр. пож. зона");
    EXPECT_EQ(TOutputsForm::FunctQelOldList()[44], "Считан эл. ключ");
    EXPECT_EQ(TOutputsForm::FunctQelList().size(), 49);
    EXPECT_EQ(TOutputsForm::FunctQelListNew()[49], "Удал. управл. выходом");
    // The old list ends at index 36, so the entry at 37 checked below exists only in the longer
    // list.
    EXPECT_EQ(TOutputsForm::FunctQimOldList().size(), 37);
    EXPECT_EQ(TOutputsForm::FunctQimOldList()[33], "Отслеж. таймера4");
    EXPECT_EQ(TOutputsForm::FunctQimList()[37], "Блокировка доступа");
}

TEST_F(OutputEditorTest, ApplyWithoutEditStoresWhatIsShown)
{
    struct Case
    {
        const char* what;
        std::function<TOutputsFormBase*()> open;
        bool packed;
        // Used only for full records; packed outputs are bound without a function count.
        int functions;
    };
    const std::vector<Case> cases = {
        {"Vyr GSM", [this] { return Open<TOutputsVyrForm_gsm>(); }, true, 6},
        {"Vyr", [this] { return Open<TOutputsVyrForm>(); }, true, 6},
        {"Jux GSM", [this] { return Open<TOutputsJuxForm_gsm>(); }, true, 6},
        {"Zuk", [this] { return Open<TOutputsZukFormgsm>(); }, true, 6},
        {"full, six functions", [this] { return Open<TOutputsForm>(); }, false, 6},
        {"full, four functions", [this] { return Open<TOutputsForm>(); }, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated for each case because the Apply of the previous one may have changed the page.
        Scramble();
        // The shown function must pass the checks; the others are not checked.
        if (c.packed) {
            // 60000 and 3000 are the highest accepted values and 0 the lowest, so this also shows
            // that the limits are inclusive.
            Packed(1, 0).SetWorkTime(60000);
            Packed(1, 0).SetTimeOn(3000);
            Packed(1, 0).SetPeriod(0);
            // In the list of 64 types this is the last entry and is selected; the lists of 50, 49
            // and 16 types have no such entry, and the stored 63 must survive Apply there.
            Packed(1, 0).SetType(63);  // beyond every packed list: no selection
            *Rec(PackedPartitions, 1) = 13;  // beyond the four partitions
        } else {
            Full(1, 0).SetWorkTime(1);
            Full(1, 0).SetTimeOn(2);
            Full(1, 0).SetPeriod(3);
            Full(1, 0).SetType(200);
            *Rec(FullPartitions, 1) = 0x1A;  // inactive, partition bits 13
        }
        // Taken before the editor opens, so a write during opening or binding is caught as well as
        // one during Apply.
        const std::vector<quint8> before = Image();
        TOutputsFormBase* editor = c.open();
        if (c.packed)
            BindPacked(editor, 1);
        else
            BindFull(editor, 1, c.functions);
        // A partition beyond the list is shown as it is, marked, and Apply
        // keeps it: the packed byte 13; the full byte partition 13 with the
        // output active (0x1B).  Nothing else changes.
        EXPECT_EQ(editor->PartNamesCombo->currentText(), "13 (вне списка)");
        EXPECT_TRUE(KeepsStoredChoice(editor->PartNamesCombo));
        // The fixture lives through the whole loop, so entries left by the previous case must go
        // before the count is checked.
        applied.clear();
        EXPECT_EQ(ApplyError(*editor), "");
        std::vector<quint8> expected = before;
        // Each output has one partition byte, so output 1 is at offset + 1. For full records 0x1A
        // becomes 0x1B: bits 1-4 keep 13 and only the active bit 0 is set.
        expected[size_t(PageLayout().Find(c.packed ? PackedPartitions : FullPartitions)->Offset + 1)] =
            c.packed ? 0x0D : 0x1B;
        EXPECT_EQ(Image(), expected);
        ASSERT_EQ(applied.size(), 1u);
        // Partition index 13 is reported as number 14. No partition change is reported, since the
        // stored choice was kept.
        EXPECT_EQ(applied[0], std::make_pair(1, 14));
        EXPECT_TRUE(partitionChanges.empty());
    }
}

TEST_F(OutputEditorTest, TypedFunctionsAndPartitionAreStored)
{
    Scramble();
    // The random bytes are brought into range first, because leaving a function checks its values
    // and a bad one would block the switch to function 3.
    for (int f = 0; f < 6; ++f) {
        Packed(0, f).SetWorkTime(quint16(10 * f));
        Packed(0, f).SetTimeOn(quint16(f));
        Packed(0, f).SetPeriod(quint16(f));
        Packed(0, f).SetType(quint8(f));
    }
    *Rec(PackedPartitions, 0) = 1;
    auto* editor = Open<TOutputsVyrForm>();
    BindPacked(editor, 0);
    EXPECT_EQ(editor->NumCombo->currentIndex(), 0);
    EXPECT_EQ(editor->PartNamesCombo->currentText(), "Раздел 2");
    EXPECT_EQ(editor->Worktime->text(), "0");

    Pick(editor->NumCombo, 3);
    EXPECT_EQ(editor->ShownFunction, 3);
    EXPECT_EQ(editor->Worktime->text(), "30");
    Pick(editor->TypeComboBox, 44);
    Pick(editor->PolarityComboBox, 1);
    Type(editor->Worktime, "60000");
    Type(editor->PulseWidth, "");  // empty is 0
    Type(editor->Period, "3000");
    // Ticks act on functions that are not shown: function 3 is on display while 5 and 0 change.
    Tick(editor->FSelListBox, 5, true);
    Tick(editor->FSelListBox, 0, false);
    Pick(editor->PartNamesCombo, 3);
    EXPECT_EQ(ApplyError(*editor), "");

    const PackedOutputFunctionRecord r = Packed(0, 3);
    EXPECT_EQ(r.WorkTime(), 60000);
    EXPECT_EQ(r.TimeOn(), 0);
    EXPECT_EQ(r.Period(), 3000);
    EXPECT_EQ(r.Type(), 44);
    EXPECT_TRUE(r.Inverse());
    EXPECT_TRUE(Packed(0, 5).Enabled());
    EXPECT_FALSE(Packed(0, 0).Enabled());
    // The byte holds the index 3, while the callbacks below report the same partition as number 4.
    EXPECT_EQ(*Rec(PackedPartitions, 0), 3);
    // The emptied field shows the stored 0 again after Apply.
    EXPECT_EQ(editor->PulseWidth->text(), "0");
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(partitionChanges, std::vector<int>{4});
    EXPECT_FALSE(editor->Modified);

    // Without a partition change only OnApplied runs.
    Type(editor->Worktime, "7");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Packed(0, 3).WorkTime(), 7);
    EXPECT_EQ(applied.size(), 2u);
    EXPECT_EQ(partitionChanges.size(), 1u);
}

TEST_F(OutputEditorTest, OutOfRangeValuesGiveTheirMessageAndChangeNothing)
{
    struct Case
    {
        // A pointer to a data member lets one table name different edit fields; it is resolved on
        // the editor opened in each turn of the loop.
        QLineEdit* TOutputsFormBase::* edit;
        const char* typed;
        QString message;
    };
    // The first three values are one above their limit. 65000 still fits in 16 bits, so it must be
    // refused by the limit of 60000 and not by overflow.
    const Case cases[] = {
        {&TOutputsFormBase::Worktime, "60001",
         "Ошибка параметра 'Время работы':\nЗначение параметра должно находиться в пределах 0-60000!"},
        {&TOutputsFormBase::PulseWidth, "3001",
         "Ошибка параметра 'Длительность импульса':\nЗначение параметра должно находиться в пределах 0-3000!"},
        {&TOutputsFormBase::Period, "3001",
         "Ошибка параметра 'Период':\nЗначение параметра должно находиться в пределах 0-3000!"},
        {&TOutputsFormBase::Worktime, "65000",
         "Ошибка параметра 'Время работы':\nЗначение параметра должно находиться в пределах 0-60000!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* editor = Open<TOutputsJuxForm_gsm>();
        BindPacked(editor, 1);
        // Valid changes to partition and type accompany the bad value, to show that Apply checks
        // first and writes nothing at all when one field fails.
        Pick(editor->PartNamesCombo, 2);
        Pick(editor->TypeComboBox, 5);
        Type(editor->*c.edit, c.typed);
        const std::vector<quint8> before = Image();
        applied.clear();
        EXPECT_EQ(ApplyError(*editor), c.message);
        EXPECT_EQ(Image(), before);
        EXPECT_TRUE(editor->Modified);
        EXPECT_TRUE(applied.empty());
        EXPECT_TRUE(partitionChanges.empty());
    }
}

TEST_F(OutputEditorTest, SwitchingFromABadValueStaysOnTheFunction)
{
    auto* editor = Open<TOutputsVyrForm_gsm>();
    BindPacked(editor, 0);
    Type(editor->PulseWidth, "3001");
    // Leaving a function stores its fields into the WorkCopy first. When that check fails, the
    // editor beeps, shows the message and puts the selection back to function 0.
    Pick(editor->NumCombo, 2);
    EXPECT_EQ(ui.Beeps, 1);
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_EQ(ui.Messages[0],
              "Ошибка параметра 'Длительность импульса':\nЗначение параметра должно находиться в пределах 0-3000!");
    EXPECT_EQ(editor->NumCombo->currentIndex(), 0);
    EXPECT_EQ(editor->ShownFunction, 0);
    // The rejected text stays in the field so it can be corrected.
    EXPECT_EQ(editor->PulseWidth->text(), "3001");
    // Clicking a function in the list is the same switch.
    editor->FSelListBoxClick(editor->FSelListBox->item(4));
    EXPECT_EQ(ui.Beeps, 2);
    EXPECT_EQ(editor->NumCombo->currentIndex(), 0);
    Type(editor->PulseWidth, "3000");
    editor->FSelListBoxClick(editor->FSelListBox->item(4));
    EXPECT_EQ(editor->ShownFunction, 4);
    // The limit value 3000 is accepted, and the switch itself, without Apply, moves it into the
    // WorkCopy.
    EXPECT_EQ(editor->WorkCopy[0].TimeOn, 3000);
    EXPECT_EQ(Packed(0, 0).TimeOn(), 0);  // the page changes only on Apply
}

TEST_F(OutputEditorTest, CheckMarksChangeTheWorkCopyAndRevertRestoresThem)
{
    Packed(0, 2).SetEnabled(true);
    Packed(0, 2).SetWorkTime(55);
    auto* editor = Open<TOutputsVyrForm>();
    BindPacked(editor, 0);
    EXPECT_TRUE(Ticked(editor->FSelListBox, 2));
    // A tick goes straight into the WorkCopy and sets Modified; the page keeps the old flag.
    Tick(editor->FSelListBox, 2, false);
    EXPECT_FALSE(editor->WorkCopy[2].Enabled);
    EXPECT_TRUE(Packed(0, 2).Enabled());
    EXPECT_TRUE(editor->Modified);
    Pick(editor->NumCombo, 2);
    Type(editor->Worktime, "77");
    Pick(editor->PartNamesCombo, 3);

    // Revert has to drop three kinds of edit at once: the tick, the typed 77 and the picked
    // partition. It also returns to function 0, so function 2 is picked again to see its 55.
    editor->Revert();
    EXPECT_TRUE(Ticked(editor->FSelListBox, 2));
    EXPECT_EQ(editor->NumCombo->currentIndex(), 0);
    EXPECT_EQ(editor->PartNamesCombo->currentIndex(), 0);
    Pick(editor->NumCombo, 2);
    EXPECT_EQ(editor->Worktime->text(), "55");
    editor->Revert();
    EXPECT_FALSE(editor->Modified);
    const std::vector<quint8> before = Image();
    // Applying after Revert must leave the image as it was, which would expose any discarded edit
    // still held by the editor.
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Image(), before);
}

TEST_F(OutputEditorTest, FullRecordsWriteOnlyTheOutputsOwnFunctions)
{
    Scramble();
    *Rec(FullPartitions, 0) = 0xA0 | (1 << 1);  // inactive, partition 2
    // Only the four functions the output has are made valid. Slots 5 and 6 keep random bytes, so a
    // check or a write that reached them would show.
    for (int f = 0; f < 4; ++f) {
        Full(0, f).SetWorkTime(100);
        Full(0, f).SetTimeOn(10);
        Full(0, f).SetPeriod(20);
        Full(0, f).SetType(3);
    }
    const std::vector<quint8> before = Image();
    auto* editor = Open<TOutputsForm>();
    BindFull(editor, 0, 4);
    ASSERT_EQ(editor->FSelListBox->count(), 4);
    EXPECT_EQ(editor->NumCombo->itemText(3), "Функция выхода 4");
    EXPECT_EQ(editor->PartNamesCombo->currentIndex(), 1);
    Pick(editor->NumCombo, 3);
    Type(editor->Worktime, "999");
    // The enabled bit is random after Scramble, so the tick is inverted rather than set to a fixed
    // value; that guarantees a change.
    Tick(editor->FSelListBox, 1, !Ticked(editor->FSelListBox, 1));
    Pick(editor->PartNamesCombo, 3);
    EXPECT_EQ(ApplyError(*editor), "");

    // Function 4 and the enabled bit of function 2 changed, the partition
    // is 4 and the output is written as active; nothing else: not slots 5
    // and 6, not the hidden bytes 7-12 and 13 bits 2-7, not bits 5-7.
    std::vector<quint8> expected = before;
    const int base = PageLayout().Find(FullFunctions)->Offset;
    // A full record takes 14 bytes with the work time at byte 1, low byte first. Function 4 starts
    // at 3 * 14 = 42, so 999 (0x03E7) is written as E7 03 at 43 and 44.
    PutLe16(&expected[size_t(base + 3 * 14 + 1)], 999);
    // Function 2 starts at 14 and its enabled flag is bit 0 of byte 13, which is offset 27.
    expected[size_t(base + 1 * 14 + 13)] ^= 0x01;
    // Index 3 shifted by one is 0x06; with the kept 0xA0 and the active bit the byte becomes 0xA7.
    expected[size_t(PageLayout().Find(FullPartitions)->Offset)] = 0xA0 | (3 << 1) | 0x01;
    EXPECT_EQ(Image(), expected);
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{0, 4}}));
}

TEST_F(OutputEditorTest, FullRecordsClampTheFunctionCountAndLackOfPartitions)
{
    *Rec(FullPartitions, 1) = 0xC0 | (5 << 1);
    auto* editor = Open<TOutputsForm>();
    // The claimed count of nine is cut to the six slots of the record.
    BindFull(editor, 1, 9, 0);  // a device claiming nine functions, a page without partitions
    EXPECT_EQ(editor->FSelListBox->count(), 6);
    EXPECT_EQ(editor->NumCombo->count(), 6);
    EXPECT_FALSE(editor->PartNamesCombo->isEnabled());
    ASSERT_EQ(editor->PartNamesCombo->count(), 1);
    EXPECT_EQ(editor->PartNamesCombo->itemText(0), "Раздел 1");
    // Without partitions: partition index 0 in bits 1-4, bit 0 set, bits
    // 5-7 kept; partition 1 reported.
    Type(editor->Period, "5");
    EXPECT_EQ(ApplyError(*editor), "");
    EXPECT_EQ(Full(1, 0).Period(), 5);
    // The byte started as 0xCA. Bits 5-7 keep 0xC0, the old partition index 5 is cleared, and the
    // active bit gives 0xC1.
    EXPECT_EQ(*Rec(FullPartitions, 1), 0xC1);
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST_F(OutputEditorTest, NoTypeChosenKeepsTheStoredType)
{
    // 40 is a valid 6-bit type but lies past the 16 entries of this editor's list, so nothing can
    // be selected for it.
    Packed(0, 0).SetType(40);
    auto* zuk = Open<TOutputsZukFormgsm>();
    BindPacked(zuk, 0, 0);
    EXPECT_EQ(zuk->TypeComboBox->currentIndex(), -1);
    Type(zuk->Worktime, "12");
    EXPECT_EQ(ApplyError(*zuk), "");
    // An index of -1 means no choice: it must not be written as a type, while the other fields of
    // the same function are still stored.
    EXPECT_EQ(Packed(0, 0).Type(), 40);
    EXPECT_EQ(Packed(0, 0).WorkTime(), 12);
    EXPECT_EQ(applied.back(), std::make_pair(0, 1));

    // 250 needs more than 6 bits, so this also shows that full records keep the whole type byte.
    Full(0, 0).SetType(250);
    auto* full = Open<TOutputsForm>();
    BindFull(full, 0, 6);
    Type(full->Worktime, "13");
    EXPECT_EQ(ApplyError(*full), "");
    EXPECT_EQ(Full(0, 0).Type(), 250);
    // 44 is the last of the 45 entries; once a type is really picked it replaces the stored value.
    Pick(full->TypeComboBox, 44);
    EXPECT_EQ(ApplyError(*full), "");
    EXPECT_EQ(Full(0, 0).Type(), 44);
}
