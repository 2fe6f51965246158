#pragma once
// What a user sees before clicking it.  An editor put into a panel on screen
// takes its size from the panel's layout only when the event loop next runs;
// until then its controls may sit squeezed to nothing, and a click there hits
// no control at all.

#include "support/Wait.h"

#include <QWidget>

// Waits until the widget is shown at no less than its minimum height: the
// layouts pending above it have given it its place.
inline bool WaitLaidOut(QWidget* widget, int ms = 10000)
{
    return WaitUntil(
        [widget] {
            return widget && widget->isVisible() && widget->width() > 0 &&
                   widget->height() >= widget->minimumSizeHint().height();
        },
        ms);
}
