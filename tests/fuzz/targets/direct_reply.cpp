// Replies on the serial line in the direct protocol, as the engine parses
// them during an exchange with a large-series page attached.
#include "fuzz/FuzzEngine.h"
#include "fuzz/FuzzTarget.h"

FYX_FUZZ_TARGET(direct_reply)
{
    TSessionEngine& e = FreshExchange(true);
    QByteArray buffer(reinterpret_cast<const char*>(data), int(size));
    e.ParseDirectReply(e.IOUnit, buffer);
    return 0;
}
