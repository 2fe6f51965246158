/*
 * Drives the device search window through its handlers and checks its rows, counters, buttons and
 * result; the last test feeds it from a session engine. SetMode fills or empties the list,
 * StartSearch opens the period in which AddEcho and AddModuleEcho have an effect, timer ticks or
 * Button3Click bring the selected count up to date, and Button1Click closes the window. Answers is
 * filled before a click that asks, and Questions collects the texts that were asked.
 */
#include "ConnectionFixture.h"

#include "app/engine/SessionEngine.h"
#include "link/FrameLink.h"
#include "protocol/Bytes.h"
#include "connection/EchoListForm.h"
#include "support/Wait.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {
using SearchWindow = ConnectionFixture;

// The registered devices as the device list shows them.
struct Registered
{
    QTreeWidget view;
    explicit Registered(const QList<QStringList>& rows)
    {
        // Column 0 carries the number or hardware address, column 1 the name. The view owns the
        // items added to it.
        view.setColumnCount(2);
        for (const QStringList& r : rows)
            view.addTopLevelItem(new QTreeWidgetItem(r));
    }
};

// Flattens the list into column 0 plus "+" for a checked row and "-" otherwise, so one comparison
// covers order, text and marks: device 17, checked, gives "17+".
QStringList Rows(const TEchoListForm& w)
{
    QStringList rows;
    for (int i = 0; i < w.ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = w.ListView->topLevelItem(i);
        rows << item->text(0) + (item->checkState(0) == Qt::Checked ? "+" : "-");
    }
    return rows;
}

// Keeps each outgoing frame in order instead of transmitting it, so a test can count and inspect
// what was sent.
struct MemoryLink : TFrameLink
{
    QList<QByteArray> Sent;
    void Send(const QByteArray& frame) override { Sent << frame; }
};
}  // namespace

TEST_F(SearchWindow, ModesPrepareTheWindow)
{
    Registered registered(QList<QStringList>{{"5", "Пять"}, {"17", "Семнадцать"}, {"30", "Тридцать"}});
    TEchoListForm w;
    // Mode 1 takes over the registered devices already marked; an answer later removes the mark.
    w.SetMode(1, &registered.view);
    EXPECT_EQ(w.windowTitle(), "Недоступные приборы");
    EXPECT_EQ(w.Button1->text(), "Удалить");
    EXPECT_EQ(Rows(w), QStringList({"17+", "30+", "5+"}));  // sorted by text
    EXPECT_EQ(w.AllLabel->text(), "3");
    // The marks set by SetMode are not counted yet, so this is 0 beside three checked rows.
    EXPECT_EQ(w.SelectedLabel->text(), "0");

    w.SetMode(0, &registered.view);
    EXPECT_EQ(w.windowTitle(), "Найденные приборы");
    EXPECT_EQ(w.Button1->text(), "Добавить");
    EXPECT_TRUE(Rows(w).isEmpty());
    EXPECT_EQ(w.AllLabel->text(), "0");
    EXPECT_EQ(w.SelectedLabel->text(), "0");
    // The bar's range equals the 50 timer ticks a search lasts.
    EXPECT_EQ(w.ProgressBar1->maximum(), 50);
}

TEST_F(SearchWindow, AnswersCountOnlyWhileTheSearchRuns)
{
    Registered registered(QList<QStringList>{{"5", "Пять"}});
    TEchoListForm w;
    w.SetMode(0, &registered.view);
    w.AddEcho(&registered.view, 9, "9");  // before the search
    EXPECT_TRUE(Rows(w).isEmpty());

    int repeats = 0;
    w.OnProgress = [&](TEchoListForm* sender) {
        EXPECT_EQ(sender, &w);
        ++repeats;
    };
    w.StartSearch();
    EXPECT_FALSE(w.Button1->isEnabled());
    w.AddEcho(&registered.view, 5, "5");
    w.AddEcho(&registered.view, 12, "12");
    // A repeated answer must not add a second row, which is why the total below is 2 and not 3.
    w.AddEcho(&registered.view, 12, "12");
    EXPECT_EQ(Rows(w), QStringList({"12+", "5-"}));  // a registered device is listed unmarked
    EXPECT_EQ(w.AllLabel->text(), "2");
    EXPECT_EQ(w.ListView->topLevelItem(0)->text(1), "12");

    // Progress calls come to 4 within 49 ticks and 5 at tick 50, which fits one call per ten
    // ticks. Stopping one tick short pins the exact end of the search.
    for (int tick = 1; tick <= 49; ++tick)
        w.Timer1Timer();
    EXPECT_TRUE(w.Searching());
    EXPECT_EQ(repeats, 4);
    w.Timer1Timer();
    EXPECT_FALSE(w.Searching());
    EXPECT_EQ(repeats, 5);
    // The end of the search drops the handler, so its references to this test's locals are not
    // used again.
    EXPECT_FALSE(w.OnProgress);
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_EQ(w.SelectedLabel->text(), "1");

    w.AddEcho(&registered.view, 40, "40");  // after the end
    EXPECT_EQ(Rows(w).size(), 2);

    // Marking by hand recounts.
    w.ListView->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(w.SelectedLabel->text(), "2");
}

TEST_F(SearchWindow, ShowingRunsTheTimedSearch)
{
    TEchoListForm w;
    w.SetMode(0, nullptr);
    // At the default 600 ms, 50 ticks would take 30 seconds; 1 ms keeps the real timer in the test
    // without the wait.
    w.Timer1.setInterval(1);
    int repeats = 0;
    w.OnProgress = [&](TEchoListForm*) { ++repeats; };
    // Showing the window starts the search by itself; StartSearch is not called here.
    w.show();
    EXPECT_TRUE(w.Searching());
    EXPECT_FALSE(w.Button1->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !w.Searching(); }));
    EXPECT_EQ(repeats, 5);
    EXPECT_EQ(w.ProgressBar1->value(), 50);
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_EQ(w.Timer1.interval(), 1);
    TEchoListForm fresh;
    EXPECT_EQ(fresh.Timer1.interval(), 600);
}

TEST_F(SearchWindow, UnavailableModeUnmarksAnsweringDevicesAndAsksBeforeRemoving)
{
    Registered registered(QList<QStringList>{{"5", "Пять"}, {"17", "Семнадцать"}, {"30", "Тридцать"}});
    TEchoListForm w;
    w.SetMode(1, &registered.view);
    w.StartSearch();
    w.AddEcho(&registered.view, 17, "17");
    w.AddEcho(&registered.view, 99, "99");  // not registered: nothing to do
    // Brings the selected count up to date without running the remaining ticks: 30 and 5 are still
    // marked, giving 2.
    w.Button3Click();
    EXPECT_EQ(Rows(w), QStringList({"17-", "30+", "5+"}));
    EXPECT_EQ(w.SelectedLabel->text(), "2");
    // The reply has to be queued before the click, because the question is asked inside
    // Button1Click.
    Answers = {true};
    w.Button1Click();
    EXPECT_EQ(Questions, QStringList{"Из списка зарегистрированных будут удалены приборы\nв количестве  2 шт. Вы "
                                     "подтверждаете\nудаление?"});
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(w.CheckedNumbers(), QStringList({"30", "5"}));

    Answers = {false};
    w.Button1Click();
    EXPECT_EQ(w.result(), int(QDialog::Rejected));

    // Nothing marked: the window closes with Cancel without asking.
    Questions.clear();
    // Mode 0 empties the list, so no row is left marked.
    w.SetMode(0, &registered.view);
    w.Button3Click();
    w.Button1Click();
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
}

TEST_F(SearchWindow, ModuleAnswersShowTheirHardwareAddress)
{
    TEchoListForm w;
    w.SetMode(0, nullptr);
    w.StartSearch();
    // Each byte becomes two upper-case hex digits joined by colons, so 0x08 shows as "08". The
    // same address sent twice makes one row.
    const quint8 address[6] = {0x00, 0x08, 0xDC, 0x03, 0x02, 0x01};
    w.AddModuleEcho(nullptr, address);
    w.AddModuleEcho(nullptr, address);
    EXPECT_EQ(Rows(w), QStringList{"00:08:DC:03:02:01+"});
    EXPECT_EQ(w.ListView->topLevelItem(0)->text(1), "RS485-Ethernet");
    EXPECT_EQ(w.AllLabel->text(), "1");

    Registered registered(QList<QStringList>{{"00:08:DC:03:02:01", "Модуль"}});
    w.SetMode(1, &registered.view);
    w.StartSearch();
    QWidget sender;
    w.AddModuleEcho(&sender, address);
    EXPECT_EQ(Rows(w), QStringList{"00:08:DC:03:02:01-"});
}

TEST_F(SearchWindow, EngineSendsTheSearchThroughTheAdaptorAndFiltersAnnouncements)
{
    TSessionEngine engine;
    // With the timer stopped, the frame count below depends on the explicit calls alone.
    engine.Timer2.stop();
    MemoryLink link;
    engine.ActionRefreshEchoListExecute();  // no adaptor link: nothing leaves
    engine.UsbLink = &link;
    engine.ActionRefreshEchoListExecute();
    ASSERT_EQ(link.Sent.size(), 1);
    // The first 14 of the 16 bytes are compared; the last two are left open.
    EXPECT_TRUE(HexLine(link.Sent[0]).startsWith("A5 A5 00 00 00 40 FF 0F 53 04 18 00 00 00 "));
    EXPECT_EQ(link.Sent[0].size(), 16);

    Registered registered{QList<QStringList>{}};
    TEchoListForm w;
    w.SetMode(0, &registered.view);
    w.StartSearch();
    engine.OnEcho = [&](int number, const QString& text) { w.AddEcho(&registered.view, number, text); };
    // The first payload byte decides whether an announcement is passed on. Each case has its own
    // address, so the rows show exactly which ones got through.
    const struct
    {
        quint8 first;
        int address;
        bool taken;
    } cases[] = {{0x18, 1, false}, {0x20, 2, false}, {0x2F, 3, false}, {0x01, 4, false},
                 {0x00, 5, true},  {0x0F, 6, true},  {0x10, 7, true},  {0x1F, 8, true}};
    QStringList expected;
    for (const auto& c : cases) {
        const quint8 payload[4] = {c.first, 0, 0, 0};
        engine.OnEchoFrame(payload, c.address, 4);
        if (c.taken)
            expected << QString::number(c.address) + "+";
    }
    EXPECT_EQ(Rows(w), expected);
}
