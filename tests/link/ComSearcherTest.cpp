// The port search probe against pseudo-terminals.

#include "Wait.h"
#include "link/ComSearcher.h"
#include "link/IOUnit.h"
#include "protocol/Bytes.h"
#include "sim/PtySimulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {
// A search that finds nothing also reports, with an empty name; reports separates that from no
// report at all.
struct Outcome
{
    int reports = 0;
    QString name;
};

// Starts a probe and waits for its one report.
Outcome Probe(const QString& devicePath, bool* reportedLater = nullptr)
{
    Outcome out;
    // Not deleted here, since the searcher deletes itself after its report.
    auto* searcher = new TComSearcher(QStringLiteral("COM7"), devicePath);
    searcher->OnFound = [&out](TComSearcher* sender) {
        ++out.reports;
        out.name = sender->PortName();
    };
    searcher->Start();
    // Read before any events are processed: true means that Start() did not call back from inside
    // itself.
    if (reportedLater)
        *reportedLater = out.reports == 0;
    WaitUntil([&] { return out.reports > 0; }, 3000);
    Spin(30);  // the searcher deletes itself; no second report comes
    return out;
}
}  // namespace

TEST(ComSearcher, AnsweringDeviceIsFound)
{
    TPtySimulator sim;
    ASSERT_TRUE(sim.Start());
    const Outcome out = Probe(sim.SlavePath());
    EXPECT_EQ(out.reports, 1);
    // The name given to the searcher comes back, not the path that was opened.
    EXPECT_EQ(out.name, QStringLiteral("COM7"));
    // Exact equality also shows that the probe was sent once and nothing followed it.
    EXPECT_EQ(sim.Device.RawReceived, TComSearcher::IdentityProbe);

    // The probe has let the port go: the link can open it now.
    TIOUnit unit;
    QString error;
    EXPECT_TRUE(unit.Open(sim.SlavePath(), 9600, &error)) << error.toStdString();
}

TEST(ComSearcher, OtherAnswersAreNotAccepted)
{
    struct Case
    {
        const char* what;
        std::function<void(TSimFaults&)> fault;
    };
    // The accepted answer is exactly 10 bytes from the start of the read, so one byte less, one
    // more or one ahead of it must all fail.
    const Case cases[] = {
        {"silent", [](TSimFaults& f) { f.Silent = 1; }},
        {"9 bytes", [](TSimFaults& f) { f.Tamper = [](const QByteArray& r) { return r.left(9); }; }},
        {"11 bytes", [](TSimFaults& f) { f.Tamper = [](const QByteArray& r) { return r + QByteArray(1, '\0'); }; }},
        {"garbage ahead", [](TSimFaults& f) { f.Garbage = QByteArray(1, '\x55'); }},
        {"failure reply", [](TSimFaults& f) { f.Busy = 1; }},
        // Nine bytes, then a pause: the read ends 50 ms after the line went quiet.
        {"pause inside the answer",
         [](TSimFaults& f) {
             // The 800 ms pause is far longer than the quiet time that ends the read, so the tenth
             // byte comes too late.
             f.Split = 1;
             f.SplitAt = 9;
             f.SplitPauseMs = 800;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPtySimulator sim;
        ASSERT_TRUE(sim.Start());
        c.fault(sim.Device.Faults);
        const Outcome out = Probe(sim.SlavePath());
        // A rejected answer still has to produce its one report, or a caller would wait forever.
        EXPECT_EQ(out.reports, 1);
        EXPECT_TRUE(out.name.isEmpty());
    }
}

TEST(ComSearcher, MissingPortIsReportedLaterAsNotFound)
{
    bool later = false;
    const Outcome out = Probe(QStringLiteral("/nonexistent/ttyFYX0"), &later);
    EXPECT_TRUE(later);
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(out.name.isEmpty());
}

TEST(ComSearcher, PortHeldByTheLinkIsNotFound)
{
    TPtySimulator sim;
    ASSERT_TRUE(sim.Start());
    // Has to stay in scope during the probe, as it is what holds the port.
    TIOUnit unit;
    QString error;
    ASSERT_TRUE(unit.Open(sim.SlavePath(), 9600, &error)) << error.toStdString();
    const Outcome out = Probe(sim.SlavePath());
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(out.name.isEmpty());
    // The probe gave up at opening; no byte got through to the device on the other user's line.
    EXPECT_TRUE(sim.Device.RawReceived.isEmpty());
}
