// The text reports of the relay/router and the transmitter against kept
// reports (the date line masked), written in code page 1251 with CR LF.

#include "RelaySupport.h"
#include "app/engine/SessionEngine.h"
#include "protocol/Cp1251.h"
#include "sim/SimRelayNode.h"
#include "support/KeptText.h"
#include "support/ReportDating.h"
#include "support/ScriptedUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString Kept(const QString& name)
{
    return KeptFile(__FILE__, name);
}

// The exported file as text lines (CR LF), the date line masked.
QString Exported(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = FromCp1251(bytes).split("\r\n");
    for (QString& l : lines)
        if (l.startsWith("Дата отчета: "))
            l = "Дата отчета: <дата>";
    return lines.join('\n');
}

struct RelayReport : ::testing::Test, RelayPagesOnHost
{
    QTemporaryDir dir;
    TSessionEngine engine;
    TScriptedUi ui;

    RelayReport() { engine.SetUi(&ui); }
    ~RelayReport() override { engine.SetPage(nullptr); }

    template <typename Page>
    Page* Make(int code)
    {
        engine.DeviceInfo.Clear();
        engine.DeviceInfo.SetTypeCode(quint16(code));
        const auto text = [](const char* t) { return ToCp1251(QString::fromUtf8(t)); };
        const QByteArray name = text("Узел 7  "), hardware = text("HW-2.1"), software = text("SW-5.04");
        engine.DeviceInfo.SetName(UBytes(name), int(name.size()));
        engine.DeviceInfo.SetHardwareVersion(UBytes(hardware), int(hardware.size()));
        engine.DeviceInfo.SetSoftwareVersion(UBytes(software), int(software.size()));
        engine.DeviceInfo.SetSerial(123456);
        auto* page = new Page(&engine);
        page->TypeCode = code;
        engine.SetPage(page);
        return page;
    }
    static void AddRoute(TRelayPage* page, int receiver, const QByteArray& bytes)
    {
        TRouteRecord r;
        std::copy(bytes.begin(), bytes.end(), r.Bytes.begin());
        page->Routes[PackNodeAddress(quint32(receiver), quint32(ByteAt(bytes, 4)))] = r;
    }
    static void AddObject(TRelayPage* page, const QByteArray& bytes)
    {
        TLocalObjectRecord o;
        std::copy(bytes.begin(), bytes.end(), o.Bytes.begin());
        page->LocalObjects[GetLe16(UBytes(bytes)) & 0xFFF] = o;
    }
    void Fill(TRelayPage* page)
    {
        AddRoute(page, 5, TSimRelayNode::Route(5, 7, 0, 433100, 12));
        AddRoute(page, 12, TSimRelayNode::Route(12, 3, 0, 433500, 8, true));
        AddRoute(page, 5, TSimRelayNode::Route(5, 9, 1, 433200, 15));
        AddObject(page, TSimRelayNode::Object(21, true, false, 30, -10));
        AddObject(page, TSimRelayNode::Object(22, false, true, 0, 0, true));
    }
    void ExpectReport(TRelayPage* page, const QString& kept)
    {
        const QString path = dir.path() + "/report.txt";
        page->SaveReport(path);
        EXPECT_EQ(Exported(path).toStdString(), Kept(kept).toStdString());
    }
};
}  // namespace

TEST_F(RelayReport, RelayRouterReportMatchesTheKeptOne)
{
    auto* page = Make<TVarskQop>(46);
    Fill(page);
    quint8* s = page->RelaySystemSettings();
    PutLe32(s, 434500000);
    PutLe16(s + 4, 12);
    PutLe16(s + 6, 300);
    s[8] = 60;
    s[9] = 30;
    s[10] = 3;
    s[12] = 0x05;
    quint8* r = page->RoutingSettings();
    PutLe16(r, 4000);
    PutLe16(r + 2, 300);
    r[4] = 1;
    r[5] = 1;
    PutLe32(page->RelayUserRecord(1) + 2, 999);  // the code never shows in the report
    ExpectReport(page, "relay-router.txt");
}

TEST_F(RelayReport, EmptyRelayRouterReportEndsItsObjectsWithTheHeading)
{
    auto* page = Make<TVarskQop>(46);
    ExpectReport(page, "relay-router-empty.txt");
}

TEST_F(RelayReport, TransmitterReportMatchesTheKeptOne)
{
    auto* page = Make<TVarskTX>(41);
    Fill(page);
    quint8* e = page->EventSendSettings();
    e[0] = 30;
    e[1] = 3;
    quint8* t = page->TransmitterSettings();
    PutLe16(t, 300);
    PutLe16(t + 2, 12);
    t[4] = 60;
    t[5] = 0x03;
    ExpectReport(page, "transmitter.txt");
}

TEST_F(RelayReport, BothReportsAreDatedInTheOneForm)
{
    const ReportMoment moment(engine);
    const QString path = dir.path() + "/dated.txt";
    Make<TVarskQop>(46)->SaveReport(path);
    EXPECT_EQ(ReportFileLines(path).value(3), ReportMoment::Line());
    Make<TVarskTX>(41)->SaveReport(path);
    EXPECT_EQ(ReportFileLines(path).value(3), ReportMoment::Line());
}
