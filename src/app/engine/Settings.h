#pragma once
// The program's persistent settings: organisation "Tovrin", application
// "Tovrin Fyx"; the configurator's own values live in the group "Config",
// the serial port list in "SerialComm".

#include <QSettings>
#include <memory>

// A new settings object on the program's store.  Tests redirect the store to
// an INI file with UseSettingsFile.
std::unique_ptr<QSettings> OpenSettings();
void UseSettingsFile(const QString& iniPath);
