#pragma once
// A link that carries whole network frames (the RS232-USB adaptor, the
// receiver's TCP channel).  The session engine hands it framed bytes.

#include <QByteArray>

class TFrameLink
{
public:
    virtual ~TFrameLink() = default;
    // Puts the frame on the line before it returns (WriteNow.h): the next
    // request must not wait for a repaint or any other turn of the loop.
    virtual void Send(const QByteArray& frame) = 0;
};
