/*
 * Runs the session engine against a fake device on an in-memory link and checks what is sent, what
 * the user is told and what state remains. A frame the engine writes reaches the fixture's test
 * sink, which strips the framing, records the request and asks the fake device for a reply. The
 * reply is delivered from the event loop, so tests start an action, wait for the idle flag or
 * another sign of completion, and then look at the recorded requests, the device's records and the
 * user interface counters. Device records and prompt answers must be set before the action that
 * uses them, and the request list is cleared before a second exchange is examined.
 */
#include "EngineFixture.h"

#include "app/engine/ModelTable.h"
#include "app/window/Application.h"

#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>

namespace {
// A device that answers every request of the in-memory link at once.
struct FakeDevice
{
    quint16 typeCode = 52;
    quint32 accessCode = 1234;
    QByteArray name = "Tovrin Vyr GSM";
    // Keyed by type and index. Writes store their payload as it came, padding included, and later
    // reads return the same bytes.
    std::map<std::pair<int, int>, QByteArray> records;
    // Requests in order of arrival without framing, so byte 0 is D0, byte 1 the length, bytes 2 to
    // 4 command, type and index, and the data starts at byte 5.
    QList<QByteArray> requests;
    // Counts down by one for each request left unanswered; such a request is still recorded.
    int silentFor = 0;
    bool refuseWrites = false;
    bool refuseIdentity = false;

    // Builds the reply from the command byte. A refusal carries the command with its top bit set
    // and the data byte FF, so a refused write (1) is answered with 81 and a refused login (4)
    // with 84.
    QByteArray Answer(const QByteArray& request)
    {
        const quint8 cmd = ByteAt(request, 2), type = ByteAt(request, 3), index = ByteAt(request, 4);
        // The length byte also counts four bytes that are not data: a length of 0C leaves 8 data
        // bytes, and 04 leaves none.
        const QByteArray data = request.mid(5, ByteAt(request, 1) - 4);
        switch (cmd) {
        case 7:
            if (type == 0 && refuseIdentity)
                return DirectReply(0x87, 0, 0, Hex("FF"));
            // The type code travels low byte first, so 52 is sent as 34 00.
            if (type == 0)
                return DirectReply(7, 0, 0, QByteArray(1, char(typeCode)) + char(typeCode >> 8));
            return DirectReply(7, type, 0, type == 1 ? name : QByteArray("v1.0"));
        case 4: {
            const quint32 code = GetLe32(UBytes(data));
            return code == accessCode ? DirectReply(4, 0, 0) : DirectReply(0x84, 0, 0, Hex("FF"));
        }
        case 2: {
            const auto it = records.find({type, index});
            // A record that was never written reads as four zero bytes, not as a refusal, so a
            // read of the whole configuration completes with an empty record map.
            return DirectReply(2, type, index, it == records.end() ? QByteArray(4, '\0') : it->second);
        }
        case 1:
            if (refuseWrites)
                return DirectReply(0x81, type, index, Hex("FF"));
            // Reached only when writes are accepted; a refused write leaves the stored record as
            // it was.
            records[{type, index}] = data;
            return DirectReply(1, type, index);
        default:
            return DirectReply(cmd | 0x80, type, index, Hex("FF"));
        }
    }
};


// A minimal page that counts the calls made by the engine and queues just two reads or one write,
// which keeps the expected request lists short.
struct TestPage : TDevicePage
{
    explicit TestPage(TSessionEngine* main) : TDevicePage(main) {}
    std::map<int, QByteArray> stored;
    int initDefaults = 0, reads = 0, writes = 0;
    void InitDefaults() override { ++initDefaults; }
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override
    {
        // The key joins both numbers: type 63, index 0 is stored under 63 * 256 + 0 = 16128.
        stored[type * 256 + index] = QByteArray(reinterpret_cast<const char*>(data), count);
        // The page passes the serial number on to the engine, and the serial number checks in
        // these tests rest on this call. Four bytes are needed because the number is read as a
        // little-endian 32-bit value.
        if (type == 17 && count >= 4) {
            Main()->DeviceInfo.SetSerial(GetLe32(data));
            Main()->SerialReceived(GetLe32(data));
        }
    }
    // The two queued reads appear as 02 3F 00 and 02 40 00 at the end of a full read, since 63 is
    // 3F and 64 is 40. They are queued between BeginReadAll and StartTransfer.
    void ReadAll() override
    {
        ++reads;
        Main()->BeginReadAll();
        Main()->QueueReadParam(63, 0);
        Main()->QueueReadParam(64, 0);
        Main()->StartTransfer();
    }
    void WriteAll() override
    {
        ++writes;
        Main()->BeginWriteAll();
        const quint8 sys[5] = {1, 2, 3, 4, 5};
        Main()->QueueWriteParam(sys, 5, 63, 0);
        Main()->StartTransfer();
    }
};

// Joins the engine, the fake device and the test page. The page class is registered under a real
// class name, so the engine creates a TestPage through its ordinary model table.
struct Session : EngineFixture
{
    FakeDevice device;
    Session()
    {
        TModelTable::RegisterPageClass("TVarskVyr_GSM", [](TSessionEngine* m) { return new TestPage(m); });
        engine.IOUnit->TestSink = [this](const QByteArray& bytes) {
            written.append(bytes);
            // Five bytes go: one in front and four behind. A 12-byte identifier write, for
            // example, leaves the 7 bytes from D0 to the end of the data.
            const QByteArray request = bytes.mid(1, bytes.size() - 5);  // no ESC, CRC, 00 00
            device.requests << request;
            if (device.silentFor > 0) {
                --device.silentFor;
                return;
            }
            const QByteArray reply = device.Answer(request);
            // The reply waits for the next turn of the event loop, so the engine has left its
            // sending code before the answer arrives. It also means nothing is answered while a
            // test runs without spinning the loop.
            QTimer::singleShot(0, &engine, [this, reply] { Deliver(reply); });
        };
        ui.DefaultAccessCode = QString("1234");
    }
    // The registration is static and outlives the fixture, so the factory for the test page is
    // taken out again here.
    ~Session() override { TModelTable::RegisterPageClass("TVarskVyr_GSM", nullptr); }
    // Gives null when there is no page or when the page is of another class, so tests assert on it
    // before using it.
    TestPage* Page() { return dynamic_cast<TestPage*>(engine.CurrentPage()); }
    // Reduces each request to command, type and index, leaving out the length and data.
    QList<QByteArray> Commands() const
    {
        QList<QByteArray> out;
        for (const QByteArray& r : device.requests)
            out << r.mid(2, 3);
        return out;
    }
};
}  // namespace

TEST_F(Session, ReadQueuesIdentityLoginIdentityThenThePageReads)
{
    // Read low byte first, 39 30 00 00 is 0x3039, which is 12345.
    device.records[{17, 0}] = Hex("39 30 00 00");  // serial 12345
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    EXPECT_EQ(ui.AccessPrompts, 1);
    const QList<QByteArray> expected = {
        Hex("07 00 00"), Hex("04 00 00"), Hex("07 00 00"),  // identity, login, identity
        Hex("02 11 00"), Hex("07 01 00"), Hex("07 02 00"), Hex("07 03 00"), Hex("02 12 00"), Hex("02 13 00"),
        Hex("02 3F 00"), Hex("02 40 00"),
    };
    EXPECT_EQ(Commands(), expected);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Page()->TypeCode, 52);
    EXPECT_EQ(Page()->reads, 1);
    EXPECT_EQ(engine.DeviceInfo.TypeCode(), 52);
    EXPECT_EQ(engine.DeviceInfo.Name(), "Tovrin Vyr GSM");
    EXPECT_EQ(engine.LoadedSerial, 12345u);
    EXPECT_EQ(ui.TreeRebuilds, 1);
    EXPECT_TRUE(LogHas("___Старт сеанса связи с прибором"));
    EXPECT_TRUE(LogHas("Обнаружено устройство с кодом: 52"));
}

TEST_F(Session, ReadingTheSameModelAgainGivesAFreshPage)
{
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    // The QPointer turns null when the page is destroyed. Comparing addresses would prove less,
    // because a new page may be allocated where the old one was.
    QPointer<TDevicePage> first = engine.CurrentPage();
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1 && engine.CurrentPage(); }));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(ui.AccessPrompts, 1);  // the code is kept
}

TEST_F(Session, WriteToADeviceOfAnotherTypeIsRefused)
{
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    device.typeCode = 70;  // another device, same page class
    device.requests.clear();
    // The first read has already built the tree, so the refused write is checked against this
    // count and not against zero.
    const int rebuilds = ui.TreeRebuilds;
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    EXPECT_EQ(ui.Messages.last(), "Произвести запись невозможно, так как тип подключенного\n"
                                  "прибора отличается от указанного в конфигурации!");
    // Byte 2 is the command, and 1 is a write. Logins and identity requests may still appear in
    // the list.
    for (const QByteArray& r : device.requests)
        EXPECT_NE(ByteAt(r, 2), 1) << "no write may be sent";
    EXPECT_EQ(ui.TreeClears, 1);  // only the read before cleared the tree
    EXPECT_EQ(ui.TreeRebuilds, rebuilds);
}

TEST_F(Session, WriteToTheSameTypeRunsThePagesWriteAll)
{
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    device.requests.clear();
    engine.ActionSaveToDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    EXPECT_EQ(Page()->writes, 1);
    // The page wrote five bytes and six were stored: a payload of odd length is padded with a zero
    // to an even one.
    EXPECT_EQ(HexLine(device.records[{63, 0}]), "01 02 03 04 05 00 ");
    // The order differs from a read, which asks for the identity before it logs in.
    EXPECT_EQ(Commands().first(), Hex("04 00 00"));  // login, then identity
}

TEST_F(Session, CancelledAccessCodeLeavesNothingQueued)
{
    // Without a default answer the access code prompt counts as cancelled. The checks follow
    // without a wait, so the engine must be idle again by the time the call returns.
    ui.DefaultAccessCode.reset();
    engine.ActionLoadFromDeviceExecute();
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_TRUE(written.isEmpty());
    ui.AccessCodes.push_back(QString("abc"));
    engine.ActionLoadFromDeviceExecute();
    EXPECT_EQ(ui.Messages.last(), "Указан некорректный пароль!");
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    // An editor whose values are refused blocks the session too.
    ui.ApplyResult = false;
    // With a code already set, the refused editor values are what stops the write, not a missing
    // access code.
    engine.AccessCode = 1234;
    EXPECT_FALSE(engine.BeginSingleWrite());
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(engine.IdleFlag(), 1);
}

TEST_F(Session, SingleWritesCheckTheSerialNumber)
{
    device.records[{17, 0}] = Hex("01 00 00 00");
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    // Another device of the same type is attached now.
    device.records[{17, 0}] = Hex("02 00 00 00");
    device.requests.clear();
    // A single write is made in three steps: begin, queue the records, run the queue. The begin
    // step puts the login and the checks ahead of the record, which lets a wrong device be noticed
    // before the record is sent.
    ASSERT_TRUE(engine.BeginSingleWrite());
    const quint8 rec[5] = {9, 9, 9, 9, 9};
    engine.QueueWriteParam(rec, 5, 63, 0);
    engine.RunQueue();
    // Waits for the question and not for the idle flag, since the question is what a differing
    // serial number leads to.
    ASSERT_TRUE(WaitUntil([&] { return !ui.Questions.isEmpty(); }));
    EXPECT_EQ(ui.Questions.last(), "Обнаружен прибор c серийным номером: 2\nОбновить конфигурацию?");
    // Gives a write that was wrongly left in the queue time to go out before the requests are
    // examined.
    Spin(20);
    for (const QByteArray& r : device.requests)
        EXPECT_NE(ByteAt(r, 2), 1) << "no write may reach the other device";
    // The edited values did not reach a device, so the editor is marked as modified again, while
    // the loaded serial number moves on to the new device's 2.
    EXPECT_EQ(ui.EditorModifiedMarks, 1);
    EXPECT_EQ(engine.LoadedSerial, 2u);
}

// The single write's outcome: refused for a device of another type before
// anything is written, a refused record named, a device that does not tell
// its type written nothing; only a write the device took clears the
// unsaved mark.
TEST_F(Session, SingleWritesTellWhatBecameOfThem)
{
    device.records[{17, 0}] = Hex("01 00 00 00");
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    QList<std::pair<bool, QString>> ends;
    QObject::connect(&engine, &TSessionEngine::singleWriteEnded,
                     [&](bool written, const QString& why) { ends.append({written, why}); });
    // Runs one whole single write. The assertions inside return from this lambda only, so the
    // caller checks the number of recorded endings for itself before using the first one.
    const auto write = [&] {
        ends.clear();
        device.requests.clear();
        // Set before each write so that a cleared mark can only come from this write.
        engine.ChangesUnsaved = true;
        ASSERT_TRUE(engine.BeginSingleWrite());
        const quint8 rec[5] = {9, 9, 9, 9, 9};
        engine.QueueWriteParam(rec, 5, 63, 0);
        engine.RunQueue();
        ASSERT_TRUE(WaitUntil([&] { return !ends.isEmpty() && engine.IdleFlag() == 1; }));
        // Lets a second ending signal arrive if one is sent, so that the later check for exactly
        // one ending would catch it.
        Spin(10);
    };
    struct Case
    {
        const char* what;
        std::function<void()> device;
        bool written;
        QString why;
        QString message;
        QStringList refused;  // the records refused, with the device's answer
    };
    const QString typeMessage = "Произвести запись невозможно, так как тип подключенного\n"
                                "прибора отличается от указанного в конфигурации!";
    const Case cases[] = {
        {"taken", [&] {}, true, QString(), QString()},
        {"another type", [&] { device.typeCode = 9; }, false,
         "Тип подключенного прибора (9) отличается от указанного в конфигурации (52).", typeMessage},
        // A refused record is no reason of its own: the write's outcomes name it.
        {"a record refused", [&] { device.refuseWrites = true; }, false, QString(), QString(),
         {"63:0 Неверный формат команды"}},
        {"no type told", [&] { device.refuseIdentity = true; }, false,
         "Прибор ответил «Неверный формат команды» на запрос «Чтение идентификатора прибора».", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases change the shared device and do not restore it, so each pass starts again from
        // type 52 with nothing refused.
        device.typeCode = 52;
        device.refuseWrites = device.refuseIdentity = false;
        c.device();
        ui.Messages.clear();
        write();
        ASSERT_EQ(ends.size(), 1);
        EXPECT_EQ(ends[0].first, c.written);
        EXPECT_EQ(ends[0].second.toStdString(), c.why.toStdString());
        EXPECT_EQ(engine.ChangesUnsaved, !c.written);
        QStringList refused;
        // Each refusal is flattened to type, index and answer, for example "63:0" followed by the
        // text, so that the list can be compared as a whole.
        for (const TSessionEngine::TWriteOutcome& r : engine.RefusedWrites())
            refused << QString::number(r.Type) + ":" + QString::number(r.Index) + " " + r.Refusal;
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ((ui.Messages.isEmpty() ? QString() : ui.Messages.last()).toStdString(), c.message.toStdString());
        const bool wrote = std::any_of(device.requests.begin(), device.requests.end(),
                                       [](const QByteArray& r) { return ByteAt(r, 2) == 1; });
        // A refused record did go out on the link, so a write request is expected there although
        // the write failed. With another type or no type told, no write request may be seen.
        EXPECT_EQ(wrote, c.written || QString(c.what) == "a record refused");
    }
}

// Two writes begun before the first got its answers (an editor that moves
// records and then writes its own, or two quick applies) share one queue:
// each type check is the write's, never taken for a new identification that
// would reset the image and read the whole configuration again.
TEST_F(Session, SingleWritesQueuedTogetherStayWrites)
{
    device.records[{17, 0}] = Hex("01 00 00 00");
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    ASSERT_NE(Page(), nullptr);
    // The first read has already called these methods, so the checks below compare against counts
    // taken here.
    const int defaultsBefore = Page()->initDefaults, readsBefore = Page()->reads;
    QList<std::pair<bool, QString>> ends;
    QObject::connect(&engine, &TSessionEngine::singleWriteEnded,
                     [&](bool written, const QString& why) { ends.append({written, why}); });
    device.requests.clear();
    const quint8 first[5] = {1, 1, 1, 1, 1}, second[5] = {2, 2, 2, 2, 2};
    // The event loop does not run between the two writes, so no answer to the first can have
    // arrived when the second begins.
    ASSERT_TRUE(engine.BeginSingleWrite());
    engine.QueueWriteParam(first, 5, 63, 0);
    engine.RunQueue();
    ASSERT_TRUE(engine.BeginSingleWrite());
    engine.QueueWriteParam(second, 5, 64, 0);
    engine.RunQueue();
    ASSERT_TRUE(WaitUntil([&] { return !ends.isEmpty() && engine.IdleFlag() == 1; }));
    // The wait above is satisfied by the first ending with the engine idle; the extra turns let
    // late requests show up before the counts are checked.
    Spin(20);
    EXPECT_EQ(Page()->initDefaults, defaultsBefore);
    EXPECT_EQ(Page()->reads, readsBefore);
    // Five bytes are compared because the stored record has a sixth, the padding zero.
    EXPECT_EQ(device.records[std::make_pair(63, 0)].left(5), Hex("01 01 01 01 01"));
    EXPECT_EQ(device.records[std::make_pair(64, 0)].left(5), Hex("02 02 02 02 02"));
    // The type check 07 00 00 belongs to each write and is allowed. The name request 07 01 00 is
    // sent after the login in a full read, so its presence would mean the write had been taken for
    // one.
    for (const QByteArray& c : Commands())
        EXPECT_NE(c, Hex("07 01 00")) << "no identification read after the writes";
    ASSERT_FALSE(ends.isEmpty());
    // The last ending is the one checked, whether the two writes end separately or together.
    EXPECT_TRUE(ends.last().first) << ends.last().second.toStdString();
}

TEST_F(Session, FactoryServesTheTableAndRefusesTheRest)
{
    struct Case
    {
        int code;
        const char* message;
    };
    // The first two codes have messages of their own, while 0 and 200 get the general one with the
    // number filled in.
    const Case cases[] = {
        {44, "Этот прибор не имеет возможности конфигурирования с компьютера!"},
        {72, "Этот прибор нужно конфигурировать при помощи программы 'Wizcfg.exe'!"},
        {0, "Прибор с идентификатором :0 не поддерживается программой!"},
        {200, "Прибор с идентификатором :200 не поддерживается программой!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.CreateModelPage(c.code), nullptr);
        EXPECT_EQ(ui.Messages.last(), c.message);
    }
    EXPECT_EQ(TModelTable::ClassForCode(48), "TVarskVox");
    EXPECT_EQ(TModelTable::ClassForCode(23), TModelTable::ClassForCode(22));
    TDevicePage* page = engine.CreateModelPage(59);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TypeCode, 59);
    // The page has to be the engine's current one before a second request for code 59 can return
    // it.
    engine.SetPage(page);
    EXPECT_EQ(engine.CreateModelPage(59), page);  // reused
    TDevicePage* other = engine.CreateModelPage(70);
    EXPECT_NE(other, page);
    // This page was never handed to the engine, so the test deletes it.
    delete other;
}

TEST_F(Session, EveryCodeOfTheTableHasAClass)
{
    // The codes whose page classes are still waiting are refused like an
    // unsupported device until their family registers.
    for (int code : TModelTable::Codes())
        EXPECT_FALSE(TModelTable::ClassForCode(code).isEmpty()) << code;
    // Pins the size of the table: adding or dropping a code means changing this number too.
    EXPECT_EQ(TModelTable::Codes().size(), 41u);
}

TEST_F(Session, NewOfflineConfigurationInheritsNothing)
{
    // Leftovers of an earlier device, set so that a new configuration that kept them would fail
    // the checks for zero below.
    engine.DeviceInfo.SetSerial(999);
    engine.DeviceInfo.SetSystemId(0x1234);
    QString panel;
    QObject::connect(&engine, &TSessionEngine::namePanelChanged, [&](const QString& t) { panel = t; });
    engine.CreateDeviceItemClick(70);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0u);
    EXPECT_EQ(engine.DeviceInfo.SystemId(), 0);
    EXPECT_EQ(engine.DeviceInfo.TypeCode(), 70);
    EXPECT_EQ(engine.DeviceInfo.Name(), "Tovrin Vyr GSM");
    // The panel shows the serial number with ten digits, so zero becomes ten zeros.
    EXPECT_EQ(panel, "Tovrin Vyr GSM <0000000000>");
    EXPECT_EQ(Page()->initDefaults, 1);
    EXPECT_EQ(ui.TreeRebuilds, 1);
}

TEST_F(Session, ClockAndIdentifierBytes)
{
    // Setting the code directly lets the write log in without a prompt or an earlier read.
    engine.AccessCode = 1234;
    engine.BeginWriteTime();
    // The clock of the computer is written as seconds, minutes, hours, 0, day, month, year - 2000.
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    ASSERT_GE(device.requests.size(), 2);
    // Request 0 is the login, so the write is request 1. Its length 0C is four plus eight data
    // bytes: the seven of the clock and one pad.
    const QByteArray write = device.requests[1];
    EXPECT_EQ(HexLine(write.left(5)), "D0 0C 01 19 00 ");
    EXPECT_EQ(ByteAt(write, 8), 0);
    EXPECT_EQ(ByteAt(write, 12), 0);  // the pad
    // Read back at once: login and a read of type 25.
    ASSERT_EQ(device.requests.size(), 4);
    EXPECT_EQ(HexLine(device.requests[3]), "D0 04 02 19 00 ");

    // A fixed moment makes the bytes predictable, which the computer's clock does not: 7:08:09
    // gives 09 08 07, then 00, then 05 03 for 5 March and 1A for 2026 - 2000 = 26.
    const auto record = DeviceTimeRecord::Encode(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    QByteArray frame = BuildDirectFrame(*MakeRequest(1, record.data(), 7, 25, 0));
    // The built frame ends with its checksum; the two closing zero bytes are added here to compare
    // the full form on the wire.
    EXPECT_EQ(HexLine(frame + QByteArray(2, '\0')), "1B D0 0C 01 19 00 09 08 07 00 05 03 1A 00 BB 4A 00 00 ");

    device.requests.clear();
    ui.Texts.push_back(QString("65535"));
    engine.BeginWriteID();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    // Login and write only: unlike the clock, the identifier is not read back.
    ASSERT_EQ(device.requests.size(), 2);
    EXPECT_EQ(OnWire(device.requests[1]), Hex("1B D0 06 01 1A 00 FF FF 09 FC 00 00"));
    EXPECT_EQ(engine.DeviceInfo.SystemId(), 65535);
    // The first two values lie just outside the range 1 to 65535 and the third is not a number.
    // The message is expected without a wait, so the input is refused before any exchange.
    for (const char* bad : {"0", "65536", "abc"}) {
        ui.Texts.push_back(QString(bad));
        engine.BeginWriteID();
        EXPECT_EQ(ui.Messages.last(), "Идентификатор системы должен быть числом\nв диапазоне '1-65535'!");
    }
}

TEST_F(Session, AccessCodeChangesOnlyAfterTheDeviceAcceptedIt)
{
    engine.AccessCode = 1234;
    ui.Texts.push_back(QString("999999999"));
    engine.BeginWriteAccessCode();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    EXPECT_EQ(engine.AccessCode, 999999999u);
    // 999999999 is 0x3B9AC9FF, sent low byte first. The type 25 in the header is hexadecimal for
    // 37.
    EXPECT_EQ(HexLine(device.requests[1]), "D0 08 01 25 00 FF C9 9A 3B ");

    // A refused write keeps the old code.
    device.accessCode = 999999999;
    device.records.clear();
    ui.Texts.push_back(QString("5"));
    // Replaces the fixture's sink: logins are still answered by the device, every write is
    // refused, and requests are no longer recorded.
    engine.IOUnit->TestSink = [this](const QByteArray& bytes) {
        const QByteArray request = bytes.mid(1, bytes.size() - 5);
        const QByteArray reply = ByteAt(request, 2) == 1 ? DirectReply(0x81, 37, 0, Hex("FF")) : device.Answer(request);
        QTimer::singleShot(0, &engine, [this, reply] { Deliver(reply); });
    };
    engine.BeginWriteAccessCode();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    EXPECT_EQ(engine.AccessCode, 999999999u);
    ASSERT_FALSE(ui.Messages.isEmpty());
    EXPECT_EQ(ui.Messages.last(), "Прибор не принял запись.");
    // One above the largest code allowed.
    ui.Texts.push_back(QString("1000000000"));
    engine.BeginWriteAccessCode();
    EXPECT_EQ(ui.Messages.last(), "Код доступа должен быть числом\nв диапазоне '1-999999999'!");
}

TEST_F(Session, RefusedIdentifierAndRemoteCodeWritesAreNotReportedAsWritten)
{
    engine.AccessCode = 1234;
    engine.LogShown = true;
    QStringList log;
    QObject::connect(&engine, &TSessionEngine::logLine, [&](const QString& line) { log << line; });
    // A copy of the fixture's sink, put back at the end to show that the same call succeeds once
    // the device accepts writes.
    const auto accepting = engine.IOUnit->TestSink;
    // The device refuses every write.
    engine.IOUnit->TestSink = [this](const QByteArray& bytes) {
        const QByteArray request = bytes.mid(1, bytes.size() - 5);
        const QByteArray reply = ByteAt(request, 2) == 1
                                     ? DirectReply(0x81, ByteAt(request, 3), 0, Hex("FF"))
                                     : device.Answer(request);
        QTimer::singleShot(0, &engine, [this, reply] { Deliver(reply); });
    };
    const quint16 id = engine.DeviceInfo.SystemId();
    // The new identifier must differ from the present one, or an unchanged value would not prove
    // that the refused write was ignored.
    ui.Texts.push_back(QString(id == 4321 ? "4322" : "4321"));
    engine.BeginWriteID();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    EXPECT_EQ(engine.DeviceInfo.SystemId(), id);
    ASSERT_FALSE(ui.Messages.isEmpty());
    EXPECT_EQ(ui.Messages.last(), "Прибор не принял запись.");
    EXPECT_FALSE(log.join('\n').contains("Записан идентификатор системы"));

    // Cleared so that the comparison below, which expects exactly one message, sees the remote
    // code write alone.
    ui.Messages.clear();
    engine.ChangeRemoteCode(12345);
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    EXPECT_EQ(ui.Messages, QStringList{"Прибор не принял запись."});
    EXPECT_FALSE(log.join('\n').contains("Записан идентификатор системы"));

    // An accepted write still says so, without a message.
    engine.IOUnit->TestSink = accepting;
    ui.Messages.clear();
    log.clear();
    engine.ChangeRemoteCode(12345);
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1; }));
    EXPECT_TRUE(ui.Messages.isEmpty());
    // The remote code write logs the same text as the identifier write, so the log must be emptied
    // before each check.
    EXPECT_TRUE(log.join('\n').contains("Записан идентификатор системы"));
}

// A busy or CRC-error answer is sent again: a code or identifier write that
// the device then takes is taken, not reported as refused.
TEST_F(Session, ACodeWriteAnsweredBusyThenTakenIsTaken)
{
    engine.AccessCode = 1234;
    engine.LogShown = true;
    QStringList log;
    QObject::connect(&engine, &TSessionEngine::logLine, [&](const QString& line) { log << line; });
    for (const quint8 answer : {quint8(0x08), quint8(0x09)}) {
        SCOPED_TRACE(int(answer));
        // Counts write requests only: the increment stands behind the test for command 1, so
        // logins do not disturb the alternation. Writes 0 and 2 are turned away, 1 and 3 reach the
        // device.
        int writes = 0;
        engine.IOUnit->TestSink = [this, answer, &writes](const QByteArray& bytes) {
            const QByteArray request = bytes.mid(1, bytes.size() - 5);
            // The first write of each exchange: "81 <type> 00 <answer>".
            const QByteArray reply = ByteAt(request, 2) == 1 && writes++ % 2 == 0
                                         ? DirectReply(0x81, ByteAt(request, 3), 0, QByteArray(1, char(answer)))
                                         : device.Answer(request);
            QTimer::singleShot(0, &engine, [this, reply] { Deliver(reply); });
        };
        ui.Messages.clear();
        log.clear();
        ui.Texts.push_back(QString("777"));
        engine.BeginWriteID();
        // The count shows that the write was sent twice, once turned away and once taken; the idle
        // flag alone would not tell that a resend took place.
        ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1 && writes == 2; }, 5000));
        EXPECT_EQ(engine.DeviceInfo.SystemId(), 777);
        EXPECT_TRUE(log.join('\n').contains("Записан идентификатор системы"));

        ui.Texts.push_back(QString("24680"));
        engine.BeginWriteAccessCode();
        ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1 && writes == 4; }, 5000));
        EXPECT_EQ(engine.AccessCode, 24680u);
        EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
        // The next pass logs in with the new code, which the fake device does not adopt by itself.
        device.accessCode = 24680;
    }
}

TEST_F(Session, StartTransferWritesAKnownSystemIdentifier)
{
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1 && engine.CurrentPage(); }));
    // Both bytes known: the transfer starts with the identifier, low byte
    // first, and the device takes it.
    engine.DeviceInfo.SetSystemId(0x0102);
    device.requests.clear();
    // StartTransfer is called here outside a full read or write, so the test marks the engine busy
    // by hand.
    engine.SetIdleFlag(0);
    engine.StartTransfer();
    // Checked without a wait: the first request leaves within StartTransfer itself.
    ASSERT_FALSE(device.requests.isEmpty());
    EXPECT_EQ(HexLine(device.requests[0]), "D0 06 01 1A 00 02 01 ");
    // Completion is judged by an empty queue and a stopped response timer, not by the idle flag.
    ASSERT_TRUE(WaitUntil([&] { return engine.ConfigQueue.IsEmpty() && !engine.ResponseTimerActive(); }));
    EXPECT_EQ((device.records[{26, 0}]), Hex("02 01"));

    // 0x0100 is a nonzero identifier, 256, but its low byte is 00, and both bytes have to be
    // nonzero for the transfer to include it.
    engine.DeviceInfo.SetSystemId(0x0100);  // a zero low byte is not written
    device.requests.clear();
    engine.SetIdleFlag(0);
    engine.StartTransfer();
    Spin(20);
    // Looks at the type byte, so neither a write nor a read of type 26 may appear.
    for (const QByteArray& r : device.requests)
        EXPECT_NE(ByteAt(r, 3), 26);
}

TEST(ModelTable, EveryCodeHasItsPage)
{
    // Needed because the tests above remove the registration of their page class when they end,
    // and the table is shared by the whole process.
    RegisterAllPages();
    QStringList waiting;
    for (int code : TModelTable::Codes())
        if (!TModelTable::IsRegistered(TModelTable::ClassForCode(code)))
            waiting << QString::number(code);
    EXPECT_TRUE(waiting.isEmpty()) << "no page for the types " << waiting.join(' ').toStdString();
}
