// The bootloader dialogue frame by frame on an in-memory link: the checks of
// page 0, the refusals, the replies, the labels, the outcome and the log.

#include "app/EngineFixture.h"
#include "firmware/BootDialogue.h"
#include "firmware/BootFileBuilder.h"
#include "link/IOUnit.h"
#include "support/ScriptedUi.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A scripted user whose message boxes can run code while they are open.
class TBoxUi : public TScriptedUi
{
public:
    std::function<void()> WhileShown;
    void ShowMessage(const QString& text) override
    {
        TScriptedUi::ShowMessage(text);
        if (auto f = std::exchange(WhileShown, nullptr))
            f();
    }
};

struct Dialogue : EngineFixture
{
    QTemporaryDir dir;
    TBoxUi boxUi;
    TScriptedUi& ui = boxUi;
    TBootDialogue boot{engine};
    TBootFileSpec spec;
    int inits = 0;

    Dialogue()
    {
        engine.SetUi(&boxUi);
        boot.RunInitialisation = [this] { ++inits; };
    }

    QString File(const TBootFileSpec& s, const QString& name = "fw.bsk")
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, BuildBootFile(s)));
        return path;
    }
    // Loads through the open dialog and starts; the device is then in
    // programming mode as after the watchdog's switch.
    void Start(const TBootFileSpec& s)
    {
        const QString path = File(s);
        boot.AskBootFile = [path] { return path; };
        ASSERT_TRUE(boot.ActionOpenExecute());
        ui.YesNo.push_back(true);
        ASSERT_TRUE(boot.ActionProgramExecute());
        engine.ProgrammingMode = true;
        written.clear();
    }
    BootFrame Request(int page, quint8 first = 0xFF, quint16 middle = 0, quint8 last = 0, quint16 sw = 0xFFFF)
    {
        BootFrame f;
        f.Kind = BootFrame::Requested;
        f.PageWord = quint16(page);
        f.HardwareFirst = first;
        f.HardwareMiddle = middle;
        f.HardwareLast = last;
        f.SoftwareVersion = sw;
        return f;
    }
    void Deliver(const BootFrame& f) { Deliver(f.Bytes()); }
    void Deliver(const QByteArray& bytes)
    {
        QByteArray& buffer = engine.IOUnit->ReceiveBuffer;
        buffer += bytes;
        boot.OnBootData(engine.IOUnit, buffer);
    }
    QByteArray ReplyFor(int page, quint16 word)
    {
        const auto& p = boot.Image->Pages.at(page);
        return BootPageReply(word, p.Header, p.Words);
    }
};
}  // namespace

TEST_F(Dialogue, RequestsAreAnsweredWithTheirPagesAndPageWords)
{
    Start(spec);
    EXPECT_EQ(boot.Label2Text(), "0/0");
    EXPECT_EQ(boot.Label7Text(), "0");
    Deliver(Request(0));
    EXPECT_EQ(written, ReplyFor(0, 0));
    EXPECT_EQ(boot.Label2Text(), "1/3");
    EXPECT_EQ(boot.Label1Text, "Прогресс загрузки:");
    EXPECT_FALSE(boot.ShapeGreen);

    written.clear();
    BootFrame high = Request(2);
    high.PageWord = 0x5002;
    Deliver(high);
    EXPECT_EQ(written, ReplyFor(2, 0x5002));
    EXPECT_EQ(written.mid(2, 2), QByteArray::fromHex("0250"));
    EXPECT_TRUE(boot.ShapeGreen);
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(Dialogue, PageNumberAtThePageCountIsRefused)
{
    Start(spec);
    Deliver(Request(3));
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(ui.Messages, QStringList{"Неверный номер страницы: 3"});
    Deliver(Request(2));
    EXPECT_EQ(written, ReplyFor(2, 2));
    EXPECT_TRUE(engine.ProgrammingMode);
}

TEST_F(Dialogue, HardwareCheckOfPageZero)
{
    struct Case
    {
        const char* name;
        quint8 first;
        quint16 middle;
        quint8 last;
        bool answered;
    };
    // The image is 9.1.x with compatible last numbers 3 and 4.
    const Case cases[] = {
        {"no firmware", 0xFF, 7, 7, true},
        {"compatible", 9, 1, 4, true},
        {"last number not listed", 9, 1, 5, false},
        {"other middle number", 9, 2, 3, false},
        {"other first number", 8, 1, 3, false},
    };
    for (const Case& c : cases) {
        Start(spec);
        ui.Messages.clear();
        Deliver(Request(0, c.first, c.middle, c.last, 0xFFFF));
        EXPECT_EQ(!written.isEmpty(), c.answered) << c.name;
        if (!c.answered) {
            EXPECT_EQ(ui.Messages, (QStringList{TBootDialogue::HardwareQuestion, TBootDialogue::HardwareRefusal}))
                << c.name;
            EXPECT_TRUE(ui.Questions.filter("Аппаратная").isEmpty()) << c.name;
        }
    }
}

TEST_F(Dialogue, SoftwareCheckOfPageZero)
{
    // A software version of 0xFFFF skips the check though the hardware
    // check runs.
    Start(spec);
    Deliver(Request(0, 9, 1, 3, 0xFFFF));
    EXPECT_FALSE(written.isEmpty());
    EXPECT_EQ(boot.Label1Text, "Прогресс загрузки:");

    // A listed version passes.
    Start(spec);
    Deliver(Request(0, 9, 1, 3, 0x1A04));
    EXPECT_FALSE(written.isEmpty());
    EXPECT_EQ(boot.Label1Text, "Прогресс обновления:");

    // Not listed, answered No: refused, nothing sent, still programming.
    Start(spec);
    ui.YesNo.push_back(false);
    Deliver(Request(0, 9, 1, 3, 0x0999));
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(ui.Messages.last(), TBootDialogue::SoftwareRefusal);
    EXPECT_TRUE(engine.ProgrammingMode);
    EXPECT_FALSE(boot.SoftwareCheckOff);

    // The device asks again: refused without another question.
    const int questions = int(ui.Questions.size());
    Deliver(Request(0, 9, 1, 3, 0x0999));
    EXPECT_EQ(int(ui.Questions.size()), questions);
    EXPECT_EQ(ui.Messages.filter("Программная версия").size(), 1);
    EXPECT_TRUE(written.isEmpty());

    // Another start, answered Yes: the check goes off and the attempt ends
    // incomplete.
    Start(spec);
    ui.YesNo.push_back(true);
    Deliver(Request(0, 9, 1, 3, 0x0999));
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(boot.SoftwareCheckOff);
    EXPECT_FALSE(engine.ProgrammingMode);
    EXPECT_EQ(ui.Messages.last(), TBootDialogue::IncompleteText);
}

TEST_F(Dialogue, RepeatedRefusalsAreShownOncePerAttempt)
{
    Start(spec);
    for (int i = 0; i < 3; ++i)
        Deliver(Request(0, 9, 1, 5, 0xFFFF));
    EXPECT_EQ(ui.Messages, (QStringList{TBootDialogue::HardwareQuestion, TBootDialogue::HardwareRefusal}));
    EXPECT_EQ(log.filter(TBootDialogue::HardwareRefusal).size(), 3);
    EXPECT_TRUE(written.isEmpty());
    for (int i = 0; i < 2; ++i)
        Deliver(Request(7));
    EXPECT_EQ(ui.Messages.filter("Неверный номер страницы: 7").size(), 1);

    // A new attempt shows them again.
    Start(spec);
    Deliver(Request(0, 9, 1, 5, 0xFFFF));
    EXPECT_EQ(ui.Messages.filter(TBootDialogue::HardwareRefusal).size(), 2);
}

TEST_F(Dialogue, DeviceFaultIsRefused)
{
    Start(spec);
    BootFrame f = Request(0);
    f.Kind = BootFrame::Fault;
    Deliver(f);
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::FaultRefusal});
    EXPECT_TRUE(written.isEmpty());
    // Other kinds are ignored.
    f.Kind = 9;
    Deliver(f);
    EXPECT_EQ(ui.Messages.size(), 1);
}

TEST_F(Dialogue, SuccessOnlyWhenEveryPageWasConfirmed)
{
    // Confirmation of the last page ends the update.
    Start(spec);
    for (int k = 0; k < 3; ++k) {
        BootFrame c = Request(k);
        c.Kind = BootFrame::Confirmed;
        Deliver(c);
    }
    EXPECT_FALSE(engine.ProgrammingMode);
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::SuccessText});
    EXPECT_EQ(boot.Label7Text(), "3");

    // The last page confirmed with one before it missing is no success.
    Start(spec);
    ui.Messages.clear();
    BootFrame c = Request(2);
    c.Kind = BootFrame::Confirmed;
    Deliver(c);
    EXPECT_FALSE(engine.ProgrammingMode);
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::IncompleteText});

    // A one-page image stopped before its confirmation.
    TBootFileSpec one = spec;
    one.PageCount = 1;
    Start(one);
    ui.Messages.clear();
    Deliver(Request(0));
    boot.ActionProgramStop();
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::IncompleteText});
}

TEST_F(Dialogue, StopAfterThreeOfTenIsIncomplete)
{
    TBootFileSpec ten = spec;
    ten.PageCount = 10;
    Start(ten);
    for (int k = 0; k < 3; ++k) {
        BootFrame c = Request(k);
        c.Kind = BootFrame::Confirmed;
        Deliver(c);
    }
    EXPECT_EQ(boot.ProgressPosition, 2);
    EXPECT_EQ(boot.Label7Text(), "3");
    boot.ActionProgramStop();
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::IncompleteText});
    EXPECT_FALSE(engine.ProgrammingMode);
    EXPECT_EQ(engine.ProgrammingCountdown, 0);
}

TEST_F(Dialogue, EndingForgetsTheBootloadersBytes)
{
    // What the bootloader sent and replies not yet written belong to the
    // update, not to the configuration session that follows at 9600 baud.
    Start(spec);
    engine.IOUnit->ReceiveBuffer = Request(1).Bytes().left(7);
    engine.IOUnit->TransmitBuffer = ReplyFor(1, 1);
    boot.ActionProgramStop();
    EXPECT_TRUE(engine.IOUnit->ReceiveBuffer.isEmpty());
    EXPECT_TRUE(engine.IOUnit->TransmitBuffer.isEmpty());
    EXPECT_FALSE(engine.IOUnit->OnData);
}

TEST_F(Dialogue, StartRefusesWithoutAFileLoadedNow)
{
    // A good file first.
    Start(spec);
    engine.ProgrammingMode = false;
    ui.Questions.clear();
    ui.Messages.clear();

    // The file on disk is replaced by a broken one: the start reloads it,
    // fails and starts nothing; the earlier pages are not served.
    QFile::remove(dir.filePath("fw.bsk"));
    ASSERT_TRUE(WriteFile(dir.filePath("fw.bsk"), BuildBootFile(spec).left(25)));
    engine.ProgrammingCountdown = 0;
    EXPECT_FALSE(boot.ActionProgramExecute());
    EXPECT_EQ(ui.Messages, QStringList{"Неверный формат файла."});
    EXPECT_TRUE(ui.Questions.isEmpty());
    EXPECT_EQ(engine.ProgrammingCountdown, 0);

    // A broken file chosen in the dialog keeps the loaded image and its
    // path, but the start refuses it too.
    const QString bad = dir.filePath("bad.bsk");
    ASSERT_TRUE(WriteFile(bad, QByteArray("BOOT_FILEx")));
    boot.AskBootFile = [bad] { return bad; };
    boot.ActionOpenExecute();
    EXPECT_EQ(boot.FileName, QFileInfo(dir.filePath("fw.bsk")).absoluteFilePath());
    EXPECT_FALSE(boot.ActionProgramExecute());
    EXPECT_EQ(engine.ProgrammingCountdown, 0);

    // Nothing chosen: nothing happens.
    TBootDialogue fresh(engine);
    fresh.AskBootFile = [] { return QString(); };
    EXPECT_FALSE(fresh.ActionProgramExecute());
}

TEST_F(Dialogue, StartAnsweredNoLeavesProgrammingModeOff)
{
    const QString path = File(spec);
    boot.AskBootFile = [path] { return path; };
    ui.YesNo.push_back(false);
    EXPECT_FALSE(boot.ActionProgramExecute());
    EXPECT_EQ(ui.Questions, QStringList{TBootDialogue::StartQuestion});
    EXPECT_EQ(engine.ProgrammingCountdown, 0);

    ui.YesNo.push_back(true);
    QString notice;
    boot.ShowNotice = [&notice](const QString& t) { notice = t; };
    EXPECT_TRUE(boot.ActionProgramExecute());
    EXPECT_EQ(engine.ProgrammingCountdown, 10);
    EXPECT_FALSE(engine.Boot2File);
    EXPECT_TRUE(notice.isEmpty());

    // A double-speed image shows the USB notice at once.
    TBootFileSpec fast = spec;
    fast.DoubleSpeed = true;
    fast.PageSize = 64;
    File(fast);
    ui.YesNo.push_back(true);
    EXPECT_TRUE(boot.ActionProgramExecute());
    EXPECT_TRUE(engine.Boot2File);
    EXPECT_EQ(notice, TBootDialogue::Boot2Notice);
}

TEST_F(Dialogue, InitialisationOfferedAfterTheSoftwareCheckWasSwitchedOff)
{
    TBootFileSpec one = spec;
    one.PageCount = 1;
    Start(one);
    boot.SoftwareCheckOff = true;
    BootFrame c = Request(0);
    c.Kind = BootFrame::Confirmed;
    ui.YesNo.push_back(true);
    Deliver(c);
    EXPECT_EQ(ui.Questions.last(), TBootDialogue::InitOfferText);
    EXPECT_EQ(ui.Messages, QStringList{TBootDialogue::PowerCycleText});
    EXPECT_EQ(inits, 1);

    Start(one);
    boot.SoftwareCheckOff = true;
    ui.Messages.clear();
    ui.YesNo.push_back(false);
    Deliver(c);
    EXPECT_TRUE(ui.Messages.isEmpty());
    EXPECT_EQ(inits, 1);
}

TEST_F(Dialogue, NotReenteredWhileAMessageBoxIsOpen)
{
    Start(spec);
    BootFrame fault = Request(0);
    fault.Kind = BootFrame::Fault;
    int writesWhileOpen = -1;
    boxUi.WhileShown = [&] {
        // The device asks while the box is open: the bytes wait.
        Deliver(Request(1));
        writesWhileOpen = int(written.size());
    };
    Deliver(fault);
    EXPECT_EQ(writesWhileOpen, 0);
    // After the box closed the waiting request was answered.
    EXPECT_EQ(written, ReplyFor(1, 1));
}

TEST_F(Dialogue, RequestsWithoutAnImageAreCountedButNotAnswered)
{
    engine.ProgrammingMode = true;
    Deliver(Request(0));
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(boot.LastRequested, 0);
    EXPECT_EQ(boot.Label2Text(), "1/0");
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(Dialogue, ProtocolLogLines)
{
    Start(spec);
    log.clear();
    Deliver(Request(0));
    BootFrame c = Request(0);
    c.Kind = BootFrame::Confirmed;
    Deliver(c);
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], TBootDialogue::HexDump(UBytes(Request(0).Bytes()), 12));
    EXPECT_EQ(log[1], QString(46, '-'));
    EXPECT_EQ(log[2], "------ЗАПРОШЕНА 0");
    EXPECT_EQ(log[5], "------ПОДТВЕРЖДЕНА 0");
}

TEST(HexDump, LineBreaks)
{
    QByteArray bytes;
    for (int i = 0; i < 18; ++i)
        bytes.append(char(i));
    EXPECT_EQ(TBootDialogue::HexDump(UBytes(bytes), 1), " 00\r\n");
    EXPECT_EQ(TBootDialogue::HexDump(UBytes(bytes), 18),
              " 00\r\n 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\r\n 11");
    const QByteArray hi = QByteArray::fromHex("ABFF");
    EXPECT_EQ(TBootDialogue::HexDump(UBytes(hi), 2), " AB\r\n FF");
    EXPECT_EQ(TBootDialogue::HexDump(nullptr, 0), "");
}
