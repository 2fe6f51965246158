/*
 * Turns bootloader messages into bytes and back, with both directions sharing one checksum.
 * Received bytes pass through TakeBootFrame, which finds a frame, verifies it and only then has
 * FromBytes read its fields. Outgoing frames and page replies are filled in first and checksummed
 * last, since the check covers the finished bytes.
 */
#include "protocol/BootFrames.h"

#include "protocol/Bytes.h"

quint16 BootChecksum(const quint8* data, int count)
{
    quint16 reg = 0;
    for (int i = 0; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            // The top bit must be saved before the shift, which pushes it out of the 16-bit
            // register.
            const bool top = reg & 0x8000;
            reg = quint16((reg << 1) | ((data[i] >> bit) & 1));
            if (top)
                reg ^= 0x1021;
        }
    }
    return reg;
}

QByteArray BootFrame::Bytes() const
{
    QByteArray out(Size, '\0');
    quint8* p = UBytes(out);
    p[0] = Start;
    p[1] = Kind;
    PutLe16(p + 2, SoftwareVersion);
    PutLe16(p + 4, HardwareMiddle);
    p[6] = HardwareLast;
    p[7] = HardwareFirst;
    PutLe16(p + 8, PageWord);
    PutLe16(p + 10, BootChecksum(p + 1, 9));
    return out;
}

BootFrame BootFrame::FromBytes(const quint8* p)
{
    BootFrame f;
    f.Kind = p[1];
    f.SoftwareVersion = GetLe16(p + 2);
    f.HardwareMiddle = GetLe16(p + 4);
    f.HardwareLast = p[6];
    f.HardwareFirst = p[7];
    f.PageWord = GetLe16(p + 8);
    return f;
}

std::optional<BootFrame> TakeBootFrame(QByteArray& buffer, QByteArray* raw)
{
    for (;;) {
        const qsizetype start = buffer.indexOf(char(BootFrame::Start));
        if (start < 0) {
            buffer.clear();
            return std::nullopt;
        }
        buffer.remove(0, start);
        if (buffer.size() < BootFrame::Size)
            return std::nullopt;
        const quint8* p = UBytes(buffer);
        if (BootChecksum(p + 1, 9) == GetLe16(p + 10)) {
            const BootFrame frame = BootFrame::FromBytes(p);
            if (raw)
                *raw = buffer.left(BootFrame::Size);
            buffer.remove(0, BootFrame::Size);
            return frame;
        }
        // Only the false start goes, because the real frame may begin inside these 12 bytes.
        buffer.remove(0, 1);
    }
}

QByteArray BootPageReply(quint16 pageWord, const std::array<quint8, 8>& header, const std::vector<quint16>& words)
{
    QByteArray out(BootPageReplySize(int(words.size())), '\0');
    quint8* p = UBytes(out);
    p[0] = BootFrame::Start;
    p[1] = 0x03;
    PutLe16(p + 2, pageWord);
    std::copy(header.begin(), header.end(), p + 4);
    for (size_t w = 0; w < words.size(); ++w)
        PutLe16(p + 12 + 2 * w, words[w]);
    const int end = int(out.size()) - 2;
    // With one data word the reply has 16 bytes: the check sits at 14 and covers the 13 bytes 1 to
    // 13.
    PutLe16(p + end, BootChecksum(p + 1, end - 1));
    return out;
}
