#pragma once
// The COM link: one serial port driven by QSerialPort in the main thread.
//
// The link neither frames nor parses.  Received bytes are appended to
// ReceiveBuffer and offered to the installed OnData hook, which erases what it
// has consumed; bytes it leaves are offered again with the next delivery, and
// at the latest after IdleOfferMs without new bytes.  The unit is created once
// and kept across closing and re-opening the port.
//
// OnData is never re-entered: bytes that arrive while it runs (a modal dialog
// inside it spins the event loop) are held aside and offered right after it
// returns.  Both hooks may replace or empty themselves while they run.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSerialPort;
class QTimer;

class TIOUnit : public QObject
{
    Q_OBJECT
public:
    explicit TIOUnit(QObject* parent = nullptr);
    ~TIOUnit() override;

    // Opens a device path (a serial port or a pseudo-terminal) at the given
    // speed, 8 data bits, no parity, 1 stop bit, no flow control, RTS off,
    // DTR on; a port open before is closed first.  On failure returns false
    // and sets *error to ", <step>, <system message>" (the step tag of the
    // failing step), and the port stays closed.  Raising DTR is not possible
    // on a pseudo-terminal: there it is only a warning.  Bytes still waiting
    // in TransmitBuffer from before are written once the port is open.
    bool Open(const QString& devicePath, qint32 baud, QString* error);
    // Drops DTR and closes; does nothing when closed.
    void Close();
    bool IsOpen() const;
    QString DevicePath() const { return devicePath_; }
    qint32 Baud() const;

    // Appends the frame and two 0x00 bytes to the transmit buffer.  With
    // the port open they are on the line when Send returns (see WriteNow.h).
    void Send(const QByteArray& frame);
    // Appends the bytes as they are; written at once like Send.
    void Write(const QByteArray& bytes);

    // Received bytes not yet consumed by the hook.
    QByteArray ReceiveBuffer;
    // Bytes handed to the port but not yet written.  They stay here while the
    // port is closed and go out with the next open.
    QByteArray TransmitBuffer;

    // Installed by whoever starts an exchange; may be replaced at any time.
    std::function<void(TIOUnit* sender, QByteArray& buffer)> OnData;
    // Called when the transmit buffer has been written.
    std::function<void(TIOUnit* sender)> OnWriteDone;

    // Without an open port, everything written goes to this sink instead
    // (in-memory tests of the session engine); the write is then done at
    // once and OnWriteDone is called before Send or Write returns.
    std::function<void(const QByteArray& bytes)> TestSink;
    // Appends bytes as if the port had received them and offers the buffer
    // to OnData.
    void InjectReceived(const QByteArray& bytes);

    // While the port is open and no bytes come, unconsumed bytes are offered
    // again after this long.
    int IdleOfferMs = 4100;

Q_SIGNALS:
    // The line has gone after opening (device unplugged, the other side of
    // a pseudo-terminal closed): the port has been closed already.  Failed
    // single reads and writes are not reported; the next one is tried.
    void portError(const QString& message);

private:
    void Received(const QByteArray& bytes);
    void Deliver();
    void Transmit(const QByteArray& bytes);
    void ReadyRead();
    void BytesWritten(qint64 count);
    void PortErrorOccurred(int error);
    QSerialPort* port_ = nullptr;
    QTimer* idle_ = nullptr;
    QString devicePath_;
    QByteArray held_;  // arrived while OnData ran
    bool delivering_ = false;
    bool quietErrors_ = false;  // opening or closing: errors are part of the result
    bool errorReported_ = false;
    int openCount_ = 0;
};
