// Remote-node requests: the bytes of every builder, and the reply handler's
// storage, follow-ups, status texts and queue steps, driven reply by reply.

#include "RelaySupport.h"
#include "app/engine/SessionEngine.h"
#include "sim/SimRelayNode.h"
#include "support/ScriptedUi.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

namespace {
TRouteRecord RouteRecord(const QByteArray& bytes)
{
    TRouteRecord r;
    std::copy(bytes.begin(), bytes.end(), r.Bytes.begin());
    return r;
}

TLocalObjectRecord ObjectRecord(const QByteArray& bytes)
{
    TLocalObjectRecord r;
    std::copy(bytes.begin(), bytes.end(), r.Bytes.begin());
    return r;
}

struct RemoteNode : ::testing::Test, RelayPagesOnHost
{
    TSessionEngine engine;
    TScriptedUi ui;
    QStringList log;
    TVarskQop* page = nullptr;
    int continuations = 0;

    RemoteNode()
    {
        engine.SetUi(&ui);
        engine.Timer2.stop();
        engine.LogShown = true;
        QObject::connect(&engine, &TSessionEngine::logLine, [this](const QString& l) { log << l; });
        engine.DeviceInfo.SetTypeCode(46);
        page = new TVarskQop(&engine);
        page->TypeCode = 46;
        engine.SetPage(page);
    }
    ~RemoteNode() override { engine.SetPage(nullptr); }

    // A reply to the head of the queue: a data reply with the record, or a
    // status reply with the code; address: the reply's address field.
    QByteArray ReplyToHead(const QByteArray& data, int address = 0, bool status = false, int count = -1) const
    {
        const QByteArray& head = engine.ConfigQueue.Head();
        QByteArray r;
        r.append(char(6 + data.size()));
        r.append(char(ByteAt(head, 2) | (status ? 0x80 : 0)));
        r.append(head.at(3));
        r.append(count < 0 ? head.at(4) : char(count));
        r.append(char(address & 0xFF));
        r.append(char((address >> 8) & 0x0F));
        r.append(data);
        return r;
    }
    void Deliver(const QByteArray& reply) { engine.OnRemoteNodeReply(UBytes(reply), int(reply.size())); }
    void Answer(const QByteArray& data, int address = 0) { Deliver(ReplyToHead(data, address)); }
    void Status(quint8 code, int address = 0) { Deliver(ReplyToHead(QByteArray(1, char(code)), address, true)); }
    QStringList Queue() const { return Tokens(engine.ConfigQueue); }
    int Sends() const { return int(log.filter(QRegularExpression("^>> ")).size()); }
};
}  // namespace

TEST_F(RemoteNode, BuildersPutTheirFieldsWhereTheNodeReadsThem)
{
    const QByteArray route = TSimRelayNode::Route(300, 7, 2, 433920, 9);
    QByteArray alternative = route;
    alternative[1] = char(ByteAt(alternative, 1) | 0x80);  // as stored from a reply
    const QByteArray object = TSimRelayNode::Object(21, true, false, 30, -10);
    const struct
    {
        std::function<void()> build;
        QByteArray bytes;
    } cases[] = {
        {[&] { engine.QueueRouteRead(0, 0); }, Hex("d106003412" "0000")},
        {[&] { engine.QueueRouteRead(0, 1); }, Hex("d106083412" "0000")},
        {[&] { engine.QueueRouteRead(0, 17); }, Hex("d106083412" "0000")},  // operation modulo 16
        {[&] { engine.QueueNextRouteRead(5); }, Hex("d106083412" "05f0")},
        {[&] { engine.QueueRouteWrite(RouteRecord(alternative), 300); }, Hex("d112103412" "2c21") + route},
        {[&] { engine.QueueRouteDelete(0, 0); }, Hex("d106183412" "0000")},
        {[&] { engine.QueueRouteDelete(0x1005, 2); }, Hex("d106183412" "0520")},
        {[&] { engine.QueueObjectWrite(ObjectRecord(object)); }, Hex("d10a123412" "0000") + object},
        {[&] { engine.QueueObjectDelete(21); }, Hex("d1061a3412" "1500")},
        {[&] { engine.QueueObjectRead(0); }, Hex("d106023412" "0000")},
        {[&] { engine.QueueObjectRead(1); }, Hex("d1060a3412" "0000")},
        {[&] { engine.QueueStatisticsRead(0, 1, 3); }, Hex("d106093403" "0000")},
        {[&] { engine.QueueStatisticsRead(21, 0, 1); }, Hex("d106013401" "1500")},
    };
    for (const auto& c : cases) {
        engine.ConfigQueue.Clear();
        engine.RequestNumber = 0x1234;
        c.build();
        ASSERT_EQ(engine.ConfigQueue.Count(), 1);
        EXPECT_EQ(engine.ConfigQueue.Head().toHex(), c.bytes.toHex());
        EXPECT_EQ(engine.RequestNumber, 0x1235u);
    }
}

TEST_F(RemoteNode, RequestNumberWrapsAt65536)
{
    engine.RequestNumber = 0xFFFF;
    engine.QueueRouteRead(0, 0);
    engine.QueueRouteRead(0, 0);
    EXPECT_EQ(engine.ConfigQueue.At(0).mid(3, 2).toHex(), "ffff");
    EXPECT_EQ(engine.ConfigQueue.At(1).mid(3, 2).toHex(), "0000");
    EXPECT_EQ(engine.RequestNumber, 0x10001u);
}

TEST_F(RemoteNode, RelayRouterReadsMainRoutesWithTheirAlternativesThenEnds)
{
    engine.OnQueueEmpty = [this] { ++continuations; };
    page->Routes[0x777] = {};  // the first route replaces the table
    engine.QueueRouteRead(0, 0);
    Answer(TSimRelayNode::Route(5, 7, 0));
    EXPECT_EQ(Queue(), QStringList{"n0.1:5/15"});
    Answer(TSimRelayNode::Route(5, 9, 1), 5);
    EXPECT_EQ(Queue(), QStringList{"n0.1:5/15"});
    Answer(TSimRelayNode::Route(5, 11, 4), 5);  // priority 4: only two bits enter the key
    Status(4, 5);                                // the alternatives toward 5 have run out
    EXPECT_EQ(Queue(), QStringList{"n0.1:0"});
    Answer(TSimRelayNode::Route(300, 0, 0));
    EXPECT_EQ(Queue(), QStringList{"n0.1:300/15"});
    Status(4, 300);
    Status(4, 0);  // the end of the table
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(continuations, 1);

    std::vector<RouteKey> keys;
    for (const auto& [key, route] : page->Routes)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<RouteKey>{5, 300, 0x1005}));
    EXPECT_EQ(page->Routes[0x1005].Bytes[1] & 0x80, 0x80);  // alternatives are marked
    EXPECT_EQ(RouteView{page->Routes[0x1005].Bytes.data()}.RelayAddress(), 9);
    // The priority-4 record took the main route's key.
    EXPECT_EQ(RouteView{page->Routes[5].Bytes.data()}.RelayAddress(), 11);
    const QStringList lines = Untimed(log);
    EXPECT_TRUE(lines.contains("RCFG>>Прочитан маршрут для 5"));
    EXPECT_TRUE(lines.contains("RCFG>>Прочитан альтернативный маршрут для 5"));
    EXPECT_TRUE(lines.contains("RCFG>>Прочитан основной маршрут для 300"));
    EXPECT_TRUE(lines.contains("RCFG>>**Читаем маршрут для 300"));
}

TEST_F(RemoteNode, TransmitterReadsMainRoutesOnly)
{
    engine.DeviceInfo.SetTypeCode(39);
    engine.QueueRouteRead(0, 0);
    Answer(TSimRelayNode::Route(5, 7, 0));
    EXPECT_EQ(Queue(), QStringList{"n0.1:0"});
    Answer(TSimRelayNode::Route(6, 7, 0));
    EXPECT_EQ(Queue(), QStringList{"n0.1:0"});
    Status(4, 0);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(page->Routes.size(), 2u);
}

TEST_F(RemoteNode, AnEmptyTableClearsTheMapAndStoresNothing)
{
    page->Routes[5] = {};
    page->MainRouteFound = 1;
    engine.QueueRouteRead(0, 0);
    Status(4);
    EXPECT_TRUE(page->Routes.empty());
    EXPECT_EQ(page->MainRouteFound, 0);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());

    page->LocalObjects[9] = {};
    engine.QueueObjectRead(0);
    Answer(TSimRelayNode::Object(21, true, false, 30, -10));
    EXPECT_EQ(Queue(), QStringList{"n2.1:0"});
    Answer(TSimRelayNode::Object(0x1016, false, false, 0, 0));
    Status(4);
    std::vector<int> addresses;
    for (const auto& [address, object] : page->LocalObjects)
        addresses.push_back(address);
    EXPECT_EQ(addresses, (std::vector<int>{21, 22}));
}

TEST_F(RemoteNode, StatusCodesAreLoggedByTheirTexts)
{
    const struct
    {
        quint8 code;
        QStringList lines;
    } cases[] = {
        {0, {"RCFG>>Добавление записи о маршруте", "RCFG>><ОК>", ""}},
        {19, {"RCFG>>Добавление записи о маршруте", "RCFG>>Не удалось добавить запись о маршруте",
              "RCFG>>Конец набора данных", ""}},
        {200, {"RCFG>>Добавление записи о маршруте", "RCFG>>Не удалось добавить запись о маршруте",
               "Неизвестная ошибка", ""}},
        {255, {"RCFG>>Добавление записи о маршруте", "RCFG>>Не удалось добавить запись о маршруте",
               "RCFG>>Неверный формат команды", ""}},
    };
    for (const auto& c : cases) {
        engine.QueueRouteWrite(RouteRecord(TSimRelayNode::Route(5, 7, 0)), 5);
        log.clear();
        Status(c.code);
        EXPECT_EQ(Untimed(log), c.lines) << int(c.code);
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    }
}

TEST_F(RemoteNode, ALateOrForeignReplyNeverTakesTheHead)
{
    engine.QueueRouteRead(0, 0);
    const QByteArray late = ReplyToHead(TSimRelayNode::Route(5, 7, 0));
    engine.ConfigQueue.RemoveHead();  // answered meanwhile
    engine.QueueObjectRead(0);
    engine.QueueObjectRead(1);
    Deliver(late);  // the first request's reply, arriving late
    EXPECT_EQ(Queue(), (QStringList{"n2.0:0", "n2.1:0"}));
    EXPECT_TRUE(page->Routes.empty());

    // Another request number with the head's group and operation.
    QByteArray other = ReplyToHead(TSimRelayNode::Object(21, true, false, 0, 0));
    other[2] = char(ByteAt(other, 2) + 1);
    Deliver(other);
    EXPECT_EQ(Queue(), (QStringList{"n2.0:0", "n2.1:0"}));
    EXPECT_TRUE(page->LocalObjects.empty());
}

TEST_F(RemoteNode, RepliesShorterThanTheirRecordsAreRefusedWhole)
{
    engine.QueueRouteRead(0, 0);
    Answer(TSimRelayNode::Route(5, 7, 0).left(11));
    engine.QueueObjectRead(0);
    Deliver(QByteArray::fromHex("0502"));  // shorter than any reply
    EXPECT_TRUE(page->Routes.empty());
    EXPECT_EQ(engine.ConfigQueue.Count(), 2);  // the head waits for the time-out's resend

    // Statistics: the count names three records, the data carries two.
    engine.ConfigQueue.Clear();
    engine.QueueStatisticsRead(0, 1, 3);
    Deliver(ReplyToHead(QByteArray(12, '\x01'), 0, false, 3));
    EXPECT_TRUE(page->TStatisticList.empty());
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
}

TEST_F(RemoteNode, StatisticsPartsOfMoreThanOneRecordAskForTheNext)
{
    QByteArray two;
    two += Hex("1500") + Hex("01020304");
    two += Hex("1600") + Hex("05060708");
    engine.QueueStatisticsRead(0, 1, 3);
    Deliver(ReplyToHead(two, 0, false, 2));
    EXPECT_EQ(Queue(), QStringList{"n1.3:0"});
    EXPECT_EQ(page->TStatisticList.size(), 2u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(page->TStatisticList[22].data()), 6).toHex(), "160005060708");
    Deliver(ReplyToHead(Hex("1700") + Hex("0a0b0c0d"), 0, false, 1));
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());  // one record ends the list
    EXPECT_EQ(page->TStatisticList.size(), 3u);
}

TEST_F(RemoteNode, BusyAndCrcErrorsResendTheHeadWithoutFollowUps)
{
    engine.AccessCode = 1;
    engine.RemoteBusyWait = 5;
    engine.RemoteCrcWait = 5;
    engine.QueueNextRouteRead(5);
    engine.QueueObjectRead(0);
    const int before = Sends();
    Status(8, 5);  // the route group would queue its next main route on a refusal
    EXPECT_EQ(Queue(), (QStringList{"n0.1:5/15", "n2.0:0"}));
    EXPECT_TRUE(Untimed(log).contains("Прибор занят"));
    EXPECT_FALSE(Untimed(log).contains("RCFG>>В ответе узла указана ошибка"));
    ASSERT_TRUE(WaitUntil([&] { return Sends() == before + 1; }, 2000));
    Status(9, 5);
    ASSERT_TRUE(WaitUntil([&] { return Sends() == before + 2; }, 2000));
    EXPECT_EQ(Queue(), (QStringList{"n0.1:5/15", "n2.0:0"}));
    Status(4, 5);
    EXPECT_EQ(Queue(), (QStringList{"n2.0:0", "n0.1:0"}));
    engine.StopResponseTimer();
}

// A node that stays busy is asked again after each wait, with no limit and
// no message; "Стоп" during a wait drops the resend, which then never
// reaches the next exchange.
TEST_F(RemoteNode, ANodeThatStaysBusyIsAskedAgainUntilStopped)
{
    engine.AccessCode = 1;
    engine.RemoteBusyWait = 1;
    engine.RemoteCrcWait = 1;
    engine.SetIdleFlag(0);
    engine.QueueObjectRead(0);
    const QStringList asked = Queue();
    for (int i = 0; i < 25; ++i) {
        Status(i % 2 == 0 ? 8 : 9);
        ASSERT_TRUE(WaitUntil([&] { return Sends() == i + 1; }, 2000)) << i;
        EXPECT_EQ(Queue(), asked);
    }
    EXPECT_EQ(engine.IdleFlag(), 0);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();

    // The wait runs with the response time-out stopped.
    engine.RemoteBusyWait = 200;
    Status(8);
    EXPECT_FALSE(engine.ResponseTimerActive());
    engine.ActionStopExecute();
    // The next exchange has queued its request and not yet sent it (as while
    // its session starts): the end of the busy wait sends nothing.
    engine.SetIdleFlag(0);
    engine.QueueRouteRead(0, 0);
    Spin(400);
    EXPECT_EQ(Sends(), 25);
    engine.SendNext();
    EXPECT_EQ(Sends(), 26);
    EXPECT_EQ(Queue(), QStringList{"n0.0:0"});
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
    engine.StopResponseTimer();
}

// A node's status reply to a change of its tables counts as a record
// write's reply does: code 0 is a change taken, busy and CRC-error answers
// only send it again, any other code is a refusal, named as the lists name
// the entry and told to whoever waits for refusals; the log keeps its lines.
TEST_F(RemoteNode, ANodesAnswerToATableChangeIsCountedAsARecordWriteIs)
{
    engine.AccessCode = 1;
    engine.RemoteBusyWait = 1;
    engine.RemoteCrcWait = 1;
    const struct
    {
        std::function<void()> queue;
        QList<quint8> codes;  // the node's answers in turn
        QString name;
        QString refusal;  // empty: taken
    } cases[] = {
        {[&] { engine.QueueRouteWrite(RouteRecord(TSimRelayNode::Route(300, 301, 0)), 300); }, {255},
         "маршрут к 300", "Неверный формат команды"},
        {[&] { engine.QueueRouteWrite(RouteRecord(TSimRelayNode::Route(5, 9, 1)), 5); }, {8, 0},
         "маршрут к 5, альтернативный 1", ""},
        {[&] { engine.QueueRouteDelete(12, 0); }, {200}, "удаление маршрута к 12", "Неизвестная ошибка"},
        {[&] { engine.QueueRouteDelete(5, 2); }, {9, 8, 0}, "удаление маршрута к 5, альтернативного 2", ""},
        {[&] { engine.QueueRouteDelete(0, 0); }, {0}, "очистка таблицы маршрутов", ""},
        {[&] { engine.QueueObjectWrite(ObjectRecord(TSimRelayNode::Object(21, true, false, 0, 0))); }, {8, 19},
         "объект 21", "Конец набора данных"},
        {[&] { engine.QueueObjectDelete(22); }, {9, 0}, "удаление объекта 22", ""},
        {[&] { engine.QueueObjectDelete(0); }, {7}, "очистка таблицы объектов", "Больше событий нет"},
        // Reads are no writes, whatever their answer.
        {[&] { engine.QueueObjectRead(0); }, {4}, "", ""},
    };
    QStringList told;
    QObject::connect(&engine, &TSessionEngine::requestRefused, [&](const QByteArray& request, const QString& answer) {
        told << Token(request) + " " + answer;
    });
    QStringList refused;
    QStringList taken;
    QStringList toldExpected;
    for (const auto& c : cases) {
        c.queue();
        const QString token = Queue().value(0);
        for (int i = 0; i < c.codes.size(); ++i) {
            const int sends = Sends();
            Status(c.codes[i]);
            if (i + 1 < c.codes.size()) {
                ASSERT_TRUE(WaitUntil([&] { return Sends() == sends + 1; }, 2000)) << c.name.toStdString();
            }
        }
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty()) << c.name.toStdString();
        if (c.name.isEmpty())
            continue;
        if (c.refusal.isEmpty()) {
            taken << c.name;
        } else {
            refused << c.name + " — " + c.refusal;
            toldExpected << token + " " + c.refusal;
        }
    }
    QStringList refusedNamed;
    for (const TSessionEngine::TWriteOutcome& w : engine.RefusedWrites()) {
        EXPECT_EQ(w.LoggedName, w.Name);
        refusedNamed << w.Name + " — " + w.Refusal;
    }
    QStringList takenNamed;
    for (const TSessionEngine::TWriteOutcome& w : engine.TakenWrites())
        takenNamed << w.Name;
    EXPECT_EQ(refusedNamed, refused);
    EXPECT_EQ(takenNamed, taken);
    EXPECT_EQ(told, toldExpected);
    const QStringList lines = Untimed(log);
    for (const char* line : {"RCFG>>Не удалось добавить запись о маршруте", "RCFG>>Не удалось удалить запись о маршруте",
                             "RCFG>>Добавление записи в таблицу объектов",
                             "RCFG>>Не удалось удалить запись о локальном объекте"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    engine.StopResponseTimer();
}

// The changes a node refused stay in the page's tables after their read
// back, each entry as its last change left it: a refused write as written,
// a refused delete deleted (a main route with its alternatives); an entry
// whose last change the node took is as read back.
TEST_F(RemoteNode, RefusedChangesStayInTheTablesAsTheirLastChangeLeftThem)
{
    engine.AccessCode = 1;
    const QByteArray route300 = TSimRelayNode::Route(300, 301, 0, 434000000, 7);
    const QByteArray alternative = TSimRelayNode::Route(5, 9, 1, 433200000, 15);
    const QByteArray object40 = TSimRelayNode::Object(40, true, true, 10, 5);
    const QByteArray object21 = TSimRelayNode::Object(21, false, false, 3, 0);
    const struct
    {
        std::function<void()> queue;
        quint8 code;
    } changes[] = {
        {[&] { engine.QueueRouteWrite(RouteRecord(route300), 300); }, 255},
        {[&] { engine.QueueRouteDelete(12, 0); }, 255},
        {[&] { engine.QueueRouteDelete(5, 0); }, 255},
        {[&] { engine.QueueRouteWrite(RouteRecord(alternative), 5); }, 0},
        {[&] { engine.QueueObjectDelete(21); }, 255},
        {[&] { engine.QueueObjectWrite(ObjectRecord(object21)); }, 0},
        {[&] { engine.QueueObjectWrite(ObjectRecord(object40)); }, 255},
        {[&] { engine.QueueObjectDelete(0); }, 255},
    };
    for (const auto& c : changes) {
        c.queue();
        Status(c.code);
    }
    // The tables as read back afterwards.
    const QByteArray main5 = TSimRelayNode::Route(5, 7, 0);
    QByteArray readAlternative = TSimRelayNode::Route(5, 9, 1, 433200000, 15);
    readAlternative[1] = char(ByteAt(readAlternative, 1) | 0x80);
    page->Routes = {{PackNodeAddress(5, 0), RouteRecord(main5)},
                    {PackNodeAddress(5, 1), RouteRecord(readAlternative)},
                    {PackNodeAddress(5, 2), RouteRecord(TSimRelayNode::Route(5, 11, 2))},
                    {PackNodeAddress(12, 0), RouteRecord(TSimRelayNode::Route(12, 0, 0))}};
    page->LocalObjects = {{21, ObjectRecord(object21)}, {22, ObjectRecord(TSimRelayNode::Object(22, false, true, 0, 0))}};
    engine.KeepRefusedTableChanges();

    std::vector<std::pair<RouteKey, QByteArray>> routes;
    for (const auto& [key, route] : page->Routes)
        routes.emplace_back(key, QByteArray(reinterpret_cast<const char*>(route.Bytes.data()), TRouteRecord::Size));
    EXPECT_EQ(routes, (std::vector<std::pair<RouteKey, QByteArray>>{{PackNodeAddress(300, 0), route300},
                                                                    {PackNodeAddress(5, 1), readAlternative}}));
    std::vector<int> objects;
    for (const auto& [address, object] : page->LocalObjects)
        objects.push_back(address);
    EXPECT_EQ(objects, (std::vector<int>{21, 22, 40}));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(page->LocalObjects[40].Bytes.data()), 4), object40);
    engine.StopResponseTimer();
}

// A refused change stays pending through later read backs of its table,
// which bring it into the table again each time, until the node holds what
// the configuration wants (the installer wrote the entry back: even a
// refused write then leaves nothing pending, and so does one sent and never
// answered) or a whole write clears the table; what a whole write's refused
// write leaves is not in the node.
TEST_F(RemoteNode, ARefusedChangeStaysPendingUntilTheNodeHoldsWhatTheConfigurationWants)
{
    const QByteArray object21 = TSimRelayNode::Object(21, true, false, 30, -10);
    const QByteArray object22 = TSimRelayNode::Object(22, false, true, 0, 0, true);
    const QByteArray object40 = TSimRelayNode::Object(40, true, true, 10, 5);
    const auto request = [&](const std::function<void()>& queue) {
        engine.ConfigQueue.Clear();
        queue();
        const QByteArray r = engine.ConfigQueue.Head();
        engine.ConfigQueue.Clear();
        return r;
    };
    const QByteArray delete21 = request([&] { engine.QueueObjectDelete(21); });
    const QByteArray delete22 = request([&] { engine.QueueObjectDelete(22); });
    const QByteArray delete40 = request([&] { engine.QueueObjectDelete(40); });
    const QByteArray clear = request([&] { engine.QueueObjectDelete(0); });
    const QByteArray write21 = request([&] { engine.QueueObjectWrite(ObjectRecord(object21)); });
    const QByteArray write22 = request([&] { engine.QueueObjectWrite(ObjectRecord(object22)); });
    const QByteArray write40 = request([&] { engine.QueueObjectWrite(ObjectRecord(object40)); });
    const QString no = "Неверный формат команды";
    const std::map<qint32, TLocalObjectRecord> held21 = {{21, ObjectRecord(object21)}};
    const std::map<qint32, TLocalObjectRecord> held21and22 = {{21, ObjectRecord(object21)}, {22, ObjectRecord(object22)}};
    const struct
    {
        const char* step;
        bool whole;
        std::map<qint32, TLocalObjectRecord> read;  // a read back's table
        std::vector<TNodeTableAnswer> answers;
        std::vector<int> table;  // the configuration's table after
        QStringList pending;
    } steps[] = {
        {"refused and taken", false, held21, {{delete21, no}, {write40, no}, {delete22, {}}}, {40},
         {"удаление объекта 21", "объект 40"}},
        {"another change taken", false, held21and22, {{write22, {}}}, {22, 40}, {"удаление объекта 21", "объект 40"}},
        {"written back, refused", false, held21and22, {{write21, no}}, {21, 22, 40}, {"объект 40"}},
        {"a whole write", true, {}, {{clear, {}}, {write21, {}}, {write22, {}}, {write40, no}}, {21, 22, 40},
         {"объект 40"}},
        {"written whole", true, {}, {{clear, {}}, {write21, {}}, {write22, {}}, {write40, {}}}, {21, 22, 40}, {}},
    };
    TPendingTableChanges pending;
    std::map<RouteKey, TRouteRecord> routes;
    std::map<qint32, TLocalObjectRecord> objects;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        if (s.whole) {
            pending.AfterWholeWrite(routes, s.answers);
        } else {
            objects = s.read;
            pending.AfterReadBack(routes, objects, s.answers);
        }
        std::vector<int> table;
        for (const auto& [address, object] : objects)
            table.push_back(address);
        EXPECT_EQ(table, s.table);
        EXPECT_EQ(pending.Names().join(", ").toStdString(), s.pending.join(", ").toStdString());
        EXPECT_TRUE(routes.empty());
    }
    // A refused entry as the configuration wants it, the node's own row of a
    // refused delete kept for its list, and what the node holds instead.
    pending.Clear();
    objects = held21;
    pending.AfterReadBack(routes, objects, {{delete21, no}, {write40, no}});
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(objects.at(40).Bytes.data()), 4), object40);
    ASSERT_EQ(pending.HeldDeletes(GroupObjects).size(), 1u);
    EXPECT_EQ(pending.HeldDeletes(GroupObjects)[0]->Held, object21);
    EXPECT_EQ(pending.Find(GroupObjects, 40)->Hint().toStdString(),
              "Прибор не принял: объект 40 — «Неверный формат команды». В приборе этой записи нет, она есть только "
              "в конфигурации.");
    pending.AfterWholeWrite(routes, {{clear, no}, {write40, no}});
    EXPECT_EQ(pending.Names().join(", ").toStdString(), "удаление объекта 21, объект 40");
    EXPECT_EQ(pending.Find(GroupObjects, 40)->Hint().toStdString(),
              "Прибор не принял: объект 40 — «Неверный формат команды». В приборе этой записи нет, она есть только "
              "в конфигурации.");
    // The installer undoes both, and the node never answers: the entries
    // want what the node holds.
    pending.Supersede(write22, routes);
    EXPECT_EQ(pending.Names().join(", ").toStdString(), "удаление объекта 21, объект 40");
    pending.Supersede(write21, routes);
    pending.Supersede(delete40, routes);
    EXPECT_TRUE(pending.IsEmpty()) << pending.Names().join(", ").toStdString();
    engine.StopResponseTimer();
}
