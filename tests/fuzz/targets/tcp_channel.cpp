// The receiver channel's byte stream: the TCP frame extractor, and every
// frame it delivers handed to the engine as the receiver road does.
#include "fuzz/FuzzEngine.h"
#include "fuzz/FuzzTarget.h"
#include "link/ControlUnit.h"

FYX_FUZZ_TARGET(tcp_channel)
{
    TSessionEngine& e = FreshExchange(false);
    e.PortName = "IP";
    TControlSenderThread channel(0);
    channel.OnPacket = [&e](TControlSenderThread*, const quint8* packet, int length) { e.OnPacket(packet, length); };
    // Delivered in two reads, split where the first byte says.
    const size_t cut = size ? data[0] % (size + 1) : 0;
    channel.Received(QByteArray(reinterpret_cast<const char*>(data), int(cut)));
    channel.Received(QByteArray(reinterpret_cast<const char*>(data) + cut, int(size - cut)));
    return 0;
}
