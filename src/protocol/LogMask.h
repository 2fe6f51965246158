#pragma once
// Access codes in the protocol log: which data bytes of a configuration
// request or reply carry a code, and hex lines in which those bytes read
// "**".  A code travels in the login, in the code writes (types 37, 54, 55),
// in user records (type 5: the keypad code of a panel user, the code of a
// relay user, the menu code of the partition console), in the console's
// user codes (type 49) and in the object-device code of the console's
// system record (type 9 of 8 bytes).

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace LogMask {

struct TRange
{
    int First = 0;
    int Count = 0;
};

// The data bytes that carry a code in a request or reply of this command
// byte and type with count data bytes (failure replies carry none).
std::vector<TRange> SecretData(quint8 command, quint8 type, int count);

// HexLine of bytes[from, size) with every code byte of the direct and
// network frames found in the whole of bytes shown as "**"; a frame cut
// short is masked as far as it goes.
QString MaskedHexLine(const QByteArray& bytes, int from = 0);

}  // namespace LogMask
