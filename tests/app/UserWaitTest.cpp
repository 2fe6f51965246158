// The user's time costs an exchange nothing: while a box or question waits
// for the user (TSessionEngine::TUserWait), the response time-out and the
// wait before a resend stand still, and count afresh once it has closed;
// what the exchange did meanwhile (a reply, "Стоп") is its own and is not
// undone.

#include "EngineFixture.h"

namespace {
struct UserWait : EngineFixture
{
    const QByteArray first = OnWire(MakeShortRequest(2, 5, 0));
    const QByteArray second = OnWire(MakeShortRequest(2, 6, 0));
    UserWait()
    {
        engine.AccessCode = 1234;
        engine.SetIdleFlag(0);
        engine.ResponseTimeout = 100;
        engine.BusyWait = 50;
        engine.QueueReadParam(5, 0);
        engine.QueueReadParam(6, 0);
        engine.OnQueueEmpty = [this] { engine.QueueFinished(); };
        engine.SendNext();
    }
    int TimeOuts() const { return int(log.filter("Таймаут!").size()); }
    // The user takes ten time-outs' time.
    void UserTakesLong() { Spin(10 * engine.ResponseTimeout); }
};
}  // namespace

// The request is out and unanswered: nothing is sent again while the user
// is asked, however long that takes; afterwards the device has its whole
// time-out again, and then the request goes again as usual.
TEST_F(UserWait, TheResponseTimeOutStandsStillWhileTheUserIsAsked)
{
    ASSERT_EQ(TakeWritten(), first);
    {
        const TSessionEngine::TUserWait wait(engine);
        EXPECT_FALSE(engine.ResponseTimerActive());
        EXPECT_TRUE(engine.WaitsOnDevice());
        UserTakesLong();
        EXPECT_TRUE(written.isEmpty());
        EXPECT_EQ(TimeOuts(), 0);
    }
    EXPECT_TRUE(engine.ResponseTimerActive());
    // Answered within its time: the exchange goes on as if nobody had waited.
    Deliver(DirectReply(2, 5, 0, Hex("01")));
    EXPECT_EQ(TakeWritten(), second);
    Deliver(DirectReply(2, 6, 0, Hex("02")));
    EXPECT_EQ(engine.IdleFlag(), 1);
    EXPECT_EQ(TimeOuts(), 0);

    // A device that stays silent after the wait gets its resend.
    engine.SetIdleFlag(0);
    engine.QueueReadParam(5, 0);
    engine.SendNext();
    ASSERT_EQ(TakeWritten(), first);
    {
        const TSessionEngine::TUserWait wait(engine);
        UserTakesLong();
    }
    EXPECT_TRUE(written.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !written.isEmpty(); }, 10000));
    EXPECT_EQ(TakeWritten(), first);
    EXPECT_EQ(TimeOuts(), 1);
    engine.ActionStopExecute();
}

// The device answered "busy": the resend waits its pause, held while the
// user is asked, and goes once the pause is over after the user's answer.
TEST_F(UserWait, TheWaitBeforeAResendStandsStillWhileTheUserIsAsked)
{
    ASSERT_EQ(TakeWritten(), first);
    Deliver(DirectReply(0x82, 5, 0, QByteArray(1, char(8))));
    {
        const TSessionEngine::TUserWait wait(engine);
        EXPECT_TRUE(engine.WaitsOnDevice());
        UserTakesLong();
        EXPECT_TRUE(written.isEmpty());
    }
    ASSERT_TRUE(WaitUntil([&] { return !written.isEmpty(); }, 10000));
    EXPECT_EQ(TakeWritten(), first);
    EXPECT_EQ(TimeOuts(), 0);
    engine.ActionStopExecute();
}

// What the exchange does while the user is asked stands: a reply that came
// meanwhile went on with the next request under its own time-out; "Стоп"
// meanwhile leaves nothing to start again; nested waits end with the
// outermost.
TEST_F(UserWait, TheExchangeMovingMeanwhileIsNotUndone)
{
    ASSERT_EQ(TakeWritten(), first);
    {
        const TSessionEngine::TUserWait wait(engine);
        Deliver(DirectReply(2, 5, 0, Hex("01")));
        EXPECT_EQ(TakeWritten(), second);
        EXPECT_TRUE(engine.ResponseTimerActive());
        Deliver(DirectReply(2, 6, 0, Hex("02")));
        EXPECT_EQ(engine.IdleFlag(), 1);
    }
    EXPECT_FALSE(engine.ResponseTimerActive());
    EXPECT_FALSE(engine.WaitsOnDevice());
    Spin(3 * engine.ResponseTimeout);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(TimeOuts(), 0);

    engine.SetIdleFlag(0);
    engine.QueueReadParam(5, 0);
    engine.SendNext();
    ASSERT_EQ(TakeWritten(), first);
    {
        const TSessionEngine::TUserWait outer(engine);
        {
            const TSessionEngine::TUserWait inner(engine);
        }
        EXPECT_FALSE(engine.ResponseTimerActive());
        engine.ActionStopExecute();
    }
    EXPECT_FALSE(engine.ResponseTimerActive());
    EXPECT_FALSE(engine.WaitsOnDevice());
    Spin(3 * engine.ResponseTimeout);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(TimeOuts(), 0);
}
