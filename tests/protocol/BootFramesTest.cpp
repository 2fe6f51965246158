// The bootloader's frames: the check, the request frame, the page reply and
// resynchronisation on a damaged stream.

#include "protocol/BootFrames.h"
#include "protocol/Bytes.h"

#include <gtest/gtest.h>

TEST(BootChecksum, KnownValues)
{
    EXPECT_EQ(BootChecksum(QByteArray("abc")), 0x1EE4);
    // With no bytes the register keeps its start value, 0.
    EXPECT_EQ(BootChecksum(QByteArray()), 0);
    // Two zero bytes appended give CRC-16/XMODEM, whose check value over
    // "123456789" is 0x31C3.
    EXPECT_EQ(BootChecksum(QByteArray("123456789") + QByteArray(2, '\0')), 0x31C3);
}

TEST(BootFrame, RequestOfADeviceWithoutFirmware)
{
    BootFrame f;
    f.Kind = BootFrame::Requested;
    f.SoftwareVersion = 0xFFFF;
    f.HardwareFirst = 0xFF;
    // The order is 0x55, kind, software version, hardware middle, last and first, page word,
    // check; fields left unset go out as zero. The check covers the nine bytes after 0x55 and,
    // like the other words, goes low byte first: 0x7003 is sent as 03 70.
    EXPECT_EQ(f.Bytes(), FromHexLine("55 02 FF FF 00 00 00 FF 00 00 03 70"));

    QByteArray buffer = f.Bytes();
    // Taking a frame also cuts its bytes from the buffer, so the caller can go on with what is
    // left.
    const auto taken = TakeBootFrame(buffer);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Kind, BootFrame::Requested);
    EXPECT_EQ(taken->HardwareFirst, 0xFF);
    EXPECT_EQ(taken->SoftwareVersion, 0xFFFF);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(BootFrame, FieldsAndPageWord)
{
    const QByteArray bytes = [] {
        BootFrame f;
        f.Kind = BootFrame::Confirmed;
        f.SoftwareVersion = 0x1A05;
        f.HardwareMiddle = 0x0201;
        f.HardwareLast = 3;
        f.HardwareFirst = 9;
        f.PageWord = 0x1005;
        return f.Bytes();
    }();
    // Each field has a value of its own, so two swapped fields would show. The first hardware
    // number, 9, stands after the last one, 3. The two check bytes are left out here.
    EXPECT_EQ(bytes.left(10), FromHexLine("55 01 05 1A 01 02 03 09 05 10"));
    QByteArray buffer = bytes;
    const auto f = TakeBootFrame(buffer);
    ASSERT_TRUE(f);
    // The page number is only part of the page word: 0x1005 gives page 5, while PageWord keeps the
    // upper bits.
    EXPECT_EQ(f->PageNumber(), 5);
    EXPECT_EQ(f->PageWord, 0x1005);
    EXPECT_EQ(f->HardwareMiddle, 0x0201);
}

TEST(BootFrame, ResynchronisesAndKeepsAnIncompleteFrame)
{
    BootFrame good;
    good.Kind = BootFrame::Requested;
    good.PageWord = 7;
    QByteArray damaged = good.Bytes();
    // One flipped bit in the low check byte leaves the start and length right, so only the check
    // can reject this frame.
    damaged[10] = char(damaged[10] ^ 1);

    struct Case
    {
        const char* name;
        QByteArray stream;
        int frames;
        int left;
    };
    // A false start must not cost the good frame behind it, and bytes that may begin a frame must
    // stay for the next read. In the junk ending in 0x55, five bytes go and the three from 0x55 on
    // are kept.
    const Case cases[] = {
        {"junk before", FromHexLine("00 11 22") + good.Bytes(), 1, 0},
        {"stray 0x55 and junk", FromHexLine("55 A1 B2") + good.Bytes(), 1, 0},
        {"damaged then good", damaged + good.Bytes(), 1, 0},
        {"only junk", FromHexLine("00 11 22 33 44 66 77 88 99 AA BB CC"), 0, 0},
        {"junk ending in a 0x55", FromHexLine("00 11 22 33 44 55 66 77"), 0, 3},
        {"incomplete", good.Bytes().left(7), 0, 7},
        {"good then incomplete", good.Bytes() + good.Bytes().left(5), 1, 5},
    };
    for (const Case& c : cases) {
        QByteArray buffer = c.stream;
        int frames = 0;
        // Each call gives at most one frame, and an empty result ends the loop.
        while (auto f = TakeBootFrame(buffer)) {
            EXPECT_EQ(f->PageNumber(), 7) << c.name;
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(buffer.size(), c.left) << c.name;
    }
}

TEST(BootPageReply, Layout)
{
    const std::array<quint8, 8> header{1, 2, 3, 4, 5, 6, 7, 8};
    const QByteArray reply = BootPageReply(0x1005, header, {0xBBAA, 0xDDCC});
    // 0x55, kind 3, the page word, eight header bytes, two data words and the check: 1 + 1 + 2 + 8
    // + 4 + 2 = 18.
    ASSERT_EQ(reply.size(), 18);
    EXPECT_EQ(reply.left(16), FromHexLine("55 03 05 10 01 02 03 04 05 06 07 08 AA BB CC DD"));
    EXPECT_EQ(GetLe16(UBytes(reply) + 16), BootChecksum(reply.mid(1, 15)));

    // A page without data is still a full reply, with the check straight after the header.
    const QByteArray empty = BootPageReply(0, header, {});
    EXPECT_EQ(empty.size(), 14);
    EXPECT_EQ(GetLe16(UBytes(empty) + 12), BootChecksum(empty.mid(1, 11)));
}
