#pragma once
// Shared by the compact GSM and small panel tests: the pages registered and
// shown in a headless host, the simulated panel on a pseudo-terminal, and the
// request lists the pages must put on the wire.

#include "models/LargeSupport.h"
#include "models/compact/CompactGsmPages.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"
#include "sim/SimModels.h"
#include "support/SimFixture.h"

#include <QStringList>
#include <QTreeWidget>

namespace gsm_test {

// "r" or "w" + type + "." + index for indexes 0 .. n - 1.
inline QStringList Range(char op, int type, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString("%1%2.%3").arg(op).arg(type).arg(i);
    return out;
}

inline QStringList Steps(char op, const std::vector<std::pair<int, int>>& steps)
{
    QStringList out;
    for (const auto& [type, count] : steps)
        out += Range(op, type, count);
    return out;
}

inline QByteArray Span(const quint8* p, int n)
{
    return QByteArray(reinterpret_cast<const char*>(p), n);
}

// Every record of the simulated panel different; inputs and functions
// within their lists, groups within their ranges.
inline void Fill(TDeviceSimulator& device)
{
    for (const TSimRecordKind& k : device.Model()) {
        if (k.Type == 17 || k.Type == 18 || k.Type == 19 || k.Type == 26)
            continue;
        for (int i = 0; i < k.Count; ++i) {
            QByteArray b(k.Size, '\0');
            for (int j = 0; j < k.Size; ++j)
                b[j] = char(k.Type * 31 + i * 7 + j * 3 + 1);
            if (k.Type == 0)
                b[9] = char((i % 2 ? 0x40 : 0x00) | (i == 0 ? 4 : i % 13));
            if (k.Type == 7)
                b[6] = char((i % 2 ? 0x40 : 0x80) | (i % 18));
            if (k.Type == 5 && i % 3 == 0)
                b.fill('\0');  // no code, no key
            if (k.Type == 97)
                b = QByteArray(1, '\1');
            if (k.Type == 98)
                b = QByteArray::fromHex("0400");
            device.SetRecord(k.Type, quint8(i), b);
        }
    }
    device.SetSerial(0x01020304);
    device.SetRange(433000000, 2000000);
}

// The engine on a pseudo-terminal with a simulated panel of the type code.
struct GsmRoad : SimFixture
{
    THeadlessHost host;
    QTreeWidget* tree = host.TreeView1();

    explicit GsmRoad(quint16 typeCode = 67)
    {
        TCommForm::DefaultHost = &host;
        RegisterCompactGsmPages();
        Use(typeCode);
        ui.DefaultAccessCode = QString("777");
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
        };
    }
    ~GsmRoad() override
    {
        engine.SetPage(nullptr);
        if (TCommForm::DefaultHost == &host)
            TCommForm::DefaultHost = nullptr;
    }
    void Use(quint16 typeCode)
    {
        sim.Device.TypeCode = typeCode;
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(typeCode));
        sim.Device.StateRecords = CompactGsmSimStates(typeCode);
        Fill(sim.Device);
    }
    TCompactPage* Page() const { return dynamic_cast<TCompactPage*>(engine.CurrentPage()); }
    QStringList Sent() const { return Tokens(Requests()); }
    // The requests behind the read prologue (login, identity, serial).
    QStringList SentAfter(const QString& first) const
    {
        const QStringList all = Sent();
        const qsizetype at = all.indexOf(first);
        return at < 0 ? QStringList() : all.mid(at);
    }
    TCompactPage* ReadAll()
    {
        engine.ActionLoadFromDeviceExecute();
        if (!WaitIdle(30000))
            return nullptr;
        return Page();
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

}  // namespace gsm_test
