#include "protocol/LogMask.h"

#include "protocol/Bytes.h"
#include "protocol/Frame.h"
#include "protocol/Request.h"
#include "protocol/Scrambler.h"

#include <algorithm>
#include <array>

namespace LogMask {

namespace {
// Every parameter type that carries a secret ends its rows with one for
// every other count: a record of a size no row knows is hidden whole.
constexpr std::array kRules{
    TSecretRule{TCarrier::Login, kAny, kAny, 0, kAny, "the access code of the login"},
    TSecretRule{TCarrier::KeyRead, kAny, kAny, 0, kAny, "a key or code read from the device"},
    TSecretRule{TCarrier::Param, 37, kAny, 0, kAny, "an access code written"},
    TSecretRule{TCarrier::Param, 54, kAny, 0, kAny, "the system identifier and access code"},
    TSecretRule{TCarrier::Param, 55, kAny, 0, kAny, "the remote access code"},
    TSecretRule{TCarrier::Param, 45, kAny, 0, kAny, "a user's key record as the Zuk GSM panel reads it"},
    // A panel user: keypad code in bytes 2-5, electronic key in 6-11 (in
    // the key-interface mode of the compact GSM panel these hold the keypad
    // code itself).  A relay user's 13-byte record is written padded to 14:
    // its code is in bytes 2-5, and its kept bytes 6-11 are hidden with it.
    // 13 bytes are also a panel user's 14 come one byte short, with the key
    // bytes in them: both hide bytes 2-11.
    TSecretRule{TCarrier::Param, 5, 14, 2, 10, "a user record"},
    TSecretRule{TCarrier::Param, 5, 13, 2, 10, "a relay user record, or a user record one byte short"},
    TSecretRule{TCarrier::Param, 5, 6, 0, kAny, "a user's key record"},
    TSecretRule{TCarrier::Param, 5, 4, 0, kAny, "the console's menu code"},
    TSecretRule{TCarrier::Param, 5, kAny, 0, kAny, "a user record of a size no device uses"},
    TSecretRule{TCarrier::Param, 49, 6, 0, 4, "a console user's keypad code"},
    TSecretRule{TCarrier::Param, 49, kAny, 0, kAny, "a console user code of a size no console uses"},
    // Type 9 is the console's system record (8 bytes, the object-device
    // code in bytes 4-7) and, on other devices, a record without a secret:
    // the older panels' 8-byte channel periods (whose bytes 4-7 are hidden
    // too: the log cannot tell the two apart), the radio system and channel
    // record of 29 bytes (30 on two compact pages and in a padded write;
    // the Zuk's system record with its gateway slots has the same 29), the
    // Zuk's 5-byte system record (6 with its pad) and the transmitter's
    // 6-byte settings.  In the last two the addresses in bytes 0-3 stay
    // readable and the rest is hidden, where a console's system record cut
    // short carries its code.
    TSecretRule{TCarrier::Param, 9, 8, 4, 4, "the object-device code of the console's system record"},
    TSecretRule{TCarrier::Param, 9, 29, 0, kNothing, "the radio system and channel record"},
    TSecretRule{TCarrier::Param, 9, 30, 0, kNothing, "the radio system and channel record"},
    TSecretRule{TCarrier::Param, 9, 5, 4, kAny, "a system record of 5 or 6 bytes, or the console's cut short"},
    TSecretRule{TCarrier::Param, 9, 6, 4, kAny, "a system record of 5 or 6 bytes, or the console's cut short"},
    TSecretRule{TCarrier::Param, 9, kAny, 0, kAny, "a system record of a size no device uses"},
    TSecretRule{TCarrier::Param, 89, 68, 50, 18, "the GPRS password of a SIM card"},
    TSecretRule{TCarrier::Param, 89, kAny, 0, kAny, "a SIM card record of a size no device uses"},
};

bool Carries(TCarrier carrier, quint8 command)
{
    switch (carrier) {
    case TCarrier::Param:
        return command == CmdWriteParam || command == CmdReadParam;
    case TCarrier::Login:
        return command == CmdLogin;
    case TCarrier::KeyRead:
        return command == CmdReadKey;
    }
    return false;
}

// Marks the secret bytes of one request or reply whose length byte lies at
// `at` of the logged bytes; `head` holds its length, command and type bytes
// (descrambled), as far as they arrived.
void MarkRequest(const quint8* head, int available, int at, std::vector<bool>& secret)
{
    if (available < 3)
        return;
    const int length = head[0];
    if (length < 4)
        return;
    const int dataAt = at + 4;
    const int size = int(secret.size());
    for (const TRange& r : SecretData(head[1], head[2], length - 4))
        for (int i = dataAt + r.First; i < dataAt + r.First + r.Count && i < size; ++i)
            secret[size_t(i)] = true;
}
}  // namespace

std::span<const TSecretRule> SecretRules()
{
    return kRules;
}

const TSecretRule* RuleFor(quint8 command, quint8 type, int count)
{
    if (count <= 0 || (command & 0x80) != 0)
        return nullptr;
    for (const TSecretRule& rule : kRules)
        if (Carries(rule.Carrier, command) && (rule.Type == kAny || rule.Type == type) &&
            (rule.Count == kAny || rule.Count == count))
            return &rule;
    return nullptr;
}

std::vector<TRange> SecretData(quint8 command, quint8 type, int count)
{
    const TSecretRule* rule = RuleFor(command, type, count);
    if (!rule || rule->Size == kNothing || rule->First >= count)
        return {};
    const int rest = count - rule->First;
    return {{rule->First, rule->Size == kAny ? rest : qMin(rule->Size, rest)}};
}

QString MaskedHexLine(const QByteArray& bytes, int from)
{
    const int size = int(bytes.size());
    from = qBound(0, from, size);
    std::vector<bool> secret(size_t(size), false);
    const int firstEsc = int(bytes.indexOf(char(kEsc)));
    for (int i = 0; i + 1 < size; ++i) {
        const quint8 b = quint8(bytes.at(i));
        if (b == kConfigChannel && firstEsc >= 0 && firstEsc < i) {
            // A direct frame: the serial parser takes the first 0xD0 behind
            // an ESC, even with other bytes between them; the request or
            // reply follows from its length byte on.
            MarkRequest(UBytes(bytes) + i + 1, size - i - 1, i + 1, secret);
        } else if (b == kNetSync && quint8(bytes.at(i + 1)) == kNetSync && i + 2 + NetFrameHeader::Size <= size) {
            // A5 A5, the header, the seed word, then the request or reply
            // from its length byte on.
            const NetFrameHeader h = NetFrameHeader::Decode(UBytes(bytes) + i + 2);
            const int payload = i + 2 + NetFrameHeader::Size;
            if (h.port != PortConfig || h.frameClass > 1 || payload + 2 > size)
                continue;
            const int at = payload + 2;
            std::array<quint8, 4> head{};
            const int available = qMin(int(head.size()), size - at);
            std::copy_n(UBytes(bytes) + at, available, head.begin());
            // A class-1 payload whose seed word is not 0 is scrambled; the
            // engine descrambles it with the session's addend, and so does
            // the log.
            const quint16 seed = GetLe16(UBytes(bytes) + payload);
            if (h.frameClass == 1 && seed != 0) {
                TScrambler scrambler;
                scrambler.InitScrambler(TScrambler::kSessionFactor, seed);
                scrambler.Scramble(head.data(), unsigned(head.size() / 2));
            }
            MarkRequest(head.data(), available, at, secret);
        }
    }
    QString text = HexLine(UBytes(bytes) + from, size - from);
    for (int i = from; i < size; ++i)
        if (secret[size_t(i)])
            text.replace(3 * (i - from), 2, QStringLiteral("**"));
    return text;
}

}  // namespace LogMask
