// The older 8-input page: its capacities, tree, editors, the requests of
// its reads and writes, and a whole exchange on a pseudo-terminal.

#include "OlderRoad.h"
#include "editors/AccessEditForm.h"
#include "editors/ChanEditFrm.h"
#include "editors/InputsCfgDlg.h"
#include "editors/OutputEditForm.h"
#include "editors/SetEditForm.h"
#include "editors/TimeForm.h"
#include "editors/ZoneFunctions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

namespace {
// Lists the labels one level below the node. A null node gives an empty list, so a folder missing
// from the tree shows up as a failed comparison instead of a crash.
QStringList Children(QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; node && i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Gives the request tokens a whole read of this page must produce, in order. The queue test
// compares them with the entire queue, the road test with what follows the first three requests on
// the line, so a change here affects both.
QStringList QimRead()
{
    Seq s;
    s.R(17).I({1, 2, 3}).R(18).R(19);
    // The counts follow from the capacities: four outputs and one sounder with six functions each
    // make 30 records of type 7, and 33 user records run from 0 to 32. Type 3 is read here for all
    // eight inputs, which the 16-input pages do not do.
    s.R(16).R(9).R(32).R(10, 3).Each('r', {2, 0, 3}, 8).R(7, 30).Each('r', {6, 5}, 33).Each('r', {13, 12}, 4);
    s.R(15).R(14, 4).R(25);
    return s.t;
}
}  // namespace

TEST_F(OlderFixture, TheEightInputPageAnnouncesItsModelAndTree)
{
    TVarskQel* page = Open(29);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), "TTVarskQim");
    const DeviceInfoRecord& info = engine.DeviceInfo;
    EXPECT_EQ(info.InputCount(), 8);
    EXPECT_EQ(info.OutputCount(), 4);
    EXPECT_EQ(info.SounderCount(), 1);
    EXPECT_EQ(info.RadioGatewayCount(), 3);
    EXPECT_EQ(info.Rs485GatewayCount(), 0);
    EXPECT_EQ(info.PartitionCount(), 1);
    EXPECT_EQ(info.TimerCount(), 4);
    EXPECT_EQ(info.UserCount(), 33);
    EXPECT_EQ(info.FunctionsPerOutput(), 6);
    EXPECT_EQ(info.CapabilityBits(), 0xB9);
    EXPECT_EQ(engine.ZoneFunctionCodes, ZoneFunctionCodesOlder8);
    // The page holds the capacities as well, and they must equal the engine's byte for byte.
    EXPECT_EQ(page->DeviceInfo.Bytes, info.Bytes);

    QTreeWidget* tree = host.TreeView1();
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{"Общая информация о приборе", "Системные настройки", "Текстовые описания",
                                 "Дополнительное оборудование", "Каналы", "Шлюзы", "Входы", "Выходы",
                                 "Типы постановок", "Таймеры", "Пользователи"}));
    EXPECT_EQ(Children(Top("Каналы")),
              (QStringList{"Канал телеметрии", "Тревожный канал", "Дублирующий канал", "Измерительный канал"}));
    EXPECT_EQ(Children(Top("Шлюзы")), (QStringList{"<1> Шлюз 1", "<2> Шлюз 2", "<3> Шлюз 3"}));
    EXPECT_EQ(Top("Входы")->childCount(), 8);
    // The sounder has no folder of its own: it follows the four outputs and takes the next number,
    // 5.
    EXPECT_EQ(Children(Top("Выходы")).last(), "<5> Зуммер 1");
    EXPECT_EQ(Top("Типы постановок")->childCount(), 4);
    // There are 33 user records but 32 nodes, because record 0 is not listed. Child n of this
    // folder is therefore user n + 1, which the later tests rely on when they pick a child.
    EXPECT_EQ(Top("Пользователи")->childCount(), 32);
    EXPECT_EQ(StateIndex(Top("Пользователи")->child(0)), 1);

    // Without timers there is no timer folder.
    engine.DeviceInfo.SetTimerCount(0);
    // The tree is emptied first, so the search below cannot find the folder left by the earlier
    // build.
    tree->clear();
    page->BuildTree(tree);
    EXPECT_EQ(Top("Таймеры"), nullptr);
}

TEST_F(OlderFixture, TheEightInputPageReadsAndWritesItsList)
{
    TVarskQel* page = Open(9);
    page->ReadAll();
    EXPECT_EQ(Queue(), QimRead());

    // No logins, the radio gateways, the arming types with their names, the
    // event settings whole.
    Reset();
    MakeAdministrator(page, 1);
    // Input 2 is the one input set up with this kind and a received record of type 3. That is why
    // a single w3 request is expected below, placed right after the input's own two.
    page->Input(2).SetKind(1);
    Reply(page, 3, 2, QByteArray(76, '\x01'));  // its measuring record is known
    page->WriteAll();
    Seq w;
    // The write order is not the read order: type 32 moves from near the front to the very end,
    // and types 12 and 13 change places. The inputs are spelled out from number 2 on because w3.2
    // breaks the regular pattern there.
    w.W(16).W(9).W(10, 3).Each('w', {2, 0}, 2);
    w.t << "w2.2" << "w0.2" << "w3.2";
    for (int i = 3; i < 8; ++i)
        w.t << QString("w2.%1").arg(i) << QString("w0.%1").arg(i);
    w.W(7, 30).Each('w', {6, 5}, 33).W(14, 4).Each('w', {12, 13}, 4).W(15).W(32);
    EXPECT_EQ(Queue(), w.t);
    // The arming type test further down gets nine bytes from SetTypeWireBytes; the request that is
    // sent carries one more.
    EXPECT_EQ(Sent("w12.0").size(), 10);  // 8 zone bytes, the flags, the pad
    EXPECT_EQ(Sent("w32.0").size(), 4);
}

TEST_F(OlderFixture, TheEightInputPagesSingleWritesSendTheirRecords)
{
    TVarskQel* page = Open(9);
    MakeAdministrator(page, 1);
    Reset();
    // Output 4 is the sounder. With six functions per output its records start at 4 * 6 = 24 and
    // end at 29, and all six are sent even if one changed.
    page->WriteOutput(4, 0);
    EXPECT_EQ(Queue(), Session({"w7.24", "w7.25", "w7.26", "w7.27", "w7.28", "w7.29"}));
    Reset();
    page->WriteSystemSettings(0, 0);
    EXPECT_EQ(Queue(), Session({"w32.0"}));
    Reset();
    page->WriteInput(5, 0);
    EXPECT_EQ(Queue(), Session({"w2.5", "w0.5"}));
    Reset();
    // The name goes before the user record. No w31 follows, unlike on the 16-input variants, so
    // the partition mask of a user is not sent by this page.
    page->WriteUser(3, 0);
    EXPECT_EQ(Queue(), Session({"w6.3", "w5.3"}));
    Reset();
    // Type 15 is a single record here, so its index stays 0 whichever arming type is written; the
    // whole read likewise asks for it once.
    page->WriteSetType(2, 0);
    EXPECT_EQ(Queue(), Session({"w12.2", "w13.2", "w15.0"}));
}

// The flag byte travels at position 8 of a 9-byte record both ways, as the
// device sends it for eight inputs.
TEST_F(OlderFixture, TheEightInputArmingTypeKeepsItsFlagAtPositionEight)
{
    TVarskQel* page = Make(9);
    // The bits that do not travel are set beforehand, to show that a reply replaces the low bits
    // and keeps the rest: five high bits in a zone byte, six in the flag byte.
    for (int i = 0; i < 16; ++i)
        page->SetTypeZoneFlags(1)[i] = 0xF8;
    *page->SetTypeFlags(1) = 0xFC;
    Reply(page, 12, 1, QByteArray::fromHex("010203040506070f03"));
    // Three bits per zone come from the wire: 0x01 gives 0xF8 | 0x01 = 0xF9, and 0x0f is cut to
    // 0x07, giving 0xFF. The second half of the 16-byte row belongs to inputs this device lacks
    // and must stay 0xF8.
    EXPECT_EQ(At(page, 1585 + 16, 16), QByteArray::fromHex("f9fafbfcfdfeffff") + QByteArray(8, '\xF8'));
    EXPECT_EQ(quint8(At(page, 1842, 1).at(0)), 0xFF);
    // On the way back the high bits are dropped again, so the eighth zone byte leaves as 07
    // although it arrived as 0f.
    EXPECT_EQ(page->SetTypeWireBytes(1), QByteArray::fromHex("010203040506070703"));
}

TEST_F(OlderFixture, TheEightInputEditorsChangeNothingUntilAppliedButTheOpenedUsersPartition)
{
    TVarskQel* page = Open(9);
    QTreeWidget* tree = host.TreeView1();
    // The whole image is kept for comparison, so a stray write by an editor is noticed wherever it
    // lands.
    const std::vector<quint8> before = page->ConfigBlock;

    // The clock difference last read shows in the system editor only.
    engine.Now = [] { return QDateTime(QDate(2031, 5, 7), QTime(10, 50, 30)); };
    engine.DeviceTime = DeviceTimeRecord{};
    // The device clock is set to 10:20:30 against a fixed computer clock of 10:50:30, which gives
    // the difference of 0:30:00 expected in the editor.
    const auto wire = DeviceTimeRecord::Encode(QDateTime(QDate(2031, 5, 7), QTime(10, 20, 30)));
    std::copy(wire.begin(), wire.end(), engine.DeviceTime.Bytes.begin());
    // Zero stands for an exchange in progress. Opening the editor must leave it at zero; the flag
    // is set back to 1 before the other editors are opened.
    engine.SetIdleFlag(0);
    tree->setCurrentItem(Top("Системные настройки"));
    auto* system = dynamic_cast<TTimeForm*>(host.ShownEditor());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->DeltaEdit->text(), "0:30:00");
    EXPECT_EQ(engine.IdleFlag(), 0);  // a running exchange goes on
    engine.SetIdleFlag(1);

    // Opening a user puts it into partition 1 and names partition 1 "Раздел 1"
    // (its NUL behind); nothing else.
    std::vector<quint8> expected = before;
    // Both offsets are worked out from the page's own pointers, so the expected image is patched
    // at the place the editor writes to. Child 4 is user 5, and the mask is stored low byte first:
    // 01 00.
    const size_t mask = size_t(page->UserPartitionMask(5) - page->ConfigBlock.data());
    expected[mask] = 0x01;
    expected[mask + 1] = 0x00;
    // Eight characters and the NUL make nine bytes. The bytes of the name slot behind them must
    // keep what they held.
    const QByteArray name = QByteArray::fromHex("d0e0e7e4e5eb2031 00");  // "Раздел 1" in code page 1251
    const size_t slot = size_t(page->Name(30, 0).Data() - page->ConfigBlock.data());
    std::copy(name.begin(), name.end(), expected.begin() + qsizetype(slot));
    tree->setCurrentItem(Top("Пользователи")->child(4));
    ASSERT_NE(dynamic_cast<TAccessEditFrm*>(host.ShownEditor()), nullptr);
    EXPECT_EQ(page->ConfigBlock, expected);
    tree->setCurrentItem(Top("Входы")->child(7));
    auto* input = dynamic_cast<TInputsForm*>(host.ShownEditor());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->ZoneUpDown->value(), 8);
    EXPECT_FALSE(input->ZoneUpDown->isEnabled());
    EXPECT_EQ(page->ConfigBlock, expected);

    auto* setType = [&] {
        tree->setCurrentItem(Top("Типы постановок")->child(1));
        return dynamic_cast<TSetEditFrm*>(host.ShownEditor());
    }();
    ASSERT_NE(setType, nullptr);
    // The page's own 20 names, the UPS input named "Tovrin".
    ASSERT_EQ(setType->GuardTypesNames.size(), 20);
    EXPECT_EQ(setType->GuardTypesNames[11], "Вход ИБП \"Tovrin\"");
    EXPECT_EQ(setType->GuardTypesNames[19], "Флаг пользоват.4");
    tree->setCurrentItem(Top("Выходы")->child(4));
    auto* output = dynamic_cast<TOutputsForm*>(host.ShownEditor());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->TypeComboBox->count(), TOutputsForm::FunctQimList().size());
    EXPECT_FALSE(output->PartNamesCombo->isEnabled());
    tree->setCurrentItem(Top("Каналы")->child(0));
    auto* channel = dynamic_cast<TChanEditFrm*>(host.ShownEditor());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->TGateCBox->count(), 3);
    tree->setCurrentItem(Top("Каналы")->child(3));
    EXPECT_NE(dynamic_cast<TChanEditFrm*>(host.ShownEditor()), nullptr);
    // The image is compared once more after the arming type, output and channel editors have been
    // opened, since each of them could have written to it.
    EXPECT_EQ(page->ConfigBlock, expected);
}

namespace {
struct QimRoad : OlderRoad
{
    QimRoad() : OlderRoad(9) {}
};
}  // namespace

TEST_F(QimRoad, ReadEditWriteAndKeepAConfiguration)
{
    TVarskQel* page = ReadAll(60000);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(engine.FailedReplies, 0);
    EXPECT_EQ(Tokens(Requests()).mid(3), QimRead());
    // Unlike in the 16-input test, the records of type 3 stay in the expected image, because this
    // page reads them. The hundred bytes from 5399 hold dots in the page whatever the device
    // contains.
    std::vector<quint8> expected = ImageOf(sim.Device, PanelConfigLayout(), 8);
    std::fill(expected.begin() + 5399, expected.begin() + 5499, '.');
    EXPECT_EQ(page->ConfigBlock, expected);
    EXPECT_EQ(Top("Входы")->child(7)->text(0), "<8> Имя2-7");
    EXPECT_EQ(Top("Пользователи")->child(31)->text(0), "<32> Имя6-32");

    host.Panel()->show();
    ASSERT_NO_FATAL_FAILURE(RenameThroughEditor<TInputsForm>(Top("Входы")->child(3), "Porch"));
    // The list is compared whole, so a surplus request after the rename fails the test too.
    EXPECT_EQ(Tokens(Requests()), (QStringList{"L", "i0", "r17.0", "w2.3", "w0.3"}));
    EXPECT_EQ(sim.Device.Record(2, 3), DeviceName("Porch"));

    ASSERT_NO_FATAL_FAILURE(RenameThroughEditor<TAccessEditFrm>(Top("Пользователи")->child(4), "Guard"));
    EXPECT_EQ(Tokens(Requests()), (QStringList{"L", "i0", "r17.0", "w6.5", "w5.5"}));
    EXPECT_EQ(sim.Device.Record(6, 5), DeviceName("Guard"));
    // The mask was set when the editor opened and lives in the image alone; the requests above
    // carry no type 31.
    EXPECT_EQ(GetLe16(page->UserPartitionMask(5)), 1);

    tree->setCurrentItem(Top("Системные настройки"));
    auto* system = dynamic_cast<TTimeForm*>(host.ShownEditor());
    ASSERT_NE(system, nullptr);
    system->NumRepeatUpDown->setValue(9);
    // The log is cleared just before Apply, so what is compared below comes from this one change.
    // Apply only starts the exchange, hence the wait before looking at the device.
    sim.Device.ClearLog();
    system->Apply();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Tokens(Requests()), (QStringList{"L", "i0", "r17.0", "w32.0"}));
    EXPECT_EQ(quint8(sim.Device.Record(32, 0).at(1)), 9);

    WriteBackForgotten();
    ExpectFileLoadsBack(page, 9);
}
