#pragma once
// Writing without waiting for the event loop.
//
// QSerialPort and QTcpSocket only buffer what write() is given; the bytes go
// out when the event loop next sees the descriptor writable, and whatever
// else is pending then (a repaint that a progress update asked for) runs
// first.  Between a reply and the next request that costs the wire its
// pace.  Every link therefore puts a request on the line before it returns
// to the loop: write, then flush, which writes as much as the descriptor
// takes now without blocking.  What the descriptor does not take yet follows
// through the usual notifications.  Datagrams (QUdpSocket::writeDatagram)
// are sent at once anyway.

#include <QAbstractSocket>
#include <QByteArray>
#include <QSerialPort>

inline qint64 WriteNow(QSerialPort& port, const QByteArray& bytes)
{
    const qint64 n = port.write(bytes);
    port.flush();
    return n;
}

inline qint64 WriteNow(QAbstractSocket& socket, const QByteArray& bytes)
{
    const qint64 n = socket.write(bytes);
    socket.flush();
    return n;
}
