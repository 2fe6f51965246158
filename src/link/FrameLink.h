#pragma once
// A link that carries whole network frames (the RS232-USB adaptor, the
// receiver's TCP channel).  The session engine hands it framed bytes.

#include <QByteArray>

class TFrameLink
{
public:
    virtual ~TFrameLink() = default;
    virtual void Send(const QByteArray& frame) = 0;
};
