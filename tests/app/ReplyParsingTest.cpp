#include "EngineFixture.h"

#include "protocol/LogMask.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace {
struct Parsing : EngineFixture
{
    Parsing()
    {
        engine.AccessCode = 1234;
        engine.SetIdleFlag(0);
    }
    // Queues reads of the given types and sends the first.
    void StartReads(std::initializer_list<int> types)
    {
        for (int t : types)
            engine.QueueReadParam(quint8(t), 0);
        engine.SendNext();
    }
};

struct RecordingPage : TDevicePage
{
    using TDevicePage::TDevicePage;
    QList<QPair<int, QByteArray>> replies;
    int missingToQueue = 0;
    int requestMissingCalls = 0;
    void OnParamReply(const quint8* data, int count, quint8 type, quint8) override
    {
        replies.append({type, QByteArray(reinterpret_cast<const char*>(data), count)});
    }
    int RequestMissing() override
    {
        ++requestMissingCalls;
        for (int i = 0; i < missingToQueue; ++i)
            Main()->QueueReadParam(5, quint8(i));
        return missingToQueue;
    }
};
}  // namespace

TEST_F(Parsing, ReadIsFramedAndTheReplyTakesTheQueueStep)
{
    StartReads({17, 9});
    EXPECT_EQ(HexLine(TakeWritten()), "1B D0 04 02 11 00 1D 4B 00 00 ");
    Deliver(DirectReply(2, 17, 0, Hex("01 02 03 04")));
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    EXPECT_EQ(TakeWritten(), OnWire(MakeShortRequest(2, 9, 0)));
    EXPECT_TRUE(LogHas("CFG++>>Чтение параметра 'Серийный номер объектового'[0]...OK"));
    bool ran = false;
    engine.OnQueueEmpty = [&] { ran = true; };
    Deliver(DirectReply(2, 9, 0));
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(Parsing, SplitMergedGarbageAndBadCrc)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    StartReads({17, 18, 19, 25});
    TakeWritten();
    const QByteArray first = DirectReply(2, 17, 0, Hex("AA"));
    // Split: the first part stays in the buffer until the rest arrives.
    Deliver(first.left(4));
    EXPECT_TRUE(page->replies.isEmpty());
    Deliver(first.mid(4));
    ASSERT_EQ(page->replies.size(), 1);
    // Garbage ahead of the next frame, then two replies merged in one delivery.
    Deliver(Hex("00 55 D0 1B") + DirectReply(2, 18, 0, Hex("BB")) + DirectReply(2, 19, 0, Hex("CC")));
    ASSERT_EQ(page->replies.size(), 3);
    EXPECT_EQ(page->replies[1].first, 18);
    EXPECT_EQ(page->replies[2].first, 19);
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    // A wrong CRC changes nothing: the head waits for the time-out.
    QByteArray bad = DirectReply(2, 25, 0, Hex("DD"));
    bad[bad.size() - 1] = char(bad.at(bad.size() - 1) ^ 0x01);
    TakeWritten();
    Deliver(bad);
    EXPECT_EQ(page->replies.size(), 3);
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(Parsing, LengthBytesAreBoundedByTheBytesPresent)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    StartReads({5, 6});
    TakeWritten();
    // A length byte below 4 is skipped; the frame behind it is handled.
    Deliver(Hex("1B D0 02 02 05") + DirectReply(2, 5, 0, Hex("01")));
    ASSERT_EQ(page->replies.size(), 1);
    // 127 data bytes and a pad: the length byte 0x84 is read unsigned.
    const QByteArray big(128, '\x42');
    Deliver(DirectReply(2, 6, 0, big));
    ASSERT_EQ(page->replies.size(), 2);
    EXPECT_EQ(page->replies[1].second.size(), 128);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
}

TEST_F(Parsing, TypeAbove110IsLoggedAndSkipped)
{
    StartReads({5});
    TakeWritten();
    Deliver(DirectReply(2, 111, 0));
    EXPECT_TRUE(LogHas("ОШИБКА:Некорректный тип параметра-0x6F"));
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
}

TEST_F(Parsing, BusyIsResentAfter200msAndCrcErrorAfter100ms)
{
    struct Case
    {
        quint8 code;
        int wait;
    };
    for (const Case c : {Case{8, 200}, Case{9, 100}}) {
        engine.ClearConfigQueue();
        StartReads({5});
        TakeWritten();
        QElapsedTimer clock;
        clock.start();
        Deliver(DirectReply(0x82, 5, 0, QByteArray(1, char(c.code))));
        EXPECT_EQ(engine.ConfigQueue.Count(), 1);
        EXPECT_TRUE(written.isEmpty());
        ASSERT_TRUE(WaitUntil([&] { return !written.isEmpty(); }, 2000));
        EXPECT_GE(clock.elapsed(), c.wait - 10) << int(c.code);
        EXPECT_LT(clock.elapsed(), c.wait + 150) << int(c.code);
        EXPECT_EQ(TakeWritten(), OnWire(MakeShortRequest(2, 5, 0)));
        // The resend's answer: the request has its answer, nothing waits.
        Deliver(DirectReply(2, 5, 0));
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    }
}

namespace {
// What the engine made of two record writes (type 26, indexes 0 and 1), the
// first answered with the failure bit and the code 0 ("<ОК>"), the second
// refused: the first is taken, only the second is a refusal, in every list
// that counts refusals.
void ExpectOnlyTheSecondRefused(const TSessionEngine& engine, const QStringList& refusedSignals)
{
    EXPECT_EQ(engine.FailedReplies, 1);
    ASSERT_EQ(engine.RefusedWrites().size(), 1);
    EXPECT_EQ(engine.RefusedWrites()[0].Index, 1);
    ASSERT_EQ(engine.TakenWrites().size(), 1);
    EXPECT_EQ(engine.TakenWrites()[0].Index, 0);
    EXPECT_TRUE(engine.RefusalOf(CmdWriteParam, 26, 0).isEmpty());
    EXPECT_EQ(engine.RefusalOf(CmdWriteParam, 26, 1), "Неверный формат команды");
    EXPECT_EQ(refusedSignals, QStringList{"Неверный формат команды"});
}

void QueueTwoWrites(TSessionEngine& engine)
{
    const quint8 data[2] = {1, 2};
    engine.QueueWriteParam(data, 2, 26, 0);
    engine.QueueWriteParam(data, 2, 26, 1);
    engine.SendNext();
}
}  // namespace

// The code 0 in a failure reply reads "<ОК>": the log line says so, and the
// write counts as taken.
TEST_F(Parsing, AFailureReplyWithCodeZeroRefusesNothing)
{
    QStringList refused;
    QObject::connect(&engine, &TSessionEngine::requestRefused,
                     [&](const QByteArray&, const QString& answer) { refused << answer; });
    QueueTwoWrites(engine);
    Deliver(DirectReply(0x81, 26, 0, Hex("00")));
    Deliver(DirectReply(0x81, 26, 1, Hex("FF")));
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_TRUE(LogHas("Запись параметра 'Идентификатор системы'[0]...<ОК>")) << log.join('\n').toStdString();
    ExpectOnlyTheSecondRefused(engine, refused);
}

TEST_F(Parsing, WrongAccessCodeShowsItsMessageOnceAndEmptiesTheQueue)
{
    engine.QueueLogin();
    engine.QueueReadInfo(0);
    engine.SendNext();
    TakeWritten();
    Deliver(DirectReply(0x84, 0, 0, Hex("FF")));
    EXPECT_EQ(ui.Messages, QStringList{"Введен некорректный код доступа!"});
    EXPECT_EQ(ui.Beeps, 1);
    EXPECT_EQ(engine.AccessCode, 0u);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_FALSE(engine.ResponseTimerActive());
}

TEST_F(Parsing, FailedReadOfAnotherTypeIsNoBulkEnd)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    engine.RereadMode = true;
    StartReads({5, 6});
    TakeWritten();
    Deliver(DirectReply(0x82, 5, 1, Hex("13")));
    EXPECT_EQ(page->requestMissingCalls, 0);
    EXPECT_TRUE(engine.RereadMode);
}

TEST_F(Parsing, BulkEndQueuesMissingReadsAndSendsTheFirstOnce)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    page->missingToQueue = 3;
    engine.RereadMode = true;
    StartReads({96});
    TakeWritten();
    Deliver(DirectReply(0x82, 96, 1, Hex("13")));
    EXPECT_EQ(page->requestMissingCalls, 1);
    EXPECT_FALSE(engine.RereadMode);
    EXPECT_EQ(engine.ConfigQueue.Count(), 3);
    EXPECT_EQ(TakeWritten(), OnWire(MakeShortRequest(2, 5, 0)));
    ASSERT_TRUE(engine.OnQueueEmpty);
    EXPECT_EQ(engine.ProgressMax(), 3);
}

TEST_F(Parsing, BulkEndWithNothingMissingEndsTheRead)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    engine.RereadMode = true;
    StartReads({96});
    TakeWritten();
    Deliver(DirectReply(0x82, 96, 1, Hex("13")));
    EXPECT_EQ(ui.TreeRebuilds, 1);
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_TRUE(written.isEmpty());
    // Index 0: the device asks for the transfer request again.
    engine.SetIdleFlag(0);
    engine.RereadMode = true;
    StartReads({96});
    TakeWritten();
    Deliver(DirectReply(0x82, 96, 0, Hex("13")));
    EXPECT_EQ(TakeWritten(), OnWire(MakeShortRequest(2, 96, 1)));
}

TEST_F(Parsing, RemoteNodeReplySplitAcrossDeliveriesIsKept)
{
    QList<QByteArray> replies;
    engine.RemoteNodeReplyHandler = [&](const quint8* r, int n) {
        replies << QByteArray(reinterpret_cast<const char*>(r), n);
    };
    QByteArray request = MakeShortRequest(0x01, 0x00, 0x00);
    request[0] = char(kRemoteNodeChannel);
    engine.ConfigQueue.Append(request);
    engine.SendNext();
    TakeWritten();
    QByteArray reply = DirectReply(0x01, 0x22, 0x33, Hex("44 55"));
    reply[1] = char(kRemoteNodeChannel);
    Deliver(reply.left(5));
    EXPECT_TRUE(replies.isEmpty());
    Deliver(reply.mid(5));
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(HexLine(replies[0]), "06 01 22 33 44 55 ");
}

TEST_F(Parsing, SilentDeviceGetsTenFramesThenTheSessionEnds)
{
    engine.ResponseTimeout = 20;
    StartReads({5});
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 3000));
    const QByteArray one = OnWire(MakeShortRequest(2, 5, 0));
    EXPECT_EQ(written, one.repeated(10));
    EXPECT_EQ(ui.Messages, QStringList{"Нет ответа от прибора. Сеанс связи будет завершен!"});
    EXPECT_EQ(engine.AccessCode, 0u);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(engine.IdleFlag(), 1);
    Spin(60);
    EXPECT_EQ(ui.Messages.size(), 1);
}

TEST_F(Parsing, AReplyResetsTheRetries)
{
    engine.ResponseTimeout = 20;
    StartReads({5, 6});
    ASSERT_TRUE(WaitUntil([&] { return written.size() >= 3 * 10; }));  // three transmissions
    written.clear();
    Deliver(DirectReply(2, 5, 0));
    EXPECT_EQ(engine.RetryCount, 0);
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 3000));
    EXPECT_EQ(written, OnWire(MakeShortRequest(2, 6, 0)).repeated(10));
}

TEST_F(Parsing, ResendWithoutAccessCodeEndsTheSession)
{
    engine.ResponseTimeout = 20;
    StartReads({5});
    engine.AccessCode = 0;
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 1000));
    EXPECT_EQ(ui.Messages, QStringList{"Нет ответа от прибора. Сеанс связи будет завершен!"});
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
}

TEST_F(Parsing, RereadWaitsSixPeriodsThenRequestsWhatIsMissing)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    engine.ResponseTimeout = 10;
    engine.RereadMode = true;
    StartReads({96});
    TakeWritten();
    ASSERT_TRUE(WaitUntil([&] { return page->requestMissingCalls > 0; }));
    EXPECT_TRUE(written.isEmpty());  // the waiting periods send nothing
    // Nothing missing: the read ends instead of leaving the window busy.
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_FALSE(engine.RereadMode);
    EXPECT_EQ(ui.TreeRebuilds, 1);
}

TEST_F(Parsing, TimeoutSearchesPortsOnlyOnTheAutomaticComLink)
{
    engine.ResponseTimeout = 10;
    engine.AutoPort = true;
    engine.DirectFraming = false;  // e.g. the adaptor link
    engine.PortName = "USB";
    StartReads({5});
    Spin(40);
    EXPECT_EQ(engine.PortName, "USB");
    engine.ActionStopExecute();
}

namespace {
QByteArray NetReply(int source, quint8 command, quint8 type, quint8 index, const QByteArray& data = {})
{
    QByteArray payload(2, '\0');
    payload.append(char(4 + data.size()));
    payload.append(char(command));
    payload.append(char(type));
    payload.append(char(index));
    payload.append(data);
    NetFrameHeader h;
    h.firstHop = quint16(source);
    h.destination = 4095;
    h.source = quint16(source);
    h.port = PortConfig;
    h.frameClass = 1;
    return BuildNetFrame(h, payload);
}

struct Network : EngineFixture
{
    QList<QByteArray> sent;
    struct Sink : TFrameLink
    {
        QList<QByteArray>* out;
        void Send(const QByteArray& f) override { out->append(f); }
    } sink;
    Network()
    {
        sink.out = &sent;
        engine.DirectFraming = false;
        engine.PortName = "USB";
        engine.UsbLink = &sink;
        engine.RemoteInfo.ObjectNumber = 5;
        engine.RemoteInfo.ConfiguratorAddress = 4095;
        engine.AccessCode = 77;
        engine.SetIdleFlag(0);
        engine.NetSendWait = 5;
        engine.BusyWait = 5;
    }
    void Receive(const QByteArray& frame) { engine.CollectUsbFrames({frame}); }
};
}  // namespace

TEST_F(Network, LoginFrameToTheSelectedObject)
{
    engine.QueueLogin();
    engine.SendNext();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(HexLine(sent[0].left(20)), "A5 A5 05 00 05 00 FF 0F 2F 0A 00 00 08 04 00 00 4D 00 00 00 ");
}

TEST_F(Network, RepliesOfOtherObjectsAreIgnored)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    engine.QueueReadParam(5, 0);
    engine.SendNext();
    Receive(NetReply(6, 2, 5, 0, Hex("01")));
    EXPECT_TRUE(LogHas("Игнорирован пакет конфигурации для: 6"));
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    Receive(NetReply(5, 2, 5, 0, Hex("01")));
    EXPECT_EQ(page->replies.size(), 1);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
}

TEST_F(Network, AnswerCodes)
{
    engine.QueueReadParam(5, 0);
    engine.QueueReadParam(6, 0);
    engine.SendNext();
    sent.clear();
    Receive(NetReply(5, 0x82, 5, 0, Hex("FF")));
    EXPECT_TRUE(LogHas("<<...Неверный формат команды"));
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    ASSERT_TRUE(WaitUntil([&] { return sent.size() == 1; }));
    // Busy keeps the head and sends it again after the waits.
    Receive(NetReply(5, 0x82, 6, 0, Hex("08")));
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    ASSERT_TRUE(WaitUntil([&] { return sent.size() == 2; }));
    EXPECT_EQ(sent[0], sent[1]);
    // Blocked code: the exchange ends.
    bool ran = false;
    engine.OnQueueEmpty = [&] { ran = true; };
    Receive(NetReply(5, 0x82, 6, 0, Hex("16")));
    EXPECT_EQ(ui.Messages.last(), "Пароль заблокирован, ждите 3 мин...!");
    EXPECT_EQ(engine.AccessCode, 0u);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_FALSE(ran);
}

TEST_F(Network, AFailureReplyWithCodeZeroRefusesNothing)
{
    QStringList refused;
    QObject::connect(&engine, &TSessionEngine::requestRefused,
                     [&](const QByteArray&, const QString& answer) { refused << answer; });
    QueueTwoWrites(engine);
    Receive(NetReply(5, 0x81, 26, 0, Hex("00")));
    EXPECT_TRUE(LogHas("<<...<ОК>"));
    ASSERT_TRUE(WaitUntil([&] { return sent.size() == 2; }));
    Receive(NetReply(5, 0x81, 26, 1, Hex("FF")));
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    ExpectOnlyTheSecondRefused(engine, refused);
}

TEST_F(Network, WrongPasswordRebuildsTheQueueWithTheNewLogin)
{
    engine.QueueReadParam(5, 0);
    engine.QueueReadParam(6, 0);
    engine.SendNext();
    ui.AccessCodes.push_back(QString("4321"));
    Receive(NetReply(5, 0x82, 5, 0, Hex("15")));
    EXPECT_EQ(ui.Messages.last(), "Неправильный или устаревший пароль!");
    EXPECT_EQ(engine.AccessCode, 4321u);
    ASSERT_EQ(engine.ConfigQueue.Count(), 3);
    EXPECT_EQ(engine.ConfigQueue.At(0), MakeLoginRequest(4321));
    EXPECT_EQ(engine.ConfigQueue.At(1), MakeShortRequest(2, 5, 0));
}

TEST_F(Network, ShortAndOverlongPayloadsAreDropped)
{
    engine.QueueReadParam(5, 0);
    engine.SendNext();
    // A reply whose length byte claims more than the payload carries.
    QByteArray frame = NetReply(5, 2, 5, 0, Hex("01"));
    QByteArray payload = frame.mid(10, frame.size() - 12);
    payload[2] = char(0x40);
    NetFrameHeader h = NetFrameHeader::Decode(UBytes(frame) + 2);
    Receive(BuildNetFrame(h, payload));
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    // A frame cut short is incomplete and ignored.
    Receive(NetReply(5, 2, 5, 0, Hex("01")).left(12));
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
}

TEST_F(Network, ScrambledReplyIsDescrambled)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    engine.QueueReadParam(5, 0);
    engine.SendNext();
    QByteArray frame = NetReply(5, 2, 5, 0, Hex("11 22 33 44"));
    // The device scrambles from the first payload word with its seed.
    TScrambler device;
    device.ScramblerAddend = engine.Scrambler.ScramblerAddend;
    quint8* payload = UBytes(frame) + 10;
    const int words = (ByteAt(frame, 9) + 2) / 2;
    device.ScrambleWithSeed(0x5A5A, payload + 2, unsigned(words - 1));
    PutLe16(payload, 0x5A5A);
    Receive(frame);
    ASSERT_EQ(page->replies.size(), 1);
    EXPECT_EQ(HexLine(page->replies[0].second), "11 22 33 44 ");
}

TEST_F(Network, Announcements)
{
    QList<int> heard;
    engine.OnEcho = [&](int address, const QString& text) {
        heard << address;
        EXPECT_EQ(text, QString::number(address));
    };
    for (quint8 first : {0x18, 0x20, 0x00, 0x0F, 0x10, 0x1F}) {
        NetFrameHeader h;
        h.source = quint16(100 + first);
        h.port = PortControl;
        h.frameClass = 2;
        QByteArray payload(4, '\0');
        payload[0] = char(first);
        Receive(BuildNetFrame(h, payload));
    }
    EXPECT_EQ(heard, (QList<int>{100 + 0x00, 100 + 0x0F, 100 + 0x10, 100 + 0x1F}));
    EXPECT_TRUE(LogHas("ПУС: [131->0->0][порт:19][протокол:2]"));
}

// A device that answers only after its exchange was given up: its late
// replies answer nothing.  The configuration on screen stays as it was: no
// device is identified from them, no record is stored, nothing is sent.
TEST_F(Parsing, RepliesThatComeAfterTheExchangeWasGivenUpChangeNothing)
{
    engine.ResponseTimeout = 20;
    auto* page = new RecordingPage(&engine);
    page->TypeCode = 70;
    engine.SetPage(page);
    engine.DeviceInfo.SetTypeCode(70);
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 3000));
    ASSERT_EQ(engine.IdleFlag(), 1);
    written.clear();
    log.clear();

    // The identification's type code (67) and a record, as the device sends
    // them once it speaks again.
    Deliver(Hex("1B D0 06 07 00 00 43 00 28 44") + DirectReply(2, 17, 0, Hex("01 02 03 04")));
    Spin(60);
    EXPECT_EQ(engine.CurrentPage(), page);
    EXPECT_TRUE(page->replies.isEmpty());
    EXPECT_TRUE(written.isEmpty()) << HexLine(written).toStdString();
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_EQ(log.filter("когда запроса не было").size(), 2) << log.join('\n').toStdString();
    EXPECT_EQ(ui.Messages.size(), 1);
}

// Over the adaptor, as on the serial line: a request sent again after a
// time-out and answered twice has one answer, the second one takes nothing
// off the queue; an identity that comes after its exchange was given up
// identifies no device.
TEST_F(Network, EveryReplyIsTheAnswerToItsOwnRequestOnly)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    engine.QueueReadParam(5, 0);
    engine.QueueReadParam(6, 0);
    engine.SendNext();
    engine.EndTO();  // no answer in time: sent again
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], sent[1]);
    Receive(NetReply(5, 2, 5, 0, Hex("01")));
    ASSERT_TRUE(WaitUntil([&] { return sent.size() == 3; }));
    Receive(NetReply(5, 2, 5, 0, Hex("01")));
    EXPECT_TRUE(LogHas("Повторный ответ прибора на запрос, на который он уже ответил, не учтён."));
    EXPECT_EQ(engine.ConfigQueue.Count(), 1);
    EXPECT_EQ(page->replies.size(), 1);
    Receive(NetReply(5, 2, 6, 0, Hex("02")));
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    ASSERT_EQ(page->replies.size(), 2);
    EXPECT_EQ(page->replies[1].first, 6);

    // The identification given up after its ten transmissions.
    engine.DeviceInfo.SetTypeCode(70);
    engine.SetIdleFlag(0);
    engine.QueueReadInfo(InfoTypeCode);
    engine.SendNext();
    for (int i = 0; i < 10; ++i)
        engine.EndTO();
    ASSERT_TRUE(engine.ConfigQueue.IsEmpty());
    ASSERT_EQ(engine.IdleFlag(), 1);
    log.clear();
    Receive(NetReply(5, 7, InfoTypeCode, 0, Hex("43 00")));
    EXPECT_EQ(engine.DeviceInfo.TypeCode(), 70);
    EXPECT_EQ(engine.CurrentPage(), page);
    EXPECT_TRUE(LogHas("Ответ прибора пришёл, когда запроса не было, и не учтён."));
}

// A reply that arrives a byte at a time (a slow line) is logged once, when
// it is whole: during an exchange and after "Стоп" alike.
TEST_F(Parsing, AReplyInPiecesIsLoggedOnceWhole)
{
    auto* page = new RecordingPage(&engine);
    engine.SetPage(page);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        engine.SetIdleFlag(0);
        StartReads({5});
        if (stopped)
            engine.ActionStopExecute();
        log.clear();
        const QByteArray reply = DirectReply(2, 5, 0, QByteArray(20, '\x42'));
        // The user record's code is masked, as in any reply.
        for (qsizetype i = 0; i < reply.size(); ++i)
            Deliver(reply.mid(i, 1));
        EXPECT_EQ(log.filter(QRegularExpression("^<<")), QStringList{"<<" + LogMask::MaskedHexLine(reply)});
        EXPECT_EQ(log.filter("когда запроса не было").size(), stopped ? 1 : 0) << log.join('\n').toStdString();
        EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
    }
    EXPECT_EQ(page->replies.size(), 1);
}

// A remote node's reply on a slow line, a byte at a time, is logged once too.
// The frame as the relay simulator sent it: a status reply with the failure
// bit (ESC, D1, length 7, control 8A, request 0x000B, address 0, code 4, CRC).
TEST_F(Parsing, ARemoteNodesReplyInPiecesIsLoggedOnceWhole)
{
    engine.IOUnit->OnData = [this](TIOUnit* s, QByteArray& b) { engine.ParseRemoteReply(s, b); };
    const QByteArray reply = Hex("1B D1 07 8A 0B 00 00 00 04 7C EA");
    for (qsizetype i = 0; i < reply.size(); ++i)
        Deliver(reply.mid(i, 1));
    const QStringList received = log.filter(QRegularExpression("^<<"));
    ASSERT_EQ(received.size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(received[0].trimmed(), "<<1B D1 07 8A 0B 00 00 00 04 7C EA");
}
