/*
 * Covers four small pages: a list of a tree node's children, a device identity page, a two-text
 * description editor and an editor for a device with an address and a partition. The first two
 * display or select, while the other two follow bind, edit, then Apply or Revert, and are judged
 * by the raw bytes they store. The device tests share a fixture in which the record bytes must be
 * set before Bind, as that is when the form reads them.
 */
#include "EditorPage.h"
#include "support/Typing.h"

#include "editors/DescrFrm.h"
#include "editors/ExtDevEdForm.h"
#include "editors/InfoForm.h"
#include "editors/ListFrm.h"
#include "protocol/InputRecords.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>

TEST_F(EditorPage, ListPageShowsTheChildrenAndSelectsTheClickedOne)
{
    auto* form = new TListFrm(page.get());
    QTreeWidget* hostTree = host.TreeView1();
    QTreeWidgetItem* group = AddNode(hostTree, nullptr, "Входы", KindList, 0);
    for (int i = 0; i < 3; ++i)
        AddNode(hostTree, group, NumberedText(i + 1, "Вход"), KindInput, 0, i);
    hostTree->setCurrentItem(group);
    form->ListNode(group, &host);
    EXPECT_EQ(form->Label1->text(), " Список 'Входы'");
    ASSERT_EQ(form->ListBox1->count(), 3);
    EXPECT_EQ(form->ListBox1->item(2)->text(), "<3> Вход");
    form->ListBox1->setCurrentRow(1);
    // setCurrentRow() does not emit itemClicked(), so the test emits it in place of the mouse
    // click that moves the selection in the host's tree.
    emit form->ListBox1->itemClicked(form->ListBox1->item(1));
    EXPECT_EQ(hostTree->currentItem(), group->child(1));
    EXPECT_EQ(form->Tag, KindList);
}

TEST_F(EditorPage, InfoPageShowsTheIdentity)
{
    struct Case
    {
        const char* hardware;
        const char* shown;
    };
    const Case cases[] = {
        {"Plata 1.2.3", "1.2.3"},  // after the first blank
        {"ABC", "ABC"},            // no separator: whole
        {"AB!", "AB!"},            // a separator as the last character does not count
        {"A#7", "7"},              // '#' (35) is one of the separators
    };
    auto* form = new TInfoForm(page.get());
    for (const Case& c : cases) {
        DeviceInfoRecord info;
        const QByteArray hw(c.hardware);
        info.SetHardwareVersion(UBytes(hw), int(hw.size()));
        form->ShowInfo(info);
        EXPECT_EQ(form->DevVersion->text(), c.shown) << c.hardware;
    }

    DeviceInfoRecord info;
    info.SetName(" Varsk 9 ");
    info.SetSerial(0);
    info.SetPartitionCount(0);
    info.SetRangeStart(0);
    // A zero start hides the width too, although 500 is stored; the same width appears once the
    // start is 433000.
    info.SetRangeWidth(500);
    form->ShowInfo(info);
    EXPECT_EQ(form->DevName->text(), "Varsk 9");
    EXPECT_EQ(form->Serial->text(), "");
    EXPECT_EQ(form->NumPartEdit->text(), "1");
    EXPECT_TRUE(form->MinF->isHidden());
    EXPECT_TRUE(form->BandW->isHidden());
    EXPECT_TRUE(form->BandWLabel->isHidden());

    info.SetSerial(1234567);
    info.SetPartitionCount(8);
    info.SetRangeStart(433000);
    form->ShowInfo(info);
    EXPECT_EQ(form->Serial->text(), "1234567");
    EXPECT_EQ(form->NumPartEdit->text(), "8");
    EXPECT_FALSE(form->MinF->isHidden());
    EXPECT_EQ(form->MinF->text(), "433000");
    EXPECT_EQ(form->BandW->text(), "500");
    EXPECT_TRUE(form->DevName->isReadOnly());
}

TEST_F(EditorPage, DescriptionsArePaddedToTheirWidths)
{
    auto* form = new TDescrFrm(page.get());
    quint8* rec = Rec(Descriptions);
    // The record takes 28 bytes: 10 characters and a zero, then 16 characters from offset 11 and a
    // zero at offset 27.
    StrCopyPadded(QString("0123456789"), rec, 10);
    StrCopyPadded(QString("Старая фирма"), rec + 11, 16);
    form->BindTexts(rec);
    EXPECT_EQ(form->TlfEdit->text(), "0123456789");
    EXPECT_EQ(form->FirmEdit->text(), "Старая фирма");
    int applied = 0;
    // A single call with index 0 and value 0 adds exactly 1, so the final 1 checks the arguments
    // as well as the number of calls.
    form->OnApplied = [&](int i, int v) { applied += 1 + i + v; };
    Type(form->TlfEdit, "12345");
    Type(form->FirmEdit, "Firma");
    EXPECT_TRUE(form->Modified);
    form->Apply();
    // The length is given because the text holds zero bytes, and a plain C string would end at the
    // first.
    EXPECT_EQ(Bytes(rec, 28), QByteArray("12345     \0Firma           \0", 28));
    EXPECT_EQ(applied, 1);

    Type(form->FirmEdit, "x");
    form->Revert();
    EXPECT_EQ(form->FirmEdit->text(), "Firma");
    EXPECT_FALSE(form->Modified);
}

namespace {
struct ExtDevice : EditorPage
{
    TExtDevEdForm* form = new TExtDevEdForm(page.get());
    QTreeWidgetItem* node = Node(KindExtDevice, 1);
    // Bytes 0-1 are the address, low byte first. Byte 3 holds the active flag in bit 1 and the
    // partition index from bit 2 up; Apply carries over its bits 0 and 7 and the remaining bytes.
    quint8* rec = Rec(ExtDevices, 1);
    std::vector<std::pair<int, int>> applied;
    std::vector<int> changed;
    void Bind()
    {
        form->BindDevice(node, rec, 4, Rec(PartitionNames));
        form->OnApplied = [this](int i, int v) { applied.push_back({i, v}); };
        form->OnPartitionChanged = [this](int p) { changed.push_back(p); };
    }
};
}  // namespace

TEST_F(ExtDevice, TheAddressIsSixteenBits)
{
    SetBytes(ExtDevices, 1, {0x10, 0x00, 0xAA, 0x02 | 0x81 | (1 << 2), 0xBB, 0xCC, 0xDD});
    Bind();
    EXPECT_EQ(form->AdressEdit->text(), "16");
    EXPECT_TRUE(form->UsedCheckBox->isChecked());
    // Addresses above twelve bits are the device's own: stored low byte first.
    struct Case
    {
        const char* typed;
        const char* bytes;
    };
    // 4096 is 0x1000, stored as 00 10, and 4095 is 0x0FFF, stored as ff 0f, so both sides of the
    // twelve-bit limit are tried. Only the first two bytes may change.
    for (const Case& c : {Case{"4096", "0010aa87bbccdd"}, Case{"65535", "ffffaa87bbccdd"},
                          Case{"4095", "ff0faa87bbccdd"}, Case{"0", "0000aa87bbccdd"}}) {
        SCOPED_TRACE(c.typed);
        TypeInto(form->AdressEdit, c.typed);
        form->Apply();
        EXPECT_EQ(Bytes(rec, 7), QByteArray::fromHex(c.bytes));
    }
    // 70000 has no 16-bit form: refused, never cut to 4464.
    TypeInto(form->AdressEdit, "70000");
    ExpectRefused(form, "Ошибка параметра 'Адрес':\nЗначение параметра должно находиться в пределах 0-65535!");
    // An emptied address is not refused but stored as 0.
    TypeInto(form->AdressEdit, "");
    form->Apply();
    EXPECT_EQ(rec[0], 0);
    EXPECT_EQ(rec[1], 0);
}

TEST_F(ExtDevice, PartitionIsReportedAndChangesOnlyWhenChosen)
{
    SetBytes(ExtDevices, 1, {0x05, 0x00, 0, 0x02 | (2 << 2), 0, 0, 0});
    Bind();
    form->Apply();
    // OnApplied gets the device index and the partition index from 0, while OnPartitionChanged
    // counts partitions from 1: choosing index 3 below reports 4.
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_TRUE(changed.empty());

    Choose(form->PartNamesCombo, 3);
    form->Apply();
    EXPECT_EQ(rec[3], 0x02 | (3 << 2));
    EXPECT_EQ(applied.back(), std::make_pair(1, 3));
    EXPECT_EQ(changed, std::vector<int>({4}));
}

TEST_F(ExtDevice, AnInactiveDeviceKeepsItsHiddenFields)
{
    SetBytes(ExtDevices, 1, {0x05, 0x00, 0, 0x02 | (2 << 2), 0, 0, 0});
    Bind();
    Type(form->AdressEdit, "99999");
    form->UsedCheckBox->click();
    EXPECT_TRUE(form->Panel1->isHidden());
    // Inactive or not, the address is checked and stored.
    EXPECT_THROW(form->Apply(), TEditError);
    // The refused Apply leaves the record alone: 0x0a is still the active bit plus partition index
    // 2. The accepted one below clears bit 1, which gives 0x08.
    EXPECT_EQ(Bytes(rec, 4), QByteArray::fromHex("0500000a"));
    Type(form->AdressEdit, "17");
    form->Apply();
    EXPECT_EQ(Bytes(rec, 4), QByteArray::fromHex("11000008"));
    EXPECT_EQ(OverlayIndex(node), kInactiveOverlay);

    form->Revert();
    EXPECT_EQ(form->AdressEdit->text(), "17");
    EXPECT_FALSE(form->UsedCheckBox->isChecked());
}
