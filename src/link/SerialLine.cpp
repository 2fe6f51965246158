#include "link/SerialLine.h"

#include <QFile>
#include <QSerialPort>

#include <sys/stat.h>
#include <sys/sysmacros.h>

Q_LOGGING_CATEGORY(lcLink, "fyx.link")

QString SerialStep::LineSettings(qint32 baud)
{
    return QStringLiteral(", BuildCommDCB(%1,n,8,1), ").arg(baud);
}

bool IsPseudoTerminal(const QString& devicePath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(devicePath).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // Unix98 pseudo-terminal slaves use the majors 136-143.
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

namespace {
bool Fail(QSerialPort& port, QString* error, const QString& tag)
{
    if (error)
        *error = tag + port.errorString();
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
        if (error)
            *error = QString::fromLatin1(SerialStep::Open) + port.errorString();
        return false;
    }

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
    port.clearError();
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
    port.setDataTerminalReady(false);  // fails harmlessly where there is no DTR
    port.close();
}
