// Frames a device sends from its bootloader while its firmware is written.
#include "fuzz/FuzzTarget.h"
#include "protocol/BootFrames.h"

FYX_FUZZ_TARGET(boot_frames)
{
    QByteArray buffer(reinterpret_cast<const char*>(data), int(size));
    QByteArray raw;
    for (int guard = 0; guard <= int(size); ++guard) {
        const auto frame = TakeBootFrame(buffer, &raw);
        if (!frame)
            break;
        (void)frame->PageNumber();
    }
    return 0;
}
