#pragma once
// A control reply as an object sends it to the configurator: a network frame
// on the control port with the packet behind the seed word.

#include "protocol/Frame.h"

inline QByteArray ControlFrom(int source, const QByteArray& packet, quint16 configurator = 3001)
{
    NetFrameHeader h;
    h.firstHop = configurator;
    h.destination = configurator;
    h.source = quint16(source);
    h.port = PortControl;
    h.frameClass = 1;
    return BuildNetFrame(h, QByteArray(2, '\0') + packet);
}
