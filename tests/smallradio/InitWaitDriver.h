#pragma once
// Takes the initialisation's wait window over from its timer: once the
// window is up, its own timer is stopped (its interval kept), and when Ready()
// holds, Act runs on it; by default Act steps the window to its end as its
// timer would, counting the steps.  The test thus waits for conditions, never
// for the wait's 10 or 50 seconds.

#include "firmware/DeviceInit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <functional>

class TInitWaitDriver
{
public:
    // When the test's condition holds (default: at once).
    std::function<bool()> Ready = [] { return true; };
    // What is done to the window then (default: StepToEnd).
    std::function<void(TInitForm*)> Act;

    // What was seen: the window's step interval as its caller set it, the
    // progress when it was taken over, the steps until it closed and the
    // progress at the last step before the closing one.
    bool Seen = false;
    bool ReadyInTime = false;
    int Interval = -1;
    int FirstValue = -1;
    int Steps = 0;
    int ValueBeforeClosing = -1;

    TInitWaitDriver()
    {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start();
    }

    // Steps the window as its timer does until it closes.
    void StepToEnd(TInitForm* form)
    {
        const QPointer<TInitForm> alive = form;
        while (alive && alive->isVisible() && Steps < 1000) {
            ValueBeforeClosing = alive->ProgressBar1->value();
            alive->Timer1Timer();
            ++Steps;
        }
    }

private:
    void Poll()
    {
        auto* form = qobject_cast<TInitForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        if (!Seen) {
            Seen = true;
            Interval = form->Timer1.interval();
            form->Timer1.stop();
            FirstValue = form->ProgressBar1->value();
            deadline_ = QDeadlineTimer(60000);
        }
        ReadyInTime = Ready();
        if (!ReadyInTime && !deadline_.hasExpired())
            return;
        poll_.stop();
        if (Act)
            Act(form);
        else
            StepToEnd(form);
    }

    QTimer poll_;
    QDeadlineTimer deadline_;
};
