#pragma once
// A test's own data folder: the window keeps its network profiles, output
// presets and recorded scripts under the home folder's data location, so a
// test that points the home folder at a scratch folder of its own starts
// with none of what an earlier test of the same program left there (a
// network profile listed before the built-in one would otherwise be the
// profile a window with fresh settings starts on).  The previous home folder
// is back when the object goes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

struct TOwnDataFolder
{
    explicit TOwnDataFolder(const QString& home)
        : previous_(qgetenv("HOME")), hadHome_(qEnvironmentVariableIsSet("HOME"))
    {
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
    }
    ~TOwnDataFolder()
    {
        if (hadHome_)
            qputenv("HOME", previous_);
        else
            qunsetenv("HOME");
    }
    TOwnDataFolder(const TOwnDataFolder&) = delete;
    TOwnDataFolder& operator=(const TOwnDataFolder&) = delete;

private:
    QByteArray previous_;
    bool hadHome_;
};
