#pragma once
// An older panel on the session engine over a pseudo-terminal against the
// simulated device of its type holding a distinctive configuration.

#include "OlderSupport.h"
#include "app/engine/ModelTable.h"
#include "pages/TreeNodes.h"
#include "support/PanelFixtures.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <memory>

// The device forgets its configuration (the measuring blocks and its own
// records stay); what it held before.  Its log is cleared.
inline std::map<std::pair<int, int>, QByteArray> ForgetOlderConfiguration(TDeviceSimulator& device)
{
    const auto held = SimSnapshot(device);
    for (const auto& [key, bytes] : held)
        if (key.first != 3 && key.first < 17)
            device.SetRecord(quint8(key.first), quint8(key.second), QByteArray(bytes.size(), '\0'));
    device.ClearLog();
    return held;
}

// The device holds its configuration as `held` (its own records aside; of
// the partition-mask record 12 only the bits the device uses).
inline void ExpectOlderConfiguration(const TDeviceSimulator& device,
                                     const std::map<std::pair<int, int>, QByteArray>& held, int inputs)
{
    for (const auto& [key, bytes] : held) {
        if (key.first >= 17 && key.first <= 26)
            continue;  // the device's own records
        QByteArray expected = bytes;
        if (key.first == 12) {  // the device keeps the bits it uses
            for (int i = 0; i < inputs; ++i)
                expected[i] = char(expected[i] & 7);
            expected[inputs] = char(expected[inputs] & 3);
        }
        EXPECT_EQ(device.Record(quint8(key.first), quint8(key.second)), expected) << key.first << "." << key.second;
    }
}

struct OlderRoad : TPanelRoad<TVarskQel>
{
    // The 8-input panels (9, 29) write without logins between groups.
    const int inputs;
    const int logins;
    // The measuring panel (14, 21) reads the measuring records.
    const bool measuring;

    explicit OlderRoad(int code)
        : TPanelRoad(RegisterOlderPages, quint16(code)), inputs(code == 9 || code == 29 ? 8 : 16),
          logins(code == 9 || code == 29 ? 0 : 9), measuring(code == 14 || code == 21)
    {
        FillDistinctive(sim.Device, inputs);
        // An administrator, so that writes are allowed.
        QByteArray admin = sim.Device.Record(5, 1);
        admin[0] = 8;
        sim.Device.SetRecord(5, 1, admin);
        // Input 4 is an active guard input.
        QByteArray input = QByteArray::fromHex("0001020a000a00050000000000000430");
        sim.Device.SetRecord(0, 3, input);
    }
    // The name typed into the editor (of type Form) that the node opens, then
    // applied: its writes are done.  Call inside ASSERT_NO_FATAL_FAILURE.
    template <class Form>
    void RenameThroughEditor(QTreeWidgetItem* node, const char* name)
    {
        tree->setCurrentItem(node);
        auto* form = dynamic_cast<Form*>(host.ShownEditor());
        ASSERT_NE(form, nullptr);
        form->NameEdit->selectAll();
        QTest::keyClicks(form->NameEdit, name);
        sim.Device.ClearLog();
        form->Apply();
        ASSERT_TRUE(WaitIdle());
    }
    // The device forgets its configuration; a whole write gives it back.
    void WriteBackForgotten()
    {
        const auto held = ForgetOlderConfiguration(sim.Device);
        engine.ActionSaveToDeviceExecute();
        ASSERT_TRUE(WaitIdle(60000));
        EXPECT_EQ(engine.FailedReplies, 0);
        const QStringList written = Tokens(Requests());
        EXPECT_EQ(written.count("L") - 1, logins);
        if (inputs == 16 && !measuring) {  // measuring records are not read there
            for (const QString& t : written)
                EXPECT_FALSE(t.startsWith("w3.")) << t.toStdString();
        }
        ExpectOlderConfiguration(sim.Device, held, inputs);
    }

    // The saved file (5672 bytes, 5676 with the measuring settings) loads
    // back equal into a new page.
    void ExpectFileLoadsBack(TVarskQel* page, int code)
    {
        const QString path = dir.path() + "/older.cfg";
        page->SaveToFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.size(), measuring ? 5676 : 5672);
        CfgFileHeader header;
        ASSERT_EQ(file.read(reinterpret_cast<char*>(header.Bytes.data()), 16), 16);
        std::unique_ptr<TDevicePage> loaded(TModelTable::Create(code, &engine));
        auto* other = dynamic_cast<TVarskQel*>(loaded.get());
        ASSERT_NE(other, nullptr);
        const DeviceInfoRecord info = engine.DeviceInfo;
        engine.DeviceInfo.Clear();
        other->LoadFromStream(file, true, header.Seed());
        EXPECT_EQ(other->ConfigBlock, page->ConfigBlock);
        EXPECT_EQ(engine.DeviceInfo.Bytes, info.Bytes);
    }
};
