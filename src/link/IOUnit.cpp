#include "link/IOUnit.h"

#include <QSerialPort>

TIOUnit::TIOUnit(QObject* parent) : QObject(parent) {}

TIOUnit::~TIOUnit() { Close(); }

bool TIOUnit::Open(const QString& devicePath, qint32 baud, QString* error)
{
    Close();
    port_ = new QSerialPort(devicePath, this);
    port_->setBaudRate(baud);
    if (!port_->open(QIODevice::ReadWrite)) {
        if (error)
            *error = ", CreateFile, " + port_->errorString();
        delete port_;
        port_ = nullptr;
        return false;
    }
    devicePath_ = devicePath;
    connect(port_, &QSerialPort::readyRead, this, [this] {
        ReceiveBuffer.append(port_->readAll());
        Deliver();
    });
    return true;
}

void TIOUnit::Close()
{
    if (!port_)
        return;
    port_->close();
    delete port_;
    port_ = nullptr;
}

bool TIOUnit::IsOpen() const { return port_ && port_->isOpen(); }

qint32 TIOUnit::Baud() const { return port_ ? port_->baudRate() : 0; }

void TIOUnit::Send(const QByteArray& frame) { Write(frame + QByteArray(2, '\0')); }

void TIOUnit::Write(const QByteArray& bytes)
{
    if (port_)
        port_->write(bytes);
    else if (TestSink)
        TestSink(bytes);
    if (auto hook = OnWriteDone)
        hook(this);
}

void TIOUnit::InjectReceived(const QByteArray& bytes)
{
    ReceiveBuffer.append(bytes);
    Deliver();
}

void TIOUnit::Deliver()
{
    if (delivering_)
        return;
    delivering_ = true;
    if (auto hook = OnData)
        hook(this, ReceiveBuffer);
    delivering_ = false;
}

void TIOUnit::Flush() {}
