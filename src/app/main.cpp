/*
 * Starts the program in a fixed order: locale, application object, debug flag, device pages, then
 * the main window, whose constructor reads DebugFlag.
 */
#include "app/window/Application.h"
#include "app/window/MainForm.h"

int main(int argc, char** argv)
{
    UseRussianLocale();
    TApplication app(argc, argv);
    for (const QString& arg : app.arguments().mid(1))
        if (arg.toUpper().contains("-DEBUG"))
            DebugFlag = true;
    app.setApplicationName(QString::fromUtf8(kApplicationTitle));
    RegisterAllPages();
    TMainForm form;
    form.show();
    return app.exec();
}
