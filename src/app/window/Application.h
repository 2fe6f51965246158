#pragma once
// The application object: an exception that reaches the event loop is shown
// with its text instead of ending the program.

#include <QApplication>

class TApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Registers every device page class with the model table.
void RegisterAllPages();
