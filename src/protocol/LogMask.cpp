#include "protocol/LogMask.h"

#include "protocol/Bytes.h"
#include "protocol/Frame.h"
#include "protocol/Request.h"

namespace LogMask {

namespace {
// Marks the code bytes of one frame whose length byte is at `at`.
void MarkFrame(const QByteArray& bytes, int at, std::vector<bool>& secret)
{
    const int size = int(bytes.size());
    if (at + 2 >= size)
        return;
    const int length = quint8(bytes.at(at));
    if (length < 4)
        return;
    const int dataAt = at + 4;
    for (const TRange& r : SecretData(quint8(bytes.at(at + 1)), quint8(bytes.at(at + 2)), length - 4))
        for (int i = dataAt + r.First; i < dataAt + r.First + r.Count && i < size; ++i)
            secret[size_t(i)] = true;
}
}  // namespace

std::vector<TRange> SecretData(quint8 command, quint8 type, int count)
{
    if (count <= 0 || (command & 0x80) != 0)
        return {};
    const auto upTo = [count](int first, int n) {
        return first < count ? std::vector<TRange>{{first, qMin(n, count - first)}} : std::vector<TRange>{};
    };
    if (command == CmdLogin)
        return {{0, count}};
    if (command != CmdWriteParam && command != CmdReadParam)
        return {};
    switch (type) {
    case 37:
    case 54:
    case 55:
        return {{0, count}};
    case 5:
        // The console's menu code is the whole record; a user record holds
        // its code in bytes 2-5.
        return count == 4 ? upTo(0, 4) : upTo(2, 4);
    case 49:
        return upTo(0, 4);
    case 9:
        return count == 8 ? upTo(4, 4) : std::vector<TRange>{};
    case 89:
        // A SIM card's settings: the GPRS password is the last field.
        return count == 68 ? upTo(50, 18) : std::vector<TRange>{};
    default:
        return {};
    }
}

QString MaskedHexLine(const QByteArray& bytes, int from)
{
    const int size = int(bytes.size());
    from = qBound(0, from, size);
    std::vector<bool> secret(size_t(size), false);
    for (int i = 0; i + 1 < size; ++i) {
        const quint8 b = quint8(bytes.at(i));
        const quint8 next = quint8(bytes.at(i + 1));
        if (b == kEsc && next == kConfigChannel) {
            // 1B D0, then the request or reply from its length byte on.
            MarkFrame(bytes, i + 2, secret);
        } else if (b == kNetSync && next == kNetSync && i + 2 + NetFrameHeader::Size <= size) {
            // A5 A5, the header, the seed word, then the request or reply
            // from its length byte on; a scrambled payload (seed not 0) is
            // not in the clear.
            const NetFrameHeader h = NetFrameHeader::Decode(UBytes(bytes) + i + 2);
            const int payload = i + 2 + NetFrameHeader::Size;
            if (h.port == PortConfig && h.frameClass <= 1 && payload + 2 <= size && bytes.at(payload) == 0 &&
                bytes.at(payload + 1) == 0)
                MarkFrame(bytes, payload + 2, secret);
        }
    }
    QString text = HexLine(UBytes(bytes) + from, size - from);
    for (int i = from; i < size; ++i)
        if (secret[size_t(i)])
            text.replace(3 * (i - from), 2, QStringLiteral("**"));
    return text;
}

}  // namespace LogMask
