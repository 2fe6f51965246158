#pragma once
// The control protocol that opens remote configuration sessions through the
// monitoring station's receiver or the RS232-USB adaptor.
//
// ControlPacket: 01 00, a byte with the message type in bits 0-1 (0 command,
// 1 message, 2 reply) and the object kind in bits 2-7, the command code, its
// parameter, 00, then the 8-byte ControlBlock enciphered with RC5 as one
// block (absent in the cipher-code request).
//
// ControlBlock: the object's access code (32-bit, low byte first), then the
// month (bits 0-3), day (bits 0-4), hour (bits 0-4) and minute (bits 0-5) of
// the computer's local time; seconds are not sent.
//
// The registration message opens the configurator's TCP channel to the
// receiver: "REG", 2 reserved bytes, the configurator's network address
// (32-bit, low byte first), 12 reserved bytes and an end mark.  The receiver
// accepts by answering one byte equal to the end mark.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

enum ControlMessageType : quint8 { ControlCommand = 0, ControlMessage = 1, ControlReply = 2 };

enum ControlObjectKind : quint8 { ObjectPartition = 9, ObjectDevice = 10 };

enum ControlDeviceCommand : quint8 {
    CtlResetAlarms = 0,
    CtlGetState = 1,
    CtlCipherCode = 2,
    CtlStartSession = 3,
    CtlEndSession = 4,
    CtlTftpUpdate = 6,
};

constexpr int kControlHeadSize = 6;
constexpr int kControlBlockSize = 8;
constexpr int kControlPacketSize = kControlHeadSize + kControlBlockSize;

struct ControlBlock
{
    quint32 accessCode = 0;
    quint8 month = 0;
    quint8 day = 0;
    quint8 hour = 0;
    quint8 minute = 0;

    // The block for an access code at a local time.
    static ControlBlock At(quint32 accessCode, const QDateTime& time);
    void Encode(quint8* out) const;
    static ControlBlock Decode(const quint8* in);
};

// The head byte 2 of a packet: message type and object kind.
constexpr quint8 ControlKindByte(quint8 kind, quint8 messageType) { return quint8((kind << 2) | (messageType & 3)); }

// 01 00 28 02 00 00: the request for the session cipher code.
QByteArray CipherCodeRequest();
// A device command (kind 10): the 6-byte head and the ControlBlock
// enciphered with the cipher code as key.
QByteArray DeviceCommandPacket(quint8 command, const ControlBlock& block, quint32 cipherCode);

// The key of the cipher-code reply: the object's remote access code plus its
// network address (the object number, less 10000 above 10000), modulo 2^32.
quint32 CipherReplyKey(quint32 remoteAccessCode, qint64 objectNumber);
// The cipher code carried in a cipher-code reply (bytes 6-13 deciphered with
// the key, their first 4 bytes); nothing when the packet is too short.
std::optional<quint32> CipherCodeFromReply(const quint8* packet, int length, quint32 key);
// The receiver's side of the exchange: the reply that carries a cipher code.
QByteArray CipherCodeReply(quint32 cipherCode, quint32 key);

// The name of an object kind 0-10, empty for others.
QString ControlObjectKindName(int kind);
// The text of a device reply (kind 10) by its command code.
QString DeviceReplyText(int command);
// The text of a partition reply (kind 9) by its command code; empty for
// unknown codes.
QString PartitionReplyText(int command);

// The registration message of the receiver channel.
constexpr int kRegistrationSize = 22;
constexpr quint8 kDefaultRegistrationEndMark = 0x5A;
QByteArray RegistrationMessage(quint32 address, quint8 endMark);
