// The module's own code and identifier writes through the station's
// receiver: where no remote session is open (none yet, or the receiver's
// connection was lost and the object's session with it) the write opens one
// first (cipher code, session start), then its login and record reach the
// module.  A write the module refuses, or a session that never opens, is
// said.

#include "models/ethernet/TovrinEthernet.h"
#include "support/ReceiverFixture.h"

namespace {
struct EthernetReceiverCodes : ReceiverFixture
{
    TTovrinEthernet* page = nullptr;

    EthernetReceiverCodes() : ReceiverFixture(TTovrinEthernet::TypeCodeValue)
    {
        UseModel(true);
        engine.AccessCode = kAccess;
        page = new TTovrinEthernet(&engine);
        engine.SetPage(page);
    }
    ~EthernetReceiverCodes() override
    {
        engine.ActionStopExecute();
        engine.SetPage(nullptr);
        TTovrinEthernet::AskCodeAndId = nullptr;
        TTovrinEthernet::AskRemoteCode = nullptr;
    }
    // The module's system (94) and network (93) records; the code and
    // identifier (54) and remote code (55) records when it takes them.
    void UseModel(bool takesCodes)
    {
        QList<TSimRecordKind> model{{94, 8}, {93, 22}};
        if (takesCodes)
            model << TSimRecordKind{54, 6} << TSimRecordKind{55, 4};
        object->Device.SetModel(model);
    }
    // The receiver drops its connection and takes it again: the object
    // knows no session any more.
    void LoseTheReceiver()
    {
        const quint16 port = receiver.Port();
        receiver.Close();
        object->SessionOpen = false;
        ASSERT_TRUE(WaitUntil([&] { return !engine.ReceiverUp; }, 5000));
        EXPECT_FALSE(engine.RemoteSessionOpen());
        ASSERT_TRUE(receiver.Listen(QHostAddress::LocalHost, port));
        ASSERT_TRUE(WaitUntil([&] { return engine.ReceiverUp; }, 5000));
    }
    // The code and identifier the user gives, written; what went on the
    // wire from then on.
    QStringList WriteCodeAndId(qint64 id, qint64 code)
    {
        TTovrinEthernet::AskCodeAndId = [=] { return std::make_optional(std::make_pair(id, code)); };
        const qsizetype from = receiver.Frames.size();
        page->WriteCodeAndId();
        EXPECT_TRUE(WaitIdle(20000));
        return WireTokens(receiver, from);
    }
    QStringList WriteRemoteCode(qint64 code)
    {
        TTovrinEthernet::AskRemoteCode = [=] { return std::make_optional(code); };
        const qsizetype from = receiver.Frames.size();
        page->WriteRemoteCode();
        EXPECT_TRUE(WaitIdle(20000));
        return WireTokens(receiver, from);
    }
};
}  // namespace

TEST_F(EthernetReceiverCodes, TheCodeWritesOpenASessionWhereNoneIsOpenAndReachTheModule)
{
    // No session yet: cipher code, session start, then login and the record.
    ASSERT_FALSE(engine.RemoteSessionOpen());
    EXPECT_EQ(WriteRemoteCode(999999999), (QStringList{"C2", "C3", "4.0", "1.55"}));
    EXPECT_EQ(object->Device.Record(55, 0), QByteArray::fromHex("ffc99a3b"));
    EXPECT_TRUE(object->SessionOpen);
    EXPECT_TRUE(engine.RemoteSessionOpen());
    EXPECT_EQ(engine.AccessCode, kAccess);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();

    // With the session open the next write goes at once.
    EXPECT_EQ(WriteRemoteCode(4243), (QStringList{"4.0", "1.55"}));
    EXPECT_EQ(object->Device.Record(55, 0), QByteArray::fromHex("93100000"));

    // The session lost with the receiver's connection: opened again first.
    ASSERT_NO_FATAL_FAILURE(LoseTheReceiver());
    EXPECT_EQ(WriteCodeAndId(7, 424242), (QStringList{"C2", "C3", "4.0", "1.54"}));
    EXPECT_EQ(object->Device.Record(54, 0), QByteArray::fromHex("070032790600"));
    EXPECT_TRUE(object->SessionOpen);
    // The new code is the session's once the module took it.
    EXPECT_EQ(engine.AccessCode, 424242u);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
    EXPECT_TRUE(engine.ControlQueue.IsEmpty());
    EXPECT_FALSE(engine.ResponseTimerActive());
}

TEST_F(EthernetReceiverCodes, AWriteTheModuleRefusesIsSaidAndKeepsTheCode)
{
    UseModel(false);
    EXPECT_EQ(WriteCodeAndId(8, 515151), (QStringList{"C2", "C3", "4.0", "1.54"}));
    EXPECT_EQ(ui.Messages, QStringList{"Прибор не принял запись."});
    EXPECT_EQ(engine.AccessCode, kAccess);

    ui.Messages.clear();
    ASSERT_NO_FATAL_FAILURE(LoseTheReceiver());
    EXPECT_EQ(WriteRemoteCode(4243), (QStringList{"C2", "C3", "4.0", "1.55"}));
    EXPECT_EQ(ui.Messages, QStringList{"Прибор не принял запись."});
    EXPECT_FALSE(engine.ResponseTimerActive());
}

// The object does not answer the session start (another remote code): the
// write is given up, said, and the module's code is not sent.
TEST_F(EthernetReceiverCodes, ASessionThatDoesNotOpenIsSaidAndNothingIsWritten)
{
    engine.RemoteInfo.RemoteAccessCode = kRemote + 1;
    engine.ResponseTimeout = 100;
    const QStringList wire = WriteCodeAndId(9, 616161);
    EXPECT_FALSE(wire.contains("1.54")) << wire.join(' ').toStdString();
    EXPECT_FALSE(wire.contains("4.0")) << wire.join(' ').toStdString();
    EXPECT_EQ(ui.Messages, QStringList{"Нет ответа от прибора. Сеанс связи будет завершен!"});
    // The code typed is not the session's (the session given up asks for
    // one again).
    EXPECT_NE(engine.AccessCode, 616161u);
    EXPECT_EQ(object->Device.Record(54, 0), QByteArray(6, '\0'));
    EXPECT_TRUE(engine.ControlQueue.IsEmpty());
    EXPECT_FALSE(engine.ResponseTimerActive());
}
