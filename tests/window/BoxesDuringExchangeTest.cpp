// A message box raised by a device's reply while the exchange runs (the
// partition console refusing a record it got short, a device of a type
// without a page) holds nothing up: the read goes on and ends while the box
// waits for its OK, every request goes out once and no time-out comes, and
// closing the box afterwards leaves nothing pending.  A question asked in
// the middle of an exchange holds the exchange's time-out until it is
// answered.  "Стоп" or the window's close while a box waits end the
// exchange with everything it waited for.

#include "support/RequestTokens.h"
#include "window/FamilyWindow.h"

#include <QElapsedTimer>
#include <QLabel>

namespace {
// The window's own boxes and questions, as the user meets them; what they
// said is kept as well.
struct BoxUserWindow : UserWindow
{
    void ShowMessage(const QString& text) override
    {
        Messages << text;
        TMainForm::ShowMessage(text);
    }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return TMainForm::AskYesNo(text);
    }
};

QMessageBox* OpenBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

void PressOk(QMessageBox* box)
{
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
}

struct BoxesFixture : FamilyWindowFixture
{
    QStringList log;  // every line the engine logged
    UserWindow* w = nullptr;
    // A box that held the test itself up (its own event loop) is closed
    // after a long while, so that the test fails instead of hanging.
    QTimer rescue;
    QPointer<QWidget> rescueBox;
    QElapsedTimer rescueSince;
    bool rescued = false;
    BoxesFixture()
    {
        rescue.setInterval(100);
        QObject::connect(&rescue, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != rescueBox) {
                rescueBox = modal;
                rescueSince.start();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && rescueSince.elapsed() > 20000) {
                rescued = true;
                box->done(QMessageBox::No);
            }
        });
        rescue.start();
    }
    // The window goes first: it logs as it closes.
    ~BoxesFixture() override { form.reset(); }
    void TearDown() override { EXPECT_FALSE(rescued) << "a box held the exchange up"; }

    bool OpenConsole()
    {
        if (!StartFamily(55))
            return false;
        w = &OpenConnected<BoxUserWindow>();
        w->Main.LogShown = true;
        QObject::connect(&w->Main, &TSessionEngine::logLine, [this](const QString& line) { log << line; });
        return true;
    }
    QStringList Sent() const { return Tokens(sim.Device.Requests()); }
    int TimeOuts() const { return int(log.filter("Таймаут").size()); }
    // The requests of a read that meets no box (the reference).
    QStringList CleanRead()
    {
        sim.Device.ClearLog();
        if (!Read())
            return {};
        return Sent();
    }
    // Nothing of the exchange is left: no request queued or under way, no
    // continuation, the window idle.
    void ExpectNothingPending()
    {
        TSessionEngine& e = w->Main;
        EXPECT_EQ(e.IdleFlag(), 1);
        EXPECT_TRUE(e.ConfigQueue.IsEmpty());
        EXPECT_TRUE(e.ControlQueue.IsEmpty());
        EXPECT_FALSE(e.ResponseTimerActive());
        EXPECT_FALSE(e.WaitsOnDevice());
        EXPECT_FALSE(e.OnQueueEmpty);
    }
    void EndWhileABoxWaits(bool close);
};
}  // namespace

// The console's system record comes one byte short: its box opens, stays
// open longer than the response time-out, and the read ends meanwhile with
// the same requests as a read without the box, each answered, no time-out
// and no resend; the box's OK afterwards starts nothing.
TEST_F(BoxesFixture, AShortSystemRecordsBoxLetsTheConsoleReadGoOnAndEnd)
{
    ASSERT_TRUE(OpenConsole());
    w->Main.ResponseTimeout = 1500;
    const QStringList reference = CleanRead();
    ASSERT_FALSE(reference.isEmpty());
    ASSERT_TRUE(reference.contains("r9.0"));
    ASSERT_EQ(reference.last(), "r49.31");
    ASSERT_TRUE(w->Messages.isEmpty()) << w->Messages.join("|").toStdString();

    sim.Device.ClearLog();
    log.clear();
    sim.Device.Faults.ShortReads = {{quint8(9), quint8(0)}};
    w->ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([] { return OpenBox() != nullptr; }, 30000));
    QElapsedTimer open;
    open.start();
    QPointer<QMessageBox> box = OpenBox();
    EXPECT_EQ(box->text(), "config_config_sys!");

    // The read ends under the box.
    ASSERT_TRUE(WaitUntil([&] { return Idle() && Tree()->topLevelItemCount() > 0; }, 60000));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // The box stays longer than the device is given to answer.
    Spin(int(qMax<qint64>(0, w->Main.ResponseTimeout + 500 - open.elapsed())));
    ASSERT_TRUE(box);
    EXPECT_EQ(OpenBox(), box.data());

    EXPECT_EQ(Sent(), reference);
    EXPECT_EQ(sim.Device.Replies.size(), sim.Device.Frames.size());
    EXPECT_EQ(TimeOuts(), 0) << log.join("\n").toStdString();
    EXPECT_EQ(w->Messages, QStringList{"config_config_sys!"});
    EXPECT_TRUE(w->Main.ReadIncomplete);
    EXPECT_TRUE(w->StatusText->text().startsWith("Конфигурация прочитана из прибора не полностью."))
        << w->StatusText->text().toStdString();
    EXPECT_TRUE(w->StatusText->toolTip().contains("(тип 9, индекс 0)")) << w->StatusText->toolTip().toStdString();
    ExpectNothingPending();

    // OK after the read: nothing was waiting for it.
    const qsizetype frames = sim.Device.Frames.size();
    PressOk(box);
    ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }, 10000));
    Spin(w->Main.ResponseTimeout + 300);
    EXPECT_EQ(sim.Device.Frames.size(), frames);
    EXPECT_EQ(TimeOuts(), 0);
    EXPECT_EQ(w->Messages, QStringList{"config_config_sys!"});
    ExpectNothingPending();
    EXPECT_TRUE(w->StatusText->text().startsWith("Конфигурация прочитана из прибора не полностью."));
}

// Every box the console's replies raise, and the one of a device whose type
// has no page: the exchange goes on (or ends, for the unknown type) while the
// box waits, and sends what a read without the box sends.
TEST_F(BoxesFixture, EveryBoxOfAReplyWaitsWithoutHoldingTheExchange)
{
    ASSERT_TRUE(OpenConsole());
    const QStringList reference = CleanRead();
    ASSERT_FALSE(reference.isEmpty());
    struct Case
    {
        const char* what;
        quint8 type;
        quint8 index;
        quint16 typeCode;
        QString message;
    };
    const Case cases[] = {
        {"serial number", 17, 0, 55, "config_nmb_device!"},
        {"system record", 9, 0, 55, "config_config_sys!"},
        {"partition name", 30, 5, 55, "config_partition_names!"},
        {"partition", 28, 15, 55, "config_partitions!"},
        {"user code, the read's last record", 49, 31, 55, "config_change_key!"},
        {"a device of a type without a page", 0, 0, 200, "Прибор с идентификатором :200 не поддерживается программой!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.Device.ClearLog();
        log.clear();
        w->Messages.clear();
        sim.Device.TypeCode = c.typeCode;
        sim.Device.Faults.ShortReads.clear();
        if (c.typeCode == 55)
            sim.Device.Faults.ShortReads = {{c.type, c.index}};
        w->ActionLoadFromDevice->trigger();
        ASSERT_TRUE(WaitUntil([] { return OpenBox() != nullptr; }, 30000));
        QPointer<QMessageBox> box = OpenBox();
        EXPECT_EQ(box->text(), c.message);
        // The exchange ends while the box waits.
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 60000));
        ASSERT_TRUE(box);
        EXPECT_EQ(OpenBox(), box.data());
        if (c.typeCode == 55) {
            EXPECT_EQ(Sent(), reference);
            EXPECT_TRUE(w->StatusText->toolTip().contains(
                QString("(тип %1, индекс %2)").arg(c.type).arg(c.index)))
                << w->StatusText->toolTip().toStdString();
        } else {
            // Nothing follows the identification of a device without a page.
            EXPECT_EQ(Sent().last(), "i0");
        }
        EXPECT_EQ(sim.Device.Replies.size(), sim.Device.Frames.size());
        EXPECT_EQ(TimeOuts(), 0);
        EXPECT_EQ(w->Messages, QStringList{c.message});
        ExpectNothingPending();
        const qsizetype frames = sim.Device.Frames.size();
        PressOk(box);
        ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }, 10000));
        Spin(100);
        EXPECT_EQ(sim.Device.Frames.size(), frames);
        ExpectNothingPending();
    }
}

// Two records short in one read: their boxes come one after the other, each
// until its OK, in the order the replies raised them.
TEST_F(BoxesFixture, BoxesOfOneReadFollowOneAnother)
{
    ASSERT_TRUE(OpenConsole());
    sim.Device.Faults.ShortReads = {{quint8(9), quint8(0)}, {quint8(28), quint8(2)}};
    ASSERT_TRUE(Read(60000));
    EXPECT_EQ(w->Messages, (QStringList{"config_config_sys!", "config_partitions!"}));
    QStringList shown;
    while (OpenBox() && shown.size() <= 2) {
        QPointer<QMessageBox> box = OpenBox();
        shown << box->text();
        PressOk(box);
        ASSERT_TRUE(WaitUntil([&] { return !box; }, 10000));
    }
    EXPECT_EQ(shown, (QStringList{"config_config_sys!", "config_partitions!"}));
    ExpectNothingPending();
}

// A question the window asks while a reply is handled, in the middle of a
// read: the read's time-out stands still while the question is open, however
// long the user takes; then the read goes on to its end.
TEST_F(BoxesFixture, AQuestionInTheMiddleOfAReadHoldsItsTimeOut)
{
    ASSERT_TRUE(OpenConsole());
    w->Main.ResponseTimeout = 1500;
    const QStringList reference = CleanRead();
    ASSERT_FALSE(reference.isEmpty());
    sim.Device.ClearLog();
    log.clear();

    // Asked from the reply that moves the progress to 20, once.
    bool asked = false;
    bool answer = false;
    qint64 asking = 0;  // how long the question was open
    const auto ask = QObject::connect(&w->Main, &TSessionEngine::progressChanged, w, [&](int position, int) {
        if (asked || position != 20 || !w->Main.HandlingReply())
            return;
        asked = true;
        QElapsedTimer question;
        question.start();
        answer = w->AskYesNo("Продолжить?");
        asking = question.elapsed();
    });
    // The user answers Yes, after more than the time-out.
    QElapsedTimer open;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = OpenBox();
        if (!box)
            return;
        if (!open.isValid())
            open.start();
        if (open.elapsed() > w->Main.ResponseTimeout + 500)
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    user.start();
    w->ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return asked && Idle() && Tree()->topLevelItemCount() > 0; }, 60000));
    user.stop();
    QObject::disconnect(ask);
    EXPECT_TRUE(answer);
    EXPECT_GT(asking, w->Main.ResponseTimeout);
    EXPECT_EQ(w->Questions, QStringList{"Продолжить?"});
    EXPECT_EQ(Sent(), reference);
    EXPECT_EQ(TimeOuts(), 0) << log.join("\n").toStdString();
    EXPECT_FALSE(w->Main.ReadIncomplete);
    EXPECT_EQ(w->StatusText->text(), "Конфигурация прочитана из прибора.");
    ExpectNothingPending();
}

// "Стоп", or the window closed, while a box waits and the device has not
// answered yet: the exchange ends with its queue and its time-out; the box
// goes with the window, or waits for its OK, which starts nothing.
void BoxesFixture::EndWhileABoxWaits(bool close)
{
    ASSERT_TRUE(OpenConsole());
    w->Main.ResponseTimeout = 60000;
    sim.Device.Faults.ShortReads = {{quint8(9), quint8(0)}};
    // The first partition name is never answered.
    sim.Device.Faults.Tamper = [](const QByteArray& reply) {
        const bool firstName = reply.size() > 5 && ByteAt(reply, 3) == 2 && ByteAt(reply, 4) == 30 && ByteAt(reply, 5) == 0;
        return firstName ? QByteArray() : reply;
    };
    w->ActionLoadFromDevice->trigger();
    ASSERT_TRUE(WaitUntil([&] { return OpenBox() != nullptr && Sent().contains("r30.0"); }, 30000));
    QPointer<QMessageBox> box = OpenBox();
    EXPECT_EQ(box->text(), "config_config_sys!");
    EXPECT_EQ(w->Main.IdleFlag(), 0);
    EXPECT_TRUE(w->Main.WaitsOnDevice());
    if (close)
        w->close();
    else
        w->ActionStop->trigger();
    ExpectNothingPending();
    const qsizetype frames = sim.Device.Frames.size();
    if (close) {
        EXPECT_FALSE(box);
    } else {
        ASSERT_TRUE(box);
        EXPECT_EQ(OpenBox(), box.data());
        PressOk(box);
    }
    ASSERT_TRUE(WaitUntil([] { return OpenBox() == nullptr; }, 10000));
    Spin(200);
    EXPECT_EQ(sim.Device.Frames.size(), frames);
    EXPECT_EQ(TimeOuts(), 0);
    ExpectNothingPending();
}

TEST_F(BoxesFixture, StopWhileABoxWaitsEndsTheExchange)
{
    EndWhileABoxWaits(false);
}

TEST_F(BoxesFixture, TheWindowClosedWhileABoxWaitsTakesTheBoxAndEndsTheExchange)
{
    EndWhileABoxWaits(true);
}
