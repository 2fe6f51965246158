// Each large-series page end to end with its editors: the session engine on a
// pseudo-terminal against the simulated device.  After a read every node
// kind opens its editor in the page host; an applied editor puts its writes
// on the line between the login and the serial check and RunQueue, and the
// device then holds the new records; a configuration without a serial number
// sends nothing.  The clock commands and the live status form go the same
// way.

#include "LargeSupport.h"
#include "editors/AccessEditForm.h"
#include "editors/DescrFrm.h"
#include "editors/ExtDevEdForm.h"
#include "editors/GatewayEdFrm.h"
#include "editors/InputEditBase.h"
#include "editors/OutputsFormBase.h"
#include "editors/PartForm.h"
#include "editors/SetEditForm.h"
#include "editors/TimerForm.h"
#include "models/large/editors/ChannelEditors.h"
#include "models/large/editors/GprsEditors.h"
#include "models/large/editors/StatusForms.h"
#include "models/large/editors/SystemEditors.h"
#include "pages/TreeNodes.h"
#include "support/SimFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <map>
#include <set>

namespace {
// The four pages, each with the editor class every node kind opens.
struct EditCase
{
    LargeCase Page;
    // Node kind to the class name its editor must report. The comparison is by exact string, so a
    // page that opens a derived or sibling form fails.
    std::map<int, const char*> Editors;
};

// Kinds whose editor class is the same on all four pages; the entries that differ are given per
// page in kEditCases.
const std::map<int, const char*> kShared = {
    {KindTimer, "TTimerForm"},         {KindUser, "TAccessEditFrm"},  {KindExtDevice, "TExtDevEdForm"},
    {KindList, "TListFrm"},            {KindDescriptions, "TDescrFrm"}, {KindInfo, "TInfoForm"},
    {KindPartition, "TPartForm"},      {KindPartitions, "TPartPrForm"},
};

// Takes the page's own entries by value, so the copy can be filled up and returned without
// touching kShared.
std::map<int, const char*> With(std::map<int, const char*> own)
{
    // map::insert leaves keys that are already there alone, so a page's own entry would win over a
    // shared one of the same kind.
    own.insert(kShared.begin(), kShared.end());
    return own;
}

// Must stay below kShared: With reads that map while this array is initialised, and objects in one
// source file are initialised in the order of their definitions. Only the two GSM pages list
// KindGsm; the tree of the other two must not contain that kind.
const EditCase kEditCases[] = {
    {kLargeCases[0],
     With({{KindArmingType, "TSetEditFrmVyr_gsm"},
           {KindInput, "TInputCfgVyrForm_gsm"},
           {KindOutput, "TOutputsVyrForm_gsm"},
           {KindGateway, "TGatewayEditFrmVyr_gsm"},
           {KindChannel, "TChanEditFrmVyr_gsm"},
           {KindSystem, "TTimeFormVyr_gsm"},
           {KindGsm, "TGPRSgsmForm"}})},
    {kLargeCases[4],
     With({{KindArmingType, "TSetEditFrmVyr"},
           {KindInput, "TInputCfgVyrForm"},
           {KindOutput, "TOutputsVyrForm"},
           {KindGateway, "TGatewayEditFrmVyr"},
           {KindChannel, "TChanEditFrmVyr"},
           {KindSystem, "TTimeFormVyr"}})},
    {kLargeCases[6],
     With({{KindArmingType, "TSetEditFrmVyr_gsm"},
           {KindInput, "TInputCfgVyrForm_gsm"},
           {KindOutput, "TOutputsJuxForm_gsm"},
           {KindGateway, "TGatewayEditFrmVyr_gsm"},
           {KindChannel, "TChanEditFrmJux"},
           {KindSystem, "TTimeFormJux_gsm"},
           {KindGsm, "TGPRSgsmFormJux"}})},
    {kLargeCases[8],
     With({{KindArmingType, "TSetEditFrmVyr"},
           {KindInput, "TInputCfgVyrForm"},
           {KindOutput, "TOutputsVyrForm"},
           {KindGateway, "TGatewayEditFrmVyr"},
           {KindChannel, "TChanEditFrmJuxRadio"},
           {KindSystem, "TTimeFormJux"}})},
};

// One page under test, together with the simulated device and the editor host. The constructor
// only wires things up; a test calls Read first, because until then page is null and the tree has
// no nodes for the page.
struct EditRoad : SimFixture, ::testing::WithParamInterface<EditCase>, LargePagesOnHost
{
    QTreeWidget* tree = host.TreeView1();
    TLargeSeriesPage* page = nullptr;

    EditRoad()
    {
        host.PresetsDir = dir.path() + "/presets";
        // The device's code and the default code offered by the UI have to agree, or the login
        // ahead of each exchange would not match. 777 shows up again as bytes in
        // TimerWriteOnTheWire.
        sim.Device.AccessCode = 777;
        ui.DefaultAccessCode = QString("777");
        // Rebuilds the tree from whatever page the engine holds at that moment. clear() deletes
        // the items, so a QTreeWidgetItem pointer kept across a rebuild dangles; look nodes up
        // again instead.
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* p = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                p->BuildTree(tree);
            SortTreeByState(tree);
        };
    }
    ~EditRoad() override { engine.SetPage(nullptr); }  // before the host goes

    const LargeCase& Case() const { return GetParam().Page; }
    bool Gsm() const { return Case().Gsm; }

    // Loads the whole configuration from a device of the case's type. An ASSERT in here leaves
    // only this helper, not the test, which is why each test checks HasFailure() right after the
    // call.
    void Read()
    {
        sim.Device.TypeCode = quint16(Case().Code);
        sim.Device.SetModel(SimModelFor(quint16(Case().Code)));
        // Fills the records before the load starts, so that the page's image is made from this
        // content.
        FillDistinctive(sim.Device, Case().Inputs);
        engine.ActionLoadFromDeviceExecute();
        ASSERT_TRUE(WaitIdle(60000));
        page = dynamic_cast<TLargeSeriesPage*>(engine.CurrentPage());
        ASSERT_NE(page, nullptr);
        // Drops the frames of the load itself, so a test sees only the traffic it causes.
        sim.Device.ClearLog();
    }

    // Selects the node as the user does and lets its exchanges end.
    TEditForm* Select(QTreeWidgetItem* node)
    {
        // Qt signals a change only if the current item really changes: selecting the node that is
        // already current opens nothing anew.
        tree->setCurrentItem(node);
        EXPECT_TRUE(WaitIdle());
        // Returns what the host shows now, which is not necessarily a new editor: after a node
        // that opens nothing it is still the previous one. EveryNodeKindOpensItsEditor relies on
        // this.
        return host.ShownEditor();
    }

    // Walks the whole tree depth first, collapsed branches included, and returns null if the page
    // has no node of that kind.
    QTreeWidgetItem* FirstOfKind(int kind) const
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (NodeKind(*it) == kind)
                return *it;
        return nullptr;
    }

    // Copies the first size bytes of a record in the page's image, so the result stays valid when
    // the image changes later. The caller must not ask for more than the record holds. An unknown
    // record gives an empty array, which then fails a comparison with real data.
    QByteArray Image(int type, int index, int size) const
    {
        const quint8* r = page->Record(quint8(type), index);
        return r ? QByteArray(reinterpret_cast<const char*>(r), size) : QByteArray();
    }
};

// Test names must be unique and limited to letters, digits and underscores; class name plus type
// code gives for example TVarskVyr_GSM_70.
std::string CaseName(const ::testing::TestParamInfo<EditCase>& info)
{
    return std::string(info.param.Page.ClassName) + "_" + std::to_string(info.param.Page.Code);
}

// One editor applied: the node, the change, the writes behind the login and
// the serial check.
struct Edit
{
    const char* Name;
    // May return null where the page has no such node; the tests then skip the edit.
    std::function<QTreeWidgetItem*(EditRoad&)> Node;
    // Only fills in the widgets. Setting Modified and calling Apply is left to the test.
    std::function<void(TEditForm*)> Change;
    // Expected tokens in sending order: "w14.2" is a write of record type 14, index 2. Called
    // after Apply, so it may look into the already changed image.
    std::function<QStringList(const EditRoad&)> Writes;
};

QStringList List(std::initializer_list<const char*> tokens)
{
    QStringList out;
    for (const char* t : tokens)
        out << t;
    return out;
}

// The edits name a common base where the pages' editors differ: TInputEditBase, for instance, has
// to fit both TInputCfgVyrForm and TInputCfgVyrForm_gsm, so one edit serves all pages.
template <class Form>
Form* As(TEditForm* editor)
{
    auto* form = dynamic_cast<Form*>(editor);
    EXPECT_NE(form, nullptr);
    return form;
}

// Built once, on the first call. The timer edit has to stay first, since TimerWriteOnTheWire takes
// it with front(). AppliedEditorsWriteTheirRecords runs the list in order on one device, so the
// changes add up.
const std::vector<Edit>& Edits()
{
    static const std::vector<Edit> edits = {
        {"timer",
         [](EditRoad& t) { return t.Top("Таймеры")->child(2); },
         [](TEditForm* e) {
             auto* f = As<TTimerForm>(e);
             f->ActivityCBox1->setChecked(true);
             f->TypeComboBox->setCurrentIndex(TTimerForm::Daily);
             f->HoursEdit->setText("10");
             f->MinEdit->setText("20");
         },
         [](const EditRoad&) { return List({"w14.2"}); }},
        {"input",
         [](EditRoad& t) { return t.Top("Входы")->child(1); },
         [](TEditForm* e) {
             auto* f = As<TInputEditBase>(e);
             f->UseCheckBox->setChecked(true);
             f->NameEdit->setText("Склад");
             f->LimitNomEdit->setText("50");
             f->SetDelayEdit->setText("3");
             f->ResetDelayEdit->setText("4");
         },
         [](const EditRoad& t) {
             // The third write depends on the data: its index is the low four bits of byte 12 of
             // the input's record. A byte of 0x21 would give w15.1.
             return List({"w2.1", "w60.1"}) << QString("w15.%1").arg(t.page->ShortInput(1)[12] & 0x0F);
         }},
        {"output",
         [](EditRoad& t) { return t.Top("Выходы")->child(2); },
         [](TEditForm* e) {
             auto* f = As<TOutputsFormBase>(e);
             f->Worktime->setText("100");
             f->PulseWidth->setText("5");
             f->Period->setText("10");
         },
         [](const EditRoad&) {
             // Each output has six consecutive records of type 62, so output 2 starts at 2 * 6 =
             // 12 and ends at 17; its record of type 29 has the output's own index.
             return List({"w62.12", "w62.13", "w62.14", "w62.15", "w62.16", "w62.17", "w29.2"});
         }},
        {"gateway",
         [](EditRoad& t) { return t.Top("Шлюзы")->child(0); },
         [](TEditForm* e) {
             auto* f = As<TGatewayEditBase>(e);
             f->Edit2->setText("123");
             f->Edit3->setText("45");
             f->Edit11->setText("868500000");
         },
         [](const EditRoad&) { return List({"w10.0"}); }},
        {"channel",
         [](EditRoad& t) { return t.Top("Каналы")->child(0); },
         [](TEditForm* e) {
             auto* f = As<TLargeChannelForm>(e);
             // The closing checks of AppliedEditorsWriteTheirRecords expect this 15 in byte 0 of
             // record 64.0; change both together.
             f->DayTMEdit->setText("15");
             f->NigthTMEdit->setText("30");
         },
         [](const EditRoad&) { return List({"w64.0"}); }},
        {"system",
         [](EditRoad& t) { return t.Top("Системные настройки"); },
         [](TEditForm* e) { As<TLargeSystemForm>(e)->NumRepeatUpDown->setValue(5); },
         [](const EditRoad& t) {
             // The GSM pages spread the system settings over four records, the other two keep them
             // in one.
             return t.Gsm() ? List({"w63.0", "w97.0", "w98.0", "w64.0"}) : List({"w63.0"});
         }},
        {"descriptions",
         [](EditRoad& t) { return t.Top("Текстовые описания"); },
         [](TEditForm* e) { As<TDescrFrm>(e)->FirmEdit->setText("Объект"); },
         [](const EditRoad&) { return List({"w16.0"}); }},
        {"keypad",
         [](EditRoad& t) { return t.Top("Локальные пульты")->child(1); },
         [](TEditForm* e) { As<TExtDevEdForm>(e)->AdressEdit->setText("100"); },
         [](const EditRoad&) { return List({"w11.1"}); }},
        {"arming type",
         [](EditRoad& t) {
             // Expanding shows the arming types per partition.
             t.Top("Типы постановок")->setExpanded(true);
             // Third node of the second group, expected as record 6 of types 12 and 13. That fits
             // four nodes to a group: 1 * 4 + 2 = 6. The record of type 15 has the group's index,
             // 1.
             return t.Top("Типы постановок")->child(1)->child(2);
         },
         [](TEditForm* e) { As<TSetEditFrm>(e)->NameEdit->setText("Ночь"); },
         [](const EditRoad&) { return List({"w12.6", "w13.6", "w15.1"}); }},
        {"user",
         [](EditRoad& t) { return t.Top("Пользователи")->child(4); },
         [](TEditForm* e) {
             // The node at position 4 stands for user record 5, so a position in this branch is
             // not the record index.
             auto* f = As<TAccessEditFrm>(e);
             f->NameEdit->setText("Иванов");
             f->NameEditChange();
         },
         [](const EditRoad&) { return List({"w6.5", "w5.5", "w31.5"}); }},
        {"partition",
         [](EditRoad& t) { return t.Top("Разделы")->child(1); },
         [](TEditForm* e) { As<TPartForm>(e)->NameEdit->setText("Склад"); },
         [](const EditRoad&) { return List({"w30.1", "w27.0", "w28.0"}); }},
        {"partitions",
         [](EditRoad& t) { return t.Top("Разделы"); },
         [](TEditForm*) {},
         [](const EditRoad&) { return List({"w28.0", "w27.0"}); }},
        {"gprs",
         [](EditRoad& t) { return t.Top("Настройки GPRS"); },
         [](TEditForm* e) {
             As<TLargeGprsForm>(e)->AccessPointEdit->setText("internet");
             As<TLargeGprsForm>(e)->SocketPortUD->setValue(32000);
         },
         [](const EditRoad& t) {
             // Only GSM pages get here. This class writes 63.0 both first and last, eleven writes
             // in all; the other GSM page writes it once, at the end, and sends 101.0 after both
             // 92 records instead of before them.
             if (QString(t.Case().ClassName) == "TVarskVyr_GSM")
                 return List({"w63.0", "w89.0", "w89.1", "w90.0", "w90.1", "w91.0", "w91.1", "w101.0", "w92.0",
                              "w92.1", "w63.0"});
             return List({"w89.0", "w89.1", "w90.0", "w90.1", "w91.0", "w91.1", "w92.0", "w92.1", "w101.0",
                          "w63.0"});
         }},
    };
    return edits;
}

// The records whose image bytes the device keeps as they are.
bool StoredAsInImage(int type)
{
    // These three types are still compared with the bytes sent, just not with the image.
    return type != 12 && type != 27 && type != 98;
}
}  // namespace

TEST_P(EditRoad, EveryNodeKindOpensItsEditor)
{
    Read();
    ASSERT_FALSE(HasFailure());
    std::set<int> kinds;
    // Collects the kinds before any node is selected; each one checked below is struck off.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        kinds.insert(NodeKind(*it));
    for (const auto& [kind, name] : GetParam().Editors) {
        SCOPED_TRACE(name);
        QTreeWidgetItem* node = FirstOfKind(kind);
        ASSERT_NE(node, nullptr);
        TEditForm* editor = Select(node);
        ASSERT_NE(editor, nullptr);
        // className() names the object's own class, not a base, provided that class has Q_OBJECT;
        // an editor without the macro would report its base here.
        EXPECT_STREQ(editor->metaObject()->className(), name);
        EXPECT_TRUE(editor->isVisibleTo(host.Panel()));
        EXPECT_TRUE(editor->OnPartitionChanged != nullptr);
        kinds.erase(kind);
    }
    // The "Пост-ки для" nodes open nothing: the editor shown before stays.
    kinds.erase(KindNone);
    // Anything left is a kind the tree shows but the case's table does not list, so the check
    // works in both directions.
    EXPECT_TRUE(kinds.empty());
    TEditForm* before = Select(Top("Системные настройки"));
    Top("Типы постановок")->setExpanded(true);
    Select(Top("Типы постановок")->child(0));
    EXPECT_EQ(NodeKind(Top("Типы постановок")->child(0)), KindNone);
    EXPECT_EQ(host.ShownEditor(), before);
    EXPECT_EQ(engine.FailedReplies, 0);
}

TEST_P(EditRoad, AppliedEditorsWriteTheirRecords)
{
    Read();
    ASSERT_FALSE(HasFailure());
    for (const Edit& edit : Edits()) {
        QTreeWidgetItem* node = edit.Node(*this);
        if (!node) {
            // A missing node is accepted for one case only, the GPRS settings on a page without
            // GSM.
            EXPECT_TRUE(QString(edit.Name) == "gprs" && !Gsm()) << edit.Name;
            continue;
        }
        SCOPED_TRACE(edit.Name);
        TEditForm* editor = Select(node);
        ASSERT_NE(editor, nullptr);
        // Cleared after the selection, since opening an editor may exchange frames of its own.
        sim.Device.ClearLog();
        edit.Change(editor);
        // Set by hand because not every edit touches a widget: "partitions" changes nothing and is
        // still expected to write its two records.
        editor->Modified = true;
        editor->Apply();
        ASSERT_TRUE(WaitIdle());
        const QStringList writes = edit.Writes(*this);
        // The fixed prologue is the login, then the type code (i0) and record 17.0, by which the
        // device is recognised before anything is written to it.
        EXPECT_EQ(Tokens(Requests()), QStringList({"L", "i0", "r17.0"}) + writes);
        for (const QByteArray& r : Requests()) {
            const int type = ByteAt(r, 3), index = ByteAt(r, 4);
            // Byte 2 of a request is its command: 1 writes, while the login (4), the type code (7)
            // and reads (2) carry no record to compare.
            if (ByteAt(r, 2) != 1)
                continue;
            const QByteArray held = sim.Device.Record(quint8(type), quint8(index));
            const QByteArray data = RequestData(r);
            // An arming type's 17 bytes: the device keeps its inputs' bytes and the flags.
            const QByteArray kept = type == 12 ? data.left(Case().Inputs) + data.mid(16, 1) : data.left(held.size());
            // The device is looked at after the whole queue has run. Where a record is written
            // twice, as 63.0 by the "gprs" edit, both requests must therefore carry the same final
            // bytes.
            EXPECT_EQ(held, kept) << type << "." << index;
            if (StoredAsInImage(type)) {
                EXPECT_EQ(held, Image(type, index, int(held.size()))) << type << "." << index;
            }
        }
    }
    EXPECT_EQ(engine.FailedReplies, 0);
    // The changes arrived: a few spot checks of the device's records.
    EXPECT_EQ(sim.Device.Record(2, 1), DeviceName("Склад"));
    EXPECT_EQ(sim.Device.Record(6, 5), DeviceName("Иванов"));
    EXPECT_EQ(ByteAt(sim.Device.Record(64, 0), 0), 15);
    // Set by the "system" edit. On the GSM pages "gprs" writes 63.0 again later, so this also
    // shows that the 5 survives another editor's write.
    EXPECT_EQ(ByteAt(sim.Device.Record(63, 0), 3), 5);
    // A port of five digits ends with its NUL at the field's last byte.
    if (Gsm())
        EXPECT_EQ(sim.Device.Record(90, 0).mid(16, 6), QByteArray("32000\0", 6));
}

TEST_P(EditRoad, TimerWriteOnTheWire)
{
    Read();
    ASSERT_FALSE(HasFailure());
    TEditForm* editor = Select(Top("Таймеры")->child(2));
    sim.Device.ClearLog();
    Edits().front().Change(editor);
    editor->Modified = true;
    editor->Apply();
    ASSERT_TRUE(WaitIdle());
    const QList<QByteArray> sent = Requests();
    ASSERT_EQ(sent.size(), 4);
    // The second byte counts what follows the leading D0, itself included: 8 here. 777 is 0x0309
    // and travels low byte first, as 09 03 00 00.
    EXPECT_EQ(sent[0], QByteArray::fromHex("D00804000009030000"));  // access code 777
    EXPECT_EQ(sent[1], QByteArray::fromHex("D004070000"));          // the type code
    EXPECT_EQ(sent[2], QByteArray::fromHex("D004021100"));
    const QByteArray timer = Image(14, 2, 5);
    // Length 0x0A = 10: the length byte, command, type 0x0E = 14 and index 2 make four, the
    // timer's data five, the closing zero one.
    EXPECT_EQ(sent[3], QByteArray::fromHex("D00A010E02") + timer + QByteArray(1, '\0'));
    EXPECT_EQ(ByteAt(timer, 1), 33);
    EXPECT_EQ(ByteAt(timer, 2), 10);
    EXPECT_EQ(ByteAt(timer, 3), 20);
    EXPECT_EQ(ByteAt(timer, 4) & 1, 1);
    EXPECT_EQ(sim.Device.Record(14, 2), timer);
}

TEST_P(EditRoad, WithoutSerialNumberNothingIsSent)
{
    Read();
    ASSERT_FALSE(HasFailure());
    // Cleared only after the load, so the page and its nodes are complete and just the serial
    // number is lacking.
    engine.DeviceInfo.SetSerial(0);
    const auto before = page->ConfigBlock;
    for (const Edit& edit : Edits()) {
        QTreeWidgetItem* node = edit.Node(*this);
        if (!node)
            continue;
        SCOPED_TRACE(edit.Name);
        TEditForm* editor = Select(node);
        ASSERT_NE(editor, nullptr);
        sim.Device.ClearLog();
        edit.Change(editor);
        editor->Modified = true;
        editor->Apply();
        // There is no exchange whose end could be awaited, so the loop simply runs for a while to
        // let a wrongly queued frame come out.
        Spin(20);
        EXPECT_TRUE(sim.Device.Frames.isEmpty());
    }
    // The changes stay in the image for the next whole write.
    EXPECT_NE(page->ConfigBlock, before);
}

TEST_P(EditRoad, SettingTheClockWritesItAndReadsItAgain)
{
    Read();
    ASSERT_FALSE(HasFailure());
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 20, 30));
    // Both clocks are frozen at the same moment; otherwise the exact bytes and the zero difference
    // below would depend on how fast the test runs.
    engine.Now = [now] { return now; };
    sim.Device.Now = [now] { return now; };
    auto* form = dynamic_cast<TLargeSystemForm*>(Select(Top("Системные настройки")));
    ASSERT_NE(form, nullptr);
    // Emptied so that the text checked at the end can only come from this exchange.
    form->DeltaEdit->clear();
    sim.Device.ClearLog();
    form->SetTimeButton->click();
    ASSERT_TRUE(WaitIdle());
    const QList<QByteArray> sent = Requests();
    // Write and read back are two exchanges, each with its own login, and neither has the serial
    // check that precedes an editor's writes.
    EXPECT_EQ(Tokens(sent), (QStringList{"L", "w25.0", "L", "r25.0"}));
    ASSERT_EQ(sent.size(), 4);
    // Type 0x19 = 25, index 0, then 1E 14 0A for 30 s, 20 min, 10 h, a zero byte, and 0F 03 1A for
    // day 15, month 3, year 26.
    EXPECT_EQ(sent[1], QByteArray::fromHex("D00C0119001E140A000F031A00"));
    EXPECT_EQ(sim.Device.DeviceTime(), now);
    EXPECT_EQ(form->DeltaEdit->text(), "0:00:00");
}

TEST_P(EditRoad, StatusFormShowsTheDevicesState)
{
    Read();
    ASSERT_FALSE(HasFailure());
    struct Layout
    {
        // Length of the state record and the offsets in it of the first input's state and
        // measurement; -1 means the page shows no measurement.
        int Length, States, Measures;
        const char* Name;
    };
    const std::map<QString, Layout> layouts = {{"TVarskVyr_GSM", {58, 9, 25, "StatistQelForm_gsm"}},
                                               {"TVarskVyr", {26, 10, -1, "StatistQelForm"}},
                                               {"TVarskJux_GSM", {34, 10, 18, "StatistJuxForm_gsm"}},
                                               {"TVarskJux", {34, 10, -1, "StatJuxRForm"}}};
    // at() throws for a class name without a layout, so a new page in kEditCases needs an entry
    // here as well.
    const Layout l = layouts.at(Case().ClassName);
    QByteArray state(l.Length, '\0');
    state[l.States] = 3;
    if (l.Measures >= 0) {
        state[l.Measures] = 1;
        // The form shows tenths of a volt: 125 becomes "12.5 В".
        state[l.Measures + 1] = char(125);
    }
    // All four blocks get the same record, so the table above need not say which of them a page's
    // form reads.
    for (quint8 block : {129, 130, 131, 132})
        sim.Device.StateRecords[block] = state;
    QTreeWidget* view = host.ControlView();
    // The view owns items created with it as parent, so they are not deleted here. Their order
    // matters: the second one is selected by position below.
    new QTreeWidgetItem(view, QStringList{"Состояние прибора"});
    new QTreeWidgetItem(view, QStringList{"Управление"});

    page->SelectFirstStateNode();
    auto* form = dynamic_cast<TLargeStatusForm*>(host.ShownEditor());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), l.Name);
    ASSERT_TRUE(WaitUntil([&] { return !form->Inputs[0]->text().isEmpty(); }, 5000));
    EXPECT_EQ(form->Inputs[0]->text(), l.Measures >= 0 ? "Сработал (12.5 В)" : "Сработал");
    // Input 1 was left at state 0. Only the eight letters of the word are compared, as a
    // measurement may follow them on some pages.
    EXPECT_EQ(form->Inputs[1]->text().left(8), "Активный");

    view->setCurrentItem(view->topLevelItem(1));
    EXPECT_EQ(host.ShownEditor(), nullptr);
    // Runs the loop a little longer with no form shown, so that late events are handled before the
    // teardown.
    Spin(20);
}

// Runs each of the six tests above once per page, 24 in all.
INSTANTIATE_TEST_SUITE_P(Pages, EditRoad, ::testing::ValuesIn(kEditCases), CaseName);
