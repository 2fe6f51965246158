#pragma once
// Shared by the tests of the panels kept in one configuration block (compact
// radio, small radio, compact GSM, Zuk): the page of a type code without a
// device, its saved report, a distinctive simulated panel, the pages shown in
// a headless host, and the session engine on a pseudo-terminal with the
// simulated panel behind it.

#include "pages/CommForm.h"
#include "pages/EditForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Cp1251.h"
#include "sim/SimModels.h"
#include "support/HostedEngine.h"
#include "support/RequestTokens.h"
#include "support/SimFixture.h"

#include <QFile>
#include <QStringList>
#include <QTreeWidget>
#include <functional>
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
    // A whole read; the page afterwards.
    TPage* ReadAll()
    {
        engine.ActionLoadFromDeviceExecute();
        if (!WaitIdle(30000))
            return nullptr;
        return Page();
    }
};
