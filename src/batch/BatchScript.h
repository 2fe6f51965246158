#pragma once
// Request scripts: the texts shown for their requests, which requests a
// replay sends, and the script files (.sc) read and written whole.

#include "protocol/Request.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace BatchScript {

// The parameter-type names of the request texts.
QString BatchParamName(int type);
// The text of a request.
QString DescribeCommand(const QByteArray& request);
// True when a replay sends the request: at least 4 bytes, and its command
// byte neither a read (2) nor a login (4; every object gets a login of its
// own with its own code).  Initialisations (3) and every other command are
// sent.
bool ClassifyCommand(const QByteArray& request, int length);
// Empties the write script and fills it with the requests of the script
// that a replay sends, in order.
void PrepareWriteScript(const TRequestQueue& script, TRequestQueue& writeScript);

// Reads the text of a script file: two header lines, then one request per
// line in hexadecimal (CR LF or LF).  Every line is checked; on the first
// bad one the script is left unchanged, the error names the line and false
// is returned.  A text that ends before its second header line (an empty
// file, a single line, the title alone) is no script and is refused the
// same way; the two header lines alone are an empty script.
bool ParseScript(const QByteArray& text, TRequestQueue& script, QString* error);
// The file's script; a file that cannot be read or holds a bad line changes
// nothing and gives the reason.
bool LoadScriptFile(const QString& fileName, TRequestQueue& script, QString* error);
// Writes the script whole (or not at all); false with the file system's
// error.
bool SaveScriptFile(const QString& fileName, const TRequestQueue& script, QString* error);

// The copy of a type-9 write (the radio system record) carrying the
// object's number: data bytes 24-25 the number (low byte first), bit 6 of
// data byte 28 set.  Every such write whose data reaches byte 28 (the
// 29- and 30-byte records) is patched; any other request comes back
// unchanged.
QByteArray PatchForObject(const QByteArray& request, int objectNumber);

}  // namespace BatchScript
