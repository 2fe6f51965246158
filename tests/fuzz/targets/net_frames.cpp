// Network frames (the USB adaptor's and the receiver's road): configuration
// replies, control packets and device announcements, with a configuration
// request and a control request waiting.
#include "fuzz/FuzzEngine.h"
#include "fuzz/FuzzTarget.h"

FYX_FUZZ_TARGET(net_frames)
{
    TSessionEngine& e = FreshExchange(false);
    e.PortName = "IP";
    const quint8 control[] = {0x01, 0x02};
    e.ControlQueue.Append(QByteArray(reinterpret_cast<const char*>(control), 2));
    QByteArray buffer(reinterpret_cast<const char*>(data), int(size));
    e.ParseNetFrames(buffer);
    return 0;
}
