// Changes of a relay node's tables that the node refuses, through the real
// main window against the simulated node on a pseudo-terminal: a whole write
// goes on past them, ends incomplete naming each entry as the lists name it
// and keeps the configuration marked; a list's OK says what the node did not
// take and keeps the change in the configuration, which the next whole write
// carries; busy and CRC-error answers before the node takes a change are no
// refusal; a list left unapplied at "Записать в прибор" goes out with the
// whole write, each request once; and a refused change stays pending, marked
// in its list over the node's real table, until the node takes it or the
// installer undoes it.

#include "RelayListSupport.h"
#include "RelayWindowSupport.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {
const QString kWriting = "Запись конфигурации в прибор...";
const QString kWritten = "Конфигурация записана в прибор.";

using Table = TSimRelayNode::Table;
using Change = TSimRelayNode::Change;

struct RelayRefusals : ::testing::Test
{
    std::unique_ptr<RelayWindowRig> rig;
    std::unique_ptr<RelayWindow> form;
    DialogScript script;

    // The window on the relay model of that type, read.
    bool Open(quint16 type)
    {
        form.reset();
        rig = std::make_unique<RelayWindowRig>();
        QString error;
        if (!rig->Start(&error, type)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        form = std::make_unique<RelayWindow>();
        form->resize(1000, 700);
        return form->ShowAndRead();
    }
    TSimRelayNode& Node() { return *rig->node; }
    bool Idle() { return form->Main.IdleFlag() == 1 && !form->Main.IsBusy(); }
    QString Status() { return form->StatusText->text(); }
    bool Marked() { return form->windowTitle().contains(" * - "); }
    // The log pane shows its lines a moment after they are written.
    bool Logged(const QString& text)
    {
        return WaitUntil([&] { return form->Memo1->toPlainText().contains(text); }, 2000);
    }
    // The requests the device got after `from`, as tokens.
    QStringList Wire(qsizetype from)
    {
        QList<QByteArray> requests;
        for (const QByteArray& f : rig->sim.Device.Frames.mid(from))
            requests << f.mid(1, f.size() - 3);
        return Tokens(requests);
    }
    // "Записать в прибор", until the write has ended.
    void WriteAll()
    {
        form->ActionSaveToDevice->trigger();
        ASSERT_TRUE(WaitUntil([&] { return Idle() && Status() != kWriting; }, 30000)) << Status().toStdString();
        Spin(30);
    }
    // OK with a change made, until the status line says how it ended.
    void ApplyChange()
    {
        ASSERT_TRUE(WaitUntil([&] { return form->ActionOK->isEnabled(); }));
        form->ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return Idle() && Status().startsWith("Изменение"); }, 20000))
            << Status().toStdString();
        Spin(30);
    }
    TRelayListForm* OpenList(const QString& node)
    {
        form->TreeView1()->setCurrentItem(TopNode(form->TreeView1(), node));
        return dynamic_cast<TRelayListForm*>(form->ShownEditor());
    }
    // The entries a list shows: its addresses (the relay/router's routes:
    // their receivers).
    static QStringList Keys(TRelayListForm* list)
    {
        const int column = dynamic_cast<TQop_RListForm*>(list) ? 0 : 1;
        QStringList keys;
        for (int i = 0; i < list->ListView1->topLevelItemCount(); ++i)
            keys << list->ListView1->topLevelItem(i)->text(column);
        return keys;
    }
    // Removes the list's row of that entry, as a user does.
    static void RemoveRow(TRelayListForm* list, const QString& key)
    {
        const int row = int(Keys(list).indexOf(key));
        ASSERT_GE(row, 0) << key.toStdString();
        ClickRow(list->ListView1, list->ListView1->topLevelItem(row));
        list->ActionRemove->trigger();
    }
    // Whether the node's table holds the entry.
    bool NodeHolds(Table table, int address)
    {
        if (table == TSimRelayNode::ObjectTable)
            return Node().Objects.count(address) > 0;
        for (const QByteArray& r : Node().MainRoutes)
            if ((GetLe16(UBytes(r)) & 0xFFF) == address)
                return true;
        return false;
    }
};

// A list change as the user makes it: an entry removed, or an object added
// through the transmitter's dialog.
struct ListChange
{
    const char* node;
    Table table;
    Change change;
    int address;
};

void MakeChange(RelayRefusals& t, TRelayListForm* list, const ListChange& c)
{
    if (c.change == TSimRelayNode::Delete) {
        RelayRefusals::RemoveRow(list, QString::number(c.address));
        return;
    }
    t.script.Dialogs = {[&c](QDialog& d) {
        auto& f = dynamic_cast<TLocalPropForm&>(d);
        Type(f.AdrEdit, QString::number(c.address));
        Press(f.Button1);
    }};
    list->ActionAdd->trigger();
}

// The node refuses the change; the user makes it in its list and applies
// it. The list's entries before it go to `rows`.
void MakeRefusedChange(RelayRefusals& t, const ListChange& c, QStringList* rows = nullptr)
{
    t.Node().AnswerChange(c.table, c.change, c.address, {255});
    TRelayListForm* list = t.OpenList(c.node);
    ASSERT_NE(list, nullptr);
    if (rows)
        *rows = RelayRefusals::Keys(list);
    MakeChange(t, list, c);
    ASSERT_NO_FATAL_FAILURE(t.ApplyChange());
}
}  // namespace

// A whole write whose node refuses a change of its tables goes on to its
// end, says it is incomplete, names the entry (with a refused record, both)
// and keeps the mark; written again with the change taken, it is the plain
// success.  Busy and CRC-error answers before the node takes the change
// refuse nothing.
TEST_F(RelayRefusals, AWholeWriteNamesTheTableChangesTheNodeRefused)
{
    const struct
    {
        quint16 type;
        Table table;
        Change change;
        int address;
        QList<quint8> codes;
        int refusedRecord;  // a record refused too: its type (index 0), else -1
        QString named;      // empty: written whole
    } cases[] = {
        {46, TSimRelayNode::RouteTable, TSimRelayNode::Write, 300, {255}, -1, "маршрут к 300"},
        {46, TSimRelayNode::ObjectTable, TSimRelayNode::Write, 21, {20}, -1, "объект 21"},
        {46, TSimRelayNode::RouteTable, TSimRelayNode::Delete, 0, {255}, -1, "очистка таблицы маршрутов"},
        {39, TSimRelayNode::RouteTable, TSimRelayNode::Write, 12, {255}, -1, "маршрут к 12"},
        {39, TSimRelayNode::ObjectTable, TSimRelayNode::Delete, 0, {4}, -1, "очистка таблицы объектов"},
        {39, TSimRelayNode::ObjectTable, TSimRelayNode::Write, 22, {255}, 9,
         TSessionEngine::ShortRecordName(CmdWriteParam, 9, 0) + ", объект 22"},
        {46, TSimRelayNode::RouteTable, TSimRelayNode::Write, 300, {8, 9, 0}, -1, ""},
        {39, TSimRelayNode::ObjectTable, TSimRelayNode::Write, 21, {9, 8, 0}, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        ASSERT_TRUE(Open(c.type));
        ASSERT_FALSE(Marked()) << form->windowTitle().toStdString();
        Node().AnswerChange(c.table, c.change, c.address, c.codes);
        if (c.refusedRecord >= 0)
            rig->sim.Device.RefusedWrites.insert(quint16(c.refusedRecord << 8), TDeviceSimulator::AnswerRefused);
        const qsizetype before = rig->sim.Device.Frames.size();
        ASSERT_NO_FATAL_FAILURE(WriteAll());
        EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join('|').toStdString();
        if (c.named.isEmpty()) {
            EXPECT_EQ(Status(), kWritten);
            EXPECT_FALSE(Marked()) << form->windowTitle().toStdString();
            EXPECT_TRUE(NodeHolds(c.table, c.address));
            continue;
        }
        EXPECT_EQ(Status(), "Конфигурация записана в прибор не полностью. Прибор не принял: " + c.named + ".");
        const QString entry = c.named.split(", ").last();
        EXPECT_TRUE(Logged(entry + " — «")) << form->Memo1->toPlainText().toStdString();
        EXPECT_TRUE(form->Main.ChangesUnsaved);
        EXPECT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << form->windowTitle().toStdString();
        // The write went on past the refused change.
        const QStringList wire = Wire(before);
        // (An object write names its object in its record only.)
        const int wordAddress = c.table == TSimRelayNode::ObjectTable && c.change == TSimRelayNode::Write ? 0 : c.address;
        const QString refused = QString("n%1.%2:%3").arg(int(c.table)).arg(int(c.change)).arg(wordAddress);
        ASSERT_TRUE(wire.contains(refused)) << wire.join(' ').toStdString();
        EXPECT_LT(wire.indexOf(refused), wire.size() - 1) << wire.join(' ').toStdString();

        Node().AnswerChange(c.table, c.change, c.address, {0});
        rig->sim.Device.RefusedWrites.clear();
        ASSERT_NO_FATAL_FAILURE(WriteAll());
        EXPECT_EQ(Status(), kWritten);
        EXPECT_FALSE(form->Main.ChangesUnsaved);
        EXPECT_TRUE(WaitUntil([&] { return !Marked(); }, 2000)) << form->windowTitle().toStdString();
    }
}

// A list applied with OK whose change the node refuses: the window says what
// the node did not take, the configuration stays marked and keeps the
// change; the next whole write carries it to the node.
TEST_F(RelayRefusals, AListsChangeTheNodeRefusedIsSaidAndStaysInTheConfiguration)
{
    const struct
    {
        quint16 type;
        ListChange change;
        QString named;
    } cases[] = {
        {46, {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Delete, 21}, "удаление объекта 21"},
        {46, {"Маршруты", TSimRelayNode::RouteTable, TSimRelayNode::Delete, 12}, "удаление маршрута к 12"},
        {39, {"Маршруты", TSimRelayNode::RouteTable, TSimRelayNode::Delete, 300}, "удаление маршрута к 300"},
        {39, {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Write, 40}, "объект 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        ASSERT_TRUE(Open(c.type));
        const ListChange& change = c.change;
        const bool added = change.change == TSimRelayNode::Write;
        const QString key = QString::number(change.address);
        ASSERT_NO_FATAL_FAILURE(MakeRefusedChange(*this, change));
        EXPECT_EQ(Status(), "Изменение не записано в прибор. Прибор не принял: " + c.named + ".");
        EXPECT_TRUE(Logged(c.named + " — «Неверный формат команды». Оно осталось в конфигурации."))
            << form->Memo1->toPlainText().right(600).toStdString();
        EXPECT_TRUE(form->Main.ChangesUnsaved);
        EXPECT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << form->windowTitle().toStdString();
        EXPECT_NE(NodeHolds(change.table, change.address), added);
        // The list read back shows the entry, the node's row of a refused
        // delete or the refused add (marked, ARefusedListChangeStaysPending...);
        // the configuration keeps the change.
        TRelayListForm* list = dynamic_cast<TRelayListForm*>(form->ShownEditor());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(Keys(list).contains(key)) << Keys(list).join(' ').toStdString();
        const TDevicePage* page = form->Main.ConfigurationPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(change.table == TSimRelayNode::ObjectTable
                      ? page->LocalObjects.count(change.address) > 0
                      : page->Routes.count(PackNodeAddress(quint32(change.address), 0)) > 0,
                  added);

        Node().AnswerChange(change.table, change.change, change.address, {0});
        ASSERT_NO_FATAL_FAILURE(WriteAll());
        EXPECT_EQ(Status(), kWritten);
        EXPECT_EQ(NodeHolds(change.table, change.address), added);
        EXPECT_TRUE(WaitUntil([&] { return !Marked(); }, 2000)) << form->windowTitle().toStdString();
        EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join('|').toStdString();
    }
}

// A list left with a change at "Записать в прибор": its requests go out with
// the whole write's, each once (its first request is not sent again by the
// whole write), and the node ends with the change.  A change the node
// refuses there goes again with the tables, which alone tell the outcome.
TEST_F(RelayRefusals, AListLeftUnappliedGoesOutOnceWithTheWholeWrite)
{
    const struct
    {
        quint16 type;
        ListChange change;
        QList<quint8> codes;  // the node's answers to the change
        QStringList first;    // the first requests on the wire
        QString named;        // the change as refused; empty: written whole
    } cases[] = {
        {46,
         {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Delete, 21},
         {0},
         {"L", "i0", "r17.0", "n2.3:21", "n2.0:0", "L", "i0"},
         ""},
        {46,
         {"Маршруты", TSimRelayNode::RouteTable, TSimRelayNode::Delete, 12},
         {0},
         {"i0", "r17.0", "n0.3:12", "n0.0:0", "L", "i0"},
         ""},
        {39,
         {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Write, 40},
         {0},
         {"L", "i0", "r17.0", "n2.2:0", "n2.0:0", "L", "i0"},
         ""},
        // Refused by the list's delete, the object goes with the table's.
        {46,
         {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Delete, 21},
         {255},
         {"L", "i0", "r17.0", "n2.3:21", "n2.0:0", "L", "i0"},
         ""},
        // Refused twice, named once.
        {39,
         {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Write, 40},
         {255},
         {"L", "i0", "r17.0", "n2.2:0", "n2.0:0", "L", "i0"},
         "объект 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.node);
        SCOPED_TRACE(c.codes.first());
        ASSERT_TRUE(Open(c.type));
        Node().AnswerChange(c.change.table, c.change.change, c.change.address, c.codes);
        TRelayListForm* list = OpenList(c.change.node);
        ASSERT_NE(list, nullptr);
        MakeChange(*this, list, c.change);
        ASSERT_TRUE(list->Modified);
        const qsizetype before = rig->sim.Device.Frames.size();
        ASSERT_NO_FATAL_FAILURE(WriteAll());
        const QStringList wire = Wire(before);
        EXPECT_EQ(wire.mid(0, c.first.size()), c.first) << wire.join(' ').toStdString();
        EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join('|').toStdString();
        const bool added = c.change.change == TSimRelayNode::Write;
        if (c.named.isEmpty()) {
            EXPECT_EQ(Status(), kWritten);
            EXPECT_EQ(NodeHolds(c.change.table, c.change.address), added);
            EXPECT_FALSE(Marked()) << form->windowTitle().toStdString();
            continue;
        }
        EXPECT_EQ(Status(), "Конфигурация записана в прибор не полностью. Прибор не принял: " + c.named + ".");
        EXPECT_NE(NodeHolds(c.change.table, c.change.address), added);
        EXPECT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << form->windowTitle().toStdString();
        list = OpenList(c.change.node);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Keys(list).contains(QString::number(c.change.address)), added);
    }
}

namespace {
// A list's row of that entry (the relay/router's routes: its main route's).
QTreeWidgetItem* RowOf(TRelayListForm* list, const QString& key)
{
    const int row = int(RelayRefusals::Keys(list).indexOf(key));
    return row < 0 ? nullptr : list->ListView1->topLevelItem(row);
}

// The rows a list marks as changes the node has not taken, as "key: hint".
QStringList Marks(TRelayListForm* list)
{
    QStringList marks;
    const QStringList keys = RelayRefusals::Keys(list);
    for (int i = 0; i < list->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->ListView1->topLevelItem(i);
        if (!row->toolTip(0).isEmpty())
            marks << keys[i] + (row->font(1).strikeOut() ? " struck: " : ": ") + row->toolTip(1);
    }
    return marks;
}
}  // namespace

// A list change the node refused stays pending, marked on the list's row
// over the node's real table (a refused delete: the row the node still
// holds, struck through; a refused add: the row the node has not), through
// a later change of the same list that the node takes (whose line names the
// pending one), a save to a file and a whole write whose clearing of the
// table the node refuses; the title keeps its mark all along.  A whole
// write that the node takes whole settles it.
TEST_F(RelayRefusals, ARefusedListChangeStaysPendingUntilTheNodeTakesIt)
{
    const QString refusedDelete = " — «Неверный формат команды». Запись осталась в приборе, в конфигурации её нет.";
    const struct
    {
        quint16 type;
        ListChange refused;
        int second;          // an entry of the list removed next, taken
        QString named;       // the refused change
        QString hint;        // its row's hint behind the name
        QString rest;        // the rows left at the end
        QString clearNamed;  // the whole write's refusal
    } cases[] = {
        {46, {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Delete, 21}, 22, "удаление объекта 21",
         refusedDelete, "", "очистка таблицы объектов"},
        {46, {"Маршруты", TSimRelayNode::RouteTable, TSimRelayNode::Delete, 12}, 300, "удаление маршрута к 12",
         refusedDelete, "5 5 5", "очистка таблицы маршрутов"},
        {39, {"Маршруты", TSimRelayNode::RouteTable, TSimRelayNode::Delete, 300}, 12, "удаление маршрута к 300",
         refusedDelete, "5", "очистка таблицы маршрутов"},
        {42, {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Delete, 22}, 21, "удаление объекта 22",
         refusedDelete, "", "очистка таблицы объектов"},
        {39, {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Write, 40}, 22, "объект 40",
         " — «Неверный формат команды». В приборе этой записи нет, она есть только в конфигурации.", "21 40",
         "объект 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        ASSERT_TRUE(Open(c.type));
        const ListChange& change = c.refused;
        const bool added = change.change == TSimRelayNode::Write;
        const QString key = QString::number(change.address);
        const QString second = QString::number(c.second);
        const QString mark = key + (added ? ": " : " struck: ") + "Прибор не принял: " + c.named + c.hint;
        QStringList rows;
        ASSERT_NO_FATAL_FAILURE(MakeRefusedChange(*this, change, &rows));
        EXPECT_EQ(Status(), "Изменение не записано в прибор. Прибор не принял: " + c.named + ".");
        EXPECT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << form->windowTitle().toStdString();
        EXPECT_NE(NodeHolds(change.table, change.address), added);
        // The node's table, the refused change marked on its row.
        TRelayListForm* list = OpenList(change.node);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Keys(list), added ? rows + QStringList{key} : rows);
        EXPECT_EQ(Marks(list).join('\n').toStdString(), mark.toStdString());

        // Saved to a file, the change is still pending.
        form->FileName = rig->dir.path() + "/relay.vkf";
        form->ActionSaveToFile->trigger();
        EXPECT_TRUE(Status().startsWith("Сохранено в файл")) << Status().toStdString();
        EXPECT_FALSE(form->Main.ChangesUnsaved);
        EXPECT_TRUE(Marked()) << form->windowTitle().toStdString();

        // A change of the same list that the node takes: its line names the
        // pending one, the list still marks it and the title keeps its mark.
        RemoveRow(list, second);
        ASSERT_NO_FATAL_FAILURE(ApplyChange());
        EXPECT_EQ(Status(), "Изменение записано в прибор. Прибор по-прежнему не принял: " + c.named + ".");
        EXPECT_TRUE(Logged("Прибор по-прежнему не принял: " + c.named + " — «Неверный формат команды»."));
        // Closing the window asks first: the device lacks the change.
        EXPECT_TRUE(form->Main.ChangesUnsaved);
        EXPECT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << form->windowTitle().toStdString();
        EXPECT_FALSE(NodeHolds(change.table, c.second));
        EXPECT_NE(NodeHolds(change.table, change.address), added);
        list = OpenList(change.node);
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(Keys(list).contains(second)) << Keys(list).join(' ').toStdString();
        EXPECT_TRUE(Keys(list).contains(key)) << Keys(list).join(' ').toStdString();
        EXPECT_EQ(Marks(list).join('\n').toStdString(), mark.toStdString());
        // The configuration has the change.
        const TDevicePage* page = form->Main.ConfigurationPage();
        ASSERT_NE(page, nullptr);
        const bool configured = change.table == TSimRelayNode::ObjectTable
                                    ? page->LocalObjects.count(change.address) > 0
                                    : page->Routes.count(PackNodeAddress(quint32(change.address), 0)) > 0;
        EXPECT_EQ(configured, added);

        // A whole write the node takes in part: a refused delete stays
        // pending where the node keeps its table.
        if (!added)
            Node().AnswerChange(change.table, TSimRelayNode::Delete, 0, {255});
        ASSERT_NO_FATAL_FAILURE(WriteAll());
        EXPECT_EQ(Status(), "Конфигурация записана в прибор не полностью. Прибор не принял: " + c.clearNamed + ".");
        EXPECT_TRUE(WaitUntil([&] { return Marked(); }, 2000)) << form->windowTitle().toStdString();
        EXPECT_NE(NodeHolds(change.table, change.address), added);
        list = OpenList(change.node);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(Marks(list).size(), 1) << Marks(list).join('\n').toStdString();
        EXPECT_TRUE(Marks(list).first().startsWith(key + (added ? ": " : " struck: ") + "Прибор не принял: "))
            << Marks(list).first().toStdString();

        // Taken whole, nothing is pending.
        Node().AnswerChange(change.table, change.change, change.address, {0});
        Node().AnswerChange(change.table, TSimRelayNode::Delete, 0, {0});
        ASSERT_NO_FATAL_FAILURE(WriteAll());
        EXPECT_EQ(Status(), kWritten);
        EXPECT_TRUE(WaitUntil([&] { return !Marked(); }, 2000)) << form->windowTitle().toStdString();
        EXPECT_EQ(NodeHolds(change.table, change.address), added);
        list = OpenList(change.node);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Keys(list).join(' '), c.rest);
        EXPECT_EQ(Marks(list).join('\n').toStdString(), "");
        EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join('|').toStdString();
    }
}

// The installer undoing a refused change in its list (the deleted entry
// written back, the added one removed) settles it: the line says the change
// is written, the row is the node's, unmarked, and the title loses its mark.
TEST_F(RelayRefusals, UndoingARefusedListChangeSettlesIt)
{
    const struct
    {
        quint16 type;
        ListChange refused;
    } cases[] = {
        {46, {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Delete, 21}},
        {39, {"Маршруты", TSimRelayNode::RouteTable, TSimRelayNode::Delete, 300}},
        {46, {"Маршруты", TSimRelayNode::RouteTable, TSimRelayNode::Delete, 300}},
        {41, {"Локальные объекты", TSimRelayNode::ObjectTable, TSimRelayNode::Write, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused.node);
        SCOPED_TRACE(c.refused.address);
        ASSERT_TRUE(Open(c.type));
        const ListChange& change = c.refused;
        const bool added = change.change == TSimRelayNode::Write;
        const QString key = QString::number(change.address);
        // The node refuses the change; it takes the one that undoes it.
        QStringList rows;
        ASSERT_NO_FATAL_FAILURE(MakeRefusedChange(*this, change, &rows));
        TRelayListForm* list = OpenList(change.node);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(Marks(list).size(), 1);
        ASSERT_TRUE(Marked());

        if (added) {
            RemoveRow(list, key);
        } else {
            // The row as the node holds it, written back with OK.
            ASSERT_NE(RowOf(list, key), nullptr);
            ClickRow(list->ListView1, RowOf(list, key));
            script.Dialogs = {[](QDialog& d) { Press(dynamic_cast<TRelayPropDialog&>(d).Button1); }};
            list->ActionEdit->trigger();
            ASSERT_TRUE(script.Dialogs.empty());
        }
        ASSERT_NO_FATAL_FAILURE(ApplyChange());
        EXPECT_EQ(Status(), "Изменение записано в прибор.");
        EXPECT_TRUE(WaitUntil([&] { return !Marked(); }, 2000)) << form->windowTitle().toStdString();
        EXPECT_NE(NodeHolds(change.table, change.address), added);
        list = OpenList(change.node);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Keys(list), rows);
        EXPECT_EQ(Marks(list).join('\n').toStdString(), "");
        EXPECT_FALSE(form->Main.TableChangesPending());
        EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join('|').toStdString();
    }
}
