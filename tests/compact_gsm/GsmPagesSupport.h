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
#include "support/PanelFixtures.h"
#include "support/SimFixture.h"

#include <QStringList>
#include <map>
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

// The simulated panel of the type code with its state record, every record
// different.
inline void SetUpDevice(TDeviceSimulator& device, quint16 typeCode)
{
    device.TypeCode = typeCode;
    device.AccessCode = 777;
    device.SetModel(SimModelFor(typeCode));
    device.StateRecords = CompactGsmSimStates(typeCode);
    Fill(device);
}

// Every record of the configuration the simulator holds, by (type, index);
// and all of them cleared.
inline std::map<std::pair<int, int>, QByteArray> Held(const TDeviceSimulator& device)
{
    std::map<std::pair<int, int>, QByteArray> out;
    for (const TSimRecordKind& k : device.Model())
        if (k.Type != 17 && k.Type != 18 && k.Type != 19 && k.Type != 26 && k.Type != 55)
            for (int i = 0; i < k.Count; ++i)
                out[{k.Type, i}] = device.Record(k.Type, quint8(i));
    return out;
}

inline void Blank(TDeviceSimulator& device)
{
    for (const auto& [key, bytes] : Held(device))
        device.SetRecord(quint8(key.first), quint8(key.second), QByteArray(bytes.size(), '\0'));
}

// The whole read and the whole write of each type code, as they go out.
inline QStringList ReadList(int typeCode)
{
    switch (typeCode) {
    case 61:
    case 68: {
        QStringList l =
            Steps('r', {{9, 1}, {32, 1}, {0, 3}, {7, 18}, {5, 12}, {90, 2}, {91, 2}, {97, 1}, {98, 1}, {89, 2}});
        if (typeCode != 61)
            l += Steps('r', {{92, 2}, {101, 1}});
        return l;
    }
    case 63: return Steps('r', {{9, 1}, {32, 1}, {0, 3}, {7, 18}, {5, 12}, {97, 1}, {98, 1}});
    default:
        return Steps('r', {{9, 1}, {32, 1}, {89, 2}, {90, 2}, {91, 2}, {92, 2}, {0, 5}, {7, 42}, {5, 24}, {97, 1},
                           {98, 1}, {101, 1}});
    }
}

inline QStringList WriteList(int typeCode)
{
    switch (typeCode) {
    case 61:
    case 68: {
        QStringList l = Steps('w', {{9, 1}, {0, 3}, {7, 18}, {5, 12}, {32, 1}, {89, 2}, {90, 2}, {91, 2}});
        if (typeCode != 61)
            l += Steps('w', {{92, 2}, {101, 1}});
        return l + Steps('w', {{97, 1}, {98, 1}});
    }
    case 63: return Steps('w', {{9, 1}, {0, 3}, {7, 18}, {5, 12}, {32, 1}, {97, 1}, {98, 1}});
    default:
        return Steps('w', {{9, 1}, {0, 5}, {7, 42}, {5, 24}, {32, 1}, {89, 2}, {90, 2}, {91, 2}, {92, 2}, {97, 1},
                           {98, 1}, {101, 1}});
    }
}

// The engine on a pseudo-terminal with a simulated panel of the type code.
struct GsmRoad : SimFixture, TPanelHost
{
    explicit GsmRoad(quint16 typeCode = 67) : TPanelHost(RegisterCompactGsmPages)
    {
        Use(typeCode);
        ui.DefaultAccessCode = QString("777");
        ui.OnRebuildTree = [this] {
            tree->clear();
            if (auto* page = dynamic_cast<TCommForm*>(engine.CurrentPage()))
                page->BuildTree(tree);
        };
    }
    ~GsmRoad() override { engine.SetPage(nullptr); }
    void Use(quint16 typeCode) { SetUpDevice(sim.Device, typeCode); }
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
};

}  // namespace gsm_test
