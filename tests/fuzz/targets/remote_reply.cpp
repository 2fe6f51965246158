// Replies of a remote node on the serial line (channel 0xD1).
#include "fuzz/FuzzEngine.h"
#include "fuzz/FuzzTarget.h"

FYX_FUZZ_TARGET(remote_reply)
{
    TSessionEngine& e = FreshExchange(true);
    QByteArray buffer(reinterpret_cast<const char*>(data), int(size));
    e.ParseRemoteReply(e.IOUnit, buffer);
    return 0;
}
