// The identifier and access code written on a serial link: the new code
// becomes the session's only once the module has taken the write.

#include "models/ethernet/TovrinEthernet.h"
#include "pages/PageHost.h"
#include "protocol/Bytes.h"
#include "support/RequestTokens.h"
#include "support/SimFixture.h"

#include <gtest/gtest.h>

namespace {
// The module on a pseudo-terminal: its system (94), network (93), code and
// identifier (54) and remote code (55) records.
struct EthernetComCodes : SimFixture
{
    THeadlessHost host;
    TTovrinEthernet* page = nullptr;

    EthernetComCodes()
    {
        TCommForm::DefaultHost = &host;
        sim.Device.TypeCode = TTovrinEthernet::TypeCodeValue;
        sim.Device.AccessCode = 111;
        engine.AccessCode = 111;
        page = new TTovrinEthernet(&engine);
        engine.SetPage(page);
    }
    ~EthernetComCodes() override
    {
        engine.SetPage(nullptr);
        TTovrinEthernet::AskCodeAndId = nullptr;
        if (TCommForm::DefaultHost == &host)
            TCommForm::DefaultHost = nullptr;
    }
    void UseModel(bool takesCodes)
    {
        QList<TSimRecordKind> model{{94, 8}, {93, 22}};
        if (takesCodes)
            model << TSimRecordKind{54, 6} << TSimRecordKind{55, 4};
        sim.Device.SetModel(model);
    }
    // The code and identifier the user gives, written; the exchange ends.
    void Write(qint64 id, qint64 code)
    {
        TTovrinEthernet::AskCodeAndId = [=] { return std::make_optional(std::make_pair(id, code)); };
        sim.Device.ClearLog();
        page->WriteCodeAndId();
        ASSERT_TRUE(WaitIdle(10000));
        Spin(20);
    }
};
}  // namespace

TEST_F(EthernetComCodes, TheNewCodeIsTheSessionsOnceTheModuleTookIt)
{
    UseModel(true);
    ASSERT_NO_FATAL_FAILURE(Write(7, 424242));
    EXPECT_EQ(sim.Device.Record(54, 0), QByteArray::fromHex("070032790600"));
    EXPECT_EQ(engine.FailedReplies, 0);
    EXPECT_EQ(engine.AccessCode, 424242u);
    EXPECT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join('|').toStdString();
}

TEST_F(EthernetComCodes, AWriteTheModuleRefusedKeepsTheOldCodeAndSaysSo)
{
    UseModel(false);
    ASSERT_NO_FATAL_FAILURE(Write(8, 515151));
    EXPECT_TRUE(Tokens(Requests()).contains("w54.0"));
    EXPECT_GT(engine.FailedReplies, 0);
    EXPECT_EQ(engine.AccessCode, 111u);
    EXPECT_EQ(ui.Messages, QStringList{"Прибор не принял запись."});
}
