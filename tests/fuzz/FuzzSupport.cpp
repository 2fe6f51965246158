// The registry of fuzz targets and, in the libFuzzer programs, the one
// headless application every target's parser may need (timers, widgets).

#include "FuzzTarget.h"

#include "app/engine/Settings.h"

#include <QApplication>
#include <QDir>

std::map<std::string, TFuzzBody>& FuzzTargets()
{
    static std::map<std::string, TFuzzBody> targets;
    return targets;
}

bool RegisterFuzzTarget(const char* name, TFuzzBody body)
{
    FuzzTargets()[name] = body;
    return true;
}

#ifdef FYX_FUZZING
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    // Nothing a target does may touch the user's settings.
    UseSettingsFile(QDir::tempPath() + "/fyx-fuzz-settings.ini");
    return 0;
}
#endif
