/*
 * Builds and reads the messages that open a remote session. The configurator sends
 * CipherCodeRequest, recovers the cipher code by passing the answer and the key from
 * CipherReplyKey to CipherCodeFromReply, then uses that code as the key of its DeviceCommandPacket
 * calls. CipherCodeReply is the opposite end and must be given the same key. The head stays in
 * clear; only the 8-byte block is enciphered. Reply codes are turned into display text by plain
 * lookups.
 */
#include "protocol/ControlPacket.h"

#include "protocol/Bytes.h"
#include "protocol/Rc5Cipher.h"

ControlBlock ControlBlock::At(quint32 accessCode, const QDateTime& time)
{
    ControlBlock b;
    b.accessCode = accessCode;
    const QDate d = time.date();
    const QTime t = time.time();
    b.month = quint8(d.month() & 0x0F);
    b.day = quint8(d.day() & 0x1F);
    b.hour = quint8(t.hour() & 0x1F);
    b.minute = quint8(t.minute() & 0x3F);
    return b;
}

// The fields are public, so the masks also bound values not set through At: a month of 0x13 goes
// out as 3.
void ControlBlock::Encode(quint8* out) const
{
    PutLe32(out, accessCode);
    out[4] = quint8(month & 0x0F);
    out[5] = quint8(day & 0x1F);
    out[6] = quint8(hour & 0x1F);
    out[7] = quint8(minute & 0x3F);
}

ControlBlock ControlBlock::Decode(const quint8* in)
{
    ControlBlock b;
    b.accessCode = GetLe32(in);
    b.month = in[4];
    b.day = in[5];
    b.hour = in[6];
    b.minute = in[7];
    return b;
}

QByteArray CipherCodeRequest()
{
    const char head[kControlHeadSize] = {1, 0, char(ControlKindByte(ObjectDevice, ControlCommand)), char(CtlCipherCode),
                                         0, 0};
    return QByteArray(head, kControlHeadSize);
}

QByteArray DeviceCommandPacket(quint8 command, const ControlBlock& block, quint32 cipherCode)
{
    QByteArray p(kControlPacketSize, '\0');
    quint8* b = UBytes(p);
    b[0] = 1;
    b[2] = ControlKindByte(ObjectDevice, ControlCommand);
    b[3] = command;
    // The block is written in plain form first and then enciphered in place; bytes 1, 4 and 5 of
    // the head keep the zeros of the fill.
    block.Encode(b + kControlHeadSize);
    Rc5Cipher(cipherCode).Encrypt(b + kControlHeadSize, 1);
    return p;
}

// Object 10005 gives address 5, while 10000 itself stays 10000.
quint32 CipherReplyKey(quint32 remoteAccessCode, qint64 objectNumber)
{
    const qint64 address = objectNumber > 10000 ? objectNumber - 10000 : objectNumber;
    return quint32(remoteAccessCode + quint32(address));
}

std::optional<quint32> CipherCodeFromReply(const quint8* packet, int length, quint32 key)
{
    if (!packet || length < kControlPacketSize)
        return std::nullopt;
    // Deciphering overwrites its input, so it works on a copy and the caller's packet stays as
    // received.
    quint8 block[kControlBlockSize];
    std::copy(packet + kControlHeadSize, packet + kControlPacketSize, block);
    Rc5Cipher(key).Decrypt(block, 1);
    return GetLe32(block);
}

QByteArray CipherCodeReply(quint32 cipherCode, quint32 key)
{
    QByteArray p(kControlPacketSize, '\0');
    quint8* b = UBytes(p);
    b[0] = 1;
    b[2] = ControlKindByte(ObjectDevice, ControlReply);
    b[3] = CtlCipherCode;
    PutLe32(b + kControlHeadSize, cipherCode);
    Rc5Cipher(key).Encrypt(b + kControlHeadSize, 1);
    return p;
}

QString ControlObjectKindName(int kind)
{
    static const char* const names[] = {"Вход",
                                        "Выход",
                                        "Радиоинтерфейс",
                                        "485 интерфейс",
                                        "GSM интерфейс",
                                        "Телефонный интерфейс",
                                        "Контроллер источника питания",
                                        "Маршрутизатор",
                                        "Зона (логический вход)",
                                        "Охранный раздел",
                                        "Прибор"};
    // The bound is the last index of the table, so it must move with any name added.
    if (kind < 0 || kind > 10)
        return {};
    return QString::fromUtf8(names[kind]);
}

QString DeviceReplyText(int command)
{
    switch (command) {
    case CtlResetAlarms:
        return "Ответ на команду 'Сбросить признаки аварий в приборе'";
    case CtlGetState:
        return "Ответ на команду 'Получить состояние прибора'";
    case CtlCipherCode:
        return "Получен код шифрования";
    case CtlStartSession:
        return "Старт сеанса конфигурирования";
    case CtlEndSession:
        return "Завершен сеанс удаленного конфигурирования";
    // Unknown codes still give a text here, whereas PartitionReplyText returns an empty string for
    // them.
    default:
        return "Ответ на неизвестную команду";
    }
}

QString PartitionReplyText(int command)
{
    switch (command) {
    case 0:
        return "Раздел поставлен на охрану";
    case 1:
        return "Раздел снят с охраны";
    case 2:
        return "Охранные тревоги сброшены";
    case 3:
        return "Пожарные тревоги сброшены";
    case 4:
        return "Состояние раздела";
    default:
        return {};
    }
}

QByteArray RegistrationMessage(quint32 address, quint8 endMark)
{
    QByteArray m(kRegistrationSize, '\0');
    quint8* b = UBytes(m);
    b[0] = 'R';
    b[1] = 'E';
    b[2] = 'G';
    // The address takes bytes 5 to 8; bytes 3, 4 and 9 to 20 keep the zeros of the fill, and the
    // end mark is byte 21.
    PutLe32(b + 5, address);
    b[kRegistrationSize - 1] = endMark;
    return m;
}
