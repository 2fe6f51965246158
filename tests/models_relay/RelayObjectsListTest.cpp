// The local objects list against the simulated node: rows from the node's
// table, adds, edits and removes through the property dialogs, Apply as the
// requests on the wire in order and the read-back, Revert, the row limits and
// columns per device type, the dialog's refusals and the statistics window.

#include "RelayListSupport.h"

#include <QLabel>

namespace {
// Drives the local objects page through its own actions and dialogs and checks the result at three
// places: the rows shown, the requests sent and the node's table. A test opens the page for a
// device type, queues dialog answers, triggers the actions and then applies or reverts. Edits
// gather in the form's Log and reach the node on Apply, which reads the table back afterwards.
// Answers must be queued before the action that uses them, and the request count must be taken
// before Apply.
struct ObjectsList : RelayListRoad
{
    // The page opened last by OpenObjects or by a test itself. It is still read after Apply for
    // Modified and Log, but has to be opened again to see the rows read back.
    TLocalObjForm* form = nullptr;

    // The order matters: the device type and demo table are set first, the read then builds the
    // tree, and Open looks up its node in that tree.
    void OpenObjects(int code)
    {
        Device(code);
        Read();
        form = Open<TLocalObjForm>("Локальные объекты");
        ASSERT_NE(form, nullptr);
    }
    // A relay/router object through the dialog.
    static std::function<void(QDialog&)> QopObject(const QString& address, bool rs485, const QString& timeout,
                                                   const QString& threshold, bool telemetry = false)
    {
        // The arguments are captured by value because the step runs later, when the dialog is
        // executed. For an RS485 object the timeout and threshold are ignored, so callers pass
        // empty strings.
        return [=](QDialog& d) {
            auto& f = dynamic_cast<TLocalPropFormQop&>(d);
            // When an existing object is edited the address field is disabled and the address
            // argument goes unused.
            if (f.AdrEdit->isEnabled())
                Type(f.AdrEdit, address);
            Choose(f.InterfaceCombo, rs485 ? 1 : 0);
            if (!rs485) {
                Type(f.TimeoutEdit, timeout);
                Type(f.TresholdEdit, threshold);
            }
            // Tick toggles the box, so it is pressed only when its state differs from the one
            // wanted; an edit may open with it already set.
            if (f.TelemetrCheckBox->isChecked() != telemetry)
                Tick(f.TelemetrCheckBox);
            Press(f.Button1);
        };
    }
    // Finds the first row whose address text matches exactly, so "7" does not find "07"; null if
    // there is none. Sub counts from the column after the row number: 0 is the address and 4 the
    // timeout.
    QTreeWidgetItem* RowOf(const QString& address)
    {
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
            if (TRelayListForm::Sub(form->ListView1->topLevelItem(i), 0) == address)
                return form->ListView1->topLevelItem(i);
        return nullptr;
    }
};
}  // namespace

// Five edits, among them a removal and a new addition of the same address, are followed from the
// dialogs to the node's table and back into the rows.
TEST_F(ObjectsList, RelayRouterEditsGoOutInOrderAndAreReadBack)
{
    OpenObjects(46);
    EXPECT_EQ(Rows(form->ListView1), (QStringList{"1|21|Радио|+|-|30|-10", "2|22|RS485|-|+|-|-"}));
    // One more than the seven cells above, because Rows leaves out the last column.
    EXPECT_EQ(form->ListView1->columnCount(), 8);
    EXPECT_TRUE(form->ActionShowStat->isVisible());
    EXPECT_FALSE(form->ActionRemove->isEnabled());

    // A radio object with threshold -30, an RS485 object, object 21 removed
    // and added again, object 22 edited.
    Dialogs = {QopObject("7", false, "12", "-30", true), QopObject("8", true, "", "")};
    form->ActionAdd->trigger();
    form->ActionAdd->trigger();
    ClickRow(form->ListView1, RowOf("21"));
    EXPECT_TRUE(form->ActionRemove->isEnabled());
    form->ActionRemove->trigger();
    Dialogs = {QopObject("21", false, "40", "5"), QopObject("", false, "9", "-20")};
    form->ActionAdd->trigger();
    ClickRow(form->ListView1, RowOf("22"));
    // The double click opens the edit dialog, which takes the second queued answer.
    QTest::mouseDClick(form->ListView1->viewport(), Qt::LeftButton, {},
                       form->ListView1->visualItemRect(RowOf("22")).center());
    EXPECT_TRUE(Dialogs.empty());
    EXPECT_TRUE(form->Modified);
    // Two additions, the removal of 21, its new addition and the edit of 22. The removal and the
    // addition do not cancel out; both are sent.
    ASSERT_EQ(form->Log.size(), 5u);

    const qsizetype before = Requests().size();
    ASSERT_TRUE(Apply(form));
    // After L, i0 and r17.0 come the five logged edits in order, then n2.0:0 and one n2.1:0 for
    // each of the four objects now in the table.
    EXPECT_EQ(Received(before), (QStringList{"L", "i0", "r17.0", "n2.2:0", "n2.2:0", "n2.3:21", "n2.2:0", "n2.2:0", "n2.0:0",
                                             "n2.1:0", "n2.1:0", "n2.1:0", "n2.1:0"}));
    const auto writes = Payloads(before, "n2.2:0");
    ASSERT_EQ(writes.size(), 4);
    // The first two bytes are the address, low byte first, with flags in its upper four bits: 7
    // with 0x1000 for telemetry gives 07 10. Timeout 12 is 0c.
    EXPECT_EQ(writes[0], Hex("0710" "0c" "0a"));  // telemetry; threshold -30 is 10
    EXPECT_EQ(writes[1], Hex("0800" "00" "80"));  // RS485: timeout 0, 0x80
    // Object 21 is 0x15, timeout 40 is 0x28, and threshold 5 is stored as 45, or 0x2d.
    EXPECT_EQ(writes[2], Hex("1500" "28" "2d"));
    // The 0x20 is the flag behind the second "+" column, which the edit left alone; threshold -20
    // is stored as 20, or 0x14.
    EXPECT_EQ(writes[3], Hex("1620" "09" "14"));  // the edit turned 22 into a radio object
    EXPECT_FALSE(form->Modified);
    EXPECT_TRUE(form->Log.empty());

    // The node's new table, read back into the page and shown again.
    EXPECT_EQ(node.Objects.size(), 4u);
    EXPECT_EQ(Page()->LocalObjects.size(), 4u);
    form = Open<TLocalObjForm>("Локальные объекты");
    EXPECT_EQ(Rows(form->ListView1), (QStringList{"1|7|Радио|+|-|12|-30", "2|8|RS485|-|-|-|-",
                                                  "3|21|Радио|-|-|40|5", "4|22|Радио|-|+|9|-20"}));
}

// The log is replayed as it was made, not reduced to a final state per address, so the last
// request for an address decides.
TEST_F(ObjectsList, LaterRemovalWinsAndAnAddressTypedTwoWaysIsTwoRows)
{
    OpenObjects(46);
    // Added and removed before Apply: the write, then the delete.
    Dialogs = {QopObject("30", false, "1", "0")};
    form->ActionAdd->trigger();
    ClickRow(form->ListView1, RowOf("30"));
    form->ActionRemove->trigger();
    // The same address as "7" and "07": two rows, both written as 7; adding
    // "7" again rewrites the first row.
    Dialogs = {QopObject("7", false, "1", "0"), QopObject("07", false, "2", "0"), QopObject("7", false, "3", "0")};
    for (int i = 0; i < 3; ++i)
        form->ActionAdd->trigger();
    // The two demo rows plus "7" and "07"; the third addition found its row by text and made no
    // new one.
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 4);
    EXPECT_EQ(TRelayListForm::Sub(RowOf("7"), 4), "3");
    const qsizetype before = Requests().size();
    ASSERT_TRUE(Apply(form));
    // The write and the delete of 30, then three writes that all carry address 7.
    EXPECT_EQ(Received(before).mid(0, 8), (QStringList{"L", "i0", "r17.0", "n2.2:0", "n2.3:30", "n2.2:0", "n2.2:0", "n2.2:0"}));
    EXPECT_EQ(node.Objects.count(30), 0u);
    // Timeouts 1, 2 and 3 were written to address 7 in turn, and the last one stays.
    EXPECT_EQ(ByteAt(node.Objects[7], 2), 3);
}

TEST_F(ObjectsList, ApplyEmptiesTheQueueAndLogsInFirst)
{
    OpenObjects(46);
    ClickRow(form->ListView1, RowOf("22"));
    form->ActionRemove->trigger();
    engine.QueueReadParam(88, 0);  // waiting before the list is applied
    const qsizetype before = Requests().size();
    ASSERT_TRUE(Apply(form));
    // Nothing for the queued read of 88 appears, as Apply dropped it. One object is left, so a
    // single n2.1:0 follows.
    EXPECT_EQ(Received(before), (QStringList{"L", "i0", "r17.0", "n2.3:22", "n2.0:0", "n2.1:0"}));
    EXPECT_EQ(Page()->LocalObjects.count(22), 0u);
}

// The serial number is checked before the first edit is sent, and a "no" to the question ends the
// apply with the node's table untouched.
TEST_F(ObjectsList, ApplyToAnotherDeviceThanTheOneReadWritesNothing)
{
    OpenObjects(46);
    ClickRow(form->ListView1, RowOf("22"));
    form->ActionRemove->trigger();
    sim.Device.SetSerial(0x9999);  // another relay on the same cable
    ui.YesNo.push_back(false);     // "Обновить конфигурацию?" – no
    const qsizetype before = Requests().size();
    form->Apply();
    ASSERT_TRUE(WaitIdle(20000));
    // The requests stop at r17.0: neither the delete of 22 nor a read-back follows.
    EXPECT_EQ(Received(before), (QStringList{"L", "i0", "r17.0"}));
    EXPECT_EQ(node.Objects.count(22), 1u);
    ASSERT_EQ(ui.Questions.size(), 1);
    EXPECT_TRUE(ui.Questions[0].startsWith("Обнаружен прибор c серийным номером: " + QString::number(0x9999)));
}

TEST_F(ObjectsList, RevertShowsTheTableAgainAndQueuesNothing)
{
    OpenObjects(46);
    ClickRow(form->ListView1, RowOf("22"));
    form->ActionRemove->trigger();
    Dialogs = {QopObject("9", true, "", "")};
    form->ActionAdd->trigger();
    const qsizetype before = Requests().size();
    form->Revert();
    // Lets the event loop run, so a request that Revert had queued would show up in the count.
    Spin(50);
    EXPECT_EQ(Requests().size(), before);
    EXPECT_EQ(Rows(form->ListView1), (QStringList{"1|21|Радио|+|-|30|-10", "2|22|RS485|-|+|-|-"}));
    EXPECT_TRUE(form->Log.empty());
    EXPECT_FALSE(form->Modified);
    // Showing the table again must not add the columns a second time.
    EXPECT_EQ(form->ListView1->columnCount(), 8);
}

// The limits follow from the record: twelve bits of address below the flags, one byte of timeout,
// and a threshold with 40 added that has to stay below the RS485 bit 0x80, so -30 to 87 becomes 10
// to 127.
TEST_F(ObjectsList, TheDialogRefusesWhatTheRecordCannotHold)
{
    OpenObjects(46);
    const struct
    {
        QString address, timeout, threshold, message;
    } cases[] = {
        {"0", "0", "0", "Значение адреса объекта должно находиться в диапазоне: 1-4095!"},
        {"4096", "0", "0", "Значение адреса объекта должно находиться в диапазоне: 1-4095!"},
        {"12AB", "0", "0", "Значение адреса объекта должно находиться в диапазоне: 1-4095!"},
        {"5", "256", "0", "Значение времени таймаута должно находиться в диапазоне: 0-255 минут!"},
        {"5", "1", "-31", "Значение порога должно находиться в диапазоне: -30 - 87 дБ!"},
        {"5", "1", "88", "Значение порога должно находиться в диапазоне: -30 - 87 дБ!"},
    };
    for (const auto& c : cases) {
        Boxes.clear();
        bool stayedOpen = false;
        Dialogs = {[&](QDialog& d) {
            QopObject(c.address, false, c.timeout, c.threshold)(d);
            // The hook presets the result to Rejected and shows the dialog, so a dialog that had
            // accepted the input would fail here by its result.
            stayedOpen = d.isVisible() && d.result() == QDialog::Rejected;
            Press(dynamic_cast<TLocalPropForm&>(d).CancelButton);
        }};
        form->ActionAdd->trigger();
        EXPECT_TRUE(stayedOpen) << c.address.toStdString();
        EXPECT_EQ(Boxes, QStringList{c.message}) << c.address.toStdString();
    }
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 2);
    EXPECT_TRUE(form->Log.empty());
    // The limits themselves are taken: 87 dB is stored as 127.
    Dialogs = {QopObject("5", false, "255", "87")};
    form->ActionAdd->trigger();
    // Encodes the row into its record without sending anything, so the bytes can be checked
    // without an apply.
    const TLocalObjectRecord record = form->WriteObjectRow(RowOf("5"));
    EXPECT_EQ(record.Bytes[2], 255);
    EXPECT_EQ(record.Bytes[3], 127);
}

// Type 42 has to stay last in the table, because the part after the loop goes on with the page the
// loop left open.
TEST_F(ObjectsList, ColumnsLimitsAndInterfacePerDeviceType)
{
    const struct
    {
        int code, columns, limit;
        bool statistics;
    } cases[] = {{39, 6, 32, false}, {41, 8, 10, false}, {46, 8, 128, true}, {42, 8, 10, false}};
    for (const auto& c : cases) {
        node.Objects.clear();
        OpenObjects(c.code);
        EXPECT_EQ(form->ListView1->columnCount(), c.columns) << c.code;
        EXPECT_EQ(form->RowLimit(), c.limit) << c.code;
        EXPECT_EQ(form->ActionShowStat->isVisible(), c.statistics) << c.code;
        EXPECT_TRUE(form->ActionAdd->isEnabled());
    }
    // Type 42: ten rows disable the add action.
    for (int i = 0; i < 8; ++i) {
        // The base dialog type is used here, and the other fields keep what the dialog proposes.
        // Eight additions to the two demo rows reach the limit of ten.
        Dialogs = {[i](QDialog& d) {
            auto& f = dynamic_cast<TLocalPropForm&>(d);
            Type(f.AdrEdit, QString::number(100 + i));
            Press(f.Button1);
        }};
        form->ActionAdd->trigger();
    }
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 10);
    EXPECT_FALSE(form->ActionAdd->isEnabled());
    ClickRow(form->ListView1, form->ListView1->topLevelItem(0));
    form->ActionRemove->trigger();
    // The limit is checked again on removal: nine rows allow an addition.
    EXPECT_TRUE(form->ActionAdd->isEnabled());
}

// The transmitter's dialog has no interface, timeout or threshold to fill in, so the kind of edit
// decides the record: an addition sets the RS485 bit and an edit clears it.
TEST_F(ObjectsList, TransmitterObjectsAreAddedAsRs485AndEditedAsRadio)
{
    OpenObjects(41);
    EXPECT_EQ(Rows(form->ListView1), (QStringList{"1|21|Радио|+|-||", "2|22|RS485|-|+|-|-"}));
    // Added: RS485 at 0 dB.  Edited: radio at 0 dB, the RS485 one too.
    Dialogs = {[](QDialog& d) {
                   auto& f = dynamic_cast<TLocalPropForm&>(d);
                   EXPECT_EQ(dynamic_cast<TLocalPropFormQop*>(&d), nullptr);
                   Type(f.AdrEdit, "4095");
                   Tick(f.TrassCheckBox);
                   Press(f.Button1);
               },
               [](QDialog& d) { Press(dynamic_cast<TLocalPropForm&>(d).Button1); },
               [](QDialog& d) {
                   auto& f = dynamic_cast<TLocalPropForm&>(d);
                   EXPECT_FALSE(f.AdrEdit->isEnabled());
                   Press(f.Button1);
               }};
    form->ActionAdd->trigger();
    ClickRow(form->ListView1, RowOf("21"));
    form->ActionEdit->trigger();
    ClickRow(form->ListView1, RowOf("4095"));
    form->ActionEdit->trigger();
    const qsizetype before = Requests().size();
    ASSERT_TRUE(Apply(form));
    const auto writes = Payloads(before, "n2.2:0");
    ASSERT_EQ(writes.size(), 3);
    // 4095 is 0x0fff, and the ticked box adds 0x2000, giving ff 2f. The last byte is 0x80 for
    // RS485 plus 0x28 for 0 dB.
    EXPECT_EQ(writes[0], Hex("ff2f" "00" "a8"));
    EXPECT_EQ(writes[1], Hex("1510" "00" "28"));
    // The same address written again with 0x80 cleared; the addition is still sent before it, and
    // this record is the one that stays.
    EXPECT_EQ(writes[2], Hex("ff2f" "00" "28"));
    EXPECT_EQ(node.Objects[4095], Hex("ff2f" "00" "28"));
}

// The window opens when the node's answer arrives, not when the action is triggered, hence the
// waits. Three cases follow: an answer with a block, one without, and one that comes after the
// page was left.
TEST_F(ObjectsList, StatisticsOfTheSelectedObject)
{
    OpenObjects(46);
    QStringList shown;
    Dialogs = {[&](QDialog& d) {
        auto& f = dynamic_cast<TStatForm&>(d);
        for (QLabel* l : {f.AdrLabel, f.InterfaceLabel, f.TelemLabel, f.TrassLabel, f.TimeoutLabel, f.NumTOLabel,
                          f.ActLabel, f.PerLabel, f.SignLevLabel, f.NoiseLevLabel, f.MaxLevLabel, f.MinLevLabel,
                          f.LevelTrLabel, f.HasOutLevLabel})
            shown << l->text();
        d.accept();
    }};
    ClickRow(form->ListView1, RowOf("21"));
    EXPECT_TRUE(form->ActionShowStat->isEnabled());
    qsizetype before = Requests().size();
    form->ActionShowStat->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Dialogs.empty(); }, 5000));
    EXPECT_EQ(Received(before), QStringList{"n1.0:21"});
    EXPECT_EQ(shown, (QStringList{"21", "Радио", "Разрешена", "Запрещена", "30", "2", "14", "3", "-12", "-35",
                                           "-5", "-20", "-10", "Есть"}));
    EXPECT_FALSE(engine.OnQueueEmpty);

    // No block for object 22: the message, no window.
    ClickRow(form->ListView1, RowOf("22"));
    const int execs = Execs;
    form->ActionShowStat->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !Boxes.isEmpty(); }, 5000));
    EXPECT_EQ(Boxes, QStringList{"Для данного объекта статистики нет!"});
    // The hook counts a dialog even with no answer queued, so an unchanged count proves that no
    // window was opened.
    EXPECT_EQ(Execs, execs);

    // The page is left before the answer: the answer is dropped.
    sim.ReplyDelayMs = 100;
    ClickRow(form->ListView1, RowOf("21"));
    form->ActionShowStat->trigger();
    Open<TEditForm>("Маршруты");
    ASSERT_TRUE(WaitIdle(5000));
    // Waits longer than the reply delay of 100, so a late answer would have had time to open a
    // window or a box.
    Spin(200);
    EXPECT_EQ(Execs, execs);
    EXPECT_EQ(Boxes.size(), 1) << Boxes.join("|").toStdString();
}

TEST_F(ObjectsList, ApplyWithNothingChangedLogsInAndReadsBack)
{
    OpenObjects(46);
    const qsizetype before = Requests().size();
    ASSERT_TRUE(Apply(form));
    // Without edits no n2.2 or n2.3 is sent, but the login, the serial check and the read-back of
    // both objects still take place.
    EXPECT_EQ(Received(before), (QStringList{"L", "i0", "r17.0", "n2.0:0", "n2.1:0", "n2.1:0"}));
}
