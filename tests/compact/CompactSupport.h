#pragma once
// Shared by the compact panel tests: the page registered and shown in a
// headless host, requests as short tokens, and the simulated compact radio
// panel on a pseudo-terminal.

#include "models/LargeSupport.h"
#include "models/compact/VarskXeb.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "sim/SimModels.h"
#include "support/HostedEngine.h"
#include "support/SimFixture.h"

#include <QStringList>
#include <QTreeWidget>

// "per type, indexes 0 .. n - 1".
inline QStringList XebRange(char op, int type, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString("%1%2.%3").arg(op).arg(type).arg(i);
    return out;
}

// The 75 requests of a whole read behind the prologue, in the device's order.
inline QStringList XebReadList()
{
    return XebRange('r', 9, 1) + XebRange('r', 32, 1) + XebRange('r', 0, 5) + XebRange('r', 7, 42) +
           XebRange('r', 5, 24) + XebRange('r', 97, 1) + XebRange('r', 98, 1);
}

inline QStringList XebWriteList()
{
    return XebRange('w', 9, 1) + XebRange('w', 0, 5) + XebRange('w', 7, 42) + XebRange('w', 5, 24) +
           XebRange('w', 32, 1) + XebRange('w', 97, 1) + XebRange('w', 98, 1);
}

inline QByteArray Span(const quint8* p, int n)
{
    return QByteArray(reinterpret_cast<const char*>(p), n);
}

// Every record of the simulated panel different; inputs enabled or not by
// their index, functions within the names, groups within their ranges.
inline void FillXeb(TDeviceSimulator& device)
{
    for (const TSimRecordKind& k : device.Model()) {
        if (k.Type == 17 || k.Type == 18 || k.Type == 19 || k.Type == 26)
            continue;
        for (int i = 0; i < k.Count; ++i) {
            QByteArray b(k.Size, '\0');
            for (int j = 0; j < k.Size; ++j)
                b[j] = char(k.Type * 31 + i * 7 + j * 3 + 1);
            if (k.Type == 0)
                b[9] = char((i % 2 ? 0x40 : 0x00) | (i % 13));
            if (k.Type == 7)
                b[6] = char((i % 2 ? 0x40 : 0x80) | (i % 23));
            if (k.Type == 5 && i % 3 == 0)
                b.replace(6, 6, QByteArray(6, '\0'));  // no key
            if (k.Type == 97)
                b = QByteArray(1, '\3');
            if (k.Type == 98)
                b = QByteArray::fromHex("0400");
            device.SetRecord(k.Type, quint8(i), b);
        }
    }
    device.SetSerial(0x01020304);
    device.SetRange(433000, 2000);
}

// The page classes registered, a headless host whose tree the engine
// rebuilds at the end of a read.
struct XebHost
{
    THeadlessHost host;
    QTreeWidget* tree = host.TreeView1();

    XebHost()
    {
        TCommForm::DefaultHost = &host;
        RegisterCompactPages();
    }
    ~XebHost()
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
};

// The engine on a pseudo-terminal with the simulated type-65 panel.
struct XebRoad : SimFixture, XebHost
{
    XebRoad()
    {
        sim.Device.TypeCode = 65;
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(65));
        SetSimLiveState(sim.Device);
        FillXeb(sim.Device);
        ui.DefaultAccessCode = QString("777");
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
            SortTreeByState(tree);
        };
    }
    ~XebRoad() override { engine.SetPage(nullptr); }

    TVarskXeb* Page() const { return dynamic_cast<TVarskXeb*>(engine.CurrentPage()); }
    QStringList Sent() const { return Tokens(Requests()); }
    // A whole read; the page afterwards.
    TVarskXeb* ReadAll()
    {
        engine.ActionLoadFromDeviceExecute();
        if (!WaitIdle(30000))
            return nullptr;
        return Page();
    }
};
