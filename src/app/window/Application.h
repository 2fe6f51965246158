#pragma once
// The application object: an exception that reaches the event loop is shown
// with its text instead of ending the program.

#include <QApplication>
#include <functional>

class TApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Delivers an event; an exception it raises is shown with its text.
bool NotifyGuarded(const std::function<bool()>& deliver, const std::function<void(const QString&)>& show);

// Registers every device page class with the model table.
void RegisterAllPages();
