/*
 * Sets up a serial port in a fixed order and turns QSerialPort error numbers into Russian text for
 * the user. The QSerialPort belongs to the caller; OpenSerialLine leaves it either open and
 * configured or closed. A failure after the port is open goes through Fail, which puts the tag of
 * the step before the error text. IsPseudoTerminal decides whether a modem line that cannot be set
 * is a failure or only a warning.
 */
#include "link/SerialLine.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLink, "fyx.link")

QString SerialStep::LineSettings(qint32 baud)
{
    return QStringLiteral(", BuildCommDCB(%1,n,8,1), ").arg(baud);
}

bool IsPseudoTerminal(const QString& devicePath)
{
    struct stat st {};
    // stat() follows links, so a symbolic link to a pseudo-terminal counts as one. A path that
    // does not exist or is no character device gives false.
    if (::stat(QFile::encodeName(devicePath).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Unix98 pseudo-terminal slaves use the majors 136-143.
    const unsigned m = major(st.st_rdev);
    // /dev/pts/3 has major 136 and passes; /dev/ttyS0 has major 4 and does not.
    return m >= 136 && m <= 143;
}

QString SerialErrorText(int serialPortError, bool accessible, const QString& group)
{
    switch (serialPortError) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("такого порта нет в системе");
    case QSerialPort::PermissionError:
        if (accessible)
            return QStringLiteral("порт занят другой программой");
        return group.isEmpty() ? QStringLiteral("нет прав на доступ к порту")
                               : QStringLiteral("нет прав на доступ к порту (группа %1)").arg(group);
    case QSerialPort::OpenError:
        return QStringLiteral("порт уже открыт");
    case QSerialPort::ResourceError:
        return QStringLiteral("порт перестал отвечать (адаптер отключен?)");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("порт не поддерживает нужные настройки");
    case QSerialPort::WriteError:
        return QStringLiteral("ошибка записи в порт");
    case QSerialPort::ReadError:
        return QStringLiteral("ошибка чтения из порта");
    case QSerialPort::TimeoutError:
        return QStringLiteral("порт не ответил вовремя");
    default:
        return QStringLiteral("порт недоступен");
    }
}

QString SerialErrorText(int serialPortError, const QString& devicePath)
{
    const QByteArray path = QFile::encodeName(devicePath);
    const bool accessible = !devicePath.isEmpty() && ::access(path.constData(), R_OK | W_OK) == 0;
    return SerialErrorText(serialPortError, accessible, QFileInfo(devicePath).group());
}

namespace {
bool Fail(QSerialPort& port, QString* error, const QString& tag)
{
    if (error)
        *error = tag + SerialErrorText(port.error(), port.portName());
    port.close();
    return false;
}
}  // namespace

bool OpenSerialLine(QSerialPort& port, const QString& devicePath, qint32 baud, QString* error, QString* warning)
{
    if (port.isOpen())
        port.close();
    port.clearError();
    port.setPortName(devicePath);
    if (devicePath.isEmpty() || !port.open(QIODevice::ReadWrite)) {
        // With an empty path open() is not called, so after clearError() port.error() is NoError
        // and would give only the default text; DeviceNotFoundError is used in its place.
        if (error)
            *error = QString::fromLatin1(SerialStep::Open) +
                     SerialErrorText(devicePath.isEmpty() ? QSerialPort::DeviceNotFoundError : port.error(), devicePath);
        return false;
    }

    // Once 4096 unread bytes are held, QSerialPort stops reading and the rest waits in the driver.
    port.setReadBufferSize(4096);
    // A fresh open starts with empty driver queues: bytes that reached the
    // line while nobody listened are no reply to what comes next.
    if (!port.clear())
        return Fail(port, error, QString::fromLatin1(SerialStep::Buffers));

    if (!port.setBaudRate(baud) || !port.setDataBits(QSerialPort::Data8) || !port.setParity(QSerialPort::NoParity)
        || !port.setStopBits(QSerialPort::OneStop))
        return Fail(port, error, SerialStep::LineSettings(baud));

    const bool pty = IsPseudoTerminal(devicePath);
    QStringList skipped;
    // Comes before RTS, because QSerialPort refuses to set RTS by hand while hardware flow control
    // is on.
    if (!port.setFlowControl(QSerialPort::NoFlowControl))
        return Fail(port, error, QString::fromLatin1(SerialStep::Control));
    if (!port.setRequestToSend(false)) {
        if (!pty)
            return Fail(port, error, QString::fromLatin1(SerialStep::Control));
        skipped << QStringLiteral("RTS");
    }
    if (!port.setDataTerminalReady(true)) {
        if (!pty)
            return Fail(port, error, QString::fromLatin1(SerialStep::RaiseDtr));
        skipped << QStringLiteral("DTR");
    }
    // A refused RTS or DTR on a pseudo-terminal leaves an error on the port; it is cleared so that
    // the caller does not take it for a new one.
    port.clearError();
    // Touched only on success. With both lines refused on /dev/pts/3 the text is "/dev/pts/3:
    // pseudo-terminal without modem lines, RTS/DTR not set".
    if (warning) {
        warning->clear();
        if (!skipped.isEmpty())
            *warning = devicePath + QStringLiteral(": pseudo-terminal without modem lines, ") + skipped.join(u'/')
                       + QStringLiteral(" not set");
    }
    return true;
}

void CloseSerialLine(QSerialPort& port)
{
    if (!port.isOpen())
        return;
    // DTR can be set only on an open port, so it is dropped before close().
    port.setDataTerminalReady(false);  // fails harmlessly where there is no DTR
    port.close();
}
