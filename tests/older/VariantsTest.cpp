// The variants of the older 16-input page: their capacities, trees, editor
// dispatch, the default names of the RS-485 variant and its bulk-load
// bookkeeping.

#include "OlderSupport.h"
#include "editors/AccessEditForm.h"
#include "editors/AddDevFrm.h"
#include "editors/ChanEditFrm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InputsCfgDlg.h"
#include "editors/OutputEditForm.h"
#include "editors/SetEditForm.h"
#include "editors/ZoneFunctions.h"
#include "models/older/OlderVariants.h"
#include "pages/TreeNodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>

namespace {
// Gives the labels of the top nodes in display order, so comparing the result checks the order of
// the folders as well as their presence.
QStringList TopTexts(QTreeWidget* tree)
{
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    return tops;
}

// A null node gives an empty list, so an absent folder fails the comparison without being
// dereferenced.
QStringList ChildTexts(QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; node && i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Copies the entries of a box that must exist; unlike ChildTexts this does not accept null, and
// the callers check the editor first.
QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}
}  // namespace

// ---- capacities --------------------------------------------------------------------

TEST_F(OlderFixture, EachVariantAnnouncesItsCapacities)
{
    // One row per type code, holding just the values that differ between the variants. What they
    // have in common is checked as constants in the loop.
    struct Case
    {
        int Code;
        const char* ClassName;
        int Radio, Rs485;
        quint8 Capability;
    };
    // Several codes share a class: 5 and 11 one, 22, 23 and 48 another. Each row adds up to four
    // gateways, either 3 + 1 or 0 + 4, and the base page differs from its variants in one
    // capability bit, 0xBF against 0x9F.
    for (const Case& c : {Case{5, "TVarskZav", 3, 1, 0x9F}, Case{11, "TVarskZav", 3, 1, 0x9F},
                          Case{26, "TVarskYek", 3, 1, 0x9F}, Case{22, "TVarskVox", 0, 4, 0x9F},
                          Case{23, "TVarskVox", 0, 4, 0x9F}, Case{48, "TVarskVox", 0, 4, 0x9F},
                          Case{7, "TVarskQel", 3, 1, 0xBF}}) {
        // Creating the page also fills the engine's capacity record, so the checks below see the
        // values of this code and not those of the previous row.
        TVarskQel* page = Make(c.Code);
        ASSERT_NE(page, nullptr) << c.Code;
        EXPECT_STREQ(page->metaObject()->className(), c.ClassName);
        const DeviceInfoRecord& info = engine.DeviceInfo;
        EXPECT_EQ(info.InputCount(), 16);
        EXPECT_EQ(info.OutputCount(), 5);
        EXPECT_EQ(info.SounderCount(), 0);
        EXPECT_EQ(info.RadioGatewayCount(), c.Radio) << c.Code;
        EXPECT_EQ(info.Rs485GatewayCount(), c.Rs485) << c.Code;
        EXPECT_EQ(info.PartitionCount(), 4);
        EXPECT_EQ(info.TimerCount(), 4);
        // This counts the records, 0 to 63. The tree lists 63 users, because record 0 has no node.
        EXPECT_EQ(info.UserCount(), 64);
        EXPECT_EQ(info.FunctionsPerOutput(), 6);
        EXPECT_EQ(info.CapabilityBits(), c.Capability) << c.Code;
        EXPECT_EQ(engine.ZoneFunctionCodes, ZoneFunctionCodesOlder16);
        EXPECT_EQ(page->DeviceInfo.Bytes, info.Bytes);
    }
}

// ---- trees --------------------------------------------------------------------------

TEST_F(OlderFixture, TheVariantsTreesDifferOnlyWhereTheirDevicesDo)
{
    // The full set of folders in display order. The variant without keypads and partitions is
    // derived from it by removal, so a folder added here is expected of all three pages opened
    // below.
    const QStringList all{"Общая информация о приборе", "Системные настройки", "Текстовые описания",
                          "Дополнительное оборудование", "Каналы", "Шлюзы", "Входы", "Выходы",
                          "Типы постановок", "Локальные пульты", "Таймеры", "Пользователи", "Разделы"};
    QTreeWidget* tree = host.TreeView1();

    Open(26);
    EXPECT_EQ(TopTexts(tree), all);
    EXPECT_EQ(ChildTexts(Top("Шлюзы")), (QStringList{"<1> Шлюз 1 (радиоканал)", "<2> Шлюз 2 (радиоканал)",
                                                    "<3> Шлюз 3 (радиоканал)", "<4> Шлюз 4 (485)"}));
    EXPECT_EQ(Top("Входы")->childCount(), 16);
    EXPECT_EQ(Top("Выходы")->childCount(), 5);
    EXPECT_EQ(Top("Локальные пульты")->childCount(), 4);
    EXPECT_EQ(Top("Таймеры")->childCount(), 4);
    EXPECT_EQ(Top("Пользователи")->childCount(), 63);
    EXPECT_EQ(StateIndex(Top("Пользователи")->child(0)), 1);

    // Without keypads and partitions.
    Open(5);
    QStringList zav = all;
    zav.removeAll("Локальные пульты");
    zav.removeAll("Разделы");
    EXPECT_EQ(TopTexts(tree), zav);
    // The wired gateway is still listed, so the two folders are the only difference at the top
    // level.
    EXPECT_EQ(Top("Шлюзы")->childCount(), 4);

    // Four RS-485 gateways, numbered from 1.
    Open(22);
    EXPECT_EQ(TopTexts(tree), all);
    EXPECT_EQ(ChildTexts(Top("Шлюзы")),
              (QStringList{"<1> Шлюз 1 (485)", "<2> Шлюз 2 (485)", "<3> Шлюз 3 (485)", "<4> Шлюз 4 (485)"}));
    EXPECT_EQ(StateIndex(Top("Шлюзы")->child(0)), 0);
}

TEST_F(OlderFixture, TheRs485VariantNamesWhatIsUnnamed)
{
    // A name set before the defaults stays.
    engine.SetPage(nullptr);
    // The page is built by hand here so that names can be set before InitDefaults runs. The type
    // code goes into the cleared record before the page is created, and the page is handed to the
    // engine before it is used.
    engine.DeviceInfo.Clear();
    engine.DeviceInfo.SetTypeCode(23);
    auto* page = dynamic_cast<TVarskQel*>(engine.CreateModelPage(23));
    ASSERT_NE(page, nullptr);
    engine.SetPage(page);
    // Index 4 is input 5, and user 7 is listed as child 6. Both must keep these names in the tree
    // while their neighbours get default ones.
    page->Name(2, 4).SetText("Склад");
    page->Name(6, 7).SetText("Петров");
    page->InitDefaults();
    QTreeWidget* tree = host.TreeView1();
    tree->clear();
    // The tree is built after the defaults, so that its labels can show them.
    page->BuildTree(tree);

    // One partition is listed although the defaults name all four, as the next check on index 3
    // shows. The number of nodes therefore says nothing about which names are set.
    EXPECT_EQ(ChildTexts(Top("Разделы")), (QStringList{"<1> Раздел 1"}));
    EXPECT_EQ(page->Name(30, 3).Text(), "Раздел 4");
    EXPECT_EQ(Top("Входы")->child(0)->text(0), "<1> Вход 1");
    EXPECT_EQ(Top("Входы")->child(4)->text(0), "<5> Склад");
    EXPECT_EQ(Top("Входы")->child(15)->text(0), "<16> Вход 16");
    EXPECT_EQ(Top("Пользователи")->child(0)->text(0), "<1> Пользователь 1");
    EXPECT_EQ(Top("Пользователи")->child(6)->text(0), "<7> Петров");
    EXPECT_EQ(Top("Пользователи")->child(62)->text(0), "<63> Пользователь 63");
    // User 0 is named too, though the tree does not list it. User names carry the record's index,
    // while input names carry the index plus one.
    EXPECT_EQ(page->Name(6, 0).Text(), "Пользователь 0");
    EXPECT_EQ(ChildTexts(Top("Типы постановок")),
              (QStringList{"<1> Постановка 1", "<2> Постановка 2", "<3> Постановка 3", "<4> Постановка 4"}));
    EXPECT_EQ(page->Name(13, 4).Text(), "");  // partitions 2 to 4 stay unnamed
    // Copied with the NUL, not padded.
    EXPECT_EQ(At(page, 3297, 17), QByteArray("\xC2\xF5\xEE\xE4 1") + QByteArray(11, '\0'));

    // The other variants name nothing.
    TVarskQel* zav = Make(5);
    EXPECT_EQ(zav->Name(2, 0).Text(), "");
}

// ---- editors ----------------------------------------------------------------------------

TEST_F(OlderFixture, TheVariantsEditorsOfferTheirOwnLists)
{
    QTreeWidget* tree = host.TreeView1();
    // Selecting a node makes the host show its editor, which is returned untyped. The callers cast
    // it, so an editor of the wrong kind fails as null. A later selection may replace the editor,
    // so each one is checked before the next node is chosen.
    const auto select = [&](QTreeWidgetItem* node) {
        tree->setCurrentItem(node);
        return host.ShownEditor();
    };
    struct Case
    {
        int Code;
        QString FirstGateway;
        QStringList ZoneNames;
        QStringList OutputTypes;
    };
    // An editor no page has touched supplies the built-in list of output types, which is what code
    // 5 must still offer.
    TOutputsForm fresh(nullptr, QString());
    const QStringList own = Items(fresh.TypeComboBox);
    ASSERT_EQ(own.size(), 45);
    // The pages' own zone lists: 18 names, the UPS input named "Tovrin"; the
    // cable page without partitions keeps the editor's 21.
    const QStringList pageZones = {
        "Зона с задержкой", "Внутренняя зона", "24х.часовая", "Пожарн. зона пасс.", "Пожарн. зона акт.",
        "Быстрая зона", "Постан. тумблером", "Постан. кнопкой", "Снятие кнопкой", "Кнопка \"Тревога\"",
        "Кнопка \"Пожар\"", "Сброс пож. трев.", "Вход ИБП \"Tovrin\"", "Авария напр. ИБП", "Авария аккум. ИБП",
        "Вход отметки", "Управл. выходом", "Флаг пользоват.1"};
    // The sizes 45 and 49 are asserted so that the two lists are known to differ; were they equal,
    // the comparison for code 5 would prove nothing.
    ASSERT_EQ(TOutputsForm::FunctQelList().size(), 49);
    // The rows vary in three independent ways: the wording of the first gateway, the zone names
    // and the output types. Code 48 is the one with the newer output list, and code 5 the one that
    // keeps both of the editors' own lists.
    for (const Case& c : {Case{7, "Шлюз 1 (радиоканал)", pageZones, TOutputsForm::FunctQelList()},
                          Case{47, "Шлюз 1 (радиоканал)", pageZones, TOutputsForm::FunctQelList()},
                          Case{26, "Шлюз 1 (радио)", pageZones, TOutputsForm::FunctQelList()},
                          Case{5, "Шлюз 1 (радио)", GuardFunctListQel(), own},
                          Case{22, "Шлюз 1 (485)", pageZones, TOutputsForm::FunctQelList()},
                          Case{23, "Шлюз 1 (485)", pageZones, TOutputsForm::FunctQelList()},
                          Case{48, "Шлюз 1 (485)", pageZones, TOutputsForm::FunctQelListNew()}}) {
        TVarskQel* page = Open(c.Code);
        // Input 3 is the UPS input of partition 1: its row names it.
        page->Input(2).SetActive(true);
        // The first byte is the zone type and serves as an index into the zone names: 12 is the
        // UPS input. It is set before the arming type is selected, because the editor fills its
        // rows when it opens.
        page->Input(2).Data()[0] = 12;
        auto* channel = dynamic_cast<TChanEditFrm*>(select(Top("Каналы")->child(0)));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->TGateCBox->itemText(0), c.FirstGateway) << c.Code;
        auto* setType = dynamic_cast<TSetEditFrm*>(select(Top("Типы постановок")->child(0)));
        ASSERT_NE(setType, nullptr);
        EXPECT_EQ(setType->GuardTypesNames, c.ZoneNames) << c.Code;
        // isHidden is used rather than isVisible, because a Qt widget counts as visible only when
        // its parents are shown too, and this test does not show the panel itself.
        ASSERT_FALSE(setType->Rows[2].Panel->isHidden()) << c.Code;
        // QStringList::value gives an empty string for an index past the end, so a list that is
        // too short fails the comparison instead of stopping the run.
        EXPECT_EQ(setType->Rows[2].Function->text(), c.ZoneNames.value(12)) << c.Code;
        auto* output = dynamic_cast<TOutputsForm*>(select(Top("Выходы")->child(0)));
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(Items(output->TypeComboBox), c.OutputTypes) << c.Code;
        // The RS-485 variant's gateways are all wired; it offers power over
        // RS-485.
        auto* gateway = dynamic_cast<TGatewayEditFrm*>(select(Top("Шлюзы")->child(0)));
        ASSERT_NE(gateway, nullptr);
        EXPECT_EQ(gateway->BoundKind, c.Code == 22 || c.Code == 23 || c.Code == 48 ? 1 : 0) << c.Code;
        auto* additional = dynamic_cast<TAddDevFrm*>(select(Top("Дополнительное оборудование")));
        ASSERT_NE(additional, nullptr);
        EXPECT_EQ(!additional->Sup485->isHidden(), c.Code == 22 || c.Code == 23 || c.Code == 48) << c.Code;
        // The input editor offers no measuring kind but on the 16-input pages.
        auto* input = dynamic_cast<TInputsForm*>(select(Top("Входы")->child(15)));
        ASSERT_NE(input, nullptr);
        // Without the measuring kind the key moves from position 2 to position 1, so a position in
        // this box does not mean the same kind on all pages.
        const QStringList kinds = c.Code == 7 || c.Code == 47 ? QStringList{"Охранный", "Измерительный", "Электр. ключ"}
                                              : QStringList{"Охранный", "Электр. ключ"};
        EXPECT_EQ(Items(input->TypeComboBox), kinds) << c.Code;
    }
}

TEST_F(OlderFixture, TheSinglePartitionPagesKeepEverythingInPartitionOne)
{
    TVarskQel* page = Open(5);
    QTreeWidget* tree = host.TreeView1();
    // The mask 0x0006 has bits 1 and 2 set, partitions 2 and 3, and not partition 1. The value 1
    // found after opening thus shows that the old mask is replaced, not added to. User 9 is child
    // 8, as record 0 is not listed.
    PutLe16(page->UserPartitionMask(9), 0x0006);
    tree->setCurrentItem(Top("Пользователи")->child(8));
    auto* user = dynamic_cast<TAccessEditFrm*>(host.ShownEditor());
    ASSERT_NE(user, nullptr);
    EXPECT_FALSE(user->PartNamesCombo->isEnabled());
    EXPECT_FALSE(user->CheckListBox2->isEnabled());
    ASSERT_EQ(user->CheckListBox2->count(), 1);
    EXPECT_EQ(user->CheckListBox2->item(0)->text(), "Раздел 1");
    // Opening puts the user into partition 1 and names it; applying writes
    // that mask.
    EXPECT_EQ(GetLe16(page->UserPartitionMask(9)), 1);
    EXPECT_EQ(page->Name(30, 0).Text(), "Раздел 1");
    MakeAdministrator(page, 1);
    user->NameEdit->setText("Guard");
    // The queue is emptied right before Apply, so the requests compared below are those of this
    // one change.
    Reset();
    user->Apply();
    EXPECT_EQ(GetLe16(page->UserPartitionMask(9)), 1);
    EXPECT_EQ(page->Name(30, 0).Text(), "Раздел 1");
    // Here the partition mask has a record of its own, type 31, which follows the name and the
    // user record. It is sent low byte first, so mask 1 becomes 01 00.
    EXPECT_EQ(Queue(), Session({"w6.9", "w5.9", "w31.9"}));
    EXPECT_EQ(Sent("w31.9"), QByteArray::fromHex("0100"));

    tree->setCurrentItem(Top("Входы")->child(6));
    auto* input = dynamic_cast<TInputsForm*>(host.ShownEditor());
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->ZoneUpDown->isEnabled());
    EXPECT_EQ(input->ZoneUpDown->value(), 7);
    EXPECT_FALSE(input->PartNamesCombo->isEnabled());

    // Arming types always belong to partition 1.
    tree->setCurrentItem(Top("Типы постановок")->child(2));
    auto* setType = dynamic_cast<TSetEditFrm*>(host.ShownEditor());
    ASSERT_NE(setType, nullptr);
    // The editor counts partitions from 0, so this is partition 1.
    EXPECT_EQ(setType->Partition, 0);

    // On the partitioned pages the choice stays.
    Open(26);
    // Opening another page means selecting the node again and fetching its editor anew; the
    // pointers obtained for the previous page are not used from here on.
    tree->setCurrentItem(Top("Пользователи")->child(8));
    user = dynamic_cast<TAccessEditFrm*>(host.ShownEditor());
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->PartNamesCombo->isEnabled());
}

// ---- the RS-485 variant's reads ------------------------------------------------------------

TEST_F(OlderFixture, TheRs485VariantAsksForABulkLoad)
{
    // On a serial port: the bulk request, then every single read.
    auto* page = dynamic_cast<TVarskVox*>(Open(22));
    ASSERT_NE(page, nullptr);
    page->ReadAll();
    Seq s;
    // The bulk request r96 stands where the other 16-input pages ask for types 18 and 19.
    s.R(17).I({1, 2, 3}).R(96);
    s.R(16).R(9).R(32).R(28).R(27).R(30, 4).R(10, 4).Each('r', {2, 0}, 16).R(7, 30).R(29, 5);
    s.Each('r', {6, 5, 31}, 64).Each('r', {13, 12}, 16).R(15, 4).R(14, 4).R(11, 4).R(25);
    EXPECT_EQ(Queue(), s.t);
    EXPECT_FALSE(engine.RereadMode);

    // On the receiver link: only the prologue; the device sends the rest.
    Reset();
    engine.PortName = "IP";
    page->ReadAll();
    // This flag tells the two ways apart: it is set when the device is left to send the records by
    // itself, and stays false when they are asked for one by one.
    EXPECT_TRUE(engine.RereadMode);
    EXPECT_EQ(Queue(), (QStringList{"r17.0", "i1", "i2", "i3", "r96.0"}));
    engine.RereadMode = false;
    engine.PortName.clear();
}

TEST_F(OlderFixture, MissingRecordsAreFoundByTypeAndIndex)
{
    auto* page = dynamic_cast<TVarskVox*>(Open(22));
    ASSERT_NE(page, nullptr);
    // Reading over the receiver link starts the bookkeeping of a bulk load. The queue, the flag
    // and the port name are then put back, so that the replies and the follow-up requests below
    // start from a plain state.
    engine.PortName = "IP";
    page->ReadAll();
    Reset();
    engine.RereadMode = false;
    engine.PortName.clear();
    // Everything a whole read asks for arrives once...
    const auto all = [&](auto skip) {
        for (quint8 type : TVarskVox::ReceivedTypes) {
            const TRecordLayout* r = PanelConfigLayout().Find(type);
            for (int i = 0; i < r->Count; ++i)
                if (!skip(type, i))
                    Reply(page, type, i, QByteArray(r->Size, '\0'));
        }
    };
    all([](int, int) { return false; });
    EXPECT_EQ(page->RequestMissing(), 0);
    EXPECT_TRUE(Queue().isEmpty());

    // ...but for user name 9, while name 10 comes twice: the count per type
    // is right, the record is missing all the same.  So is the channel block.
    page->ReadAll();
    // The port name is empty again, so this read has queued its single requests. They are dropped
    // here, otherwise they would mix with the repeated ones checked below.
    Reset();
    all([](int type, int index) { return (type == 6 && index == 9) || type == 9; });
    Reply(page, 6, 10, QByteArray(17, 'x'));
    // Slot 3 counts type 6. One name left out and one sent twice give 64 - 1 + 1 = 64, the full
    // number, so the count alone cannot reveal the gap.
    EXPECT_EQ(page->ReceivedCounts[3], 64);
    // The result is the number of records asked for again. The name is requested before the
    // channel block, although a whole read asks for type 9 much earlier.
    EXPECT_EQ(page->RequestMissing(), 2);
    EXPECT_EQ(Queue(), (QStringList{"r6.9", "r9.0"}));
    // The counters start again for the next round.
    EXPECT_EQ(page->ReceivedCounts[3], 0);
    // The marks for single records outlive the counters: name 10 still counts as received, and
    // name 9 stays open until its reply comes.
    EXPECT_FALSE(page->Received(6, 9));
    EXPECT_TRUE(page->Received(6, 10));
}

TEST_F(OlderFixture, TheRs485VariantWritesSystemSettingsOnlyWithASerialNumber)
{
    TVarskQel* page = Open(48);
    // With serial number 0 nothing at all is queued, not even the requests that open a session.
    // Any other number, such as 1234, lets the write through.
    engine.DeviceInfo.SetSerial(0);
    page->WriteSystemSettings(0, 0);
    EXPECT_TRUE(Queue().isEmpty());
    engine.DeviceInfo.SetSerial(1234);
    page->WriteSystemSettings(0, 0);
    // Type 9 goes out ahead of type 32, whereas the 8-input page sends type 32 alone for the same
    // call.
    EXPECT_EQ(Queue(), Session({"w9.0", "w32.0"}));
}
