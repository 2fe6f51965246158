#pragma once
// One probe of the automatic port search: opens a port at 9600 baud, writes
// the identity probe 1B D0 04 07 00 00 E9 FE and waits up to 600 ms (ending
// 50 ms after the line goes quiet) for exactly 10 bytes beginning 1B D0 06.
// Runs asynchronously in the main thread; reports once through OnFound, then
// deletes itself (later, from the event loop).  A port that cannot be opened
// or configured, that stays silent or gives another answer is reported with
// an empty name; nothing is shown.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSerialPort;
class QTimer;

class TComSearcher : public QObject
{
    Q_OBJECT
public:
    static const QByteArray IdentityProbe;

    // portName is the name reported back; devicePath what is opened.
    TComSearcher(const QString& portName, const QString& devicePath, QObject* parent = nullptr);
    ~TComSearcher() override;

    // Starts the probe.  OnFound is called exactly once, later, in the main
    // thread; PortName() is then the found port or empty.
    void Start();
    QString PortName() const { return portName_; }

    std::function<void(TComSearcher* sender)> OnFound;

    // Probe timing (the serial time-outs of the original probe).
    int TotalTimeoutMs = 600;
    int QuietTimeoutMs = 50;

    // Whether an answer is the start of an identity reply: exactly 10 bytes
    // beginning 1B D0 06.
    static bool IsIdentityAnswer(const QByteArray& answer);

private:
    void Finish(bool found);
    QString portName_;
    QString devicePath_;
    QSerialPort* port_ = nullptr;
    QTimer* total_ = nullptr;
    QTimer* quiet_ = nullptr;
    QByteArray answer_;
    bool started_ = false;
    bool finished_ = false;
};
