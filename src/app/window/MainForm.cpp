#include "app/window/MainForm.h"

bool DebugFlag = false;

TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner)
{
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    resize(900, 640);
}
