// fyxbench: the configurator's pace on a paced line.
//
// Runs a whole read and a whole write of a large-series panel through the
// real main window against devsim, whose line is paced at a serial speed,
// then sends the very same requests from a minimal client of its own (each
// request the moment the previous reply is complete) to a fresh devsim, and
// prints both times and their ratio.  Also the start-up time to a shown
// window (a child started as the program starts) and the resident memory
// after a read.  scripts/bench builds and runs it.

#include "app/engine/Settings.h"
#include "app/window/Application.h"
#include "app/window/MainForm.h"
#include "link/SerialPortList.h"
#include "protocol/Bytes.h"

#include <QAction>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
void Print(const QString& line)
{
    std::fputs((line + u'\n').toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const QString& text)
{
    std::fputs(("fyxbench: " + text + u'\n').toLocal8Bit().constData(), stderr);
    std::exit(1);
}

// devsim in its own process; the request frames it received are collected
// from what it prints.
class Devsim
{
public:
    Devsim(const QString& program, const QStringList& args)
    {
        process_.setProgram(program);
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000))
            Fail("cannot start " + program);
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000))
                Fail("devsim printed no port");
        path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { Collect(); });
    }
    ~Devsim()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(3000);
    }
    QString Path() const { return path_; }
    // The frames received since the last call.
    QList<QByteArray> TakeFrames()
    {
        process_.waitForReadyRead(200);
        Collect();
        return std::exchange(frames_, {});
    }

private:
    void Collect()
    {
        while (process_.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process_.readLine());
            const qsizetype at = line.indexOf(" >> ");
            if (at >= 0)
                frames_ << FromHexLine(line.mid(at + 4).trimmed());
        }
    }
    QProcess process_;
    QString path_;
    QList<QByteArray> frames_;
};

// The window's questions answered as an installer would.
struct BenchWindow : TMainForm
{
    QString Code;
    QStringList Messages;
    std::optional<QString> AskAccessCode() override { return Code; }
    bool AskYesNo(const QString&) override { return true; }
    void ShowMessage(const QString& text) override { Messages << text; }
};

// Runs the action and the event loop until the exchange has ended; seconds.
double RunToIdle(BenchWindow& form, QAction* action)
{
    QEventLoop loop;
    QObject::connect(&form.Main, &TSessionEngine::idleChanged, &loop, [&](int idle) {
        if (idle == 1)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    limit.start(600000);
    QElapsedTimer clock;
    clock.start();
    action->trigger();
    const bool timedOut = form.Main.IdleFlag() == 0 && loop.exec() != 0;
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (timedOut)
        Fail("the exchange did not end within ten minutes");
    return seconds;
}

// The minimal client: a raw line, each request written as soon as the
// previous reply is complete.
struct MinimalResult
{
    double Seconds = 0;
    int Timeouts = 0;
};

MinimalResult RunMinimal(const QString& path, const QList<QByteArray>& requests)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        Fail("cannot open " + path);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B9600);
    ::tcsetattr(fd, TCSANOW, &t);
    MinimalResult result;
    QElapsedTimer clock;
    clock.start();
    QByteArray buffer;
    for (const QByteArray& frame : requests) {
        // The same bytes the program sends: the frame and two zero bytes.
        const QByteArray bytes = frame + QByteArray(2, '\0');
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            Fail("write failed");
        buffer.clear();
        for (;;) {
            const qsizetype start = buffer.indexOf("\x1B\xD0");
            if (start >= 0 && buffer.size() >= start + 3) {
                const int length = quint8(buffer.at(start + 2));
                if (buffer.size() >= start + 2 + length + 2)
                    break;  // a whole reply
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0) {
                ++result.Timeouts;
                break;
            }
            char block[256];
            const ssize_t n = ::read(fd, block, sizeof block);
            if (n > 0)
                buffer.append(block, int(n));
        }
    }
    result.Seconds = clock.nsecsElapsed() / 1e9;
    ::close(fd);
    return result;
}

qint64 ResidentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The child of the start-up measure: starts as the program starts and says
// when its window has been painted.
int StartupChild(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(kApplicationTitle));
    RegisterAllPages();
    TMainForm form;
    struct FirstPaint : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                Print("shown");
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return false;
        }
    } watch;
    form.installEventFilter(&watch);
    form.show();
    return app.exec();
}

double StartupSeconds(const QString& self, const QString& configHome)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configHome);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(self, {"--startup-child"});
    while (!child.canReadLine())
        if (!child.waitForReadyRead(30000))
            Fail("the start-up child showed no window");
    const double seconds = clock.nsecsElapsed() / 1e9;
    child.waitForFinished(10000);
    return seconds;
}

QString Line(const char* what, double program, const MinimalResult& minimal, int requests)
{
    return QString("%1: program %2 s, minimal client %3 s, ratio %4 (%5 requests%6)")
        .arg(QString::fromLatin1(what))
        .arg(program, 0, 'f', 2)
        .arg(minimal.Seconds, 0, 'f', 2)
        .arg(program / minimal.Seconds, 0, 'f', 3)
        .arg(requests)
        .arg(minimal.Timeouts ? QString(", %1 unanswered").arg(minimal.Timeouts) : QString());
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--startup-child") == 0)
        return StartupChild(argc, argv);

    TApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Times whole transfers of the configurator against devsim on a paced line.");
    parser.addHelpOption();
    const QCommandLineOption devsimOpt("devsim", "The devsim program.", "path");
    const QCommandLineOption baudOpt("baud", "Line speed (default 9600).", "speed", "9600");
    const QCommandLineOption delayOpt("delay", "The device's reply delay in ms (default 0).", "ms", "0");
    const QCommandLineOption typeOpt("type", "Device type code of a large-series model (default 70).", "code", "70");
    const QCommandLineOption runsOpt("startup-runs", "Start-up measures, the median is printed (default 5).", "n", "5");
    parser.addOptions({devsimOpt, baudOpt, delayOpt, typeOpt, runsOpt});
    parser.process(app);
    if (!parser.isSet(devsimOpt))
        Fail("--devsim is required");
    const QString code = "123456";
    const QStringList simArgs{"--type", parser.value(typeOpt), "--model", "--code", code, "--baud",
                              parser.value(baudOpt), "--delay", parser.value(delayOpt)};

    QTemporaryDir dir;
    UseSettingsFile(dir.path() + "/settings.ini");
    RegisterAllPages();

    Print(QString("devsim --type %1 --model, line paced at %2 baud, reply delay %3 ms")
              .arg(parser.value(typeOpt), parser.value(baudOpt), parser.value(delayOpt)));

    // The program: the real window, reading then writing.
    double readSeconds = 0, writeSeconds = 0;
    QList<QByteArray> readFrames, writeFrames;
    qint64 rss = 0;
    {
        Devsim sim(parser.value(devsimOpt), simArgs);
        {
            auto settings = OpenSettings();
            TSerialPortList::Add(*settings, "COM9", sim.Path());
            settings->sync();
        }
        BenchWindow form;
        form.Code = code;
        form.Main.Timer2.stop();
        if (qEnvironmentVariableIsSet("FYX_BENCH_TRACE")) {
            form.Main.LogShown = true;
            QObject::connect(&form.Main, &TSessionEngine::logLine, [](const QString& l) {
                std::fputs(("  " + l + u'\n').toLocal8Bit().constData(), stderr);
            });
        }
        form.show();
        form.Main.SelectPort("COM9");
        if (form.Main.PortState != TLinkState::Open)
            Fail("the window could not open " + sim.Path());
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            app.processEvents(QEventLoop::AllEvents, 50);
        sim.TakeFrames();

        readSeconds = RunToIdle(form, form.ActionLoadFromDevice);
        readFrames = sim.TakeFrames();
        rss = ResidentKiB();
        if (!form.Messages.isEmpty() || form.Main.FailedReplies != 0)
            Fail("the read did not go through: " + form.Messages.join(" | "));

        writeSeconds = RunToIdle(form, form.ActionSaveToDevice);
        writeFrames = sim.TakeFrames();
        if (!form.Messages.isEmpty() || form.Main.FailedReplies != 0)
            Fail("the write did not go through: " + form.Messages.join(" | "));
        form.Main.SelectPort(QString());
    }

    // The minimal client: the same requests to a fresh device.
    MinimalResult minimalRead, minimalWrite;
    {
        // Quiet: nobody reads what it would print meanwhile.
        Devsim sim(parser.value(devsimOpt), simArgs + QStringList{"--quiet"});
        minimalRead = RunMinimal(sim.Path(), readFrames);
        minimalWrite = RunMinimal(sim.Path(), writeFrames);
    }

    Print(Line("whole read ", readSeconds, minimalRead, int(readFrames.size())));
    Print(Line("whole write", writeSeconds, minimalWrite, int(writeFrames.size())));

    QList<double> startups;
    for (int i = 0; i < qMax(1, parser.value(runsOpt).toInt()); ++i)
        startups << StartupSeconds(QCoreApplication::applicationFilePath(), dir.path() + "/config");
    std::sort(startups.begin(), startups.end());
    Print(QString("start-up to a shown window: %1 s (median of %2)")
              .arg(startups.at(startups.size() / 2), 0, 'f', 3)
              .arg(startups.size()));
    Print(QString("resident memory after the read: %1 MiB").arg(rss / 1024.0, 0, 'f', 1));
    UseSettingsFile(QString());
    return 0;
}
