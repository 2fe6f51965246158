// Firmware image files (.bsk): the head and the page table.
#include "fuzz/FuzzTarget.h"
#include "firmware/BootFile.h"

FYX_FUZZ_TARGET(firmware_file)
{
    const QByteArray file(reinterpret_cast<const char*>(data), int(size));
    ParseBootImage(file);
    BootFileHeader::Parse(file.left(BootFileHeader::Size), file.size());
    return 0;
}
