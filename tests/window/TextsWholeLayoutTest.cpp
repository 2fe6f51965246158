// Lists and boxes show their texts whole with the font the window has: the
// relay/router's routes and local objects, a UDP network's device list and
// its search window, the network bar's device box, the firmware chooser; and
// an editor opened in the editor host shows its top, wherever the editor
// before was scrolled.
// With FYX_SCREENSHOT_DIR set (e.g. under xvfb-run) each is also saved as a
// picture.

#include "app/window/Application.h"
#include "connection/ConnectForm.h"
#include "connection/DialogHooks.h"
#include "connection/EchoListForm.h"
#include "connection/ProfilesForm.h"
#include "connection/RemEdForm.h"
#include "connection/RemoteProfile.h"
#include "firmware/BootFileBuilder.h"
#include "firmware/OpenFirmwareForm.h"
#include "models/relay/RelayLists.h"
#include "models/relay/RelayPage.h"
#include "pages/EditorArea.h"
#include "sim/SimRelayNode.h"
#include "support/IpProfileFile.h"
#include "support/LayoutCheck.h"
#include "window/WindowSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {
// What a cell's text needs besides its own width: the style's margin on
// either side, and a check box with its gap where the cell has one.
int CellNeed(const QTreeWidget* list, const QTreeWidgetItem* item, int column)
{
    const QStyle* style = list->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    int need = list->fontMetrics().horizontalAdvance(item->text(column)) + 2 * margin;
    if (item->data(column, Qt::CheckStateRole).isValid())
        need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 2 * margin;
    return need;
}

// A header's caption with the style's margin on either side.
int CaptionNeed(const QHeaderView* header, const QString& caption)
{
    return header->fontMetrics().horizontalAdvance(caption) +
           2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

int ColumnOf(const QTreeWidget* list, const QString& caption)
{
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerItem()->text(c) == caption)
            return c;
    return -1;
}

// The named captions fit their columns, and so does every cell of those
// columns (the texts named among them must be there).
void ExpectTextsWhole(const QTreeWidget* list, const QStringList& captions, const QStringList& cells,
                      const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    QStringList seen;
    for (const QString& caption : captions) {
        const int column = ColumnOf(list, caption);
        ASSERT_GE(column, 0) << caption.toStdString();
        EXPECT_LE(CaptionNeed(list->header(), caption), list->columnWidth(column)) << caption.toStdString();
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = list->topLevelItem(r);
            seen << item->text(column);
            EXPECT_LE(CellNeed(list, item, column), list->columnWidth(column))
                << caption.toStdString() << " '" << item->text(column).toStdString() << "'";
        }
    }
    for (const QString& cell : cells)
        EXPECT_TRUE(seen.contains(cell)) << cell.toStdString();
}

// A relay/router route whose receiver sends without (or with) acknowledgement.
QByteArray Route(int address, int relay, int priority, bool acknowledged, bool rs485 = false)
{
    QByteArray r = TSimRelayNode::Route(address, relay, priority, 433920000, 20, rs485);
    if (acknowledged)
        r[1] = char((r[1] & 0x0F) | 0x30);
    return r;
}

// The window on the direct COM network, whatever network the places folder
// (shared by the tests of this program) offers first: a receiver network
// would keep the tree busy while its channel opens.
UserWindow& OpenOnDirectCom(WindowFixture& fixture)
{
    UserWindow& w = fixture.Open();
    w.NetworkBar->ConnectForm()->SetPlaceFile(NetworkProfile::BuiltInName());
    WaitUntil([&] { return !w.Main.IsBusy(); });
    return w;
}

struct TextsWhole : WindowFixture
{
    QStringList profiles;  // the network profiles written, removed at the end
    TextsWhole() { RegisterAllPages(); }
    ~TextsWhole() override
    {
        form.reset();
        for (const QString& path : profiles)
            QFile::remove(path);
    }
    UserWindow& Open() { return OpenOnDirectCom(*this); }

    // The relay/router's list page of that node with its rows.
    template <typename List>
    List* RelayList(UserWindow& w, const QString& nodeText)
    {
        QTreeWidgetItem* node = ChildNode(Tree(), nullptr, nodeText);
        if (!node) {
            ADD_FAILURE() << "no node " << nodeText.toStdString();
            return nullptr;
        }
        ClickNode(Tree(), node);
        auto* list = dynamic_cast<List*>(w.ShownEditor());
        if (list)
            WaitUntil([&] { return list->ListView1->isVisible(); });
        return list;
    }

    // A UDP network's profile with the given devices, chosen in the window.
    bool ChooseUdpNetwork(UserWindow& w, const QList<TRemoteDeviceRow>& rows)
    {
        TRemoteInfo head = NetworkProfile::BuiltInHeader();
        head.LinkKind = LinkUdp;
        head.ObjectNumber = NetworkProfile::MacToNumber(rows.first().NumberText);
        const QString path = NetworkProfile::ProfilePath(w.PlacesDir, "Модули");
        profiles << path;
        NetworkProfile::Write(path, NetworkProfile::Build(head, rows, false));
        {
            // The network list takes the new profile in.
            TProfilesForm refill(&w, *w.NetworkBar->ConnectForm());
        }
        return ChooseProfile(w, "Модули");
    }
    static TRemoteDeviceRow Module(const QString& mac, const QString& name)
    {
        TRemoteDeviceRow row;
        row.NumberText = mac;
        row.Name = name;
        row.TypeName = NetworkProfile::EthernetTypeName();
        return row;
    }
};
}  // namespace

TEST_F(TextsWhole, TheRelayRoutersRoutesAndLocalObjects)
{
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(46);
    auto* page = dynamic_cast<TRelayPage*>(w.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    const auto route = [&](int receiver, const QByteArray& bytes) {
        TRouteRecord r;
        std::copy(bytes.begin(), bytes.end(), r.Bytes.begin());
        page->Routes[PackNodeAddress(quint32(receiver), quint32(bytes[4]))] = r;
    };
    route(1005, Route(1005, 4001, 0, false));
    route(1005, Route(1005, 4002, 1, true));
    route(12, Route(12, 0, 0, false, true));
    const auto object = [&](const QByteArray& bytes) {
        TLocalObjectRecord o;
        std::copy(bytes.begin(), bytes.end(), o.Bytes.begin());
        page->LocalObjects[GetLe16(UBytes(bytes)) & 0xFFF] = o;
    };
    object(TSimRelayNode::Object(2021, true, false, 255, -40));
    object(TSimRelayNode::Object(22, false, true, 0, 0, true));

    auto* routes = RelayList<TQop_RListForm>(w, "Маршруты");
    ASSERT_NE(routes, nullptr);
    ASSERT_EQ(routes->ListView1->topLevelItemCount(), 3);
    ExpectTextsWhole(routes->ListView1,
                     {"Получатель", "№", "Адрес", "Ретрансл.", "Интерфейс", "Протокол", "Частота", "Мощность"},
                     {"Без подтв.", "С подтв.", "RS485", "Радио", "433920000"}, "routes");
    LayoutCheck::Screenshot(&w, "texts-whole-routes");

    auto* objects = RelayList<TLocalObjForm>(w, "Локальные объекты");
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->ListView1->topLevelItemCount(), 2);
    ExpectTextsWhole(objects->ListView1, {"№", "Адрес", "Интерфейс", "Телем.", "Трасс.", "Таймаут, мин.", "Порог, дБ"},
                     {"RS485", "Радио", "255", "-40"}, "local objects");
    LayoutCheck::Screenshot(&w, "texts-whole-objects");
}

TEST_F(TextsWhole, TheColumnsKeepTheirOrderAndTheirWidthsAsTheLeast)
{
    DialogWatcher watcher;
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(46);
    auto* page = dynamic_cast<TRelayPage*>(w.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    TRouteRecord r;
    const QByteArray bytes = Route(1005, 4001, 0, false);
    std::copy(bytes.begin(), bytes.end(), r.Bytes.begin());
    page->Routes[PackNodeAddress(1005, 0)] = r;
    auto* routes = RelayList<TQop_RListForm>(w, "Маршруты");
    ASSERT_NE(routes, nullptr);
    QTreeWidget* list = routes->ListView1;
    const QStringList captions = {"Получатель", "№", "Адрес", "Ретрансл.", "Интерфейс", "Протокол", "Частота",
                                  "Мощность", ""};
    ASSERT_EQ(list->columnCount(), captions.size());
    const int least[] = {75, 25, 45, 75, 72, 70, 80, 74};
    for (int c = 0; c < list->columnCount(); ++c) {
        EXPECT_EQ(list->headerItem()->text(c), captions[c]);
        EXPECT_EQ(list->header()->visualIndex(c), c);
        if (c == 8)
            break;
        // At least the width it was given, widened no further than the
        // header asks for its caption or its cells need (a few pixels of
        // the style's own aside).
        int need = list->header()->sectionSizeHint(c);
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            need = std::max(need, CellNeed(list, list->topLevelItem(r), c) + 8);
        EXPECT_GE(list->columnWidth(c), least[c]) << c;
        EXPECT_LE(list->columnWidth(c), std::max(least[c], need)) << c;
    }
    // The empty last column takes the rest of the list's width.
    QHeaderView* header = list->header();
    EXPECT_TRUE(header->stretchLastSection());
    if (header->sectionViewportPosition(8) < list->viewport()->width())
        EXPECT_GE(header->sectionViewportPosition(8) + header->sectionSize(8), list->viewport()->width());
}

TEST_F(TextsWhole, AUdpNetworksDeviceListAndSearchShowWholeHardwareAddresses)
{
    DialogWatcher watcher;
    UserWindow& w = Open();
    const QString prefix = NetworkProfile::HardwareAddressPrefix();
    // A network whose list is empty until a search adds a module to it.
    TRemoteInfo head = NetworkProfile::BuiltInHeader();
    head.LinkKind = LinkUdp;
    profiles << NetworkProfile::ProfilePath(w.PlacesDir, "Модули");
    NetworkProfile::Write(profiles.last(), NetworkProfile::Build(head, {}, false));
    TRemoteInfo info;
    TRemEdForm devices(&w, info, false, w.PlacesDir, "Модули");
    devices.LoadProfile();
    devices.StartUdpSearch = [](TEchoListForm*) {};
    devices.show();
    ASSERT_TRUE(WaitUntil([&] { return devices.DevList->isVisible(); }));
    ASSERT_EQ(devices.DevList->headerItem()->text(0), "MAC адрес");

    // The search window shows the address beside its check box; its module
    // is added.
    int searches = 0;
    TDialogHooks::Question = [](const QString&) { return true; };
    TDialogHooks::Exec = [&](QDialog& d) {
        auto* search = qobject_cast<TEchoListForm*>(&d);
        if (!search)
            return int(QDialog::Rejected);
        ++searches;
        search->show();
        search->StartSearch();
        const quint8 address[6] = {0x00, 0x08, 0xDC, 0xAB, 0xCD, 0xEF};
        search->AddModuleEcho(nullptr, address);
        search->Button3Click();
        Spin(20);
        EXPECT_EQ(search->ListView->topLevelItemCount(), 1);
        ExpectTextsWhole(search->ListView, {"Прибор"}, {"00:08:DC:AB:CD:EF"}, "search");
        LayoutCheck::Screenshot(search, "texts-whole-search");
        search->Button1Click();
        search->hide();
        return search->result();
    };
    devices.ActionAddToCurExecute();
    TDialogHooks::Exec = nullptr;
    TDialogHooks::Question = nullptr;
    EXPECT_EQ(searches, 1);
    ASSERT_EQ(devices.DevList->topLevelItemCount(), 1);
    Spin(20);
    ExpectTextsWhole(devices.DevList, {"MAC адрес", "Наименование"},
                     {"00:08:DC:AB:CD:EF", "Прибор 00:08:DC:AB:CD:EF"}, "device list");
    LayoutCheck::Screenshot(&devices, "texts-whole-device-list");
}

TEST_F(TextsWhole, TheDeviceBoxShowsItsNameFromTheStart)
{
    DialogWatcher watcher;
    UserWindow& w = Open();
    ASSERT_EQ(w.size(), QSize(1000, 700));
    const QString prefix = NetworkProfile::HardwareAddressPrefix();
    // The name an automatic add gives a module, and one of the longest a
    // name can be.
    const QString added = "Прибор " + prefix + "AB:CD:EF";
    const QString longest = "Склад готовой продукции № 12-Б";
    ASSERT_EQ(longest.size(), NetworkProfile::kNameWidth);
    for (const QString& name : {added, longest}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(ChooseUdpNetwork(w, {Module(prefix + "AB:CD:EF", name), Module(prefix + "00:00:01", "Касса")}));
        QComboBox* box = w.NetworkBar->DevicesList;
        ASSERT_TRUE(WaitUntil([&] { return box->isVisible() && box->currentText() == name; }));
        Spin(20);
        QLineEdit* edit = box->lineEdit();
        // The whole name fits the field, so it shows from its first letter.
        const int room = edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(name), room) << "field " << edit->width() << " px";
        LayoutCheck::ExpectNoFaults(w.NetworkBar, "network bar");
        LayoutCheck::Screenshot(&w, "texts-whole-device-box");
    }
}

// The firmware chooser's captions show whole, "Аппаратная версия " among
// them, and so do the cells of a file it lists.
TEST(TextsWholeChooser, TheFirmwareChoosersCaptionsAndCells)
{
    QTemporaryDir dir;
    TBootFileSpec spec;
    spec.HardwareFirst = 9;
    spec.HardwareMiddle = 68;
    spec.HardwareLast = 3;
    ASSERT_TRUE(WriteFile(dir.filePath("Прошивка прибора.bsk"), BuildBootFile(spec)));
    TOpenFirmwareForm chooser;
    chooser.DirEdit->setText(dir.path());
    chooser.ShowAllCheckBox->setChecked(false);
    chooser.ScanFolder(dir.path(), true);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    ExpectTextsWhole(chooser.ListView, {"Имя файла", "Тип прибора", "Аппаратная версия ", "Программная версия"},
                     {"Прошивка прибора.bsk", "Varsk Vek Радио", "9.68.3"}, "chooser");
    LayoutCheck::Screenshot(&chooser, "texts-whole-firmware-chooser");
}

TEST_F(WindowFixture, AnEditorOpensAtItsTop)
{
    DialogWatcher watcher;
    UserWindow& w = OpenOnDirectCom(*this);
    w.resize(640, 480);
    C1Trigger(w, 70);
    // The first user's node and the system settings' node, looked up anew
    // for each click (a group may fill itself again when it opens).
    const auto node = [&](bool user) -> QTreeWidgetItem* {
        if (!user)
            return ChildNode(Tree(), nullptr, "Системные настройки");
        QTreeWidgetItem* users = ChildNode(Tree(), nullptr, "Пользователи");
        if (!users)
            return nullptr;
        users->setExpanded(true);
        users = ChildNode(Tree(), nullptr, "Пользователи");
        return users && users->childCount() > 0 ? users->child(0) : nullptr;
    };
    QScrollBar* bar = w.EditorArea->verticalScrollBar();
    // Each editor scrolled to its end, then another one opened.
    const bool order[] = {true, false, true};
    for (int i = 0; i + 1 < 3; ++i) {
        SCOPED_TRACE(i);
        QTreeWidgetItem* first = node(order[i]);
        ASSERT_NE(first, nullptr);
        ClickNode(Tree(), first);
        TEditForm* before = w.ShownEditor();
        ASSERT_NE(before, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; })) << "the editor is not taller than its room";
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->value(), 0);
        QTreeWidgetItem* next = node(order[i + 1]);
        ASSERT_NE(next, nullptr);
        ClickNode(Tree(), next);
        ASSERT_EQ(Tree()->currentItem(), next);
        TEditForm* editor = w.ShownEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor, before);
        LayoutCheck::WaitForLayout(w.EditorArea, editor, false);
        Spin(30);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_GE(editor->mapTo(w.EditorArea->viewport(), QPoint(0, 0)).y(), 0);
        LayoutCheck::Screenshot(&w, "opens-at-top-" + QString::number(i));
    }
}
