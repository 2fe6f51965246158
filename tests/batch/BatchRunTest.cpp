// Batch runs through the simulated receiver.  Each answering object gets its
// own login and the write script with its own number in the radio system
// record and is ticked once every write was confirmed; an object whose
// exchange ends in any other way (silence, a refused or blocked login, a
// refused write, the channel lost) is left unticked with its reason, and the
// run goes on to the end of the list.

#include "batch/BatchForm.h"
#include "batch/BatchRunner.h"
#include "batch/BatchScript.h"
#include "protocol/Cp1251.h"
#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"
#include "support/ReceiverFixture.h"

#include <QAction>
#include <QFile>
#include <QListWidget>

namespace {

QByteArray Login(quint32 code)
{
    return MakeLoginRequest(code);
}

struct BatchRun : ReceiverFixture
{
    TBatchRunner runner{engine, dir.path()};
    QByteArray channelRecord;
    QByteArray channelWrite;
    QByteArray settingsWrite;
    QByteArray settings;

    BatchRun()
    {
        engine.ResponseTimeout = 150;
        engine.NetSendWait = 0;
        ui.BatchShown = true;
        receiver.Objects.front()->Device.AccessCode = kAccess;
        receiver.AddObject(838, 65, 9001, 5151).Silent = false;
        receiver.AddObject(12, 65, 31337, 2020).Silent = true;
        runner.FindObject = [](int number) -> std::optional<TBatchObjectCodes> {
            switch (number) {
            case 838: return TBatchObjectCodes{9001, 5151};
            case 12: return TBatchObjectCodes{31337, 2020};
            default: return std::nullopt;
            }
        };
        channelRecord = QByteArray(29, '\0');
        for (int i = 0; i < 29; ++i)
            channelRecord[i] = char(0x20 + i);
        channelRecord[28] = char(0x01);
        channelWrite = *MakeRequest(CmdWriteParam, reinterpret_cast<const quint8*>(channelRecord.constData()), 29, 9, 0);
        settings = QByteArray(object->Device.Record(32, 0).size(), '\x5A');
        settingsWrite = *MakeRequest(CmdWriteParam, reinterpret_cast<const quint8*>(settings.constData()),
                                     int(settings.size()), 32, 0);
        // A script: the serial-number read, two writes and an initialisation
        // between them (a recording never holds the login).
        runner.Script.Append(MakeShortRequest(CmdReadParam, 17, 0));
        runner.Script.Append(channelWrite);
        runner.Script.Append(MakeShortRequest(CmdInitDevice, 1, 0));
        runner.Script.Append(settingsWrite);
    }

    // Control packets (port 19) sent to the object.
    int ControlTo(int number) const
    {
        int n = 0;
        const quint16 address = quint16(number > 10000 ? number - 10000 : number);
        for (const QByteArray& f : receiver.Frames) {
            const NetFrameHeader h = NetFrameHeader::Decode(reinterpret_cast<const quint8*>(f.constData()));
            n += h.port == PortControl && h.destination == address;
        }
        return n;
    }
    QList<QByteArray> RequestsTo(int number) const
    {
        QList<QByteArray> out;
        const quint16 address = quint16(number > 10000 ? number - 10000 : number);
        for (const QByteArray& f : receiver.Frames) {
            const NetFrameHeader h = NetFrameHeader::Decode(reinterpret_cast<const quint8*>(f.constData()));
            if (h.port == PortConfig && h.length > 2 && h.destination == address)
                out << QByteArray(1, char(0xD0)) + f.mid(NetFrameHeader::Size + 2, h.length - 2);
        }
        return out;
    }
    // Objects 6 and 7 behind the receiver, their codes in the device list.
    void AddObjectsSixAndSeven()
    {
        receiver.AddObject(6, 65, 6006, 606);
        receiver.AddObject(7, 65, 7007, 707);
        runner.FindObject = [](int number) -> std::optional<TBatchObjectCodes> {
            if (number == 6 || number == 7)
                return TBatchObjectCodes{quint32(number * 1001), quint32(number * 101)};
            return std::nullopt;
        };
    }
    static QByteArray Patched(QByteArray record, int number)
    {
        record[24] = char(number & 0xFF);
        record[25] = char(number >> 8);
        record[28] = char(quint8(record[28]) | 0x40);
        return record;
    }
};

}  // namespace

TEST_F(BatchRun, ThreeObjectsOneSilent)
{
    runner.Objects = {"5", "12", "838"};
    runner.Done = {true, true, true};
    QString error;
    ASSERT_TRUE(runner.GoAll(&error)) << error.toStdString();
    EXPECT_EQ(runner.WriteScript.Count(), 3);
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }, 30000));
    EXPECT_EQ(runner.Done, (QList<bool>{true, false, true}));
    EXPECT_EQ(runner.Results, (QStringList{"выполнено", "нет ответа на начало сеанса", "выполнено"}));
    EXPECT_EQ(ui.Messages, QStringList{"Запись скрипта завершена!"});
    EXPECT_TRUE(LogHas("Объект 12: нет ответа на начало сеанса"));

    // Each answering object: its own login, then the writes and the
    // initialisation in their order, its own number in the radio system
    // record.
    for (const auto& [number, code] : {std::pair{5, kAccess}, std::pair{838, quint32(9001)}}) {
        const QList<QByteArray> sent = RequestsTo(number);
        ASSERT_EQ(sent.size(), 4) << number;
        EXPECT_EQ(sent[0], Login(code)) << number;
        EXPECT_EQ(sent[1], BatchScript::PatchForObject(channelWrite, number)) << number;
        EXPECT_EQ(sent[2], QByteArray::fromHex("D004030100")) << number;
        EXPECT_EQ(sent[3], settingsWrite) << number;
        EXPECT_EQ(receiver.Object(number)->Device.Record(9, 0), Patched(channelRecord, number)) << number;
    }
    // The silent object was asked for its session ten times; nothing was
    // sent to it behind the session start, and it holds nothing new.
    EXPECT_EQ(ControlTo(12), 10);
    EXPECT_TRUE(RequestsTo(12).isEmpty());
    EXPECT_NE(receiver.Object(12)->Device.Record(9, 0), Patched(channelRecord, 12));
    // The selected object is the one before the run.
    EXPECT_EQ(engine.RemoteInfo.ObjectNumber, kObject);
    EXPECT_EQ(engine.RemoteInfo.AccessCode, kAccess);
}

TEST_F(BatchRun, BadObjectListsAreRefusedWithTheirLine)
{
    QString error;
    EXPECT_FALSE(runner.GoAll(&error));
    EXPECT_FALSE(error.isEmpty());
    for (const char* bad : {"abc", "0", "5000", "14096", "-3", "5 6"}) {
        runner.Objects = {"5", bad};
        runner.Done = {false, false};
        EXPECT_FALSE(runner.GoAll(&error)) << bad;
        EXPECT_TRUE(error.startsWith("Строка 2")) << error.toStdString();
        EXPECT_FALSE(runner.Running());
    }
    EXPECT_TRUE(receiver.Frames.isEmpty());
}

TEST_F(BatchRun, AStoppedRunStartsNoFurtherObject)
{
    runner.Objects = {"12", "5"};
    runner.Done = {false, false};
    ASSERT_TRUE(runner.GoAll(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !receiver.Frames.isEmpty(); }, 5000));
    runner.Stop();
    EXPECT_FALSE(runner.Running());
    Spin(1500);
    EXPECT_TRUE(RequestsTo(5).isEmpty());
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_EQ(runner.Done, (QList<bool>{false, false}));
}

TEST_F(BatchRun, ObjectListFileKeepsTheLinesAsTyped)
{
    runner.AddObject("5");
    runner.AddObject(QStringLiteral("объект 7"));
    ASSERT_TRUE(runner.SaveObjects());
    QFile f(dir.filePath("Objects.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "5\r\n" + ToCp1251(QStringLiteral("объект 7")) + "\r\n");
    TBatchRunner other(engine, dir.path());
    other.LoadObjects();
    EXPECT_EQ(other.Objects, (QStringList{"5", QStringLiteral("объект 7")}));
    other.Selected = 1;
    EXPECT_EQ(other.CurrentObject(), 0);
    other.Selected = 0;
    EXPECT_EQ(other.CurrentObject(), 5);
    TBatchRunner missing(engine, dir.filePath("nowhere"));
    missing.LoadObjects();
    EXPECT_TRUE(missing.Objects.isEmpty());
    missing.AddObject("1");
    EXPECT_FALSE(missing.SaveObjects());
    EXPECT_EQ(missing.Objects, QStringList{"1"});
}

namespace {
// Objects 5, 6 and 7; object 6 is the one whose exchange goes wrong.
struct OutcomeCase
{
    const char* Name;
    std::function<void(TSimObject&, TScriptedUi&)> SetUp;
    QString Result;     // object 6's result in the list and the log
    QString Message;    // shown besides "Запись скрипта завершена!"
    bool GotWrites;     // object 6 holds the settings write
};

struct BatchOutcome : BatchRun, ::testing::WithParamInterface<OutcomeCase>
{
};
}  // namespace

TEST_P(BatchOutcome, OnlyTheObjectThatFailedStaysUnticked)
{
    const OutcomeCase& c = GetParam();
    AddObjectsSixAndSeven();
    c.SetUp(*receiver.Object(6), ui);
    runner.Objects = {"5", "6", "7"};
    runner.Done = {false, false, false};
    QStringList waits;
    QObject::connect(&runner, &TBatchRunner::waitChanged, [&](const QString& t) { waits << t; });
    ASSERT_TRUE(runner.GoAll(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }, 30000)) << waits.join('\n').toStdString();
    EXPECT_EQ(runner.Done, (QList<bool>{true, false, true}));
    EXPECT_EQ(runner.Results.value(0), "выполнено");
    EXPECT_TRUE(runner.Results.value(1).startsWith(c.Result)) << runner.Results.value(1).toStdString();
    EXPECT_EQ(runner.Results.value(2), "выполнено");
    EXPECT_TRUE(LogHas("Объект 6: " + c.Result));
    QStringList messages;
    if (!c.Message.isEmpty())
        messages << c.Message;
    messages << "Запись скрипта завершена!";
    EXPECT_EQ(ui.Messages, messages);
    for (int number : {5, 7})
        EXPECT_EQ(receiver.Object(number)->Device.Record(32, 0), settings) << number;
    EXPECT_EQ(receiver.Object(6)->Device.Record(32, 0) == settings, c.GotWrites);
    // While it waited, the page said which object and for what.
    EXPECT_TRUE(waits.filter("Объект 6 (2 из 3): ожидание").size() > 0) << waits.join('\n').toStdString();
    EXPECT_EQ(engine.RemoteInfo.ObjectNumber, kObject);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchOutcome,
    ::testing::Values(
        OutcomeCase{"Blocked", [](TSimObject& o, TScriptedUi&) { o.LoginAnswer = 22; }, "код доступа заблокирован",
                    "Пароль заблокирован, ждите 3 мин...!", false},
        OutcomeCase{"WrongCodePromptCancelled",
                    [](TSimObject& o, TScriptedUi& ui) {
                        o.LoginAnswer = 21;
                        ui.AccessCodes = {std::nullopt};
                    },
                    "код доступа не принят", "Неправильный или устаревший пароль!", false},
        OutcomeCase{"Silent", [](TSimObject& o, TScriptedUi&) { o.Silent = true; }, "нет ответа на начало сеанса", "",
                    false},
        OutcomeCase{"OneWriteRefused",
                    [](TSimObject& o, TScriptedUi&) { o.RefusedWrites.insert(9 << 8, 20); },
                    "не принято: Запись параметра 'Системная конф.' [0] - Неверный формат команды", "", true}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.Name); });

// A script that replays a relay list's changes: an object whose node
// refuses one of them is left unticked, named with the entry it refused,
// and the run goes on; the others are ticked with the changes made.
TEST_F(BatchRun, AChangeTheNodeRefusedLeavesItsObjectUnticked)
{
    AddObjectsSixAndSeven();
    std::map<int, std::unique_ptr<TSimRelayNode>> nodes;
    for (int number : {5, 6, 7})
        nodes[number] = std::make_unique<TSimRelayNode>(receiver.Object(number)->Device);
    nodes[6]->AnswerChange(TSimRelayNode::RouteTable, TSimRelayNode::Write, 300, {255});
    // As recorded: the route toward 300 written, object 21 deleted.
    const QByteArray route = TSimRelayNode::Route(300, 301, 0);
    runner.Script.Clear();
    runner.Script.Append(QByteArray::fromHex("d11210" "0100" "2c01") + route);
    runner.Script.Append(QByteArray::fromHex("d1061a" "0200" "1500"));
    for (const auto& [number, node] : nodes)
        node->Objects[21] = TSimRelayNode::Object(21, true, false, 0, 0);
    runner.Objects = {"5", "6", "7"};
    runner.Done = {false, false, false};
    ASSERT_TRUE(runner.GoAll(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }, 30000));
    EXPECT_EQ(runner.Done, (QList<bool>{true, false, true}));
    EXPECT_EQ(runner.Results, (QStringList{"выполнено", "не принято: маршрут к 300 - Неверный формат команды",
                                           "выполнено"}));
    EXPECT_TRUE(LogHas("Объект 6: не принято: маршрут к 300 - Неверный формат команды"));
    for (const auto& [number, node] : nodes) {
        EXPECT_EQ(node->MainRoutes, number == 6 ? std::vector<QByteArray>{} : std::vector<QByteArray>{route}) << number;
        EXPECT_EQ(node->Objects.count(21), 0u) << number;
    }
}

// An object that answers a write with the failure bit and the code 0
// ("<ОК>") took it: the object is done.
TEST_F(BatchRun, AWriteAnsweredOkWithTheFailureBitIsDone)
{
    object->RefusedWrites.insert(9 << 8, TDeviceSimulator::AnswerOk);
    runner.Objects = {"5"};
    runner.Done = {false};
    ASSERT_TRUE(runner.GoAll(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }, 30000));
    EXPECT_EQ(runner.Done, QList<bool>{true});
    EXPECT_EQ(runner.Results, QStringList{"выполнено"});
    EXPECT_EQ(object->Device.Record(9, 0), Patched(channelRecord, kObject));
    EXPECT_TRUE(LogHas("<<...<ОК>"));
}

TEST_F(BatchRun, ChannelLostEndsTheObjectAndTheRunGoesOn)
{
    receiver.AddObject(6, 65, 6006, 606).Silent = true;
    runner.FindObject = [](int number) -> std::optional<TBatchObjectCodes> {
        if (number == 6)
            return TBatchObjectCodes{6006, 606};
        return std::nullopt;
    };
    engine.ResponseTimeout = 3000;
    runner.Objects = {"6", "5"};
    runner.Done = {false, false};
    ASSERT_TRUE(runner.GoAll(nullptr));
    // The receiver drops the connection while object 6 is awaited.
    ASSERT_TRUE(WaitUntil([&] { return receiver.HasClient() && ControlTo(6) > 0; }, 5000));
    receiver.Close();
    ASSERT_TRUE(receiver.Listen(QHostAddress::LocalHost, engine.ReceiverPort));
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }, 20000));
    EXPECT_EQ(runner.Results, (QStringList{"потеряна связь с приемником", "выполнено"}));
    EXPECT_EQ(runner.Done, (QList<bool>{false, true}));
}

// A script recorded on a small GSM panel: its radio system record is 30
// bytes; each object receives its own number in data bytes 24-25 and bit 6
// of data byte 28 set.
TEST_F(BatchRun, SmallGsmRecordCarriesEachObjectsNumber)
{
    for (int number : {4, 838}) {
        TSimObject& o = number == 838 ? *receiver.Object(838) : receiver.AddObject(4, 68, kAccess, kRemote);
        o.Silent = false;
        o.Device.TypeCode = 68;
        o.Device.SetModel(SimModelFor(68));
    }
    runner.FindObject = [](int number) -> std::optional<TBatchObjectCodes> {
        if (number == 838)
            return TBatchObjectCodes{9001, 5151};
        return std::nullopt;
    };
    // As recorded: the serial-number read and the 30-byte record (type 9).
    const QByteArray recorded = QByteArray::fromHex("D0220109"
                                                    "00"
                                                    "0102030405060708090A0B0C0D0E0F10"
                                                    "1112131415161718" "FFFF" "1B1C" "01" "1E");
    ASSERT_EQ(recorded.size(), 35);
    runner.Script.Clear();
    runner.Script.Append(QByteArray::fromHex("D004021100"));
    runner.Script.Append(recorded);
    runner.Objects = {"4", "838"};
    runner.Done = {false, false};
    ASSERT_TRUE(runner.GoAll(nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !runner.Running(); }, 30000));
    EXPECT_EQ(runner.Done, (QList<bool>{true, true}));
    for (const auto& [number, lo, hi] : {std::tuple{4, 0x04, 0x00}, std::tuple{838, 0x46, 0x03}}) {
        const QList<QByteArray> sent = RequestsTo(number);
        ASSERT_EQ(sent.size(), 2) << number;
        QByteArray expected = recorded;
        expected[5 + 24] = char(lo);
        expected[5 + 25] = char(hi);
        expected[5 + 28] = char(0x41);
        EXPECT_EQ(sent[1].toHex(), expected.toHex()) << number;
        EXPECT_EQ(receiver.Object(number)->Device.Record(9, 0), expected.mid(5)) << number;
    }
}

// A script that holds nothing a run would send (its head lines alone, or
// reads and a login, which are never replayed) still loads, but starting a
// run says so on the page: no object is contacted and none is ticked.  A
// script with a write then goes to the object as ever: its login and that
// write are all the object ever got.
TEST_F(BatchRun, AScriptWithNothingToSendIsNotRun)
{
    TBatchForm page(engine, dir.path());
    page.show();
    ui.Texts = {QString("5")};
    page.ActionAddObject->trigger();
    ASSERT_EQ(page.ObjectsListBox->count(), 1);
    QString file;
    page.AskScriptFile = [&](bool) { return file; };
    const auto load = [&](const char* name, const QByteArray& lines) {
        file = dir.filePath(name);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\n0\n" + lines);
    };
    const struct {
        const char* name;
        QByteArray lines;
        int listed;
    } empty[] = {
        {"head.sc", QByteArray(), 0},
        {"reads.sc", "D004021100\r\n" + Login(kAccess).toHex().toUpper() + "\r\nD004022000\r\n", 3},
    };
    for (const auto& c : empty) {
        SCOPED_TRACE(c.name);
        ui.Messages.clear();
        load(c.name, c.lines);
        page.ActionLoadFile->trigger();
        EXPECT_TRUE(ui.Messages.isEmpty());
        EXPECT_EQ(page.CommandList->count(), c.listed);
        ASSERT_TRUE(page.ActionGoAll->isEnabled());
        page.ActionGoAll->trigger();
        EXPECT_EQ(ui.Messages, QStringList{"В скрипте на запись нет ни одного запроса: объектам нечего записывать"});
        EXPECT_FALSE(page.Runner->Running());
        EXPECT_TRUE(page.ObjectsListBox->isEnabled());
        EXPECT_TRUE(page.ActionGoAll->isEnabled());
        EXPECT_EQ(page.ObjectsListBox->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(page.ObjectsListBox->item(0)->text(), "5");
    }
    EXPECT_FALSE(LogHas("Выполнение скрипта для объекта"));

    ui.Messages.clear();
    load("write.sc", channelWrite.toHex().toUpper() + "\r\n");
    page.ActionLoadFile->trigger();
    page.ActionGoAll->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !page.Runner->Running(); }, 30000));
    EXPECT_EQ(ui.Messages, QStringList{"Запись скрипта завершена!"});
    EXPECT_EQ(page.ObjectsListBox->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(RequestsTo(5), (QList<QByteArray>{Login(kAccess), BatchScript::PatchForObject(channelWrite, 5)}));
}
