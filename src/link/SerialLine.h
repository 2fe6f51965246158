#pragma once
// Opening a serial line with the fixed settings of the device protocol:
// the given speed, 8 data bits, no parity, 1 stop bit, no flow control,
// RTS off, DTR on.  Shared by the COM link and the port searcher.

#include <QLoggingCategory>
#include <QString>

class QSerialPort;

Q_DECLARE_LOGGING_CATEGORY(lcLink)

// The step tags of opening a port and setting it up, in step order.  The
// text reported is the tag followed by what went wrong.
namespace SerialStep {
inline constexpr const char* Open = ", CreateFile, ";             // opening the device file
inline constexpr const char* Buffers = ", SetupComm, ";         // driver buffers, flushing old bytes
QString LineSettings(qint32 baud);                               // ", BuildCommDCB(9600,n,8,1), "
inline constexpr const char* Control = ",SetCommState, ";       // flow control and RTS
inline constexpr const char* Timeouts = ",SetCommTimeouts, ";   // no counterpart: bytes are taken as they come
inline constexpr const char* RaiseDtr = ",EscapeCommFunction(hPort, SETDTR), ";
}  // namespace SerialStep

// What went wrong with a port, in the installer's words: a port that does not
// exist, one that another program holds, one the user may not open, a port
// that went away.  accessible: the user may read and write the device file
// (a permission error on such a port means another program holds it);
// group: the group that owns the device file, named in the advice.
QString SerialErrorText(int serialPortError, bool accessible, const QString& group);
// The same for the port at that device path.
QString SerialErrorText(int serialPortError, const QString& devicePath);

// True for the slave side of a pseudo-terminal, which has no modem lines.
bool IsPseudoTerminal(const QString& devicePath);

// Opens and configures the port.  On failure the port is closed again,
// *error gets what went wrong (SerialErrorText behind the failing step's tag),
// and the result is false.  Modem lines that a pseudo-terminal cannot set are
// not a failure there: *warning then says what was skipped.
bool OpenSerialLine(QSerialPort& port, const QString& devicePath, qint32 baud, QString* error, QString* warning);

// Drops DTR (where the line has it) and closes the port.  Errors while
// closing are not reported.
void CloseSerialLine(QSerialPort& port);
