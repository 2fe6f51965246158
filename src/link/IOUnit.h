#pragma once
// The COM link: one serial port driven by QSerialPort in the main thread.
//
// The link neither frames nor parses.  Received bytes are appended to
// ReceiveBuffer and offered to the installed OnData hook, which erases what it
// has consumed; bytes it leaves are offered again with the next delivery.
// The unit is created once and kept across closing and re-opening the port.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSerialPort;

class TIOUnit : public QObject
{
    Q_OBJECT
public:
    explicit TIOUnit(QObject* parent = nullptr);
    ~TIOUnit() override;

    // Opens a device path (a serial port or a pseudo-terminal) at the given
    // speed, 8 data bits, no parity, 1 stop bit, no flow control, RTS off,
    // DTR on.  On failure returns false and sets *error to
    // ", <step>, <system message>" (the step tag of the failing step), and
    // the port stays closed.  Raising DTR is not possible on a
    // pseudo-terminal: there it is only a warning.
    bool Open(const QString& devicePath, qint32 baud, QString* error);
    // Drops DTR and closes; does nothing when closed.
    void Close();
    bool IsOpen() const;
    QString DevicePath() const { return devicePath_; }
    qint32 Baud() const;

    // Appends the frame and two 0x00 bytes to the transmit buffer.
    void Send(const QByteArray& frame);
    // Appends the bytes as they are.
    void Write(const QByteArray& bytes);

    // Received bytes not yet consumed by the hook.
    QByteArray ReceiveBuffer;
    // Bytes handed to the port but not yet written.
    QByteArray TransmitBuffer;

    // Installed by whoever starts an exchange; may be replaced at any time.
    std::function<void(TIOUnit* sender, QByteArray& buffer)> OnData;
    // Called when the transmit buffer has been written.
    std::function<void(TIOUnit* sender)> OnWriteDone;

    // Without an open port, everything written goes to this sink instead
    // (in-memory tests of the session engine).
    std::function<void(const QByteArray& bytes)> TestSink;
    // Appends bytes as if the port had received them and offers the buffer
    // to OnData.
    void InjectReceived(const QByteArray& bytes);

Q_SIGNALS:
    // The port reported an error after opening (device unplugged ...).
    void portError(const QString& message);

private:
    void Deliver();
    void Flush();
    QSerialPort* port_ = nullptr;
    QString devicePath_;
    bool delivering_ = false;
};
