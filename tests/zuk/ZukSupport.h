#pragma once
// Shared by the Zuk GSM panel tests: the page registered and shown in a
// headless host, and the engine on a pseudo-terminal with the simulated panel.

#include "models/LargeSupport.h"
#include "models/compact/ZukPage.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "sim/SimModels.h"
#include "support/HostedEngine.h"
#include "support/SimFixture.h"

#include <QStringList>
#include <QTreeWidget>
#include <map>

inline QStringList ZukRange(char op, int type, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString("%1%2.%3").arg(op).arg(type).arg(i);
    return out;
}

// The whole read behind its prologue (the modem settings on 60 and 64) and
// the whole write behind its prologue.
inline QStringList ZukReadList(bool modem)
{
    QStringList list = {"r63.0", "r64.0"};
    list << ZukRange('r', 10, 2) << ZukRange('r', 42, 2) << ZukRange('r', 7, 12) << ZukRange('r', 45, 24)
         << ZukRange('r', 89, 2) << ZukRange('r', 90, 2) << "r99.0" << "r97.0" << "r98.0";
    if (modem)
        list << "r94.0";
    list << "r97.0" << "r98.0";
    return list;
}

inline QStringList ZukWriteList()
{
    QStringList list = {"w9.0", "w64.0"};
    list << ZukRange('w', 10, 2) << ZukRange('w', 42, 2) << ZukRange('w', 7, 12) << ZukRange('w', 5, 24)
         << ZukRange('w', 89, 2) << ZukRange('w', 90, 2) << "w99.0" << "w9.0" << "w97.0" << "w98.0" << "w94.0";
    return list;
}

inline QByteArray ZukBytes(const quint8* p, int n)
{
    return QByteArray(reinterpret_cast<const char*>(p), n);
}

// Every record of the simulated panel different; input 1 enabled.
inline void FillZuk(TDeviceSimulator& device)
{
    for (const TSimRecordKind& k : device.Model()) {
        if (k.StoredAs >= 0 || k.Type == 17 || k.Type == 18 || k.Type == 19 || k.Type == 26 || k.Type == 55)
            continue;
        for (int i = 0; i < k.Count; ++i) {
            QByteArray b(k.Size, '\0');
            for (int j = 0; j < k.Size; ++j)
                b[j] = char(k.Type * 31 + i * 7 + j * 3 + 1);
            if (k.Type == 42)
                b[9] = char(i == 1 ? 0x41 : 0x01);
            if (k.Type == 7)
                b[6] = char((i % 2 ? 0x40 : 0x80) | (i % 15));
            if (k.Type == 5 && i == 3)
                b.fill('\0');
            device.SetRecord(k.Type, quint8(i), b);
        }
    }
    device.SetSerial(0x0A0B0C0D);
    device.SetRange(146000, 28000);
}

inline std::map<std::pair<int, int>, QByteArray> ZukSnapshot(const TDeviceSimulator& device)
{
    std::map<std::pair<int, int>, QByteArray> records;
    for (const TSimRecordKind& k : device.Model())
        if (k.StoredAs < 0)
            for (int i = 0; i < k.Count; ++i)
                records[{k.Type, i}] = device.Record(k.Type, quint8(i));
    return records;
}

struct ZukHost
{
    THeadlessHost host;
    QTreeWidget* tree = host.TreeView1();

    ZukHost()
    {
        TCommForm::DefaultHost = &host;
        RegisterZukPages();
    }
    ~ZukHost()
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

// The engine on a pseudo-terminal with the simulated panel of type 60 or 64.
struct ZukRoad : SimFixture, ZukHost
{
    explicit ZukRoad(quint16 type = 64)
    {
        sim.Device.TypeCode = type;
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(type));
        FillZuk(sim.Device);
        ui.DefaultAccessCode = QString("777");
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
            SortTreeByState(tree);
        };
    }
    ~ZukRoad() override { engine.SetPage(nullptr); }

    TVarskZuk* Page() const { return dynamic_cast<TVarskZuk*>(engine.CurrentPage()); }
    QStringList Sent() const { return Tokens(Requests()); }
    TVarskZuk* ReadAll()
    {
        engine.ActionLoadFromDeviceExecute();
        if (!WaitIdle(30000))
            return nullptr;
        return Page();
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
};
