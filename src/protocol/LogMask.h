#pragma once
// Keys and codes in the protocol log.  The log shows every byte of a frame
// in hex, except the bytes that carry a key or a code: those read "**", in
// requests and replies, in direct frames and in network frames (scrambled
// or not), so that no secret reaches the log in the clear.
//
// Which data bytes are secret is said by one table, SecretRules(): per
// command, parameter type and data count.  A code travels in the login, in
// the code writes (types 37, 54, 55), in user records (type 5: the keypad
// code and electronic key of a panel user, the code of a relay user, the
// 6-byte key record of the Zuk, Kyv and small radio panels, the menu code of
// the partition console), in the key records as the Zuk GSM panel sends
// them (type 45), in the console's user codes (type 49), in the object-device
// code of the console's system record (type 9 of 8 bytes), in a SIM card's
// GPRS password (type 89 of 68 bytes) and in the reply to a key read
// (command 14).  A record of one of these types whose size no row knows
// (a device that answers it short or long) is hidden whole.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <span>
#include <vector>

namespace LogMask {

struct TRange
{
    int First = 0;
    int Count = 0;
};

// The commands that carry secrets: a parameter write or read (commands 1
// and 2: the request of a write and the reply of a read carry the same
// record), the login (4) and the key read (14).
enum class TCarrier : quint8 { Param, Login, KeyRead };

constexpr int kAny = -1;
// Size of a row for a record of that size that carries nothing secret.
constexpr int kNothing = 0;

struct TSecretRule
{
    TCarrier Carrier;
    int Type;   // parameter type; kAny: every type
    int Count;  // data bytes in the frame, the pad of an odd write included;
                // kAny: every count no earlier row of this type names
    int First;  // first secret data byte
    int Size;   // secret bytes from First; kAny: to the end of the data;
                // kNothing: none
    const char* What;
};

// The rows, in the order they are tried; the first that fits decides.
std::span<const TSecretRule> SecretRules();

// The row that decides for a request or reply of this command byte and type
// with count data bytes; null when no row names its command and type, none
// of its bytes being secret (failure replies carry only their answer code).
const TSecretRule* RuleFor(quint8 command, quint8 type, int count);

// The data bytes that carry a key or code in such a request or reply.
std::vector<TRange> SecretData(quint8 command, quint8 type, int count);

// HexLine of bytes[from, size) with every secret byte of the direct and
// network frames found in the whole of bytes shown as "**"; a frame cut
// short is masked as far as it goes.
QString MaskedHexLine(const QByteArray& bytes, int from = 0);

}  // namespace LogMask
