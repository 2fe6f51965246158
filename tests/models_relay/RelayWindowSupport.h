#pragma once
// The real main window against a simulated relay node on a pseudo-terminal:
// the node as the window's COM1, the settings and the statistics files in a
// temporary folder, and a window whose questions are answered by script.

#include "RelaySupport.h"
#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "app/window/NetworkBar.h"
#include "connection/ConnectForm.h"
#include "link/SerialPortList.h"
#include "sim/PtySimulator.h"
#include "sim/SimModels.h"
#include "sim/SimRelayNode.h"
#include "support/Wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct RelayWindow : TMainForm
{
    QStringList Messages;
    QString FileName;
    RelayWindow()
    {
        AskOpenFile = [this] { return FileName; };
        AskSaveFile = [this] { return FileName; };
    }
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString&) override { return false; }
    std::optional<QString> AskAccessCode() override { return QString("777"); }

    // Shows the window on the direct COM profile and reads the device.
    bool ShowAndRead()
    {
        Main.Timer2.stop();
        show();
        NetworkBar->ConnectForm()->SetPlaceFile("Прямое COM подключение");
        if (Main.PortState != TLinkState::Open)
            return false;
        return ReadAgain();
    }
    bool ReadAgain()
    {
        ActionLoadFromDevice->trigger();
        return WaitUntil([&] { return Main.IdleFlag() == 1 && TreeView1()->topLevelItemCount() > 0; }, 20000);
    }
};

struct RelayWindowRig
{
    QTemporaryDir dir;
    TPtySimulator sim;
    std::unique_ptr<TSimRelayNode> node;

    // A relay/router (or the relay model of the type code given) with the
    // demo tables, access code 777.
    bool Start(QString* error, quint16 typeCode = 46)
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        TVarskQop::StatisticsFolder = dir.path();
        if (!sim.Start(error))
            return false;
        sim.Device.TypeCode = typeCode;
        sim.Device.AccessCode = 777;
        sim.Device.SetModel(SimModelFor(typeCode));
        sim.Device.SetRange(433000, 2000);
        node = std::make_unique<TSimRelayNode>(sim.Device);
        node->FillDemo();
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", sim.SlavePath());
        settings->sync();
        RegisterRelayPages();
        return true;
    }
    ~RelayWindowRig()
    {
        node.reset();
        UseSettingsFile(QString());
        TVarskQop::StatisticsFolder.clear();
    }
};

inline QTreeWidgetItem* TopNode(QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}
