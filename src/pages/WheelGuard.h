#pragma once
// The mouse wheel over the configurator's own fields: combo boxes, spin
// boxes (the date and time fields among them) and sliders take it only once
// they have the focus, from a click or Tab; over a field without it the
// wheel scrolls the editor the field sits in and never changes a value the
// user did not choose; nor does the wheel alone give any of its widgets the
// focus.  The configurator's own windows are those marked as such (the main
// window, every editor, a window opened without an owner) and every widget
// and dialog under them; a host program's windows keep the toolkit's wheel.

class QWidget;

// Installed once on the application object; true when in place.
bool InstallWheelGuard();

// The window and everything under it (its fields, the dialogs it owns) is
// the configurator's own.
void MarkOwnWindow(QWidget* window);

// True when the widget or one of its owners was marked.
bool IsOwnWidget(const QWidget* widget);
