#pragma once
// Opening a serial line with the fixed settings of the device protocol:
// the given speed, 8 data bits, no parity, 1 stop bit, no flow control,
// RTS off, DTR on.  Shared by the COM link and the port searcher.

#include <QLoggingCategory>
#include <QString>

class QSerialPort;

Q_DECLARE_LOGGING_CATEGORY(lcLink)

// The step tags of a failed open, in step order.  The text reported for a
// failure is the tag followed by the system's message.
namespace SerialStep {
inline constexpr const char* Open = ", CreateFile, ";           // opening the device
inline constexpr const char* Buffers = ", SetupComm, ";         // driver buffers, flushing old bytes
QString LineSettings(qint32 baud);                               // ", BuildCommDCB(9600,n,8,1), "
inline constexpr const char* Control = ",SetCommState, ";       // flow control and RTS
inline constexpr const char* Timeouts = ",SetCommTimeouts, ";   // no counterpart: bytes are taken as they come
inline constexpr const char* RaiseDtr = ",EscapeCommFunction(hPort, SETDTR), ";
}  // namespace SerialStep

// True for the slave side of a pseudo-terminal, which has no modem lines.
bool IsPseudoTerminal(const QString& devicePath);

// Opens and configures the port.  On failure the port is closed again,
// *error gets the failing step's tag and the system's message, and the
// result is false.  Modem lines that a pseudo-terminal cannot set are not a
// failure there: *warning then says what was skipped.
bool OpenSerialLine(QSerialPort& port, const QString& devicePath, qint32 baud, QString* error, QString* warning);

// Drops DTR (where the line has it) and closes the port.  Errors while
// closing are not reported.
void CloseSerialLine(QSerialPort& port);
