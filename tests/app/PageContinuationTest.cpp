// A type code reply that replaces the page of an identification under way
// (or drops it for a code no model has) leaves no continuation that calls
// into the deleted page once the queue drains.  Found by fuzzing the
// network frames; kept in tests/fuzz/regressions/net_frames as well.

#include "EngineFixture.h"
#include "app/engine/ModelTable.h"

namespace {
int gReadAlls = 0;

struct CountingPage : TDevicePage
{
    explicit CountingPage(TSessionEngine* main) : TDevicePage(main) {}
    void ReadAll() override { ++gReadAlls; }
};

struct PageContinuation : EngineFixture
{
    PageContinuation()
    {
        TModelTable::RegisterPageClass("TVarskVyr_GSM", [](TSessionEngine* m) { return new CountingPage(m); });
        gReadAlls = 0;
    }
    ~PageContinuation() override { TModelTable::RegisterPageClass("TVarskVyr_GSM", nullptr); }
};

QByteArray TypeReply(quint16 code)
{
    return DirectReply(7, 0, 0, QByteArray(1, char(code & 0xFF)) + char(code >> 8));
}
}  // namespace

TEST_F(PageContinuation, APageDroppedByALaterTypeCodeIsNotCalled)
{
    engine.AccessCode = 1234;
    engine.SetIdleFlag(0);  // an exchange runs
    engine.QueueReadInfo(0);
    engine.QueueReadInfo(0);
    engine.QueueReadParam(17, 0);
    engine.SendNext();

    Deliver(TypeReply(52));  // the page of type 52; its read is the continuation
    ASSERT_NE(dynamic_cast<CountingPage*>(engine.CurrentPage()), nullptr);
    Deliver(TypeReply(0x7777));  // no model has it: the page goes
    EXPECT_EQ(engine.CurrentPage(), nullptr);
    Deliver(DirectReply(2, 17, 0, QByteArray(4, '\0')));  // the queue drains
    EXPECT_EQ(gReadAlls, 0);
    EXPECT_TRUE(engine.ConfigQueue.IsEmpty());
}
