#pragma once
// RC5-32/12 (32-bit words, 12 rounds, 8-byte blocks, words little-endian).
// The links use it with a 4-byte key given as a 32-bit number whose bytes,
// lowest first, are the key bytes.  Blocks are independent (no chaining).

#include <QtGlobal>

class Rc5Cipher
{
public:
    static constexpr int kRounds = 12;
    static constexpr int kTableSize = 2 * kRounds + 2;

    explicit Rc5Cipher(quint32 key);
    // Any key length of 0 to 255 bytes, as the published algorithm allows.
    Rc5Cipher(const quint8* key, int length);

    void SetKey(quint32 key);
    void SetKeyBytes(const quint8* key, int length);
    // Processes count consecutive 8-byte blocks in place; returns count.
    int Encrypt(quint8* blocks, quint8 count) const;
    int Decrypt(quint8* blocks, quint8 count) const;

private:
    quint32 S[kTableSize] = {};
};
