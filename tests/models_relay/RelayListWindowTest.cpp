// The relay/router's list pages in the real main window against the
// simulated node on a pseudo-terminal: objects and routes edited through
// their dialogs and applied with OK (the requests in order, the read-back
// shown), the routing settings applied, and the statistics list read, kept
// in its file when the page is left and shown again.

#include "RelayListSupport.h"
#include "RelayWindowSupport.h"
#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "models/relay/RelayRouting.h"
#include "protocol/Cp1251.h"

#include <QFile>

// Drives one continuous session in which later stages build on what earlier ones changed: the
// report is compared with the lists just edited, and the statistics file is found through the
// serial number set before the read. Dialog answers must be queued before the action that opens
// the dialog. The frame count is taken just before OK, so that the slice holds that apply alone.
// Editor pointers are fetched again from ShownEditor after a page change or a list apply.
TEST(RelayListWindow, ListsRoutingAndStatisticsThroughTheWindow)
{
    RelayWindowRig rig;
    QString error;
    ASSERT_TRUE(rig.Start(&error)) << error.toStdString();
    TPtySimulator& sim = rig.sim;
    TSimRelayNode& node = *rig.node;
    // The statistics file opened near the end is named by this serial, so it has to be set before
    // the window reads the device.
    sim.Device.SetSerial(4711);
    // Declared outside the block that holds the window, so the window is destroyed first and the
    // dialog hooks stay installed for its whole life.
    DialogScript script;
    auto& dialogs = script.Dialogs;
    const QStringList& boxes = script.Boxes;
    const auto requests = [&](qsizetype from) {
        QList<QByteArray> out;
        // Drops one byte in front and two behind, which leaves the bare request that Tokens takes
        // apart.
        for (const QByteArray& f : sim.Device.Frames.mid(from))
            out << f.mid(1, f.size() - 3);
        return Tokens(out);
    };
    {
        RelayWindow form;
        ASSERT_TRUE(form.ShowAndRead());
        QTreeWidget* tree = form.TreeView1();

        // ---- local objects: one added, one removed, applied with OK ----
        tree->setCurrentItem(TopNode(tree, "Локальные объекты"));
        auto* objects = dynamic_cast<TLocalObjForm*>(form.ShownEditor());
        ASSERT_NE(objects, nullptr);
        dialogs = {[](QDialog& d) {
            auto& f = dynamic_cast<TLocalPropFormQop&>(d);
            Type(f.AdrEdit, "40");
            Type(f.TimeoutEdit, "15");
            Type(f.TresholdEdit, "-30");
            Press(f.Button1);
        }};
        objects->ActionAdd->trigger();
        ClickRow(objects->ListView1, objects->ListView1->topLevelItem(0));
        objects->ActionRemove->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        qsizetype before = sim.Device.Frames.size();
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(20);
        // The log goes out in the order of the edits: the write of object 40, then the delete of
        // 21. The read-back is one n2.0:0 and one n2.1:0 for each of the two objects left.
        EXPECT_EQ(requests(before), (QStringList{"L", "r17.0", "n2.2:0", "n2.3:21", "n2.0:0", "n2.1:0", "n2.1:0"}));
        // Address 40 is 0x0028 with the low byte first, the timeout 15 is 0x0f, and the threshold
        // is stored with 40 added: -30 + 40 = 10, or 0x0a.
        EXPECT_EQ(node.Objects[40], Hex("2800" "0f" "0a"));
        objects = dynamic_cast<TLocalObjForm*>(form.ShownEditor());
        ASSERT_NE(objects, nullptr);
        EXPECT_EQ(Rows(objects->ListView1), (QStringList{"1|22|RS485|-|+|-|-", "2|40|Радио|-|-|15|-30"}));

        // ---- routes: the main route 5 and its alternatives removed, a new
        // receiver with an alternative added ----
        tree->setCurrentItem(TopNode(tree, "Маршруты"));
        auto* routes = dynamic_cast<TQop_RListForm*>(form.ShownEditor());
        ASSERT_NE(routes, nullptr);
        ClickRow(routes->ListView1, routes->ListView1->topLevelItem(0));
        routes->ActionRemove->trigger();
        dialogs = {[](QDialog& d) {
                       auto& f = dynamic_cast<TRouteFormQop&>(d);
                       Type(f.IDEdit, "2");
                       Type(f.RetrEdit, "3");
                       Press(f.Button1);
                   },
                   [](QDialog& d) { Press(dynamic_cast<TRouteFormQop&>(d).Button1); }};
        // A selected row feeds the next proposal, so the selection is dropped to let the first add
        // start without one.
        routes->ListView1->clearSelection();
        routes->ActionAdd->trigger();
        routes->ActionAdd->trigger();  // proposes 2/1 from the selected 2/0
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        before = sim.Device.Frames.size();
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(20);
        // Removing main route 5 sends the deletes of its alternatives before its own, and the
        // additions follow in the order they were made. The read-back behind these seven is not
        // compared.
        EXPECT_EQ(requests(before).mid(0, 7),
                  (QStringList{"L", "r17.0", "n0.3:5/1", "n0.3:5/2", "n0.3:5", "n0.2:2", "n0.2:2/1"}));
        routes = dynamic_cast<TQop_RListForm*>(form.ShownEditor());
        ASSERT_NE(routes, nullptr);
        QStringList order;
        for (int i = 0; i < routes->ListView1->topLevelItemCount(); ++i)
            order << routes->ListView1->topLevelItem(i)->text(0) + "/" + routes->ListView1->topLevelItem(i)->text(1);
        // The rows come back in numeric order, so receiver 2 stands first although it was added
        // last, and 12 precedes 300.
        EXPECT_EQ(order, (QStringList{"2/0", "2/1", "12/0", "300/0"}));

        // A report written now lists the receivers and the objects the
        // lists show, the ones just edited among them.
        const QString report = rig.dir.path() + "/relay.txt";
        ASSERT_TRUE(form.ExportFile(report));
        QFile reportFile(report);
        ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
        const QStringList lines = FromCp1251(reportFile.readAll()).split("\r\n");
        // Takes the second tab-separated field of the lines between two headings, counting a line
        // only if it starts with two spaces and a digit. The result is sorted as text, so row
        // order does not matter.
        const auto column = [&](const QString& from, const QString& to) {
            QStringList out;
            for (qsizetype i = lines.indexOf(from) + 1; i < lines.size() && lines[i] != to; ++i)
                if (lines[i].startsWith("  ") && lines[i].at(2).isDigit())
                    out << lines[i].split('\t').value(1);
            std::sort(out.begin(), out.end());
            return out;
        };
        QStringList listed;
        for (int i = 0; i < routes->ListView1->topLevelItemCount(); ++i)
            listed << routes->ListView1->topLevelItem(i)->text(0);
        // Sorted as text like the report's column, giving 12, 2, 2, 300; receiver 2 appears twice
        // because its alternative has a row of its own.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(column("4. Маршруты", "5. Локальные объекты"), listed);
        EXPECT_EQ(column("5. Локальные объекты", "6. Пользователи"), (QStringList{"22", "40"}));

        // ---- routing settings: a base router in compatibility mode ----
        tree->setCurrentItem(TopNode(tree, "Настройки маршрутизации"));
        auto* routing = dynamic_cast<TCompForm*>(form.ShownEditor());
        ASSERT_NE(routing, nullptr);
        Choose(routing->TypeComboBox, 1);
        Tick(routing->CompatCheckBox);
        Type(routing->ReceiverEdit, "100");
        Type(routing->LastRecEdit, "200");
        ASSERT_TRUE(WaitUntil([&] { return form.ActionOK->isEnabled(); }));
        form.ActionOK->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
        Spin(20);
        // The last receiver comes first, 200 as c8 00, then the receiver 100 as 64 00, both low
        // byte first.
        EXPECT_EQ(sim.Device.Record(87, 0), Hex("c800" "6400" "01" "01"));

        // ---- statistics: read, left (saved), opened again ----
        tree->setCurrentItem(TopNode(tree, "Статистика уд. объектов"));
        auto* statistics = dynamic_cast<TRemStatForm*>(form.ShownEditor());
        ASSERT_NE(statistics, nullptr);
        statistics->ActionAddList->trigger();
        ASSERT_TRUE(WaitUntil([&] { return statistics->ListView1->topLevelItemCount() == 6; }, 10000));
        tree->setCurrentItem(TopNode(tree, "Системные настройки"));
        // Carries out pending deferred deletions now, so a page dropped by the switch is gone
        // before its file is opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile file(TVarskQop::StatisticsFile(4711));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Eight bytes and then six for each of the six rows, 44 in all.
        EXPECT_EQ(file.size(), 8 + 6 * 6);
        tree->setCurrentItem(TopNode(tree, "Статистика уд. объектов"));
        statistics = dynamic_cast<TRemStatForm*>(form.ShownEditor());
        ASSERT_NE(statistics, nullptr);
        // The rows are back without ActionAddList being triggered again, so they come from what
        // was kept when the page was left.
        EXPECT_EQ(statistics->ListView1->topLevelItemCount(), 6);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    }
}
