/*
 * Checks the editor of one arming type, which shows a row for each matching input with its exit,
 * entry and exclusion boxes. Tests write input records in the older or the large layout, bind the
 * form and compare one flag byte per input, plus one options byte, after Apply. Input layout and
 * function code table must agree, so Bind chooses both from its large argument, while the caller
 * picks the form class to go with them.
 */
#include "EditorPage.h"

#include "editors/SetEditForm.h"
#include "protocol/InputRecords.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {
struct SetEdit : EditorPage
{
    QTreeWidgetItem* node = Node(KindArmingType, 5);  // arming type 2 of partition 2
    // One byte per input: bit 0 is exclusion, bit 1 the entry delay and bit 2 the exit delay. The
    // upper five bits are not shown by the form and survive an Apply.
    quint8* flags = Rec(ZoneFlagRows, 1);
    // Bit 0 belongs to CheckInternalZonesBox and bit 1 to SetFromKeyBox; Apply carries the other
    // six over.
    quint8* options = Rec(SetTypeFlags, 1);
    std::vector<std::pair<int, int>> applied;

    void Bind(TSetEditFrm* form, bool large, int inputCount = 16, int deviceType = 5)
    {
        form->BindSetType(node, flags, options, inputCount, large ? ZoneFunctionCodesLarge : ZoneFunctionCodesOlder16,
                          Rec(ArmingTypeNames, 5), Rec(large ? ShortInputs : Inputs), Rec(InputNames), 1, deviceType);
        form->OnApplied = [this](int i, int v) { applied.push_back({i, v}); };
    }
    // An older input: kind, active flag and partition.
    void Older(int i, int function, int kind, bool active, int partition)
    {
        // The function is byte 0. Byte 14 packs the kind in its low two bits with the active flag
        // as 4, and byte 15 is the partition index.
        SetBytes(Inputs, i, {function}, 0);
        SetBytes(Inputs, i, {kind | (active ? 4 : 0), partition}, 14);
    }
    void Large(int i, int function, bool active, int partition)
    {
        // The values start at byte 6, which puts the function there, the partition index in byte
        // 12 and the active flag in byte 13.
        SetBytes(ShortInputs, i, {function, 0, 0, 0, 0, 0, partition, active ? 1 : 0}, 6);
    }
    QList<int> ShownRows(const TSetEditFrm* form)
    {
        QList<int> rows;
        for (int i = 0; i < TSetEditFrm::MaxInputs; ++i)
            if (!form->Rows[size_t(i)].Panel->isHidden())
                rows << i;
        return rows;
    }
};
}  // namespace

TEST_F(SetEdit, OlderPagesShowActiveGuardInputsOfThePartition)
{
    auto* form = new TSetEditFrm(page.get());
    Older(1, 1, 0, true, 1);   // shown
    Older(2, 0, 0, false, 1);  // inactive
    Older(3, 0, 1, true, 1);   // measuring
    Older(4, 0, 3, true, 1);   // key
    Older(5, 5, 0, true, 0);   // another partition
    Older(6, 5, 0, true, 1);   // shown, no delay function
    // All bits start set, so a bit wrongly cleared in the byte of an input without a row, or in
    // the upper five bits, shows up after Apply.
    for (int i = 0; i < 16; ++i)
        flags[i] = quint8(0xF8 | 0x07);
    Name(ArmingTypeNames, 5, "Ночь");
    *options = 0xFC | 0x02;
    Bind(form, false);
    EXPECT_EQ(ShownRows(form), QList<int>({1, 6}));
    EXPECT_FALSE(form->Label1->isHidden());
    EXPECT_EQ(form->NameEdit->text(), "Ночь");
    EXPECT_TRUE(form->SetFromKeyBox->isChecked());
    EXPECT_FALSE(form->CheckInternalZonesBox->isChecked());
    const TSetEditFrm::TZoneRow& row = form->Rows[1];
    EXPECT_EQ(row.Number->text(), "2");
    EXPECT_EQ(row.Name->text(), "Вход 2");
    EXPECT_EQ(row.Function->text(), "Внутренняя зона");
    EXPECT_TRUE(row.Entry->isChecked());
    EXPECT_TRUE(form->Rows[6].Entry->isHidden());
    EXPECT_FALSE(form->Rows[6].EntryCell->isEnabled());
    EXPECT_EQ(form->Rows[6].Function->text(), "Быстрая зона");

    form->Rows[1].Excluded->click();
    form->CheckInternalZonesBox->click();
    EXPECT_TRUE(form->Modified);
    form->Apply();
    EXPECT_EQ(flags[1], 0xF8 | 0x06);
    EXPECT_EQ(flags[6], 0xF8 | 0x01);  // no delay function: delay bits cleared
    for (int i : {0, 2, 3, 4, 5, 7, 15})
        EXPECT_EQ(flags[i], 0xFF) << i;
    EXPECT_EQ(*options, 0xFC | 0x03);
    EXPECT_EQ(node->text(0), "<6> Ночь");
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{5, 1}}));
}

TEST_F(SetEdit, FunctionNamesFollowTheDeviceType)
{
    auto* form = new TSetEditFrm(page.get());
    Older(0, 3, 0, true, 1);
    Bind(form, false, 16, 9);
    // The stored function stays 3 in both binds; the device type alone changes the wording.
    EXPECT_EQ(form->Rows[0].Function->text(), "Пожарная зона");
    Bind(form, false, 16, 5);
    EXPECT_EQ(form->Rows[0].Function->text(), "Пожарн. зона пасс.");
}

TEST_F(SetEdit, LargeSeriesShowEveryInputOfThePartitionPacked)
{
    for (TSetEditFrm* form : {static_cast<TSetEditFrm*>(new TSetEditFrmVyr(page.get())),
                              static_cast<TSetEditFrm*>(new TSetEditFrmVyr_gsm(page.get()))}) {
        Large(1, 0, false, 1);  // inactive, still shown
        Large(4, 17, true, 1);
        Large(5, 16, true, 2);
        Bind(form, true);
        EXPECT_EQ(ShownRows(form), QList<int>({1, 4}));
        EXPECT_TRUE(form->Label1->isHidden());
        EXPECT_EQ(form->Rows[4].Function->text(), "Пожарная зона (акт.)");
        EXPECT_EQ(form->Rows[4].Number->text(), "5");

        form->resize(500, 600);
        form->show();
        // Panel positions mean something only once the layout has run, hence the size, the show
        // and the event processing. The check then shows that hidden rows 2 and 3 leave no gap
        // between rows 1 and 4.
        QApplication::processEvents();
        EXPECT_EQ(form->Rows[4].Panel->y(), form->Rows[1].Panel->y() + form->Rows[1].Panel->height());
        form->hide();
    }
}

TEST_F(SetEdit, ClickingACellTogglesItsBox)
{
    auto* form = new TSetEditFrmVyr(page.get());
    Large(0, 1, true, 1);
    Large(1, 2, true, 1);
    Bind(form, true);
    auto click = [](QWidget* w) {
        // Goes straight to the cell, not to the check box, and without a press before it, so it is
        // the cell's handling of the release that toggles the box.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    };
    click(form->Rows[0].ExitCell);
    EXPECT_TRUE(form->Rows[0].Exit->isChecked());
    EXPECT_TRUE(form->Modified);
    click(form->Rows[1].EntryCell);  // no delays for this function
    EXPECT_FALSE(form->Rows[1].Entry->isChecked());
    click(form->Rows[1].ExcludedCell);
    form->Apply();
    EXPECT_EQ(flags[0], 0x04);
    EXPECT_EQ(flags[1], 0x01);
}

TEST_F(SetEdit, NamesCountsAndRevert)
{
    auto* form = new TSetEditFrm(page.get());
    Older(15, 0, 0, true, 1);
    Bind(form, false, 200);  // clamped to the form's 16 rows
    EXPECT_EQ(form->InputCount, 16);
    EXPECT_EQ(ShownRows(form), QList<int>({15}));

    Type(form->NameEdit, "");
    ExpectRefused(form, "Ошибка параметра 'Наименование':\nНаименование постановки не может быть пустой строкой!");
    EXPECT_TRUE(applied.empty());

    Type(form->NameEdit, "   ");
    // Blanks pass as a name where an empty text is refused. The record then holds 16 blanks, which
    // Revert below shows as an empty field.
    form->Apply();
    EXPECT_EQ(NameOf(ArmingTypeNames, 5), QString(16, ' '));

    Type(form->NameEdit, "Утро");
    form->Rows[15].Exit->click();
    form->Revert();
    EXPECT_EQ(form->NameEdit->text(), "");
    EXPECT_FALSE(form->Rows[15].Exit->isChecked());
    EXPECT_FALSE(form->Modified);

    try {
        form->BindSetType(node, nullptr, options, 16, ZoneFunctionCodesOlder16, Rec(ArmingTypeNames, 5), Rec(Inputs),
                          Rec(InputNames), 1, 5);
        // Reached only if the bind did not throw; without it a missing exception would go
        // unnoticed.
        ADD_FAILURE();
    } catch (const TEditError& e) {
        EXPECT_EQ(e.Text, "Некорректный указатель на конфигурацию");
    }
}
