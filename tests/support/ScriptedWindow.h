#pragma once
// The real main window with its prompts answered without dialogs, on a
// simulated device behind a pseudo-terminal registered as COM1 (the port of
// the built-in COM profile).

#include "app/engine/Settings.h"
#include "app/window/MainForm.h"
#include "link/SerialPortList.h"
#include "sim/PtySimulator.h"
#include "support/Wait.h"

#include <QAction>

#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

struct TScriptedWindow : TMainForm
{
    QStringList Messages;
    QStringList Questions;
    bool Answer = false;          // every Yes/No question
    QString AccessCode = "777";   // the access-code prompt
    void ShowMessage(const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return Answer;
    }
    std::optional<QString> AskAccessCode() override { return AccessCode; }
};

// The top-level node of the tree with that text, or null.
inline QTreeWidgetItem* TopNode(QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

// Applies the shown editor with OK; true when the window went idle again.
inline bool ApplyWithOk(TMainForm& form)
{
    if (!WaitUntil([&] { return form.ActionOK->isEnabled(); }))
        return false;
    form.ActionOK->trigger();
    const bool idle = WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 10000);
    Spin(10);
    return idle;
}

// A settings file of its own and the simulated device as COM1.
struct TSimOnCom1
{
    QTemporaryDir dir;
    TPtySimulator sim;

    TSimOnCom1()
    {
        UseSettingsFile(dir.path() + "/settings.ini");
        QString error;
        if (!sim.Start(&error))
            ADD_FAILURE() << error.toStdString();
        auto settings = OpenSettings();
        TSerialPortList::Add(*settings, "COM1", sim.SlavePath());
        settings->sync();
    }
    ~TSimOnCom1() { UseSettingsFile(QString()); }
};
