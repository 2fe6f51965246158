// The configurator as a library inside a host program: the host initialises
// it, shows its main window modally, takes the main window and releases it.

#include "app/window/Application.h"
#include "app/window/MainForm.h"

#include <QAction>
#include <QEventLoop>

namespace {
TMainForm* g_HostForm = nullptr;
int g_Argc = 1;
char g_Arg0[] = "dornak";
char* g_Argv[] = {g_Arg0, nullptr};
}  // namespace

extern "C" {

Q_DECL_EXPORT int _InitDLL(int tag)
{
    if (!QCoreApplication::instance()) {
        UseRussianLocale();
        new TApplication(g_Argc, g_Argv);
    }
    // A host's own application object: the fields of the configurator's
    // windows take the wheel as they do in the program; the host's own
    // windows keep theirs.
    InstallWheelGuard();
    ApplicationTag = tag;
    ApplicationTitle = QStringLiteral("Tovrin Fyx ПО Конфигурирование объектового прибора");
    QCoreApplication::instance()->setProperty("Tag", tag);
    QCoreApplication::setApplicationName(ApplicationTitle);
    RegisterAllPages();
    if (!g_HostForm)
        g_HostForm = new TMainForm;
    return 0;
}

Q_DECL_EXPORT int _DestroyDLL()
{
    if (g_HostForm)
        g_HostForm->FormDestroy();
    return 0;
}

Q_DECL_EXPORT int _Show()
{
    if (!g_HostForm)
        return 0;
    g_HostForm->ActionCancelClose->setVisible(true);
    g_HostForm->ActionApplyClose->setVisible(true);
    return g_HostForm->ShowModal();
}

Q_DECL_EXPORT void* _GetMainForm()
{
    return g_HostForm;
}

// The configurator offers no configuration block to its host: nothing is
// copied.
Q_DECL_EXPORT int _GetCFG(void* buffer, int size)
{
    Q_UNUSED(buffer);
    Q_UNUSED(size);
    return 1;
}
}
