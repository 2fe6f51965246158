#pragma once
// Shared by the Kyv radio device tests: the page on a headless host, and the
// simulated device on a pseudo-terminal with the lists of requests a whole
// read and a whole write put on the wire.

#include "compact_gsm/GsmPagesSupport.h"
#include "models/compact/VarskKyv.h"
#include "support/HostedEngine.h"

#include <map>

namespace kyv_test {
using gsm_test::Range;
using ::Span;

// Behind the login and the identification: the serial number, the identity
// texts and the records; no radio range.
inline QStringList ReadList()
{
    return QStringList{"r17.0", "i1", "i2", "i3", "r9.0", "r32.0"} + Range('r', 0, 3) + Range('r', 7, 12) +
           Range('r', 5, 12);
}

inline QStringList WriteList()
{
    return Range('w', 9, 1) + Range('w', 0, 3) + Range('w', 7, 12) + Range('w', 5, 12) + Range('w', 32, 1);
}

// The device's records that a whole write gives back (not its codes).
inline bool Configuration(quint8 type)
{
    return type == 0 || type == 5 || type == 7 || type == 9 || type == 32;
}

// The engine against the simulated device (type 34).
struct KyvRoad : gsm_test::GsmRoad
{
    KyvRoad() : GsmRoad(34) { RegisterKyvPages(); }
    TVarskKyv* Kyv() const { return dynamic_cast<TVarskKyv*>(engine.CurrentPage()); }
    // The device's configuration records by (type, index), then all of them
    // cleared.
    std::map<std::pair<int, int>, QByteArray> ForgetConfiguration()
    {
        std::map<std::pair<int, int>, QByteArray> held;
        for (const TSimRecordKind& k : sim.Device.Model())
            if (Configuration(k.Type))
                for (int i = 0; i < k.Count; ++i) {
                    held[{k.Type, i}] = sim.Device.Record(k.Type, quint8(i));
                    sim.Device.SetRecord(k.Type, quint8(i), QByteArray(k.Size, '\0'));
                }
        return held;
    }
};

// A new offline page on a headless host.
struct KyvPage : ::testing::Test
{
    THostedEngine hosted;
    TSessionEngine& engine = hosted.engine;
    QTreeWidget* tree = hosted.host.TreeView1();

    KyvPage()
    {
        RegisterKyvPages();
        engine.CreateDeviceItemClick(34);
    }
    ~KyvPage() override { engine.SetPage(nullptr); }
    TVarskKyv* Page() { return dynamic_cast<TVarskKyv*>(engine.CurrentPage()); }
    QTreeWidgetItem* Top(const QString& text) const
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }
    void Rebuild()
    {
        tree->clear();
        Page()->BuildTree(tree);
    }
    TEditForm* Select(QTreeWidgetItem* node)
    {
        tree->setCurrentItem(node);
        return hosted.host.ShownEditor();
    }
};
}  // namespace kyv_test
