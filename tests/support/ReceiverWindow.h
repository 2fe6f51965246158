#pragma once
// The real main window on the network links: a window that asks no access
// code (the profile holds the objects' codes) and the simulated receiver on
// this computer for its receiver channel.

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "sim/ReceiverSimulator.h"
#include "support/IpProfileFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every message kept, every question answered No, no access code given.
struct TNetWindow : TMainForm
{
    QStringList Messages;
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString&) override { return false; }
    std::optional<QString> AskAccessCode() override { return std::nullopt; }
};

// A settings file of its own that names no receiver server (the receiver is
// this computer) and the simulated receiver listening on loopback; the
// settings file is let go at the end.
struct TReceiverHere
{
    QTemporaryDir dir;
    TReceiverSimulator receiver;
    bool Listening = false;

    TReceiverHere()
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        {
            auto settings = OpenSettings();
            settings->setValue("Config/RemoteCfgServer", "");
            settings->sync();
        }
        Listening = receiver.Listen();
    }
    ~TReceiverHere() { UseSettingsFile(QString()); }

    // The window set for this receiver: its port, no pause between frames,
    // no session timer.
    void Prepare(TMainForm& form) const
    {
        form.Main.Timer2.stop();
        form.Main.ReceiverPort = receiver.Port();
        form.Main.NetSendWait = 0;
    }
};
