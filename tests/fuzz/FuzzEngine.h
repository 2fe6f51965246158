#pragma once
// The session engine the reply targets feed: one for the whole run, with
// every device page registered and a large-series panel's page attached
// (a type code reply may replace it with another family's page).  Nothing
// is written anywhere: the COM link has no port and a sink that drops all.

#include "app/engine/SessionEngine.h"
#include "app/window/Application.h"
#include "link/IOUnit.h"

inline TSessionEngine& FuzzEngine()
{
    static TSessionEngine* engine = [] {
        RegisterAllPages();
        auto* e = new TSessionEngine;
        e->Timer2.stop();
        e->IOUnit = new TIOUnit(e);
        e->IOUnit->TestSink = [](const QByteArray&) {};
        e->SetPage(e->CreateModelPage(70));
        return e;
    }();
    return *engine;
}

// A fresh exchange: nothing queued but a few reads of what a whole read
// asks first, an access code, no continuation.
inline TSessionEngine& FreshExchange(bool direct)
{
    TSessionEngine& e = FuzzEngine();
    e.ActionStopExecute();
    e.OnQueueEmpty = nullptr;
    e.DirectFraming = direct;
    e.AccessCode = 123456;
    e.RemoteInfo.ObjectNumber = 5;
    e.QueueReadInfo(InfoTypeCode);
    e.QueueReadParam(17, 0);
    e.QueueReadParam(2, 1);
    e.QueueReadParam(60, 1);
    if (!e.CurrentPage())
        e.SetPage(e.CreateModelPage(70));
    return e;
}
