// The route lists against the simulated node: the relay/router's list
// (sorted by receiver and priority, main routes shaded, the next priority
// proposed, no alternative without its main route, a main route removed with
// its alternatives by one delete) and the transmitter's list (eight rows,
// every route without acknowledgement whatever the choice), their refusals,
// how Apply starts, and the read-back.

#include "RelayListSupport.h"

#include <QBrush>

namespace {
// Drives the two route list forms through their widgets and checks three things: the rows shown,
// the requests the simulated node receives and the bytes they carry. A test picks a device code,
// reads the node's tables, opens the form and puts one scripted function in Dialogs for each
// dialog an action will open. Accepted edits gather in the form's Log, and Apply replays them in
// order before reading the routes back. Device, Read and Open must run in that order, and a test
// that sets its own node tables does so before Read.
struct RoutesList : RelayListRoad
{
    // A relay/router route through the dialog; an empty text leaves its field.
    static std::function<void(QDialog&)> QopRoute(const QString& receiver, int priority, const QString& address,
                                                  const QString& relay, bool rs485, const QString& frequency,
                                                  const QString& power, bool acknowledged, bool cancel = false)
    {
        // The arguments are captured by copy because the function runs later, when the dialog
        // opens, and by then the references passed in may be gone.
        return [=](QDialog& d) {
            auto& f = dynamic_cast<TRouteFormQop&>(d);
            // A disabled field is skipped silently, so a caller learns from the resulting row or
            // request whether its value was used.
            if (!receiver.isEmpty() && f.IDEdit->isEnabled())
                Type(f.IDEdit, receiver);
            // -1 keeps the priority the dialog proposes; 0 is a real choice, the main route.
            if (priority >= 0 && f.PriorityCombo->isEnabled())
                Choose(f.PriorityCombo, priority);
            if (!address.isEmpty() && f.AdrEdit->isEnabled())
                Type(f.AdrEdit, address);
            if (!relay.isEmpty())
                Type(f.RetrEdit, relay);
            // Interface and protocol have no "leave as is" value: an edit made through this helper
            // sets both again.
            Choose(f.InterfaceCombo, rs485 ? 1 : 0);
            Choose(f.ProtoCombo, acknowledged ? 1 : 0);
            if (!rs485) {
                if (!frequency.isEmpty())
                    Type(f.FrequencyEdit, frequency);
                if (!power.isEmpty())
                    Type(f.PowerEdit, power);
            }
            Press(f.Button1);
            // A dialog still visible after Button1 has refused the input. Without the cancel it
            // would stay open and the triggering action would not return.
            if (cancel && f.isVisible())
                Press(f.CancelButton);
        };
    }
    // Finds a row by its first two column texts, so the match is on shown decimal numbers. It
    // returns nullptr when there is no such row, which the tests also use to prove a removal.
    static QTreeWidgetItem* Row(QTreeWidget* list, const QString& receiver, int priority)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = list->topLevelItem(i);
            if (r->text(0) == receiver && r->text(1) == QString::number(priority))
                return r;
        }
        return nullptr;
    }
};
}  // namespace

TEST_F(RoutesList, RelayRouterListIsSortedAndShadesMainRoutes)
{
    Device(46);
    // The receivers arrive as 100, 10, 2. Neither this order nor a text sort (10, 100, 2) gives
    // the expected 2, 10, 100, so only a numeric sort passes.
    node.MainRoutes = {TSimRelayNode::Route(100, 1, 0), TSimRelayNode::Route(10, 1, 0), TSimRelayNode::Route(2, 1, 0)};
    node.Alternatives = {{10, {TSimRelayNode::Route(10, 3, 1)}}};
    Read();
    auto* form = Open<TQop_RListForm>("Маршруты");
    ASSERT_NE(form, nullptr);
    QStringList order;
    for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = form->ListView1->topLevelItem(i);
        order << r->text(0) + "/" + r->text(1);
        const bool grey = r->background(3).color() == QColor(0xDD, 0xDD, 0xDD);
        // Comparing the two conditions checks both directions: an unshaded main route fails, and
        // so does a shaded alternative.
        EXPECT_EQ(grey, r->text(1) == "0") << order.last().toStdString();
    }
    EXPECT_EQ(order, (QStringList{"2/0", "10/0", "10/1", "100/0"}));
    EXPECT_EQ(form->ListView1->columnCount(), 9);
    EXPECT_EQ(Rows(form->ListView1).at(2), "10|1|10|3|Радио|Без подтв.|433000000|10");
}

TEST_F(RoutesList, TheAddDialogProposesTheNextPriority)
{
    Device(46);
    Read();
    auto* form = Open<TQop_RListForm>("Маршруты");
    // Rows 5/0, 5/1, 5/2: the third alternative, then past it a main route.
    QStringList proposed;
    // Records the proposal as receiver/address/priority/relay/power/frequency and presses nothing,
    // so looking adds no row.
    const auto look = [&](QDialog& d) {
        auto& f = dynamic_cast<TRouteFormQop&>(d);
        proposed << f.IDEdit->text() + "/" + f.AdrEdit->text() + "/" + QString::number(f.PriorityCombo->currentIndex()) +
                        "/" + f.RetrEdit->text() + "/" + f.PowerEdit->text() + "/" + f.FrequencyEdit->text();
    };
    Dialogs = {look};
    ClickRow(form->ListView1, Row(form->ListView1, "5", 2));
    form->ActionAdd->trigger();
    // Row 5/2 is still selected. Receiver and priority are left as proposed, so the new row 5/3
    // shows that the proposal can be accepted unchanged.
    Dialogs = {QopRoute("", -1, "5", "", false, "", "", false)};
    form->ActionAdd->trigger();
    ASSERT_NE(Row(form->ListView1, "5", 3), nullptr);
    Dialogs = {look, look};
    ClickRow(form->ListView1, Row(form->ListView1, "5", 3));
    form->ActionAdd->trigger();
    ClickRow(form->ListView1, Row(form->ListView1, "5", 0));
    form->ActionAdd->trigger();
    // The priority follows the selected row, not the first free number: 5/0 proposes 1 although
    // 5/1 exists, and 5/3 goes past the last alternative back to 0. The relay changes with the
    // selected row too, 11 for 5/3 and 7 for 5/0.
    EXPECT_EQ(proposed, (QStringList{"5/5/3/11/255/433000000", "5/5/0/11/255/433000000", "5/5/1/7/255/433000000"}));
    // With no row selected a new receiver starts as a main route.
    form->ListView1->clearSelection();
    Dialogs = {look};
    form->ActionAdd->trigger();
    EXPECT_EQ(proposed.last(), "//0//255/433000000");
}

TEST_F(RoutesList, AnAlternativeNeedsItsMainRouteAndRemovingTheMainRouteRemovesAll)
{
    Device(46);
    Read();
    auto* form = Open<TQop_RListForm>("Маршруты");
    form->ListView1->clearSelection();
    // Priority 1 toward receiver 7 without a main route: refused.
    Dialogs = {QopRoute("7", 1, "7", "3", false, "433500000", "9", true, true)};
    form->ActionAdd->trigger();
    EXPECT_EQ(Boxes, QStringList{"Нельзя создать альтернативный маршрут, не создав предварительно основной!\n"
                                 "Для создания основного маршрута измените приоритет на 0."});
    // A refused route must leave no entry, or Apply would send it to the node.
    EXPECT_TRUE(form->Log.empty());
    // The main route first, then the alternative; a second 7/1 rewrites it.
    Dialogs = {QopRoute("7", 0, "", "3", false, "433500000", "9", true),
               QopRoute("7", 1, "8", "3", true, "", "", false), QopRoute("7", 1, "9", "4", true, "", "", false)};
    form->ListView1->clearSelection();
    form->ActionAdd->trigger();
    form->ListView1->clearSelection();
    form->ActionAdd->trigger();
    form->ListView1->clearSelection();
    form->ActionAdd->trigger();
    // Rows 0 to 2 belong to receiver 5, so 7/0 and 7/1 are at 3 and 4. The main route was given no
    // address and shows 7, its receiver. The second 7/1 replaced address 8 and relay 3 with 9 and
    // 4 instead of adding a row.
    EXPECT_EQ(Rows(form->ListView1).mid(3, 2),
              (QStringList{"7|0|7|3|Радио|С подтв.|433500000|9", "7|1|9|4|RS485|Без подтв.|-|-"}));
    // The main route 5/0 goes with its alternatives 5/1 and 5/2, logged as
    // one removal.
    const size_t logged = form->Log.size();
    ClickRow(form->ListView1, Row(form->ListView1, "5", 0));
    form->ActionRemove->trigger();
    EXPECT_EQ(Row(form->ListView1, "5", 1), nullptr);
    EXPECT_EQ(Row(form->ListView1, "5", 2), nullptr);
    EXPECT_EQ(form->Log.size(), logged + 1);
    // An edit of an alternative passes the main route check.
    Dialogs = {QopRoute("", -1, "12", "", false, "434000000", "200", false)};
    ClickRow(form->ListView1, Row(form->ListView1, "7", 1));
    form->ActionEdit->trigger();
    // An empty queue proves that the edit dialog really opened and took its script.
    EXPECT_TRUE(Dialogs.empty());

    const qsizetype before = Requests().size();
    ASSERT_TRUE(Apply(form));
    const QStringList wire = Received(before);
    // No login: the replay follows the type and serial checks, one delete for 5.
    EXPECT_EQ(wire.mid(0, 8), (QStringList{"i0", "r17.0", "n0.2:7", "n0.2:7/1", "n0.2:7/1", "n0.3:5", "n0.2:7/1", "n0.0:0"}));
    const auto writes = Payloads(before, "n0.2:7");
    ASSERT_EQ(writes.size(), 1);
    // Numbers go low byte first: 433500000 is 0x19d6af60 and is sent as 60afd619, and the power 9
    // as 0900.
    EXPECT_EQ(writes[0], Hex("0730" "0380" "00ff" "60afd619" "0900"));
    const auto alternatives = Payloads(before, "n0.2:7/1");
    ASSERT_EQ(alternatives.size(), 3);
    // The payload carries the route's address, 12 (0c), while receiver 7 and priority 1 stand in
    // the request's name. 434000000 is 0x19de5080 and the power 200 is c8.
    EXPECT_EQ(alternatives[2], Hex("0c10" "0480" "01ff" "8050de19" "c800"));
    // The node's tables, read back.
    EXPECT_TRUE(node.Alternatives[5].empty());
    std::vector<RouteKey> keys;
    for (const auto& [key, route] : Page()->Routes)
        keys.push_back(key);
    // The priority sits above the 12 address bits of a key, so 7/1 is 0x1007 (4096 + 7) and sorts
    // after the main routes 7, 12 and 300.
    EXPECT_EQ(keys, (std::vector<RouteKey>{7, 12, 300, 0x1007}));
    form = Open<TQop_RListForm>("Маршруты");
    EXPECT_EQ(Rows(form->ListView1).at(1), "7|1|12|4|Радио|Без подтв.|434000000|200");
}

TEST_F(RoutesList, RelayRouterDialogRefusals)
{
    Device(46);
    Read();
    auto* form = Open<TQop_RListForm>("Маршруты");
    // Each case puts one field out of range and keeps the others valid, so the message can come
    // from that field alone. An empty power is refused like one above 255.
    const struct
    {
        QString receiver, address, relay, frequency, power, message;
    } cases[] = {
        {"0", "", "1", "433000000", "1", "Значение адреса получателя должно находиться в диапазоне: 1-4095!"},
        {"4096", "", "1", "433000000", "1", "Значение адреса получателя должно находиться в диапазоне: 1-4095!"},
        {"9", "", "0", "433000000", "1", "Значение адреса ретранслятора должно находиться в диапазоне: 1-4095!"},
        // The field and the range are both in Hz: 433000 (kHz) is refused.
        {"9", "", "1", "433000",
         "1", "Укажите правильное значение частоты!\nОно должно находиться в диапазоне (433000000-435000000)"},
        {"9", "", "1", "435000001",
         "1", "Укажите правильное значение частоты!\nОно должно находиться в диапазоне (433000000-435000000)"},
        {"9", "", "1", "433000000", "256", "Значение мощности должно находиться в диапазоне: 0-255!"},
        {"9", "", "1", "433000000", "", "Значение мощности должно находиться в диапазоне: 0-255!"},
    };
    for (const auto& c : cases) {
        // Boxes keeps growing, so it is cleared to compare exactly one message for each case.
        Boxes.clear();
        form->ListView1->clearSelection();
        Dialogs = {[&](QDialog& d) {
            auto& f = dynamic_cast<TRouteFormQop&>(d);
            Type(f.IDEdit, c.receiver);
            Type(f.RetrEdit, c.relay);
            Type(f.FrequencyEdit, c.frequency);
            // Typed directly, because QopRoute takes an empty text as "leave the field" and could
            // not clear the power.
            Type(f.PowerEdit, c.power);
            Press(f.Button1);
            // A refusal keeps the dialog open, so the input can be corrected.
            EXPECT_TRUE(f.isVisible());
            Press(f.CancelButton);
        }};
        form->ActionAdd->trigger();
        EXPECT_EQ(Boxes, QStringList{c.message}) << c.receiver.toStdString() << " " << c.frequency.toStdString();
    }
    EXPECT_TRUE(form->Log.empty());
}

TEST_F(RoutesList, TransmitterRoutesGoWithoutAcknowledgementAndStopAtEight)
{
    Device(41);
    Read();
    auto* form = Open<TRListForm>("Маршруты");
    ASSERT_NE(form, nullptr);
    // The columns are running number, address, relay, interface, frequency and power; the list has
    // no protocol column. A relay of 0 held by the device is shown, although the dialog refuses to
    // accept one.
    EXPECT_EQ(Rows(form->ListView1), (QStringList{"1|5|7|Радио|433100000|12", "2|12|0|RS485|-|-",
                                                  "3|300|301|Радио|433920000|20"}));
    const auto route = [](const QString& address, const QString& relay, bool rs485, bool acknowledged) {
        return [=](QDialog& d) {
            auto& f = dynamic_cast<TRouteForm&>(d);
            // isVisibleTo asks whether the field would show together with its dialog, so the
            // answer does not depend on the dialog being on screen.
            EXPECT_TRUE(f.ProtoCombo->isVisibleTo(&f));
            Type(f.AdrEdit, address);
            Type(f.RetrEdit, relay);
            Choose(f.InterfaceCombo, rs485 ? 1 : 0);
            Choose(f.ProtoCombo, acknowledged ? 1 : 0);
            if (!rs485) {
                Type(f.FrequencyEdit, "434000000");
                Type(f.PowerEdit, "255");
            }
            Press(f.Button1);
        };
    };
    // Refused: addresses outside 1-4095, named with that range.
    Dialogs = {[&](QDialog& d) {
        // The first refusal leaves the dialog open, so the second attempt types over it in the
        // same dialog.
        route("4096", "1", false, false)(d);
        route("1", "0", false, false)(d);
        Press(dynamic_cast<TRouteForm&>(d).CancelButton);
    }};
    form->ActionAdd->trigger();
    EXPECT_EQ(Boxes, (QStringList{"Значение сетевого адреса должно находиться в диапазоне: 1-4095!",
                                  "Значение адреса ретранслятора должно находиться в диапазоне: 1-4095!"}));
    // Receiver 300 is already listed, so this rewrites the third row and only 40 adds one. That
    // makes four rows, and the four added below bring the list to eight.
    Dialogs = {route("300", "8", false, true), route("40", "9", true, false)};
    form->ActionAdd->trigger();
    form->ActionAdd->trigger();
    // Edited: neither the interface nor the protocol is offered.
    Dialogs = {[](QDialog& d) {
        auto& f = dynamic_cast<TRouteForm&>(d);
        EXPECT_FALSE(f.ProtoCombo->isVisibleTo(&f));
        EXPECT_FALSE(f.AdrEdit->isEnabled());
        Type(f.PowerEdit, "7");
        Press(f.Button1);
    }};
    ClickRow(form->ListView1, form->ListView1->topLevelItem(2));
    form->ActionEdit->trigger();
    // Eight rows at most.
    for (int i = 0; i < 4; ++i) {
        Dialogs = {route(QString::number(50 + i), "1", true, false)};
        form->ActionAdd->trigger();
    }
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 8);
    EXPECT_FALSE(form->ActionAdd->isEnabled());
    // The last row is 53, which was added in this session and is not on the node yet.
    ClickRow(form->ListView1, form->ListView1->topLevelItem(7));
    form->ActionRemove->trigger();
    EXPECT_TRUE(form->ActionAdd->isEnabled());

    const qsizetype before = Requests().size();
    ASSERT_TRUE(Apply(form));
    // 53 is written and then deleted, since the replay does not cancel an add against its removal.
    // The routes left are 5, 12, 300, 40, 50, 51 and 52, the seven counted below.
    EXPECT_EQ(Received(before).mid(0, 11), (QStringList{"L", "i0", "r17.0", "n0.2:300", "n0.2:40", "n0.2:300", "n0.2:50", "n0.2:51",
                                                       "n0.2:52", "n0.2:53", "n0.3:53"}));
    const auto writes = Payloads(before, "n0.2:300");
    ASSERT_EQ(writes.size(), 2);
    // "С подтверждением" chosen, protocol 1 written.
    EXPECT_EQ(writes[0], Hex("2c11" "0880" "00ff" "8050de19" "ff00"));
    // Differs from the first write only in the power, ff00 (255) to 0700 (7): the edit kept the
    // relay and frequency it did not touch.
    EXPECT_EQ(writes[1], Hex("2c11" "0880" "00ff" "8050de19" "0700"));
    // An RS485 route has no radio settings, so its frequency and power go out as zero bytes.
    EXPECT_EQ(Payloads(before, "n0.2:40").at(0), Hex("2810" "0990" "00ff" "00000000" "0000"));
    EXPECT_EQ(node.MainRoutes.size(), 7u);
    EXPECT_EQ(Page()->Routes.size(), 7u);
}

TEST_F(RoutesList, RevertQueuesNothing)
{
    Device(46);
    Read();
    auto* form = Open<TQop_RListForm>("Маршруты");
    const QStringList rows = Rows(form->ListView1);
    ClickRow(form->ListView1, form->ListView1->topLevelItem(0));
    form->ActionRemove->trigger();
    const qsizetype before = Requests().size();
    form->Revert();
    // Lets the event loop run, so that a request sent late would still be counted.
    Spin(50);
    EXPECT_EQ(Requests().size(), before);
    EXPECT_EQ(Rows(form->ListView1), rows);
    EXPECT_TRUE(form->Log.empty());
    EXPECT_EQ(form->SelectedRow(), 0);
}

TEST_F(RoutesList, ApplyStartsAsEachListDoes)
{
    // The transmitter's list empties the queue and logs in first; the
    // relay/router's goes behind what waits, without a login.  Both check
    // the serial number ahead of their requests.
    const struct
    {
        int code;
        quint8 waiting;
        QStringList wire;
    } cases[] = {
        {41, 9, {"L", "i0", "r17.0", "n0.3:12", "n0.0:0"}},
        {46, 88, {"r88.0", "i0", "r17.0", "n0.3:12", "n0.0:0"}},
    };
    for (const auto& c : cases) {
        Device(c.code);
        Read();
        // Both lists are opened through their common type, so one loop body serves both devices.
        auto* form = Open<TRelayListForm>("Маршруты");
        ASSERT_NE(form, nullptr);
        QTreeWidgetItem* twelve = nullptr;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = form->ListView1->topLevelItem(i);
            // The relay/router's list has the receiver in its first column; the transmitter's has
            // a running number there and the address in the second.
            if (r->text(c.code == 46 ? 0 : 1) == "12")
                twelve = r;
        }
        ASSERT_NE(twelve, nullptr);
        ClickRow(form->ListView1, twelve);
        form->ActionRemove->trigger();
        engine.QueueReadParam(c.waiting, 0);  // waiting before the list is applied
        const qsizetype before = Requests().size();
        ASSERT_TRUE(Apply(form)) << c.code;
        const QStringList wire = Received(before);
        EXPECT_EQ(wire.mid(0, c.wire.size()), c.wire) << c.code;
        // Counted over the whole exchange, not just its start: the transmitter's waiting read is
        // dropped, not postponed, and the relay/router's goes out exactly once.
        EXPECT_EQ(wire.count("r" + QString::number(c.waiting) + ".0"), c.code == 46 ? 1 : 0) << c.code;
        EXPECT_EQ(Page()->Routes.count(12), 0u) << c.code;
    }
}

TEST_F(RoutesList, TheReadBackWaitsForTheRequestUnderWay)
{
    Device(46);
    Read();
    auto* form = Open<TQop_RListForm>("Маршруты");
    ClickRow(form->ListView1, Row(form->ListView1, "12", 0));
    form->ActionRemove->trigger();
    // A read is on the line, its reply slow in coming, when the list is
    // applied: the list's requests follow its reply and it goes out once.
    sim.Device.Faults.Split = 1;
    sim.Device.Faults.SplitPauseMs = 300;
    const qsizetype before = Requests().size();
    engine.QueueReadParam(88, 0);
    // Queueing alone sends nothing; this puts the read on the line before Apply adds its requests.
    engine.SendNext();
    ASSERT_TRUE(Apply(form));
    // A repeat of the slow read, or a list request sent before its reply, would change these first
    // five entries.
    EXPECT_EQ(Received(before).mid(0, 5), (QStringList{"r88.0", "i0", "r17.0", "n0.3:12", "n0.0:0"}));
    EXPECT_EQ(node.MainRoutes.size(), 2u);
}
