// The identifier and access code written on a serial link: the new code
// becomes the session's only once the queue has carried the write.

#include "models/ethernet/TovrinEthernet.h"
#include "support/HostedEngine.h"

#include <gtest/gtest.h>

TEST(EthernetCodes, SerialLinkTakesTheNewCodeAfterTheWrite)
{
    THostedEngine hosted;
    TSessionEngine& engine = hosted.engine;
    TTovrinEthernet page(&engine);
    engine.AccessCode = 111;
    TTovrinEthernet::AskCodeAndId = [] { return std::make_optional(std::make_pair(qint64(7), qint64(424242))); };
    page.WriteCodeAndId();
    TTovrinEthernet::AskCodeAndId = nullptr;
    // Queued and under way, not yet answered: the old code stays.
    EXPECT_EQ(engine.AccessCode, 111u);
    ASSERT_TRUE(engine.OnQueueEmpty);
    engine.OnQueueEmpty();
    EXPECT_EQ(engine.AccessCode, 424242u);

    // A write the module refused leaves the code the module still has.
    TTovrinEthernet::AskCodeAndId = [] { return std::make_optional(std::make_pair(qint64(8), qint64(515151))); };
    page.WriteCodeAndId();
    TTovrinEthernet::AskCodeAndId = nullptr;
    ASSERT_TRUE(engine.OnQueueEmpty);
    engine.FailedReplies = 1;
    engine.OnQueueEmpty();
    EXPECT_EQ(engine.AccessCode, 424242u);
    ASSERT_FALSE(hosted.ui.Messages.isEmpty());
    EXPECT_EQ(hosted.ui.Messages.last(), "Прибор не принял запись.");
}
