#pragma once
// The adaptor firmware as Intel HEX text: one record per line.  The reader
// checks every record (start code, hex digits, byte count against the line,
// checksum, record type) and yields the data records in file order; a file
// with any bad record yields nothing, so a bad file downloads nothing.

#include <QByteArray>
#include <QList>
#include <QString>

struct HexRecord
{
    quint16 address = 0;
    QByteArray data;
};

// The most data bytes one record may carry into the adaptor's memory.
constexpr int kHexMaxRecordData = 32;

// Parses text into data records.  False with a message in error (and records
// left empty) when the text is not a whole, sound image: a bad record, a
// record type other than data (00) or end (01), a record longer than
// kHexMaxRecordData, no end record, or no data at all.
bool ParseIntelHex(const QByteArray& text, QList<HexRecord>& records, QString& error);
