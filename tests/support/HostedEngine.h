#pragma once
// A session engine with scripted answers and a headless host in which pages
// show their trees and editors: the base of page and editor tests.

#include "app/engine/SessionEngine.h"
#include "pages/CommForm.h"
#include "pages/PageHost.h"
#include "support/ScriptedUi.h"

struct THostedEngine
{
    THeadlessHost host;
    TSessionEngine engine;
    TScriptedUi ui;

    THostedEngine()
    {
        TCommForm::DefaultHost = &host;
        engine.SetUi(&ui);
        engine.Timer2.stop();
    }
    ~THostedEngine()
    {
        if (TCommForm::DefaultHost == &host)
            TCommForm::DefaultHost = nullptr;
    }
};
