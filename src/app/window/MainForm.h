#pragma once
#include <QMainWindow>

// The main window of the configurator.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner = nullptr);
};

extern bool DebugFlag;
// The application title the windows and message boxes carry.
inline const char* const kApplicationTitle = "Tovrin Fyx ПО - Конфигурирование объектового прибора";
