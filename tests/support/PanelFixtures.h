#pragma once
// Shared by the tests of the panels kept in one configuration block (compact
// radio, small radio, compact GSM, Zuk): the page of a type code without a
// device, its saved report, a distinctive simulated panel, the pages shown in
// a headless host, and the session engine on a pseudo-terminal with the
// simulated panel behind it.

#include "editors/OutputEditForm.h"
#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Cp1251.h"
#include "sim/SimModels.h"
#include "support/HostedEngine.h"
#include "support/RequestTokens.h"
#include "support/SimFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <initializer_list>
#include <map>

inline QByteArray Span(const quint8* p, int n)
{
    return QByteArray(reinterpret_cast<const char*>(p), n);
}

// The page of a type code made current on an engine with a headless host,
// without a device.
template <typename TPage>
struct TPanelPage : ::testing::Test
{
    THostedEngine hosted;
    TSessionEngine& engine = hosted.engine;

    TPanelPage(void (*registerPages)(), quint16 typeCode)
    {
        registerPages();
        engine.CreateDeviceItemClick(typeCode);
    }
    ~TPanelPage() override { engine.SetPage(nullptr); }
    TPage* Page() { return dynamic_cast<TPage*>(engine.CurrentPage()); }
};

// A record of a model's layout as a test states it.
struct TLayoutRow
{
    quint8 type;
    int count, size, offset, wire;
};

// Every row's record found where the row puts it.
inline void ExpectLayoutRows(const TConfigLayout& layout, std::initializer_list<TLayoutRow> rows)
{
    for (const TLayoutRow& r : rows) {
        SCOPED_TRACE(int(r.type));
        const TRecordLayout* t = layout.Find(r.type);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Count, r.count);
        EXPECT_EQ(t->Size, r.size);
        EXPECT_EQ(t->Offset, r.offset);
        EXPECT_EQ(t->BytesOnWire(), r.wire);
    }
}

// The serial number (type 17, four bytes) and the radio range (18, 19) a
// page receives go into the engine's identity record; a short serial
// changes nothing.
inline void ExpectIdentityReplies(TCommForm& page, TSessionEngine& engine)
{
    const QByteArray n = QByteArray::fromHex("10270000");
    page.OnParamReply(UBytes(n), 4, 18, 0);
    page.OnParamReply(UBytes(n), 4, 19, 0);
    page.OnParamReply(UBytes(n), 3, 17, 0);
    EXPECT_EQ(engine.DeviceInfo.RangeStart(), 10000u);
    EXPECT_EQ(engine.DeviceInfo.RangeWidth(), 10000u);
    EXPECT_EQ(engine.DeviceInfo.Serial(), 0u);
}

// The report a page saves at `path`, as its lines, the date line masked;
// the file is text in CR LF lines.
template <typename TPage>
QStringList SavedReport(TPage* page, const QString& path)
{
    page->SaveReport(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains('\0'));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = FromCp1251(bytes).split("\r\n");
    lines.removeLast();
    for (QString& l : lines)
        if (l.startsWith("Дата отчета: "))
            l = "Дата отчета: <date>";
    return lines;
}

// Record `index` of `type` with every byte different from its neighbours'.
inline QByteArray DistinctRecord(int type, int index, int size)
{
    QByteArray b(size, '\0');
    for (int j = 0; j < size; ++j)
        b[j] = char(type * 31 + index * 7 + j * 3 + 1);
    return b;
}

// Shapes a distinct record to what the model's lists accept; false leaves
// the simulated record as it is.
using TRecordShape = std::function<bool(int type, int index, QByteArray& record)>;

// Every record of the simulated device distinct and shaped; the identity and
// service records (17, 18, 19, 26) and the types read under another type keep
// their own values.
inline void FillRecords(TDeviceSimulator& device, const TRecordShape& shape = {})
{
    for (const TSimRecordKind& k : device.Model()) {
        if (k.StoredAs >= 0 || k.Type == 17 || k.Type == 18 || k.Type == 19 || k.Type == 26)
            continue;
        for (int i = 0; i < k.Count; ++i) {
            QByteArray b = DistinctRecord(k.Type, i, k.Size);
            if (!shape || shape(k.Type, i, b))
                device.SetRecord(k.Type, quint8(i), b);
        }
    }
}

// Every record the simulated device keeps under its own type, by type and
// index.
inline std::map<std::pair<int, int>, QByteArray> SimSnapshot(const TDeviceSimulator& device)
{
    std::map<std::pair<int, int>, QByteArray> records;
    for (const TSimRecordKind& k : device.Model())
        if (k.StoredAs < 0)
            for (int i = 0; i < k.Count; ++i)
                records[{k.Type, i}] = device.Record(k.Type, quint8(i));
    return records;
}

// The records a whole write leaves as the device has them: its identity
// (17-19) and its state (26).
inline bool DeviceOwnRecord(int type)
{
    return type == 17 || type == 18 || type == 19 || type == 26;
}

// The device forgets its configuration (every record but its own); what it
// held before.
inline std::map<std::pair<int, int>, QByteArray> ForgetConfiguration(TDeviceSimulator& device)
{
    const auto held = SimSnapshot(device);
    for (const auto& [key, bytes] : held)
        if (!DeviceOwnRecord(key.first))
            device.SetRecord(quint8(key.first), quint8(key.second), QByteArray(bytes.size(), '\0'));
    return held;
}

// The pages registered; a headless host whose tree shows the current page.
struct TPanelHost
{
    THeadlessHost host;
    QTreeWidget* tree = host.TreeView1();

    explicit TPanelHost(void (*registerPages)())
    {
        TCommForm::DefaultHost = &host;
        registerPages();
    }
    ~TPanelHost()
    {
        if (TCommForm::DefaultHost == &host)
            TCommForm::DefaultHost = nullptr;
    }
    QTreeWidgetItem* Top(const QString& text) const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }
    QStringList Children(const QString& text) const
    {
        QStringList out;
        if (QTreeWidgetItem* node = Top(text))
            for (int i = 0; i < node->childCount(); ++i)
                out << node->child(i)->text(0);
        return out;
    }
    // Selects a node as a user does; the editor it opened.
    TEditForm* Select(QTreeWidgetItem* node)
    {
        tree->setCurrentItem(node);
        return host.ShownEditor();
    }
};

// The engine on a pseudo-terminal with the simulated panel of a type code
// (access code 777); the host's tree is rebuilt at the end of a read as the
// main window rebuilds it.
template <typename TPage>
struct TPanelRoad : SimFixture, TPanelHost
{
    TPanelRoad(void (*registerPages)(), quint16 typeCode) : TPanelHost(registerPages)
    {
        UsePanel(typeCode);
        ui.DefaultAccessCode = QString("777");
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
            SortTreeByState(tree);
        };
    }
    ~TPanelRoad() override { engine.SetPage(nullptr); }

    // The simulated panel becomes one of that type code, its records as
    // the model's table starts them.
    void UsePanel(quint16 typeCode)
    {
        sim.Device.TypeCode = typeCode;
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(typeCode));
    }
    TPage* Page() const { return dynamic_cast<TPage*>(engine.CurrentPage()); }
    QStringList Sent() const { return Tokens(Requests()); }
    // The requests from the first of that token on (behind the read prologue
    // of login, identity and serial).
    QStringList SentAfter(const QString& first) const
    {
        const QStringList all = Sent();
        const qsizetype at = all.indexOf(first);
        return at < 0 ? QStringList() : all.mid(at);
    }
    // The data of the last request of that token.
    QByteArray LastData(const QString& token) const
    {
        const QList<QByteArray> requests = Requests();
        for (qsizetype i = requests.size() - 1; i >= 0; --i)
            if (Token(requests[i]) == token)
                return RequestData(requests[i]);
        return {};
    }
    // An editor applied: its writes done, exactly the expected requests sent;
    // the log cleared for the next.
    void ExpectApplied(const QStringList& expected)
    {
        ASSERT_TRUE(WaitIdle(10000));
        Spin(10);
        EXPECT_EQ(Sent(), expected);
        EXPECT_EQ(engine.FailedReplies, 0);
        sim.Device.ClearLog();
    }
    // "<3> Индикатор 1" edited in its page: its first function made a pulse
    // with its times goes out with the output's function records 12-17.
    void EditTheThirdOutput()
    {
        auto* outputForm = dynamic_cast<TOutputsForm*>(Select(Top("Выходы")->child(2)));
        ASSERT_NE(outputForm, nullptr);
        EXPECT_EQ(outputForm->TypeComboBox->count(), 23);
        EXPECT_EQ(outputForm->TypeComboBox->itemText(22), "Доступ в помещение");
        EXPECT_FALSE(outputForm->PartNamesCombo->isEnabled());
        outputForm->ShowFunction(0);
        outputForm->TypeComboBox->setCurrentIndex(20);
        outputForm->Worktime->setText("123");
        outputForm->PulseWidth->setText("10");
        outputForm->Period->setText("20");
        outputForm->Apply();
        ExpectApplied({"L", "i0", "r17.0", "w7.12", "w7.13", "w7.14", "w7.15", "w7.16", "w7.17"});
        const QByteArray f12 = sim.Device.Record(7, 12);
        EXPECT_EQ(GetLe16(UBytes(f12)), 123);
        EXPECT_EQ(ByteAt(f12, 6) & 0x3F, 20);
    }
    // A whole write with no failed reply; the log holds its requests.
    void WriteAll(int ms = 30000)
    {
        sim.Device.ClearLog();
        engine.ActionSaveToDeviceExecute();
        ASSERT_TRUE(WaitIdle(ms));
        EXPECT_EQ(engine.FailedReplies, 0);
    }
    // A whole read; the page afterwards.
    TPage* ReadAll(int ms = 30000)
    {
        engine.ActionLoadFromDeviceExecute();
        if (!WaitIdle(ms))
            return nullptr;
        return Page();
    }
};
