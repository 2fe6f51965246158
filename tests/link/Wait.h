#pragma once
// Spinning the event loop in tests.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Processes events until the condition holds or ms have passed; returns the
// condition's last value.
inline bool WaitUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= ms)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Processes events for ms.
inline void Spin(int ms)
{
    WaitUntil([] { return false; }, ms);
}
