// Configuration files (.vkf) of every family, loaded through the main
// window's import as a user opens one.
#include "fuzz/FuzzTarget.h"
#include "app/window/Application.h"
#include "app/window/MainForm.h"

#include <QDir>
#include <QFile>

namespace {
struct QuietWindow : TMainForm
{
    void ShowMessage(const QString&) override {}
    void Beep() override {}
};
}  // namespace

FYX_FUZZ_TARGET(config_file)
{
    static QuietWindow* form = [] {
        RegisterAllPages();
        auto* w = new QuietWindow;
        w->Main.Timer2.stop();
        return w;
    }();
    const QString path = QDir::tempPath() + QStringLiteral("/fyx-fuzz-%1.vkf").arg(QCoreApplication::applicationPid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    form->ImportFile(path);
    QFile::remove(path);
    return 0;
}
