#pragma once
// The application object: an exception that reaches the event loop is shown
// with its text instead of ending the program.

#include <QApplication>
#include <functional>

class TApplication : public QApplication
{
public:
    // Installs the Russian texts of the standard dialogs.
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The toolkit's own texts (dialog buttons, file dialogs, the context menus
// of text fields) in Russian: the system's translation where one is
// installed, else the program's own.  Installed once; true when a
// translation is in place.
bool InstallStandardDialogTexts();

// Combo boxes, spin boxes (the date and time fields among them) and sliders
// take the mouse wheel only once they have the focus, from a click or Tab:
// over a field without it the wheel scrolls the editor the field sits in,
// and never changes a value the user did not choose; nor does the wheel
// alone give any widget the focus.  Installed once on the application
// object, for every window and dialog; true when in place.
bool InstallWheelGuard();

// Russian dates, month names and number formats in the toolkit's dialogs
// (the file dialogs' dates) and in every widget, whatever the system's
// language: unless the system already speaks Russian, the time category of
// the system locale becomes Russian (read once, when the application object
// is made: call this before it) and Russian becomes the default locale.
void UseRussianLocale();

// Delivers an event; an exception it raises is shown with its text.
bool NotifyGuarded(const std::function<bool()>& deliver, const std::function<void(const QString&)>& show);

// Registers every device page class with the model table.
void RegisterAllPages();
