#pragma once
// The mouse wheel turned over a widget as the system turns it: the event
// goes to the window, which hands it to the widget under the pointer and,
// while none takes it, on to that widget's parents.

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

// Notches away from the user (positive) or towards (negative) over the
// point of the widget (its centre when none is given); false when the
// widget's window is not on screen.
inline bool TurnWheel(QWidget* widget, int notches, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (!window || !window->isExposed())
        return false;
    QWheelEvent event(QPointF(widget->mapTo(top, at)), QPointF(widget->mapToGlobal(at)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(window, &event);
    return true;
}
