/*
 * Opens the settings in the user's native store, or in an INI file once a path is set; objects
 * already open keep their store.
 */
#include "app/engine/Settings.h"

namespace {
QString& OverridePath()
{
    static QString path;
    return path;
}
}  // namespace

std::unique_ptr<QSettings> OpenSettings()
{
    if (!OverridePath().isEmpty())
        return std::make_unique<QSettings>(OverridePath(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Tovrin", "Tovrin Fyx");
}

void UseSettingsFile(const QString& iniPath)
{
    OverridePath() = iniPath;
}
