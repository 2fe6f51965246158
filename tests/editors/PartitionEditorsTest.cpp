/*
 * Exercises two editors over raw configuration bytes: one for a single partition's common
 * settings, the other for the number of partitions and which of them is common. Tests put bytes
 * into the page's records, bind the editor, act on its widgets and then compare records, callbacks
 * and the Modified mark after Apply or Revert. The two meet in the common flag of the partition
 * record, which the first writes together with the masks and the second sets from a check list.
 */
#include "EditorPage.h"

#include "editors/PartForm.h"
#include "editors/PartListEd.h"
#include "editors/PartPrForm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

namespace {
QStringList ListItems(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

struct PartForm : EditorPage
{
    TPartForm* form = new TPartForm(page.get());
    QTreeWidgetItem* node = Node(KindPartition, 2);
    void Bind(int count = 4) { form->BindPartition(node, 2, count, Rec(PartitionNames), Rec(ArmingTypeNames, 8), Rec(Partitions)); }
};
}  // namespace

TEST_F(PartForm, BindListsTheOtherPartitionsAndTheMasks)
{
    Name(PartitionNames, 2, "Склад");
    // The first two bytes are the disarming mask and the next two the arming mask, with bit n for
    // partition n + 1: 0x03 gives 1 and 2, 0x08 gives 4. In the last byte 0x40 marks the partition
    // as common, bits 4-5 hold the type (0x20 is type 2) and the low four bits its own index.
    SetBytes(Partitions, 2, {0x03, 0x00, 0x08, 0x00, 0x40 | 0x20 | 2});  // disarm 1,2; arm 4; type 2
    Bind();
    EXPECT_EQ(form->NameEdit->text(), "Склад");
    EXPECT_TRUE(form->CommonPartCBox->isChecked());
    EXPECT_FALSE(form->CommonPanel->isHidden());
    EXPECT_EQ(ListItems(form->Frame11->ListBox1), QStringList({"Раздел 1  (1)", "Раздел 2  (2)"}));
    EXPECT_EQ(ListItems(form->TFrame11->ListBox1), QStringList({"Раздел 4  (4)"}));
    // Both choice lists leave out partition 3, the one being edited, so a position in them is not
    // always a partition index.
    for (TFrame1* frame : {form->TFrame11, form->Frame11})
        EXPECT_EQ(Items(frame->ComboBox1), QStringList({"Раздел 1  (1)", "Раздел 2  (2)", "Раздел 4  (4)"}));
    EXPECT_EQ(Items(form->SettTypeComboBox), QStringList({"П3т1", "П3т2", "П3т3", "П3т4"}));
    EXPECT_EQ(form->SettTypeComboBox->currentIndex(), 2);
    EXPECT_FALSE(form->Modified);
}

TEST_F(PartForm, AddingAListedPartitionChangesNothingButMarksTheEditor)
{
    SetBytes(Partitions, 2, {0x01, 0x00, 0x00, 0x00, 0x42});
    Bind();
    TFrame1* right = form->Frame11;
    right->ComboBox1->setCurrentIndex(0);  // partition 1, listed already
    right->ActionAddItem->trigger();
    EXPECT_EQ(right->ListBox1->count(), 1);
    // Modified tells that the user acted, not that the list differs: the duplicate is dropped, yet
    // the editor counts as changed.
    EXPECT_TRUE(form->Modified);

    right->ComboBox1->setCurrentIndex(2);  // partition 4
    right->ActionAddItem->trigger();
    right->ListBox1->setCurrentRow(0);
    EXPECT_TRUE(right->ActionRemoveItem->isEnabled());
    right->ActionRemoveItem->trigger();
    EXPECT_EQ(ListItems(right->ListBox1), QStringList({"Раздел 4  (4)"}));
}

TEST_F(PartForm, ApplyCommonWritesMasksTypeAndOwnIndex)
{
    // Own index 15 stored; arm mask with bit 5 for a partition beyond the count.
    SetBytes(Partitions, 2, {0x00, 0x00, 0x21, 0x00, 0x40 | 0x0F});
    Bind();
    std::vector<std::pair<int, bool>> common;
    std::vector<std::pair<int, int>> applied;
    form->OnCommonChanged = [&](int p, bool c) { common.push_back({p, c}); };
    form->OnApplied = [&](int i, int v) { applied.push_back({i, v}); };
    Type(form->NameEdit, "Офис");
    Choose(form->SettTypeComboBox, 3);
    form->Frame11->ComboBox1->setCurrentIndex(1);  // disarming by partition 2
    form->Frame11->ActionAddItem->trigger();
    form->Apply();
    // Disarming by partition 2 is bit 1, so 0x02. The arming mask 0x21 loses bit 5, as there are
    // only four partitions, and keeps 0x01. The last byte is 0x40 | 3 << 4 | 2 = 0x72, with own
    // index 2 in place of the stored 15.
    EXPECT_EQ(Bytes(Rec(Partitions, 2), 5), QByteArray::fromHex("0200010072"));
    EXPECT_EQ(NameOf(PartitionNames, 2), "Офис            ");
    EXPECT_EQ(node->text(0), "<3> Офис");
    EXPECT_EQ(common, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_FALSE(form->Modified);
}

TEST_F(PartForm, ApplyNotCommonZeroesTheWholeRecord)
{
    SetBytes(Partitions, 2, {0x05, 0x00, 0x03, 0x00, 0x52});
    Bind();
    form->CommonPartCBox->click();
    EXPECT_TRUE(form->CommonPanel->isHidden());
    form->Apply();
    // Applying with the box off drops the masks and the type along with the flag, so nothing of
    // the old settings stays in the five bytes.
    EXPECT_EQ(Bytes(Rec(Partitions, 2), 5), QByteArray(5, '\0'));
}

TEST_F(PartForm, CheckingFillsFromTheRecordAndRevertRestores)
{
    SetBytes(Partitions, 2, {0x01, 0x00, 0x00, 0x00, 0x00});
    Bind();
    EXPECT_FALSE(form->CommonPartCBox->isChecked());
    // The record holds a mask without the common flag; checking the box brings up that mask rather
    // than an empty list.
    form->CommonPartCBox->click();
    EXPECT_FALSE(form->CommonPanel->isHidden());
    EXPECT_EQ(ListItems(form->Frame11->ListBox1), QStringList({"Раздел 1  (1)"}));
    Type(form->NameEdit, "x");
    form->Revert();
    EXPECT_EQ(form->NameEdit->text(), "Раздел 3");
    EXPECT_FALSE(form->CommonPartCBox->isChecked());
    EXPECT_FALSE(form->Modified);
}

namespace {
struct PartPrForm : EditorPage
{
    TPartPrForm* form = new TPartPrForm(page.get());
    // The low four bits hold the number of partitions minus one and the high four the number of
    // common ones: 0x13 means four partitions, one of them common.
    quint8* count = Rec(PartitionCount);
    void Common(int p, bool on) { PartitionRecord(Rec(Partitions, p)).SetCommon(on); }
    bool IsCommon(int p) { return PartitionRecord(Rec(Partitions, p)).Common(); }
    QList<int> Checked()
    {
        QList<int> rows;
        for (int i = 0; i < form->CheckListBox1->count(); ++i)
            if (form->CheckListBox1->item(i)->checkState() == Qt::Checked)
                rows << i;
        return rows;
    }
};
}  // namespace

TEST_F(PartPrForm, BindShowsCountNamesAndCommons)
{
    *count = 0x13;
    Common(1, true);
    form->BindPartitions(count, Rec(Partitions), 8, Rec(PartitionNames));
    EXPECT_EQ(form->MaxPUpDown->value(), 4);
    EXPECT_EQ(form->MaxPUpDown->maximum(), 8);
    EXPECT_EQ(form->CheckListBox1->count(), 4);
    EXPECT_EQ(form->CheckListBox1->item(3)->text(), "Раздел 4");
    EXPECT_EQ(Checked(), QList<int>({1}));
    EXPECT_EQ(form->Label2->text(), "1");

    // A count beyond the model's maximum is shown as it is; the list has
    // the partitions the image holds.
    *count = 0x0F;
    form->BindPartitions(count, Rec(Partitions), 4, Rec(PartitionNames));
    EXPECT_EQ(form->MaxPUpDown->value(), 16);
    EXPECT_EQ(form->CheckListBox1->count(), 4);
    form->BindPartitions(count, Rec(Partitions), 40, Rec(PartitionNames));
    // The list length is the smaller of the stored count and the maximum: min(16, 4) = 4 above,
    // min(16, 40) = 16 here.
    EXPECT_EQ(form->CheckListBox1->count(), 16);
}

TEST_F(PartPrForm, RaisingTheCountTellsThePageFirst)
{
    *count = 0x01;
    form->BindPartitions(count, Rec(Partitions), 8, Rec(PartitionNames));
    std::vector<std::pair<int, int>> seen;  // (new count, count byte at that time)
    // Copies the count byte while the callback runs; the 0x01 expected below shows that the page
    // hears of the new count while the old one is still stored.
    form->OnCountChanged = [&](int n) { seen.push_back({n, *count}); };
    int applied = 0;
    form->OnApplied = [&](int, int) { ++applied; };
    form->MaxPUpDown->setValue(3);
    EXPECT_TRUE(form->Modified);
    ASSERT_EQ(form->CheckListBox1->count(), 3);
    form->CheckListBox1->item(2)->setCheckState(Qt::Checked);
    form->Apply();
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 0x01}}));
    EXPECT_EQ(*count, 0x12);
    EXPECT_TRUE(IsCommon(2));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(form->Label2->text(), "1");

    form->Apply();  // same count: no call
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(PartPrForm, AtMostOneCommonPartitionByMouseOrKeyboard)
{
    *count = 0x03;
    Common(0, true);
    form->BindPartitions(count, Rec(Partitions), 8, Rec(PartitionNames));
    // Checking row 2 has to uncheck row 0, which the record marked as common.
    form->CheckListBox1->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(Checked(), QList<int>({2}));

    // The keyboard: the space bar on the current row.
    QListWidget* list = form->CheckListBox1;
    list->setCurrentRow(3);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(Checked(), QList<int>({3}));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(Checked(), QList<int>());
    form->Apply();
    EXPECT_EQ(*count, 0x03);
    for (int p = 0; p < 4; ++p)
        EXPECT_FALSE(IsCommon(p)) << p;
}

TEST_F(PartPrForm, LoweringTheCountKeepsTheOthersCommonFlag)
{
    *count = 0x11;
    Common(1, true);
    form->BindPartitions(count, Rec(Partitions), 8, Rec(PartitionNames));
    form->MaxPUpDown->setValue(1);
    form->Apply();
    // The high half drops to 0 because only partitions within the new count are counted, although
    // partition 2 keeps the flag in its own record.
    EXPECT_EQ(*count, 0x00);
    EXPECT_TRUE(IsCommon(1));
}

TEST_F(PartPrForm, RevertShowsTheStoredValues)
{
    *count = 0x01;
    form->BindPartitions(count, Rec(Partitions), 8, Rec(PartitionNames));
    form->MaxPUpDown->setValue(5);
    form->Revert();
    EXPECT_EQ(form->MaxPUpDown->value(), 2);
    EXPECT_EQ(form->MaxPUpDown->maximum(), 8);
    EXPECT_FALSE(form->Modified);
}
