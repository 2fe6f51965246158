/*
 * Start opens the port, writes the probe and leaves the rest to events. Bytes collect in answer_,
 * and a timer, a port error or a failed start leads to Finish, which lets the first call through
 * and ignores later ones. The object deletes itself after OnFound, so it must be created with new.
 */
#include "link/ComSearcher.h"

#include "link/SerialLine.h"

#include <QSerialPort>
#include <QTimer>

const QByteArray TComSearcher::IdentityProbe("\x1B\xD0\x04\x07\x00\x00\xE9\xFE", 8);

TComSearcher::TComSearcher(const QString& portName, const QString& devicePath, QObject* parent)
    : QObject(parent), portName_(portName), devicePath_(devicePath)
{
}

TComSearcher::~TComSearcher()
{
    if (port_)
        CloseSerialLine(*port_);
}

bool TComSearcher::IsIdentityAnswer(const QByteArray& answer)
{
    return answer.size() == 10 && answer.startsWith(QByteArray("\x1B\xD0\x06", 3));
}

void TComSearcher::Start()
{
    if (started_)
        return;
    started_ = true;

    port_ = new QSerialPort(this);
    QString error, warning;
    if (portName_.isEmpty() || !OpenSerialLine(*port_, devicePath_, 9600, &error, &warning)) {
        // Failures are posted to the event loop, so OnFound does not run inside Start.
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }

    total_ = new QTimer(this);
    total_->setSingleShot(true);
    quiet_ = new QTimer(this);
    quiet_->setSingleShot(true);
    connect(total_, &QTimer::timeout, this, [this] { Finish(IsIdentityAnswer(answer_)); });
    connect(quiet_, &QTimer::timeout, this, [this] { Finish(IsIdentityAnswer(answer_)); });
    connect(port_, &QSerialPort::readyRead, this, [this] {
        answer_.append(port_->readAll());
        // Starting again restarts the wait: bytes at 0, 30 and 60 ms end the probe at 110 ms.
        quiet_->start(QuietTimeoutMs);
    });
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError)
            QTimer::singleShot(0, this, [this] { Finish(false); });
    });

    if (port_->write(IdentityProbe) != IdentityProbe.size()) {
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }
    total_->start(TotalTimeoutMs);
}

void TComSearcher::Finish(bool found)
{
    if (finished_)
        return;
    finished_ = true;
    if (total_)
        total_->stop();
    if (quiet_)
        quiet_->stop();
    if (port_) {
        port_->disconnect(this);
        CloseSerialLine(*port_);
    }
    if (!found)
        portName_.clear();
    // The copy keeps the running callback alive if it replaces OnFound.
    if (auto hook = OnFound)
        hook(this);
    deleteLater();
}
