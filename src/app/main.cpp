#include "app/window/MainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    for (const QString& arg : app.arguments())
        if (arg.toUpper().contains("-DEBUG"))
            DebugFlag = true;
    app.setApplicationName(QString::fromUtf8(kApplicationTitle));
    TMainForm form;
    form.show();
    return app.exec();
}
