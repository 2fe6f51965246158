// Packets of the control protocol (cipher code, session start, partition
// and device replies and messages), with the cipher code request or the
// session start waiting, as in a remote session.
#include "fuzz/FuzzEngine.h"
#include "fuzz/FuzzTarget.h"
#include "protocol/ControlPacket.h"

FYX_FUZZ_TARGET(control_packet)
{
    TSessionEngine& e = FreshExchange(false);
    e.PortName = "USB";  // no adaptor attached: nothing is sent
    e.LogShown = true;
    e.RemoteInfo.RemoteAccessCode = 4242;
    e.RemoteSessionMode = size > 0 ? data[0] & 1 : 0;
    e.ClearControlQueue();
    if (size > 1 && (data[1] & 1))
        e.QueueDeviceCommand(CtlStartSession);
    else
        e.QueueRequestCipherCode(5);
    const QByteArray packet = size > 2 ? QByteArray(reinterpret_cast<const char*>(data) + 2, int(size - 2)) : QByteArray();
    e.OnControlReply(reinterpret_cast<const quint8*>(packet.constData()), int(packet.size()));
    e.LogShown = false;
    return 0;
}
