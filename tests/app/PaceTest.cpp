// Pace on the wire through the real main window: after each reply the next
// request reaches the line before anything is repainted, and what a
// transfer shows (progress bar, log pane) is coalesced instead of being
// repainted per frame.

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/TransferView.h"
#include "link/SerialPortList.h"
#include "models/large/LargeSeriesPages.h"
#include "sim/DeviceSimulator.h"
#include "sim/SimModels.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextBlock>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
struct PaceWindow : TMainForm
{
    QStringList Messages;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString&) override { return false; }
    std::optional<QString> AskAccessCode() override { return QString("777"); }
};

// Every paint that runs while the engine has taken a reply (its progress
// moved on) and still has requests to send, but the next request is not
// on the line yet, is counted as late.
struct PaintWatch : QObject
{
    std::function<bool()> RequestDue;
    int Paints = 0;
    int Late = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            if (RequestDue && RequestDue())
                ++Late;
        }
        return false;
    }
};

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}
}  // namespace

TEST(Pace, NextRequestIsOnTheLineBeforeAnyRepaintAndTheViewIsCoalesced)
{
    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    {
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM9", QString::fromLocal8Bit(name));
        settings->sync();
    }
    // The device is driven by the test itself, outside the event loop, so
    // that whatever the program writes stays on the line until the test
    // takes it.
    TDeviceSimulator device;
    device.TypeCode = 70;
    device.AccessCode = 777;
    device.SetModel(SimModelFor(70));
    RegisterLargeSeriesPages();
    {
        PaceWindow form;
        form.Main.Timer2.stop();
        form.Panel3->setVisible(true);
        form.Main.LogShown = true;
        form.show();
        form.Main.SelectPort("COM9");
        ASSERT_EQ(form.Main.PortState, TLinkState::Open);

        int progressAtReply = -1;
        PaintWatch watch;
        watch.RequestDue = [&] {
            return form.Main.ProgressPos() != progressAtReply && !form.Main.ConfigQueue.IsEmpty() && !Readable(master);
        };
        qApp->installEventFilter(&watch);

        int lines = 0;
        QObject::connect(&form.Main, &TSessionEngine::logLine, &form, [&] { ++lines; });
        int shownProgress = 0;
        QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, &form, [&] { ++shownProgress; });
        QApplication::processEvents();
        form.TransferView->Flush();
        form.Memo1->clear();
        lines = 0;

        QElapsedTimer clock;
        clock.start();
        form.ActionLoadFromDevice->trigger();
        int requests = 0;
        while (clock.elapsed() < 60000) {
            char buf[1024];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                ++requests;
                for (const TSimWrite& w : device.Receive(QByteArray(buf, int(n))))
                    ASSERT_EQ(::write(master, w.Bytes.constData(), size_t(w.Bytes.size())), w.Bytes.size());
                progressAtReply = form.Main.ProgressPos();
            } else if (form.Main.IdleFlag() == 1 && form.Main.ProgressMax() > 0) {
                break;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const qint64 elapsed = clock.elapsed();
        qApp->removeEventFilter(&watch);

        ASSERT_EQ(form.Main.IdleFlag(), 1);
        EXPECT_GT(requests, 300);
        EXPECT_EQ(form.Main.FailedReplies, 0);
        EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join("|").toStdString();
        EXPECT_GT(watch.Paints, 0);
        EXPECT_EQ(watch.Late, 0) << "of " << watch.Paints << " paints";

        // The progress bar moved at most once per interval (and at start and
        // end), and ends full.
        EXPECT_LE(shownProgress, elapsed / form.TransferView->IntervalMs + 4);
        EXPECT_LT(shownProgress, requests / 4);
        EXPECT_EQ(form.ProgressBar1->value(), form.ProgressBar1->maximum());
        // Every log line reached the pane, in order, the last one included.
        EXPECT_EQ(form.Memo1->blockCount(), lines);
        form.Main.SelectPort(QString());
    }
    ::close(master);
    ::close(slave);
    UseSettingsFile(QString());
}
