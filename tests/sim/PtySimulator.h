#pragma once
// The simulated device on a pseudo-terminal: Start() creates the pair, and a
// program opens SlavePath() as its serial port.  The master side is read in
// the main thread (QSocketNotifier) and answered by Device.  The simulator
// keeps a descriptor of the slave open itself, so that the line stays up
// while the program closes and re-opens the port.

#include "sim/SimTransport.h"

#include <QString>

class QSocketNotifier;

class TPtySimulator : public TSimTransport
{
    Q_OBJECT
public:
    explicit TPtySimulator(QObject* parent = nullptr);
    ~TPtySimulator() override;

    // Creates the pseudo-terminal; false with *error set when that fails.
    bool Start(QString* error = nullptr);
    // Closes both sides; the program's port then sees the line go.
    void Stop();
    bool IsRunning() const { return master_ >= 0; }
    // The slave's path, such as /dev/pts/5; empty while stopped.
    QString SlavePath() const { return slavePath_; }
    // The device goes, as one unplugged does: it answers this many more
    // requests, the next one gets no answer, and the line goes with it
    // (vanished()); lineGoes false: the line stays, and the device answers
    // nothing more, as one that hangs.  A negative count: the device stays
    // (a hung one answers again).
    void VanishAfter(int requests, bool lineGoes = true);

Q_SIGNALS:
    void vanished();

protected:
    void SendBytes(const QByteArray& bytes) override;

private:
    void ReadMaster();
    void WriteMaster();
    void CountTowardsVanishing();
    int vanishLeft_ = -1;  // requests still answered before the device goes
    bool vanishHooked_ = false;
    bool vanishLineGoes_ = true;
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray out_;  // not yet taken by the pseudo-terminal
};
