// Remote sessions through the receiver: the control protocol on port 19 and
// the configuration requests on port 15, against the simulated receiver on
// loopback; the control replies' matching; the initialisation command.

#include "EngineFixture.h"
#include "protocol/ControlPacket.h"
#include "protocol/Rc5Cipher.h"
#include "support/ControlFrames.h"
#include "support/ReceiverFixture.h"
#include "support/StandInPage.h"

namespace {
struct RemoteSession : ReceiverFixture
{
    // The simulated object's type (65) needs a page, or its first identity
    // reply ends the exchange.
    TStandInPage standIn{"TVarskXeb"};
    ~RemoteSession() override { engine.SetPage(nullptr); }
    QList<NetFrameHeader> Headers() const
    {
        QList<NetFrameHeader> out;
        for (const QByteArray& f : receiver.Frames)
            out << NetFrameHeader::Decode(reinterpret_cast<const quint8*>(f.constData()));
        return out;
    }
    QByteArray Payload(int i) const
    {
        const QByteArray& f = receiver.Frames[i];
        return f.mid(NetFrameHeader::Size, quint8(f[7]));
    }
};

}  // namespace

TEST_F(RemoteSession, BeginSeancePutsTheControlExchangeThenIdentificationOnTheWire)
{
    engine.Now = [] { return QDateTime(QDate(2026, 12, 31), QTime(23, 59, 41)); };
    engine.BeginSeance(0);
    ASSERT_TRUE(WaitUntil([&] { return engine.DeviceInfo.TypeCode() == 65 && engine.ConfigQueue.IsEmpty(); }, 10000));
    ASSERT_EQ(receiver.Registrations.size(), 1);
    EXPECT_EQ(quint8(receiver.Registrations[0][5]), 3001 & 0xFF);
    EXPECT_EQ(quint8(receiver.Registrations[0][6]), 3001 >> 8);

    const QList<NetFrameHeader> h = Headers();
    ASSERT_GE(h.size(), 5);
    // The cipher-code request and the session start: control frames from the
    // configurator's own control address to object 5.
    for (int i : {0, 1}) {
        EXPECT_EQ(h[i].port, PortControl) << i;
        EXPECT_EQ(h[i].frameClass, 1) << i;
        EXPECT_EQ(h[i].destination, kObject) << i;
        EXPECT_EQ(h[i].firstHop, kObject) << i;
        EXPECT_EQ(h[i].source, 4095) << i;
    }
    EXPECT_EQ(HexLine(Payload(0)), HexLine(QByteArray(2, '\0') + CipherCodeRequest()));
    const QByteArray start = Payload(1).mid(2);
    ASSERT_EQ(start.size(), 14);
    EXPECT_EQ(HexLine(start.left(6)), "01 00 28 03 00 00 ");
    QByteArray block = start.mid(6);
    Rc5Cipher(object->CipherCode).Decrypt(UBytes(block), 1);
    EXPECT_EQ(HexLine(block), HexLine(FromHexLine("09 03 00 00 0C 1F 17 3B")));  // 777, 31.12 23:59
    EXPECT_EQ(engine.CipherCode, object->CipherCode);
    EXPECT_TRUE(object->SessionOpen);
    EXPECT_EQ(engine.AccessCode, kAccess);

    // Then identity, login, identity as configuration frames from the
    // profile's configurator address.
    QStringList tokens;
    for (const QByteArray& r : Requests())
        tokens << QString::number(quint8(r[2])) + "." + QString::number(quint8(r[3]));
    EXPECT_EQ(tokens.mid(0, 3), (QStringList{"7.0", "4.0", "7.0"}));
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(h[i].port, PortConfig) << i;
        EXPECT_EQ(h[i].source, kConfigurator) << i;
    }
    EXPECT_TRUE(LogHas("<<[Прибор] Получен код шифрования"));
    EXPECT_TRUE(LogHas("<<[Прибор] Старт сеанса конфигурирования"));
    EXPECT_TRUE(LogHas("Открыт канал Приемник->Конфигуратор"));
    EXPECT_EQ(engine.PortState, TLinkState::Open);
}

TEST_F(RemoteSession, HighObjectNumberKeysTheCipherReplyWithItsAddress)
{
    receiver.Objects.clear();
    object = &receiver.AddObject(10005, 65, kAccess, kRemote);
    engine.RemoteInfo.ObjectNumber = 10005;
    engine.RemoteInfo.RetranslatorAddress = 120;
    engine.BeginSeance(0);
    ASSERT_TRUE(WaitUntil([&] { return object->SessionOpen; }, 10000));
    EXPECT_EQ(engine.CipherCode, object->CipherCode);
    const NetFrameHeader h = NetFrameHeader::Decode(reinterpret_cast<const quint8*>(receiver.Frames[0].constData()));
    EXPECT_EQ(h.firstHop, 120);
    EXPECT_EQ(h.destination, 5);
    EXPECT_EQ(h.highNumbers, 1);
}

TEST_F(RemoteSession, WrongRemoteCodeLeavesTheObjectSilent)
{
    engine.RemoteInfo.RemoteAccessCode = kRemote + 1;
    engine.ResponseTimeout = 100;
    engine.BeginSeance(0);
    ASSERT_TRUE(WaitUntil([&] { return ui.Messages.size() == 1; }, 10000));
    EXPECT_EQ(ui.Messages[0], "Нет ответа от прибора. Сеанс связи будет завершен!");
    EXPECT_FALSE(object->SessionOpen);
    EXPECT_NE(engine.CipherCode, object->CipherCode);
    EXPECT_TRUE(engine.ControlQueue.IsEmpty());
    // The start command went out ten times.
    int starts = 0;
    for (const QByteArray& f : receiver.Frames)
        starts += quint8(f[7]) == 16 ? 1 : 0;
    EXPECT_EQ(starts, 10);
}

TEST_F(RemoteSession, ForeignUnsolicitedAndShortControlRepliesRemoveNothing)
{
    engine.PortName = "USB";  // nothing on the wire: the replies are injected
    engine.ControlQueue.Append(CipherCodeRequest());
    const quint32 key = CipherReplyKey(kRemote, kObject);
    QByteArray buffer;
    struct Case
    {
        const char* name;
        QByteArray frame;
    };
    QByteArray shortReply = CipherCodeReply(1, key).left(10);
    QByteArray otherCommand = CipherCodeReply(1, key);
    otherCommand[3] = char(CtlEndSession);
    QByteArray message = CipherCodeReply(1, key);
    message[2] = char(ControlKindByte(ObjectDevice, ControlMessage));
    const Case cases[] = {
        {"another object", ControlFrom(6, CipherCodeReply(1, key))},
        {"shorter than its packet", ControlFrom(kObject, shortReply)},
        {"another command", ControlFrom(kObject, otherCommand)},
        {"a message", ControlFrom(kObject, message)},
        {"head only", ControlFrom(kObject, CipherCodeReply(1, key).left(4))},
    };
    for (const Case& c : cases) {
        buffer = c.frame;
        engine.ParseNetFrames(buffer);
        EXPECT_EQ(engine.ControlQueue.Count(), 1) << c.name;
        EXPECT_EQ(engine.CipherCode, 0u) << c.name;
    }
    // The answer to the head takes it off and queues the session start.
    buffer = ControlFrom(kObject, CipherCodeReply(0xABCD, key));
    engine.ParseNetFrames(buffer);
    EXPECT_EQ(engine.CipherCode, 0xABCDu);
    ASSERT_EQ(engine.ControlQueue.Count(), 1);
    EXPECT_EQ(quint8(engine.ControlQueue.Head()[3]), CtlStartSession);
}

TEST_F(RemoteSession, UnknownDeviceReplyIsLoggedByItsText)
{
    engine.PortName = "USB";
    QByteArray packet = CipherCodeRequest();
    packet[2] = char(ControlKindByte(ObjectDevice, ControlReply));
    packet[3] = 5;
    QByteArray buffer = ControlFrom(kObject, packet);
    engine.ParseNetFrames(buffer);
    EXPECT_TRUE(LogHas("<<[Прибор] Ответ на неизвестную команду"));
}

TEST_F(EngineFixture, InitDeviceSendsWithoutAnAccessCode)
{
    engine.AccessCode = 0;
    engine.InitDevice();
    EXPECT_EQ(HexLine(TakeWritten()), HexLine(Hex("1B D0 04 03 00 00 88 9D 00 00")));
}

TEST_F(RemoteSession, ReceiverThatAcceptsLateGetsEachRequestOnce)
{
    receiver.AnswerByte = quint8(receiver.EndMark ^ 0xFF);  // refuses at first
    engine.ResponseTimeout = 200;                            // resent while refused
    engine.BeginSeance(0);
    ASSERT_TRUE(WaitUntil([&] { return receiver.Registrations.size() >= 2; }, 5000));
    EXPECT_EQ(engine.PortState, TLinkState::Error);  // the refusal is shown
    EXPECT_TRUE(LogHas("TControlSenderThread!!!!::"));
    // ... and why, for the status line.
    EXPECT_TRUE(engine.LastPortError.startsWith("Нет связи с приемником 127.0.0.1:" + QString::number(receiver.Port()) + ": "))
        << engine.LastPortError.toStdString();
    EXPECT_FALSE(engine.LastPortError.contains("!!!"));
    receiver.AnswerByte.reset();
    engine.ResponseTimeout = 10000;
    ASSERT_TRUE(WaitUntil([&] { return engine.DeviceInfo.TypeCode() == 65 && engine.ConfigQueue.IsEmpty(); }, 10000));
    int cipherRequests = 0;
    for (const QByteArray& f : receiver.Frames)
        cipherRequests += quint8(f[7]) == 8 && f.mid(NetFrameHeader::Size + 2, 6) == CipherCodeRequest() ? 1 : 0;
    EXPECT_EQ(cipherRequests, 1);
    EXPECT_TRUE(object->SessionOpen);
    EXPECT_EQ(engine.PortState, TLinkState::Open);
    EXPECT_TRUE(engine.LastPortError.isEmpty());
}

TEST_F(RemoteSession, AReceiverThatIsNotThereIsNamedInTheErrorAndTheStopEndsTheRead)
{
    const quint16 port = receiver.Port();
    receiver.Close();
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return engine.PortState == TLinkState::Error; }, 5000));
    EXPECT_EQ(engine.LastPortError, "Нет связи с приемником 127.0.0.1:" + QString::number(port) + ": соединение отклонено");
    EXPECT_EQ(engine.IdleFlag(), 0);  // the channel keeps trying until stopped
    engine.ActionStopExecute();
    EXPECT_EQ(engine.IdleFlag(), 1);
}

TEST_F(RemoteSession, ChannelSettings)
{
    {
        auto settings = OpenSettings();
        settings->setValue("Config/RemoteCfgPort", 1234);  // has no effect
        settings->remove("Config/RemoteCfgServer");
        settings->sync();
    }
    engine.OpenReceiverChannel();
    ASSERT_NE(engine.Channel(), nullptr);
    EXPECT_EQ(engine.Channel()->Host, "127.0.0.1");
    EXPECT_EQ(engine.Channel()->Port, receiver.Port());
    EXPECT_EQ(engine.Channel()->EndMark, 0x5A);
    // The program's receiver port; the test programs give every engine a
    // port of their own instead.
    EXPECT_EQ(TControlSenderThread::kDefaultPort, 8808);
    EXPECT_EQ(TSessionEngine().ReceiverPort, TSessionEngine::DefaultReceiverPort);
    EXPECT_NE(TSessionEngine::DefaultReceiverPort, 8808);
    {
        auto settings = OpenSettings();
        settings->setValue("Config/RemoteCfgServer", " localhost ");
        settings->sync();
    }
    engine.OpenReceiverChannel();
    EXPECT_EQ(engine.Channel()->Host, "localhost");
}

TEST_F(RemoteSession, TftpUpdateFollowsTheCipherCode)
{
    engine.OpenReceiverChannel();
    ASSERT_TRUE(WaitUntil([&] { return engine.PortState == TLinkState::Open; }, 5000));
    engine.BeginTftpUpdate();
    ASSERT_TRUE(WaitUntil([&] { return object->ControlBlocks.size() == 1; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return engine.ControlQueue.IsEmpty(); }, 5000));
    EXPECT_TRUE(engine.UpdateAfterCipher);
    const QByteArray& last = receiver.Frames.last();
    EXPECT_EQ(quint8(last[NetFrameHeader::Size + 2 + 3]), CtlTftpUpdate);
    EXPECT_EQ(GetLe32(UBytes(object->ControlBlocks[0])), kAccess);
    EXPECT_FALSE(object->SessionOpen);
    EXPECT_TRUE(LogHas("<<[Прибор] Ответ на неизвестную команду"));
}


// The receiver restarts after a read: the connection drops, the receiver
// knows no session any more and passes no configuration request on.  The
// next single write opens a session first, without an identification, and
// its login and write reach the object.
namespace {
// Object 5 read, then the receiver's connection lost and registered again:
// the object's session is gone with it.
void ReadThenLoseTheReceiver(RemoteSession& t)
{
    t.engine.BeginSeance(0);
    ASSERT_TRUE(WaitUntil([&] { return t.engine.DeviceInfo.TypeCode() == 65 && t.engine.ConfigQueue.IsEmpty(); }, 10000));
    EXPECT_TRUE(t.engine.RemoteSessionOpen());
    t.engine.StopResponseTimer();
    t.engine.SetIdleFlag(1);

    const quint16 port = t.receiver.Port();
    t.receiver.Close();
    t.object->SessionOpen = false;
    ASSERT_TRUE(WaitUntil([&] { return !t.engine.ReceiverUp; }, 5000));
    EXPECT_FALSE(t.engine.RemoteSessionOpen());
    ASSERT_TRUE(t.receiver.Listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(WaitUntil([&] { return t.engine.ReceiverUp; }, 5000));
}
}  // namespace

TEST_F(RemoteSession, ASingleWriteAfterTheReceiverCameBackOpensASessionFirst)
{
    ASSERT_NO_FATAL_FAILURE(ReadThenLoseTheReceiver(*this));

    QList<bool> ended;
    QObject::connect(&engine, &TSessionEngine::singleWriteEnded, [&](bool written, const QString&) { ended << written; });
    const qsizetype from = receiver.Frames.size();
    TDevicePage* page = engine.CurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(engine.BeginSingleWrite());
    const quint8 record[] = {0x11, 0x22, 0x33, 0x44};
    engine.QueueWriteParam(record, 4, 32, 0);
    engine.RunQueue();
    ASSERT_TRUE(WaitUntil([&] { return !ended.isEmpty(); }, 10000));
    EXPECT_EQ(ended, QList<bool>{true});
    EXPECT_EQ(HexLine(object->Device.Record(32, 0)), "11 22 33 44 ");
    // Cipher code, session start; then the single write's own requests:
    // login, type code, serial number, the record; no identification.
    EXPECT_EQ(WireTokens(receiver, from), (QStringList{"C2", "C3", "4.0", "7.0", "2.17", "1.32"}));
    EXPECT_TRUE(object->SessionOpen);
    EXPECT_TRUE(engine.RemoteSessionOpen());
    EXPECT_EQ(engine.CurrentPage(), page);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();

    // With the session open the next write goes at once.
    const qsizetype again = receiver.Frames.size();
    ended.clear();
    ASSERT_TRUE(engine.BeginSingleWrite());
    const quint8 second[] = {0x55, 0x66, 0x77, 0x08};
    engine.QueueWriteParam(second, 4, 32, 0);
    engine.RunQueue();
    ASSERT_TRUE(WaitUntil([&] { return !ended.isEmpty(); }, 10000));
    EXPECT_EQ(ended, QList<bool>{true});
    EXPECT_EQ(WireTokens(receiver, again), (QStringList{"4.0", "7.0", "2.17", "1.32"}));
    EXPECT_EQ(HexLine(object->Device.Record(32, 0)), "55 66 77 08 ");
}

// The clock, code and identifier exchanges do the same: a session start
// first, then their login and request.
TEST_F(RemoteSession, AClockReadOrIdentifierWriteAfterTheReceiverCameBackOpensASessionFirst)
{
    ASSERT_NO_FATAL_FAILURE(ReadThenLoseTheReceiver(*this));
    qsizetype from = receiver.Frames.size();
    engine.BeginReadTime();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1 && engine.ConfigQueue.IsEmpty(); }, 10000));
    EXPECT_EQ(WireTokens(receiver, from), (QStringList{"C2", "C3", "4.0", "2.25"}));
    EXPECT_TRUE(engine.RemoteSessionOpen());

    // With the session open the identifier goes at once.
    from = receiver.Frames.size();
    ui.Texts.push_back(QString("321"));
    engine.BeginWriteID();
    ASSERT_TRUE(WaitUntil([&] { return engine.IdleFlag() == 1 && engine.ConfigQueue.IsEmpty(); }, 10000));
    EXPECT_EQ(WireTokens(receiver, from), (QStringList{"4.0", "1.26"}));
    EXPECT_EQ(engine.DeviceInfo.SystemId(), 321);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
}

// When does a session count as closed: each of these ends it, and the next
// single write starts one again.
TEST_F(RemoteSession, ASessionCountsAsClosedAfterStopAnotherObjectOrItsEnd)
{
    engine.BeginSeance(0);
    ASSERT_TRUE(WaitUntil([&] { return engine.DeviceInfo.TypeCode() == 65 && engine.ConfigQueue.IsEmpty(); }, 10000));
    ASSERT_TRUE(engine.RemoteSessionOpen());
    engine.RemoteInfo.ObjectNumber = kObject + 1;
    EXPECT_FALSE(engine.RemoteSessionOpen());
    engine.RemoteInfo.ObjectNumber = kObject;
    EXPECT_TRUE(engine.RemoteSessionOpen());

    // The object reports the session ended (command 4).
    QByteArray ended = CipherCodeRequest();
    ended[2] = char(ControlKindByte(ObjectDevice, ControlReply));
    ended[3] = char(CtlEndSession);
    QByteArray buffer = ControlFrom(kObject, ended);
    engine.ParseNetFrames(buffer);
    EXPECT_FALSE(engine.RemoteSessionOpen());

    // "Стоп" closes the channel and with it the session.
    engine.BeginSeance(1);
    ASSERT_TRUE(WaitUntil([&] { return engine.RemoteSessionOpen(); }, 10000));
    engine.ActionStopExecute();
    EXPECT_FALSE(engine.RemoteSessionOpen());
}

// A receiver that refuses the connection: the channel keeps trying, and the
// read that no reply comes to ends naming the receiver, not the device.
TEST_F(RemoteSession, AReadThroughARefusingReceiverEndsNamingTheReceiver)
{
    const quint16 port = receiver.Port();
    receiver.Close();
    engine.ResponseTimeout = 300;
    engine.ActionLoadFromDeviceExecute();
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 15000));
    EXPECT_EQ(ui.Messages, QStringList{"Нет связи с приемником 127.0.0.1:" + QString::number(port) +
                                       ": соединение отклонено. Сеанс связи будет завершен!"});
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_TRUE(engine.ControlQueue.IsEmpty());
    EXPECT_FALSE(engine.ResponseTimerActive());
}
