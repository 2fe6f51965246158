#pragma once
// Shared by the small radio panel tests: the page registered and shown in a
// headless host, requests as short tokens, and the simulated panel.

#include "models/LargeSupport.h"
#include "models/smallradio/SmallRadioPage.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "sim/SimModels.h"
#include "support/HostedEngine.h"
#include "support/SimFixture.h"

#include <QStringList>
#include <QTreeWidget>

// "per type, indexes 0 .. n - 1".
inline QStringList XarRange(char op, int type, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString("%1%2.%3").arg(op).arg(type).arg(i);
    return out;
}

// The requests of a whole read behind the prologue, in the device's order.
inline QStringList XarReadList()
{
    return XarRange('r', 9, 1) + XarRange('r', 32, 1) + XarRange('r', 0, 5) + XarRange('r', 7, 42) +
           XarRange('r', 5, 12);
}

inline QStringList XarWriteList()
{
    return XarRange('w', 9, 1) + XarRange('w', 0, 5) + XarRange('w', 7, 42) + XarRange('w', 5, 12) +
           XarRange('w', 32, 1);
}

// Every record of the simulated panel different; inputs enabled or not by
// their index, functions within the names.
inline void FillXar(TDeviceSimulator& device)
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
            device.SetRecord(k.Type, quint8(i), b);
        }
    }
    device.SetSerial(0x01020304);
    device.SetRange(146000, 28000);
}

// The page class registered, a headless host whose tree the engine rebuilds
// at the end of a read.
struct XarHost
{
    THeadlessHost host;
    QTreeWidget* tree = host.TreeView1();

    XarHost()
    {
        TCommForm::DefaultHost = &host;
        RegisterSmallRadioPages();
    }
    ~XarHost()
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

// The engine on a pseudo-terminal with the simulated type-32 panel.
struct XarRoad : SimFixture, XarHost
{
    XarRoad()
    {
        sim.Device.TypeCode = 32;
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(32));
        FillXar(sim.Device);
        ui.DefaultAccessCode = QString("777");
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
            SortTreeByState(tree);
        };
    }
    ~XarRoad() override { engine.SetPage(nullptr); }

    TSmallRadioPage* Page() const { return dynamic_cast<TSmallRadioPage*>(engine.CurrentPage()); }
    QStringList Sent() const { return Tokens(Requests()); }
    // A whole read; the page afterwards.
    TSmallRadioPage* ReadAll()
    {
        engine.ActionLoadFromDeviceExecute();
        if (!WaitIdle(30000))
            return nullptr;
        return Page();
    }
};
