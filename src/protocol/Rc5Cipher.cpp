/*
 * Expands a key into the word table S, then runs blocks through that table in place. Both
 * constructors and SetKey end in SetKeyBytes; Encrypt and Decrypt only read S, so both ends need
 * the same key set beforehand.
 */
#include "protocol/Rc5Cipher.h"

#include "protocol/Bytes.h"

#include <algorithm>
#include <vector>

namespace {
constexpr quint32 P32 = 0xB7E15163;
constexpr quint32 Q32 = 0x9E3779B9;

quint32 Rotl(quint32 x, quint32 n)
{
    // Callers pass whole words as counts, hence the mask; n == 0 is split off because shifting a
    // 32-bit value by 32 is undefined.
    n &= 31;
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}
quint32 Rotr(quint32 x, quint32 n)
{
    n &= 31;
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}
}  // namespace

Rc5Cipher::Rc5Cipher(quint32 key) { SetKey(key); }

Rc5Cipher::Rc5Cipher(const quint8* key, int length) { SetKeyBytes(key, length); }

void Rc5Cipher::SetKey(quint32 key)
{
    quint8 bytes[4];
    PutLe32(bytes, key);
    SetKeyBytes(bytes, 4);
}

void Rc5Cipher::SetKeyBytes(const quint8* key, int length)
{
    length = std::clamp(length, 0, 255);
    const int c = std::max(1, (length + 3) / 4);
    // Filled from the last byte down, so key bytes 1, 2, 3, 4 give the word 0x04030201. An empty
    // key still gets one zero word.
    std::vector<quint32> L(size_t(c), 0);
    for (int i = length - 1; i >= 0; --i)
        L[size_t(i / 4)] = (L[size_t(i / 4)] << 8) + key[i];

    S[0] = P32;
    for (int i = 1; i < kTableSize; ++i)
        S[i] = S[i - 1] + Q32;

    quint32 A = 0, B = 0;
    int i = 0, j = 0;
    // For a 4-byte key c is 1, so this makes 3 * 26 = 78 steps.
    for (int k = 0; k < 3 * std::max(kTableSize, c); ++k) {
        A = S[i] = Rotl(S[i] + A + B, 3);
        B = L[size_t(j)] = Rotl(L[size_t(j)] + A + B, A + B);
        i = (i + 1) % kTableSize;
        j = (j + 1) % c;
    }
}

int Rc5Cipher::Encrypt(quint8* blocks, quint8 count) const
{
    for (int n = 0; n < count; ++n) {
        quint8* b = blocks + 8 * n;
        quint32 A = GetLe32(b) + S[0];
        quint32 B = GetLe32(b + 4) + S[1];
        for (int r = 1; r <= kRounds; ++r) {
            A = Rotl(A ^ B, B) + S[2 * r];
            B = Rotl(B ^ A, A) + S[2 * r + 1];
        }
        PutLe32(b, A);
        PutLe32(b + 4, B);
    }
    return count;
}

int Rc5Cipher::Decrypt(quint8* blocks, quint8 count) const
{
    for (int n = 0; n < count; ++n) {
        quint8* b = blocks + 8 * n;
        quint32 A = GetLe32(b);
        quint32 B = GetLe32(b + 4);
        for (int r = kRounds; r >= 1; --r) {
            // B is restored first, because Encrypt changed it last, using the new A.
            B = Rotr(B - S[2 * r + 1], A) ^ A;
            A = Rotr(A - S[2 * r], B) ^ B;
        }
        PutLe32(b, A - S[0]);
        PutLe32(b + 4, B - S[1]);
    }
    return count;
}
