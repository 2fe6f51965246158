/*
 * Produces a 16-bit keystream and XORs it over little-endian words. Scrambling and descrambling
 * are the same operation, so both ends need the same addend and starting state. InitScrambler sets
 * the addend; the seeded calls replace the state alone.
 */
#include "protocol/Scrambler.h"

#include "protocol/Bytes.h"

#include <chrono>

quint16 TScrambler::InitScrambler(quint16 factor)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return InitScrambler(factor, quint16(ms.count()));
}

quint16 TScrambler::InitScrambler(quint16 factor, quint16 seed)
{
    ScramblerState = seed;
    ScramblerAddend = AddendFor(factor);
    return ScramblerState;
}

quint16 TScrambler::NextScrambleWord()
{
    // Even the largest state and addend keep the sum within 32 bits. State 1 with addend 0 gives
    // 0x9D2B >> 8 = 0x9D.
    const quint32 sum = quint32(ScramblerState) * kStateMultiplier + ScramblerAddend;
    ScramblerState = quint16(sum >> 8);
    return ScramblerState;
}

void TScrambler::Scramble(quint8* words, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        quint8* w = words + 2 * i;
        PutLe16(w, GetLe16(w) ^ NextScrambleWord());
    }
}

unsigned TScrambler::ScrambleWithSeed(quint16 seed, quint8* words, unsigned count)
{
    ScramblerState = seed;
    Scramble(words, count);
    return count;
}

void TScrambler::DescrambleFrame(quint8* words, int count)
{
    if (count <= 0)
        return;
    const quint16 seed = GetLe16(words);
    if (seed == 0)
        return;
    ScramblerState = seed;
    // Clearing the seed makes a second call return early and leave the text alone.
    PutLe16(words, 0);
    Scramble(words + 2, unsigned(count - 1));
}
