// Network profile files (.rmt2): the head and the device records.
#include "fuzz/FuzzTarget.h"
#include "connection/RemoteProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

// Writes each input to a temporary file, has the profile read and its devices counted by path,
// then deletes the file.
FYX_FUZZ_TARGET(network_profile)
{
    const QString path = QDir::tempPath() + QStringLiteral("/fyx-fuzz-%1.rmt2").arg(QCoreApplication::applicationPid());
    {
        // The inner scope closes the file, so its bytes are flushed before the path is read.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TRemoteInfo header;
    QList<TRemoteDeviceRow> rows;
    NetworkProfile::Read(path, header, rows);
    NetworkProfile::CountDevices(path);
    QFile::remove(path);
    return 0;
}
