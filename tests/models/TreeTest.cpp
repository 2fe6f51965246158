// The configuration tree of the large-series pages.

#include "PageFixture.h"

#include "pages/TreeNodes.h"

#include <QTreeWidget>

namespace {
struct Tree : PageFixture
{
    QTreeWidget* tree = host.TreeView1();

    // Clear, build and sort as the main window does at the end of a read.
    void Build(TLargeSeriesPage* page)
    {
        // Clearing deletes the items, so node pointers fetched before a Build must not be used
        // after it; tests look them up again.
        tree->clear();
        page->BuildTree(tree);
        SortTreeByState(tree);
    }
    QStringList TopTexts() const
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList Texts(const QTreeWidgetItem* parent)
    {
        QStringList out;
        // A null parent gives an empty list, so Texts(Child(...)) on an absent group fails the
        // comparison instead of crashing the test.
        for (int i = 0; parent && i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    }
};

// The order counts: RootsOfEveryPage compares this list with the top level item by item.
const QStringList kRoots = {"Общая информация о приборе", "Системные настройки", "Текстовые описания",
                            "Настройки GPRS", "Каналы", "Шлюзы", "Входы", "Выходы", "Типы постановок",
                            "Локальные пульты", "Таймеры", "Пользователи", "Разделы"};

QStringList Without(QStringList list, std::initializer_list<const char*> out)
{
    for (const char* o : out)
        list.removeAll(QString::fromUtf8(o));
    return list;
}
}  // namespace

TEST_F(Tree, RootsOfEveryPage)
{
    struct Case
    {
        int code;
        QStringList roots;
    };
    // Pages 70 and 69 show every root, 79 has no keypads, and the radio pages 50 and 57 have no
    // GPRS settings.
    for (const Case& c : {Case{70, kRoots}, Case{69, kRoots}, Case{79, Without(kRoots, {"Локальные пульты"})},
                          Case{50, Without(kRoots, {"Настройки GPRS"})}, Case{57, Without(kRoots, {"Настройки GPRS"})}}) {
        SCOPED_TRACE(c.code);
        Build(Make(c.code));
        EXPECT_EQ(TopTexts(), c.roots);
        struct Kind
        {
            const char* text;
            int kind, image;
        };
        // Roots that all five pages share. Keypads and GPRS depend on the page and are left out,
        // because the loop asserts that each node exists.
        for (const Kind k : {Kind{"Общая информация о приборе", 12, 0}, Kind{"Системные настройки", 8, 1},
                             Kind{"Текстовые описания", 11, 2}, Kind{"Каналы", 10, 4}, Kind{"Шлюзы", 10, 5},
                             Kind{"Входы", 10, 8}, Kind{"Выходы", 10, 9}, Kind{"Типы постановок", 10, 12},
                             Kind{"Таймеры", 10, 11}, Kind{"Пользователи", 10, 10}, Kind{"Разделы", 15, 14}}) {
            QTreeWidgetItem* node = Top(k.text);
            ASSERT_NE(node, nullptr) << k.text;
            EXPECT_EQ(NodeKind(node), k.kind) << k.text;
            EXPECT_EQ(ImageIndex(node), k.image) << k.text;
        }
        if (QTreeWidgetItem* gsm = Top("Настройки GPRS")) {
            EXPECT_EQ(NodeKind(gsm), 17);
            EXPECT_EQ(ImageIndex(gsm), 17);
        }
        EXPECT_EQ(Texts(Top("Каналы")), (QStringList{"Канал телеметрии", "Тревожный канал", "Дублирующий канал"}));
        EXPECT_EQ(StateIndex(Top("Каналы")->child(2)), 2);
    }
}

TEST_F(Tree, GatewaysOutputsAndKeypads)
{
    TLargeSeriesPage* page = Make(50);
    // The RS-485 gateway is numbered behind the three radio ones, so it becomes gateway 4 with
    // state index 3.
    page->DeviceInfo.SetRs485GatewayCount(1);
    Build(page);
    QTreeWidgetItem* gateways = Top("Шлюзы");
    EXPECT_EQ(Texts(gateways), (QStringList{"<1> Шлюз 1 (радиоканал)", "<2> Шлюз 2 (радиоканал)",
                                            "<3> Шлюз 3 (радиоканал)", "<4> Шлюз 4 (485)"}));
    EXPECT_EQ(StateIndex(gateways->child(3)), 3);
    EXPECT_EQ(NodeKind(gateways->child(3)), 6);
    // Relays come first, and the outputs after them start again at 1: position 3 is output 1.
    EXPECT_EQ(Texts(Top("Выходы")), (QStringList{"<1> Реле 1", "<2> Реле 2", "<3> Выход 1", "<4> Выход 2",
                                                "<5> Выход 3", "<6> Выход 4"}));

    page = Make(70);
    // Keypad indexes start at 0, so this is <2>. Overlay 16 marks an inactive record and -1 means
    // no mark.
    page->Keypad(1).SetActive(true);
    Build(page);
    EXPECT_EQ(Texts(Top("Шлюзы")), (QStringList{"<1> Шлюз 1 (gsm)", "<2> Шлюз 2 (485)"}));
    QTreeWidgetItem* keypads = Top("Локальные пульты");
    EXPECT_EQ(Texts(keypads), (QStringList{"<1> Пульт 1", "<2> Пульт 2", "<3> Пульт 3", "<4> Пульт 4"}));
    EXPECT_EQ(OverlayIndex(keypads->child(0)), 16);
    EXPECT_EQ(OverlayIndex(keypads->child(1)), -1);

    Build(Make(79));
    EXPECT_EQ(Texts(Top("Шлюзы")), QStringList{"<1> Шлюз 1 (gsm)"});

    // The 8-input GSM page shows one RS-485 gateway whatever its copy says.
    page = Make(69);
    page->DeviceInfo.SetRs485GatewayCount(0);
    Build(page);
    EXPECT_EQ(Texts(Top("Шлюзы")), (QStringList{"<1> Шлюз 1 (gsm)", "<2> Шлюз 2 (485)"}));
}

TEST_F(Tree, RecordNodesCarryNamesStatesAndOverlays)
{
    TLargeSeriesPage* page = Make(57);
    // Name takes a record type and a zero-based index: type 2, index 1 is the second input.
    page->Name(2, 1).SetText("Окно");
    // This byte takes the inactive mark off input 2; input 1, left at its default, keeps it.
    page->ShortInput(1)[13] = 0x01;
    page->Timer(2).SetActive(true);
    page->User(5).SetKeypadCode(1234);
    Build(page);
    QTreeWidgetItem* inputs = Top("Входы");
    ASSERT_EQ(inputs->childCount(), 8);
    EXPECT_EQ(inputs->child(1)->text(0), "<2> Окно");
    EXPECT_EQ(NodeKind(inputs->child(1)), 4);
    EXPECT_EQ(StateIndex(inputs->child(1)), 1);
    EXPECT_EQ(OverlayIndex(inputs->child(1)), -1);
    EXPECT_EQ(OverlayIndex(inputs->child(0)), 16);
    EXPECT_EQ(inputs->child(7)->text(0), "<8> Вход 8");

    QTreeWidgetItem* timers = Top("Таймеры");
    EXPECT_EQ(Texts(timers), (QStringList{"<1> Таймер 1", "<2> Таймер 2", "<3> Таймер 3", "<4> Таймер 4"}));
    EXPECT_EQ(OverlayIndex(timers->child(2)), -1);
    EXPECT_EQ(OverlayIndex(timers->child(3)), 16);

    QTreeWidgetItem* users = Top("Пользователи");
    ASSERT_EQ(users->childCount(), 63);  // user 0 has no node
    EXPECT_EQ(users->child(0)->text(0), "<1> Пользователь 1");
    // The state index of a user node is the user number, not the position: the first child is user
    // 1.
    EXPECT_EQ(StateIndex(users->child(0)), 1);
    EXPECT_EQ(OverlayIndex(users->child(4)), -1);  // user 5 has a code
    EXPECT_EQ(OverlayIndex(users->child(3)), 16);

    QTreeWidgetItem* setTypes = Top("Типы постановок");
    EXPECT_EQ(Texts(setTypes),
              (QStringList{"<1> Постановка 1", "<2> Постановка 2", "<3> Постановка 3", "<4> Постановка 4"}));
    EXPECT_EQ(NodeKind(setTypes->child(3)), 3);
    EXPECT_EQ(StateIndex(setTypes->child(3)), 3);

    // No timers: no timer group.
    engine.DeviceInfo.SetTimerCount(0);
    // The timer count is looked up at build time, so a second Build on the same page is enough to
    // drop the group.
    Build(page);
    EXPECT_EQ(Top("Таймеры"), nullptr);
}

TEST_F(Tree, PartitionsListWhatBelongsToThem)
{
    TLargeSeriesPage* page = Make(70);
    *page->PartitionCountByte() = 0x02;  // three partitions
    // Type 30 holds the partition names, and index 1 is the second partition; partitions left
    // unnamed get a default text.
    page->Name(30, 1).SetText("Склад");
    page->ShortInput(4)[12] = 0x51;      // input 5 in partition 1 (zone number 5)
    *page->OutputPartitionByte(3) = 1;
    page->Keypad(2).SetPartition(1);
    page->User(7).SetKeyPartition(1);
    // The mask has one bit per partition: 0x0002 is bit 1, the second partition.
    PutLe16(page->UserPartitionMask(9), 0x0002);
    page->Timer(0).SetPartition(1);
    Build(page);

    QTreeWidgetItem* partitions = Top("Разделы");
    ASSERT_EQ(Texts(partitions), (QStringList{"<1> Раздел 1", "<2> Склад", "<3> Раздел 3"}));
    QTreeWidgetItem* second = partitions->child(1);
    EXPECT_EQ(NodeKind(second), 14);
    EXPECT_EQ(ImageIndex(second), 15);
    EXPECT_EQ(StateIndex(second), 1);
    EXPECT_EQ(Texts(second), (QStringList{"Входы", "Выходы", "Локальные пульты", "Типы постановок",
                                         "Пользователи", "Таймеры"}));
    EXPECT_EQ(Texts(Child(second, "Входы")), QStringList{"<5> Вход 5"});
    EXPECT_EQ(Texts(Child(second, "Выходы")), QStringList{"<4> Выход 2"});
    // The same keypad carries another word here than under the keypads root, where it is Пульт 3.
    EXPECT_EQ(Texts(Child(second, "Локальные пульты")), QStringList{"<3> Прибор 3"});
    // Three ways in: user 7 by the key's partition, user 9 by the mask bit, and user 32 with
    // nothing set.
    EXPECT_EQ(Texts(Child(second, "Пользователи")),
              (QStringList{"<7> Пользователь 7", "<9> Пользователь 9", "<32> Пользователь 32"}));
    EXPECT_EQ(Texts(Child(second, "Таймеры")), QStringList{"<1> Таймер 1"});
    EXPECT_EQ(StateIndex(Child(second, "Типы постановок")->child(0)), 0);
    // All four arming types are listed, though the test assigned none to the partition.
    EXPECT_EQ(Child(second, "Типы постановок")->childCount(), 4);
    // User 32 is listed under every partition.
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(Texts(Child(partitions->child(p), "Пользователи")).contains("<32> Пользователь 32")) << p;
    // Everything else is in partition 0.
    EXPECT_EQ(Child(partitions->child(0), "Входы")->childCount(), 15);
}

TEST_F(Tree, ArmingTypesPerPartitionWhenTheDeviceHasSeveral)
{
    TLargeSeriesPage* page = Make(69);
    *page->PartitionCountByte() = 0x02;
    // Each partition has four arming types, numbered on from the partition before: index 5 is 1 *
    // 4 + 1, the second type of the second partition.
    page->Name(13, 5).SetText("Ночь");
    Build(page);
    QTreeWidgetItem* root = page->RootNode(TLargeRoot::ArmingTypes);
    ASSERT_EQ(root, Top("Типы постановок"));
    // Called directly in place of unfolding the node; this call regroups the children by
    // partition.
    page->TreeExpanding(root);
    ASSERT_EQ(Texts(root), (QStringList{"<1> Пост-ки для 'Раздел 1'", "<2> Пост-ки для 'Раздел 2'",
                                       "<3> Пост-ки для 'Раздел 3'"}));
    EXPECT_EQ(NodeKind(root->child(1)), KindNone);
    EXPECT_EQ(ImageIndex(root->child(1)), 12);
    EXPECT_EQ(Texts(root->child(1)).at(1), "<2> Ночь");

    engine.DeviceInfo.SetPartitionCount(1);
    // The same call with one partition must replace the groups, not add to them: four plain nodes
    // of kind 3 remain.
    page->TreeExpanding(root);
    EXPECT_EQ(root->childCount(), 4);
    EXPECT_EQ(NodeKind(root->child(0)), 3);
}

TEST_F(Tree, PartitionCountFromAFileIsClamped)
{
    TLargeSeriesPage* page = Make(50);
    *page->PartitionCountByte() = 0x0F;  // sixteen partitions
    Build(page);
    // The byte claims 15 + 1 partitions, yet the page shows no more than four.
    EXPECT_EQ(Top("Разделы")->childCount(), 4);
}

TEST_F(Tree, AnEditorsPartitionChangeRefoldsOntoThatPartition)
{
    TLargeSeriesPage* page = Make(70);
    *page->PartitionCountByte() = 0x03;
    // 0x32 is zone number 3 with partition index 2, so input 3 starts in the third partition.
    page->ShortInput(2)[12] = 0x32;
    Build(page);
    QTreeWidgetItem* partitions = Top("Разделы");
    partitions->setExpanded(true);
    // The first partition is left open so that the refolding has something to close.
    partitions->child(0)->setExpanded(true);
    // An editor has moved input 4 to partition 4.
    page->ShortInput(3)[12] = 0x43;
    // The argument is the partition number counted from 1: 4 means index 3, the value in the low
    // bits of 0x43.
    page->OnEditorPartitionChanged(4);
    // Fetched again, because the change may rebuild the branch and delete the old nodes.
    partitions = Top("Разделы");
    EXPECT_TRUE(partitions->isExpanded());
    QTreeWidgetItem* fourth = partitions->child(3);
    ASSERT_NE(fourth, nullptr);
    EXPECT_TRUE(fourth->isExpanded());
    EXPECT_FALSE(partitions->child(0)->isExpanded());
    EXPECT_TRUE(Child(fourth, "Входы")->isExpanded());
    EXPECT_EQ(Texts(Child(fourth, "Входы")), (QStringList{"<4> Вход 4"}));
    EXPECT_EQ(Texts(Child(partitions->child(2), "Входы")), (QStringList{"<3> Вход 3"}));
    page->OnEditorPartitionChanged(5);  // no such partition: nothing happens
    // The pointer from before still serves here, since a refused number rebuilds nothing.
    EXPECT_TRUE(fourth->isExpanded());
}

TEST_F(Tree, FirmwareAdvisoryForOldFirmwareOfTheGsmModel)
{
    struct Case
    {
        int code;
        const char* version;
        bool advised;
    };
    // The advisory needs both the model and a version below 14.8.0.1. That version itself passes,
    // and page 70 is not advised even with 14.7.2.
    for (const Case c : {Case{79, "14.7.2", true}, Case{79, "14.8.0.1", false}, Case{70, "14.7.2", false}}) {
        SCOPED_TRACE(c.code);
        ui.Messages.clear();
        clipboard.clear();
        opened.clear();
        TLargeSeriesPage* page = Make(c.code);
        // The length leaves out the terminating zero: the version is handed over as counted bytes.
        engine.DeviceInfo.SetSoftwareVersion(reinterpret_cast<const quint8*>(c.version), int(strlen(c.version)));
        Build(page);
        Build(page);  // every time the tree is built
        if (c.advised) {
            EXPECT_EQ(ui.Messages, QStringList(2, "Необходимо установить прошивку версии не ниже 14.8.0.1!"));
            EXPECT_EQ(clipboard.size(), 2);
            EXPECT_EQ(opened.size(), 2);
        } else {
            EXPECT_TRUE(ui.Messages.isEmpty());
            EXPECT_TRUE(clipboard.isEmpty());
            EXPECT_TRUE(opened.isEmpty());
        }
    }
    // The two addresses are settings.
    {
        auto settings = OpenSettings();
        settings->setValue("Config/FirmwareUpdateUrl", "https://example.org/fw");
        settings->setValue("Config/ModelPageUrl", "https://example.org/model");
    }
    clipboard.clear();
    opened.clear();
    TLargeSeriesPage* page = Make(79);
    // A version of only two parts still compares as older than 14.8.0.1.
    engine.DeviceInfo.SetSoftwareVersion(reinterpret_cast<const quint8*>("14.7"), 4);
    Build(page);
    // The firmware address goes to the clipboard and the model page is opened; the two must not
    // change places.
    EXPECT_EQ(clipboard, QStringList{"https://example.org/fw"});
    EXPECT_EQ(opened, QStringList{"https://example.org/model"});
}
