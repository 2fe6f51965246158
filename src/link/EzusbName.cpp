/*
 * Shares a fixed set of numbers among processes by trying an exclusive lock on one file per
 * number. The claim is the open descriptor itself, which the caller keeps and later passes to the
 * release function.
 */
#include "link/EzusbName.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

QString EzusbLockPath(const QString& folder, int n)
{
    return folder + QStringLiteral("/Ezusb-%1.lock").arg(n);
}

int ClaimEzusbName(const QString& folder, int& fd)
{
    fd = -1;
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("Нет папки для блокировок переходов RS232-USB: %1").arg(folder).toStdString());
    for (int n = 0; n < kEzusbNames; ++n) {
        const QByteArray path = QFile::encodeName(EzusbLockPath(folder, n));
        // O_CLOEXEC keeps a started child program from inheriting the descriptor, which would hold
        // the lock after this process closed it.
        const int f = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (f < 0)
            throw std::runtime_error(
                QStringLiteral("Нет доступа к файлу блокировки %1").arg(QString::fromLocal8Bit(path)).toStdString());
        int rc;
        // Non-blocking, so a held name moves the search on; only an interrupted call is repeated.
        do
            rc = ::flock(f, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc == 0) {
            fd = f;
            return n;
        }
        ::close(f);
    }
    return -1;
}

void ReleaseEzusbName(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
