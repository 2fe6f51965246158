// The detailed status panels through the real window on a receiver profile:
// the simulated receiver on loopback TCP with a compact GSM (67) or small GSM
// (68) panel behind it.  The state view shows the simulated state with its
// supply verdicts, signal bars and percentages; the polls log in with the
// session's access code and leave another exchange's requests alone; with
// the object silent the panel follows its schedule of state queries and
// session starts (control command 3), blanks itself after 30 s, and shows the
// state again once the object answers.

#include "compact_gsm/GsmPagesSupport.h"
#include "app/engine/Settings.h"
#include "app/window/NetworkBar.h"
#include "link/ControlUnit.h"
#include "models/compact/StatistDetail.h"
#include "protocol/Frame.h"
#include "sim/ReceiverSimulator.h"
#include "support/ReceiverFixture.h"
#include "support/ReceiverWindow.h"
#include "support/ScriptedWindow.h"
#include "support/Wait.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>

using namespace gsm_test;

namespace {
int LitBars(const TStatistDetailForm* panel)
{
    int n = 0;
    for (QFrame* bar : panel->Seg)
        n += bar->property("lit").toBool();
    return n;
}

// What the frames from `from` on carry: 'C' a session start (control
// command 3), 'S' a configuration request (a poll's login and query), '.'
// nothing.
QChar Sent(const TReceiverSimulator& receiver, qsizetype from)
{
    QChar seen = '.';
    for (qsizetype i = from; i < receiver.Frames.size(); ++i) {
        const QByteArray& f = receiver.Frames[i];
        const NetFrameHeader h = NetFrameHeader::Decode(reinterpret_cast<const quint8*>(f.constData()));
        const QByteArray payload = f.mid(NetFrameHeader::Size + 2, h.length - 2);
        if (h.port == PortControl && payload.size() > 3 && quint8(payload[3]) == CtlStartSession)
            return 'C';
        if (h.port == PortConfig)
            seen = 'S';
    }
    return seen;
}

TStatistDetailForm* Panel(TMainForm& form)
{
    return dynamic_cast<TStatistDetailForm*>(form.ShownEditor());
}
}  // namespace

TEST(GsmReceiverWindow, TheDetailedPanelOverTheReceiver)
{
    struct Case
    {
        quint16 Code;
        quint8 Block;
        int Spacing;
        const char* Silence;  // one character per second of silence
    };
    for (const Case& c : {Case{67, 128, 0, ".S.S.S.S.S.C.S.S.S.S.S.C.S.S.S.S"},
                          Case{68, 134, 5, "......S......C......S......C...."}}) {
        SCOPED_TRACE(c.Code);
        TReceiverHere here;
        {
            auto settings = OpenSettings();
            // The network's default code; the session's own code is used.
            settings->setValue("Config/DefaultAccessCode", 4711);
            settings->sync();
        }
        TReceiverSimulator& receiver = here.receiver;
        ASSERT_TRUE(here.Listening);
        TSimObject& object = receiver.AddObject(5, c.Code, 777, 4242);
        SetUpDevice(object.Device, c.Code);
        RegisterCompactGsmPages();
        TIpProfileFile profile(3001);
        {
            TScriptedWindow form;
            form.AccessCode = "4711";  // a prompt would log in with a wrong code
            here.Prepare(form);
            form.show();
            ASSERT_TRUE(profile.Select(form));
            ASSERT_TRUE(WaitUntil([&] { return form.Main.PortState == TLinkState::Open; }, 5000));

            form.ActionLoadFromDevice->trigger();
            ASSERT_TRUE(WaitUntil(
                [&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; }, 60000));
            ASSERT_NE(dynamic_cast<TCompactGsmPage*>(form.Main.CurrentPage()), nullptr);
            EXPECT_EQ(form.Main.FailedReplies, 0);

            // The state view: the panel with the page's spacing on this link.
            const qsizetype stateFrom = receiver.Frames.size();
            form.SelectCombo->setCurrentIndex(2);
            form.SelectComboClick();
            const QPointer<TStatistDetailForm> panel(Panel(form));
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->Spacing, c.Spacing);
            EXPECT_EQ(panel->Variant().StateBlock, c.Block);
            ASSERT_TRUE(WaitUntil([&] { return !panel->OutVL->text().isEmpty(); }, 10000));
            panel->Timer1.setInterval(50);

            // Supply verdicts, bars and percentages as the object's state changes.
            struct Shown
            {
                int Voltage, Level;
                const char* Text;
                const char* Verdict;
                int Bars;
                const char* Signal;
            };
            for (const Shown& s : {Shown{1049, 8, "10.49", "Плохой", 2, "Плохой, 25%"},
                                   Shown{1050, 15, "10.50", "Хороший", 3, "Хороший, 47%"},
                                   Shown{1151, 31, "11.51", "Отличный", 7, "Отличный, 97%"}}) {
                SCOPED_TRACE(s.Voltage);
                QByteArray& record = object.Device.StateRecords[c.Block];
                PutLe16(reinterpret_cast<quint8*>(record.data()), quint16(s.Voltage));
                PutLe16(reinterpret_cast<quint8*>(record.data()) + 2, quint16(s.Level));
                record[4] = 4;  // connected
                ASSERT_TRUE(WaitUntil(
                    [&] { return panel->OutVL->text() == s.Text && panel->GSMState->text() == "Подключено"; },
                    10000));
                EXPECT_EQ(panel->LevelLabel->text(), QString::fromUtf8(s.Verdict));
                EXPECT_EQ(LitBars(panel), s.Bars);
                EXPECT_EQ(panel->GSMLevelLabel->text(), QString::fromUtf8(s.Signal));
            }
            // Every poll logged in with the session's code, not the
            // network's default; no prompt came up.
            int logins = 0;
            for (const QByteArray& r : ConfigRequests(receiver, stateFrom))
                if (quint8(r[2]) == 4) {
                    ++logins;
                    EXPECT_EQ(GetLe32(reinterpret_cast<const quint8*>(r.constData()) + 5), 777u);
                }
            EXPECT_GE(logins, 3);
            EXPECT_EQ(form.Main.AccessCode, 777u);

            // Another exchange's read in flight when the panel polls: it is
            // answered and its continuation runs.
            panel->Timer1.stop();
            bool continued = false;
            form.Main.QueueReadParam(9, 0);
            form.Main.OnQueueEmpty = [&] { continued = true; };
            const qsizetype otherFrom = receiver.Frames.size();
            form.Main.SendQueueHead();
            for (int i = 0; i <= c.Spacing + 1; ++i)
                panel->Timer1Timer();
            ASSERT_TRUE(WaitUntil([&] { return continued; }, 10000));
            bool read = false;
            for (const QByteArray& r : ConfigRequests(receiver, otherFrom))
                read |= quint8(r[2]) == 2 && quint8(r[3]) == 9;
            EXPECT_TRUE(read);

            // The object falls silent right after a reply; one tick a second.
            QDateTime clock = QDateTime::currentDateTime();
            form.Main.Now = [&] { return clock; };
            do
                panel->Timer1Timer();
            while (panel->TickCounter != 0);
            ASSERT_TRUE(WaitUntil([&] { return panel->LastReply == clock; }, 10000));
            Spin(20);
            object.Silent = true;
            QString silence;
            for (int i = 0; i < int(qstrlen(c.Silence)); ++i) {
                const qsizetype from = receiver.Frames.size();
                clock = clock.addSecs(1);
                panel->Timer1Timer();
                // A poll sends one frame; other ticks send nothing.
                if (panel->TickCounter == 0)
                    WaitUntil([&] { return receiver.Frames.size() > from; }, 5000);
                else
                    Spin(5);
                silence += Sent(receiver, from);
            }
            EXPECT_EQ(silence, c.Silence);
            // Blank after 30 s without a reply.
            EXPECT_EQ(panel->OutVL->text(), "");
            EXPECT_TRUE(panel->ImageInp[0]->isHidden());
            EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();

            // The object answers again: the next session start opens its
            // session and the state shows again.
            object.Silent = false;
            object.SessionOpen = false;
            bool shownAgain = false;
            for (int i = 0; i < 40 && !shownAgain; ++i) {
                clock = clock.addSecs(1);
                if (Panel(form) == panel)
                    panel->Timer1Timer();
                Spin(30);
                shownAgain = Panel(form) && Panel(form)->OutVL->text() == "11.51";
            }
            ASSERT_TRUE(shownAgain);
            EXPECT_TRUE(object.SessionOpen);
            EXPECT_EQ(GetLe32(reinterpret_cast<const quint8*>(object.ControlBlocks.last().constData())), 777u);

            // From the configuration tree's state node the same: the session
            // started after a silence opens the session for the polls and
            // reads nothing of the configuration.
            form.SelectCombo->setCurrentIndex(0);
            form.SelectComboClick();
            ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000));
            const std::vector<quint8> block = dynamic_cast<TCompactPage*>(form.Main.CurrentPage())->ConfigBlock;
            object.Device.SetRecord(9, 0, QByteArray(object.Device.Record(9, 0).size(), '\x55'));
            form.TreeView1()->setCurrentItem(TopNode(form.TreeView1(), "Состояние прибора"));
            const QPointer<TStatistDetailForm> node(Panel(form));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->Spacing, 5);
            node->Timer1.stop();
            ASSERT_TRUE(WaitUntil([&] { return node->OutVL->text() == "11.51"; }, 10000));
            object.Silent = true;
            clock = clock.addSecs(60);
            node->Timer1Timer();
            Spin(20);
            object.Silent = false;
            object.SessionOpen = false;
            const qsizetype again = receiver.Frames.size();
            node->OutVL->clear();
            shownAgain = false;
            for (int i = 0; i < 40 && !shownAgain && node; ++i) {
                clock = clock.addSecs(1);
                node->Timer1Timer();
                Spin(30);
                shownAgain = node && node->OutVL->text() == "11.51";
            }
            ASSERT_TRUE(shownAgain);
            EXPECT_TRUE(object.SessionOpen);
            EXPECT_EQ(Panel(form), node.data());
            for (const QByteArray& r : ConfigRequests(receiver, again))
                EXPECT_NE(quint8(r[2]), 2) << "a configuration read went out";
            EXPECT_EQ(dynamic_cast<TCompactPage*>(form.Main.CurrentPage())->ConfigBlock, block);
            form.Main.Now = [] { return QDateTime::currentDateTime(); };
        }
    }
}
