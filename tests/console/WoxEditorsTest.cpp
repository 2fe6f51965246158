// The partition console's editors through their widgets: what each stores
// in the block when applied, what it refuses, and what it leaves alone.

#include "pages/StoredValue.h"
#include "ConsoleSupport.h"
#include "support/HostedEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <memory>

namespace {
struct ConsoleEditors : ::testing::Test
{
    THostedEngine hosted;
    std::unique_ptr<TWox> page;
    QTreeWidget* tree = hosted.host.TreeView1();
    std::vector<std::pair<int, int>> applied;

    ConsoleEditors()
    {
        page = std::make_unique<TWox>(&hosted.engine);
        page->InitDefaults();
        // Partitions 1 and 3 have devices; partition 3's device lies in an
        // object partition the editor has no item for.
        Put(28, 0, PartitionBytes(0x1005, 6, 0, 0, 0x0004));
        Put(28, 2, PartitionBytes(0, 0, 0x7007, 0, 0x0001));
        for (int p = 0; p < 16; ++p)
            StrCopyPadded(QString("P%1").arg(p + 1), page->Record(30, p), 16);
        Put(49, 0, UserBytes(1111, 0x0005));
        Put(49, 1, UserBytes(222222, 0x0001));
        page->AttachTreeEvents();
        page->BuildTree(tree);
        hosted.host.Panel()->show();
    }
    ~ConsoleEditors() override { page.reset(); }
    void Put(quint8 type, int index, const QByteArray& bytes)
    {
        std::memcpy(page->Record(type, index), bytes.constData(), size_t(bytes.size()));
    }
    QByteArray Get(quint8 type, int index, int size)
    {
        return QByteArray(reinterpret_cast<const char*>(page->Record(type, index)), size);
    }
    QTreeWidgetItem* Top(int i) { return tree->topLevelItem(i); }
    QTreeWidgetItem* Partition(int p) { return Top(2)->child(p); }
    QTreeWidgetItem* Device(int p, int k) { return Partition(p)->child(0)->child(k); }
    template <typename Form>
    Form* Open(QTreeWidgetItem* node)
    {
        tree->setCurrentItem(node);
        auto* form = dynamic_cast<Form*>(hosted.host.ShownEditor());
        // The page's own continuation runs too (a configuration never read
        // from a device writes nothing).
        if (form)
            form->OnApplied = [this, page = form->OnApplied](int a, int b) {
                applied.emplace_back(a, b);
                if (page)
                    page(a, b);
            };
        return form;
    }
    QString ApplyError(TEditForm* form)
    {
        try {
            form->Apply();
        } catch (const TEditError& e) {
            return e.Text;
        }
        return {};
    }
};
}  // namespace

TEST_F(ConsoleEditors, TheSystemEditorKeepsTheStoredCodeUnlessANewOneWasEntered)
{
    Put(9, 0, QByteArray::fromHex("6400c80087d61200"));  // 100, 200, code 1234567
    auto* form = Open<TSysWoxForm>(Top(1));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->RetrEdit->text(), "200");
    TypeInto(form->SenderEdit, "4095");
    form->Apply();
    form->Apply();
    EXPECT_EQ(Get(9, 0, 8), QByteArray::fromHex("ff0fc80087d61200"));
    form->SetPendingCode(1000);
    form->Apply();
    EXPECT_EQ(GetLe32(page->SystemRecord() + 4), 1000u);
    // Out of range: the message, nothing stored.
    TypeInto(form->RetrEdit, "4096");
    EXPECT_EQ(ApplyError(form),
              "Ошибка параметра 'Адрес ретранслятора':\nАдрес ретранслятора должен находится в диапазоне 0-4095!");
    TypeInto(form->RetrEdit, "1");
    TypeInto(form->SenderEdit, "5000");
    EXPECT_EQ(ApplyError(form), "Ошибка параметра 'Адрес прибора':\nАдрес прибора должен находится в диапазоне 0-4095!");
    EXPECT_EQ(GetLe16(page->SystemRecord() + 2), 200);
    EXPECT_EQ(applied.size(), 3u);
}

TEST_F(ConsoleEditors, ThePartitionEditorListsOnlyPartitionsWithDevicesAndWritesTheirBitsOnly)
{
    // Partition 1 is chained to 3 (listed) and to 16 (no device, so not
    // listed): applying a new name keeps 3 and clears 16.
    Put(28, 0, PartitionBytes(0x1005, 6, 0, 0, 0x8004));
    auto* form = Open<TPartFormQab>(Partition(0));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->NameEdit->text(), "P1");
    EXPECT_TRUE(form->CommonCheckBox->isChecked());
    EXPECT_TRUE(form->ChainedList->isVisibleTo(form));
    ASSERT_EQ(form->ChainedList->count(), 1);
    EXPECT_EQ(form->ChainedList->item(0)->text(), "<3> P3              ");
    EXPECT_EQ(form->ChainedList->item(0)->checkState(), Qt::Checked);
    TypeInto(form->NameEdit, "Склад");
    ASSERT_TRUE(form->Modified);
    form->Apply();
    EXPECT_EQ(GetLe16(page->Record(28, 0) + 8), 0x0004);
    EXPECT_EQ(Get(30, 0, 17), ToCp1251(QString::fromUtf8("Склад")) + QByteArray(11, ' ') + '\0');
    EXPECT_EQ(Partition(0)->text(0), "<1> Склад");
    EXPECT_EQ(applied.back(), std::make_pair(0, 0));

    // Unticking "common" hides the list and, applied, clears the mask.
    QTest::mouseClick(form->CommonCheckBox, Qt::LeftButton, {}, QPoint(5, form->CommonCheckBox->height() / 2));
    EXPECT_FALSE(form->CommonCheckBox->isChecked());
    EXPECT_FALSE(form->ChainedList->isVisibleTo(form));
    EXPECT_TRUE(form->Modified);
    form->Apply();
    EXPECT_EQ(GetLe16(page->Record(28, 0) + 8), 0);

    // A partition without devices cannot be made common.
    auto* empty = Open<TPartFormQab>(Partition(1));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->CommonCheckBox->isEnabled());
    EXPECT_FALSE(empty->ChainedList->isEnabled());
    EXPECT_EQ(empty->ChainedList->count(), 2);
}

TEST_F(ConsoleEditors, TheDeviceEditorKeepsAPartitionBeyondTheList)
{
    auto* form = Open<TQabDevEdForm>(Device(2, 2));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->SenderEdit->text(), "7");
    EXPECT_EQ(form->PartCombo->currentText(), "7 (вне списка)");
    EXPECT_TRUE(KeepsStoredChoice(form->PartCombo));
    TypeInto(form->SenderEdit, "8");
    form->Apply();
    EXPECT_EQ(GetLe16(page->Record(28, 2) + 4), 0x7008);
    EXPECT_EQ(applied.back(), std::make_pair(2, 2));

    // "Удалить прибор" and apply: address 0, the node and the partition
    // become inactive.
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    EXPECT_TRUE(form->Modified);
    form->Apply();
    EXPECT_EQ(GetLe16(page->Record(28, 2) + 4), 0x7000);
    EXPECT_EQ(OverlayIndex(Device(2, 2)), kInactiveOverlay);
    EXPECT_EQ(OverlayIndex(Partition(2)), kInactiveOverlay);

    TypeInto(form->SenderEdit, "4096");
    EXPECT_EQ(ApplyError(form), "Ошибка параметра 'Адрес прибора':\nАдрес прибора должен находится в диапазоне 0-4095!");
    EXPECT_EQ(GetLe16(page->Record(28, 2) + 4), 0x7000);
}

TEST_F(ConsoleEditors, TheUserEditorRefusesDuplicatesAndStoresNoNumberAsNoCode)
{
    auto* form = Open<TAccessFormQab>(Top(3)->child(2));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Label1->text(), "Код доступа (отключен)");
    EXPECT_FALSE(form->ChainedList->isEnabled());
    EXPECT_EQ(form->KodeEdit->echoMode(), QLineEdit::Password);
    // A duplicate of user 2's code: refused, nothing stored.
    TypeInto(form->KodeEdit, "222222");
    EXPECT_EQ(form->Label1->text(), "Код доступа");
    EXPECT_EQ(ApplyError(form), "Пользователь с таким кодом уже используется!\nВведите другой код, пожалуйста.");
    EXPECT_EQ(Get(49, 2, 6), UserBytes(0, 0));
    // A text that is no number stores 0 and shows the code switched off;
    // a negative number is none either (it is never wrapped into a code).
    for (const char* text : {"12a4", "-5"}) {
        Put(49, 2, UserBytes(5555, 0x0001));
        form->Revert();
        EXPECT_EQ(form->Label1->text(), "Код доступа (активен)");
        TypeInto(form->KodeEdit, text);
        EXPECT_EQ(form->Label1->text(), "Код доступа (отключен)") << text;
        form->Apply();
        EXPECT_EQ(Get(49, 2, 6), UserBytes(0, 0x0001)) << text;
        EXPECT_EQ(form->Label1->text(), "Код доступа (отключен)") << text;
        EXPECT_EQ(form->KodeEdit->text(), "0") << text;
        EXPECT_EQ(OverlayIndex(Top(3)->child(2)), kInactiveOverlay) << text;
    }
    // The largest code a device holds is shown and applied as it is; one
    // beyond 32 bits is no number.
    Put(49, 2, UserBytes(0xFFFFFFFF, 0x0001));
    form->Revert();
    EXPECT_EQ(form->KodeEdit->text(), "4294967295");
    form->ChainedList->item(1)->setCheckState(Qt::Checked);
    form->Apply();
    EXPECT_EQ(Get(49, 2, 6), UserBytes(0xFFFFFFFF, 0x0005));
    TypeInto(form->KodeEdit, "4294967296");
    form->Apply();
    EXPECT_EQ(Get(49, 2, 6), UserBytes(0, 0x0005));
    EXPECT_EQ(form->Label1->text(), "Код доступа (отключен)");
    Put(49, 2, UserBytes(5555, 0x8001));
    // Only the partitions change: the code stays and the mask is written,
    // partition 16 (no device, not listed) cleared.
    form->Revert();
    ASSERT_EQ(form->ChainedList->count(), 2);
    form->ChainedList->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(form->Modified);
    form->Apply();
    EXPECT_EQ(Get(49, 2, 6), UserBytes(5555, 0x0005));
    EXPECT_EQ(applied.back(), std::make_pair(3, 0));
    // Any number of users may have no code; "Удалить код" removes it.
    QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(form->KodeEdit->text(), "0");
    form->Apply();
    EXPECT_EQ(GetLe32(page->Record(49, 2)), 0u);
    EXPECT_EQ(form->Label1->text(), "Код доступа (отключен)");
    EXPECT_EQ(OverlayIndex(Top(3)->child(2)), kInactiveOverlay);
    // "Показать код" shows the code while held down.
    QTest::mousePress(form->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(form->KodeEdit->echoMode(), QLineEdit::Normal);
    QTest::mouseRelease(form->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(form->KodeEdit->echoMode(), QLineEdit::Password);
}

TEST_F(ConsoleEditors, AUserCodeLongerThanTheFieldIsShownWhole)
{
    Put(49, 4, UserBytes(9999999, 0x0001));
    auto* form = Open<TAccessFormQab>(Top(3)->child(4));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->KodeEdit->text(), "9999999");
    form->ChainedList->item(1)->setCheckState(Qt::Checked);
    form->Apply();
    EXPECT_EQ(Get(49, 4, 6), UserBytes(9999999, 0x0005));
}
