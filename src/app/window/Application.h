#pragma once
// The application object: an exception that reaches the event loop is shown
// with its text instead of ending the program.

#include "pages/WheelGuard.h"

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
