// Whole updates against the simulated bootloader on a pseudo-terminal: the
// engine's watchdog switches the port into programming mode, the bootloader
// asks page by page and keeps what it got.

#include "firmware/BootDialogue.h"
#include "firmware/BootFileBuilder.h"
#include "link/IOUnit.h"
#include "sim/BootloaderSimulator.h"
#include "support/SimFixture.h"

namespace {
// Joins the dialogue, the engine and the simulated device for one update. The engine passes
// incoming boot data to the dialogue through the hook, and the answers travel back over the
// simulated port. The base class is built first, so its engine already exists when boot takes it.
struct BootUpdate : SimFixture
{
    TBootloaderSimulator loader;
    TBootDialogue boot{engine};
    TBootFileSpec spec;
    // Counts the bytes the simulated port receives from the program; a refused update must leave
    // it at 0.
    int bytesFromProgram = 0;

    BootUpdate()
    {
        spec.PageCount = 10;
        spec.PageSize = 40;
        engine.BootDataHook = [this](TIOUnit* s, QByteArray& b) { boot.OnBootData(s, b); };
        QObject::connect(&sim, &TSimTransport::frameReceived,
                         [this](const QByteArray& b) { bytesFromProgram += int(b.size()); });
        // The loader keeps its own copy of the page count and size, so a test that changes them in
        // spec must change them here too.
        loader.PageCount = spec.PageCount;
        loader.PageSize = spec.PageSize;
    }
    // Chooses the file, starts, lets the watchdog switch and switches the
    // simulated device on.
    void StartUpdate()
    {
        const QString path = dir.filePath("fw.bsk");
        ASSERT_TRUE(WriteFile(path, BuildBootFile(spec)));
        boot.AskBootFile = [path] { return path; };
        // The answer has to be queued before the start, because the question is asked inside
        // ActionProgramExecute.
        ui.YesNo.push_back(true);
        ASSERT_TRUE(boot.ActionProgramExecute());
        // The watchdog is called by hand, so the switch to programming mode has happened when the
        // next line checks it.
        engine.Timer2Timer();
        ASSERT_TRUE(engine.ProgrammingMode);
        ASSERT_EQ(engine.IOUnit->Baud(), 38400);
        // The device is attached only after the port has its programming speed, so its first
        // request meets a port that is ready for it.
        loader.Attach(sim);
    }
};
}  // namespace

TEST_F(BootUpdate, WholeUpdatePutsEveryPageOnTheWire)
{
    loader.PageFlags = 0x3000;
    StartUpdate();
    // The closing message marks the end of the update, so the checks below start only once it is
    // there.
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 10000));
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::SuccessText});
    EXPECT_TRUE(loader.Done);
    EXPECT_EQ(loader.BadReplies, 0);
    // 10 pages of 40 bytes give 400 bytes to compare. The head, the lists, the spare word and any
    // padding are not part of PagesOf and must not reach the device as page data.
    EXPECT_EQ(loader.Image(), PagesOf(spec));
    QList<int> order;
    for (int k = 0; k < 10; ++k)
        order << k;
    EXPECT_EQ(loader.Requested, order);
    // The top four bits the loader sets through PageFlags must come back in the page word of every
    // reply.
    for (quint16 word : loader.ReplyPageWords)
        EXPECT_EQ(word & 0xF000, 0x3000);
    EXPECT_FALSE(engine.ProgrammingMode);
    EXPECT_FALSE(engine.IOUnit->IsOpen());
    EXPECT_EQ(boot.Label7Text(), "10");
    EXPECT_EQ(boot.Label2Text(), "10/10");
    // The last page is shown done.
    EXPECT_EQ(boot.ProgressPosition, 10);
    EXPECT_EQ(boot.ProgressMaximum, 10);
}

// Goes through the start by hand, since StartUpdate insists on 38400 baud. The lists end at 36 and
// the first page lies at 300, so 264 gap bytes of 0xEE stand between them; comparing with PagesOf
// shows that none of them were sent as page data.
TEST_F(BootUpdate, DoubleSpeedImageAt115200)
{
    spec.DoubleSpeed = true;
    spec.PageSize = 300;
    spec.PageCount = 4;
    loader.PageCount = 4;
    loader.PageSize = 300;
    const QString path = dir.filePath("fw2.bsk");
    ASSERT_TRUE(WriteFile(path, BuildBootFile(spec)));
    boot.AskBootFile = [path] { return path; };
    ui.YesNo.push_back(true);
    ASSERT_TRUE(boot.ActionProgramExecute());
    engine.Timer2Timer();
    ASSERT_EQ(engine.IOUnit->Baud(), 115200);
    loader.Attach(sim);
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 10000));
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::SuccessText});
    EXPECT_EQ(loader.Image(), PagesOf(spec));
}

TEST_F(BootUpdate, BootloaderThatStopsAskingEndsTheUpdateIncomplete)
{
    // Its repeats every 40 ms; five of them missed end the update.
    loader.StopAfter = 3;
    loader.RepeatMs = 40;
    boot.SilenceLimit = 200;
    StartUpdate();
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 10000));
    // Pages are counted from 0, so three stored pages leave 2 as the last confirmed one.
    EXPECT_EQ(boot.LastConfirmed, 2);
    // The reason and the outcome arrive as one message of two parts joined by a line break, not as
    // two messages.
    EXPECT_EQ(ui.Messages, QStringList{QString::fromUtf8(TBootDialogue::SilenceText) + "\n" +
                                       QString::fromUtf8(TBootDialogue::IncompleteText)});
    EXPECT_EQ(loader.Pages.size(), 3u);
    EXPECT_FALSE(engine.ProgrammingMode);
    EXPECT_FALSE(engine.IOUnit->IsOpen());
}

TEST_F(BootUpdate, PortLostDuringTheUpdateEndsIt)
{
    loader.StopAfter = 3;
    StartUpdate();
    // Waiting for page 2 puts the loss in the middle of the update, after pages have really been
    // exchanged.
    ASSERT_TRUE(WaitUntil([&] { return boot.LastConfirmed == 2; }, 10000));
    sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 3000));
    EXPECT_EQ(ui.Messages, QStringList{QString::fromUtf8(TBootDialogue::PortLostText) + "\n" +
                                       QString::fromUtf8(TBootDialogue::IncompleteText)});
    EXPECT_FALSE(engine.ProgrammingMode);
    // A lost port must leave the dialogue able to start again.
    EXPECT_TRUE(boot.ActionStartUpdate());
}

TEST_F(BootUpdate, IncompatibleHardwareSendsNothing)
{
    loader.HardwareFirst = 9;
    loader.HardwareMiddle = 1;
    // The file is for 9.1 with last numbers 3 and 4, so 5 fails the hardware check, while software
    // 0x1A05 is in its list. The refusal can thus only come from the hardware.
    loader.HardwareLast = 5;
    loader.SoftwareVersion = 0x1A05;
    loader.RepeatMs = 20;  // the device keeps asking
    StartUpdate();
    ASSERT_TRUE(WaitUntil([&] { return ui.Messages.size() == 2; }, 10000));
    // At one request every 20 ms the loader keeps asking during this wait. The checks after it
    // show that more requests came in and brought neither a third message nor a single byte in
    // reply.
    Spin(200);
    EXPECT_GT(loader.Requested.size(), 3);
    EXPECT_EQ(ui.Messages, (QStringList{TBootDialogue::HardwareQuestion, TBootDialogue::HardwareRefusal}));
    EXPECT_EQ(bytesFromProgram, 0);
    EXPECT_TRUE(loader.Pages.empty());
}

// The order of requests is left unchecked, since a disturbed page may be asked for more than once;
// what counts is that the stored image is whole.
TEST_F(BootUpdate, CorruptBytesAreSkippedAndTheUpdateContinues)
{
    loader.GarbageBeforePage = 4;
    loader.BadCheckAtPage = 6;
    StartUpdate();
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 10000));
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::SuccessText});
    EXPECT_EQ(loader.Image(), PagesOf(spec));
}

TEST_F(BootUpdate, DeviceFaultIsReported)
{
    loader.FaultAtPage = 2;
    StartUpdate();
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 10000));
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::FaultRefusal});
    // A device fault is reported but does not end programming mode by itself. Stopping the update
    // by hand then adds the message that it is incomplete.
    EXPECT_TRUE(engine.ProgrammingMode);
    boot.ActionProgramStop();
    EXPECT_EQ(ui.Messages.last(), TBootDialogue::IncompleteText);
}

TEST_F(BootUpdate, IncompatibleSoftwareThenAgainWithoutTheCheck)
{
    loader.HardwareFirst = 9;
    loader.HardwareMiddle = 1;
    loader.HardwareLast = 3;
    // 0x0999 is not in the software list of 0x1A05 and 0x1A04, while hardware 9.1.3 fits, so only
    // the software check objects.
    loader.SoftwareVersion = 0x0999;
    int inits = 0;
    boot.RunInitialisation = [&inits] { ++inits; };
    ui.YesNo.push_back(true);  // the start
    ui.YesNo.push_back(true);  // switch the software check off
    const QString path = dir.filePath("fw.bsk");
    ASSERT_TRUE(WriteFile(path, BuildBootFile(spec)));
    boot.AskBootFile = [path] { return path; };
    ASSERT_TRUE(boot.ActionProgramExecute());
    engine.Timer2Timer();
    loader.Attach(sim);
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 10000));
    // Agreeing to switch the check off does not resume this update. It ends as incomplete with
    // nothing sent, and a new start is needed.
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::IncompleteText});
    EXPECT_TRUE(boot.SoftwareCheckOff);
    EXPECT_EQ(bytesFromProgram, 0);

    // Again: the start reloads the file and keeps the check off.
    ui.Messages.clear();
    ui.YesNo.push_back(true);  // the start
    ui.YesNo.push_back(true);  // initialise now
    ASSERT_TRUE(boot.ActionProgramExecute());
    EXPECT_TRUE(boot.SoftwareCheckOff);
    engine.Timer2Timer();
    ASSERT_TRUE(engine.ProgrammingMode);
    loader.Attach(sim);
    ASSERT_TRUE(WaitUntil([&] { return !ui.Messages.isEmpty(); }, 10000));
    EXPECT_EQ(ui.Questions.last(), TBootDialogue::InitOfferText);
    // After a run without the software check, the offer to initialise and the power-cycle text
    // take the place of the success message.
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::PowerCycleText});
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(loader.Image(), PagesOf(spec));
}
