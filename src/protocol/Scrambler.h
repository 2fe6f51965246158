#pragma once
// The keystream scrambler of configuration file bodies and of scrambled
// network payloads: a 16-bit linear congruential generator XOR-ed over
// 16-bit words (low byte first).
//
//   next state = bits 8..23 of (state * kStateMultiplier + addend)
//   addend     = low 16 bits of (factor * kFactorMultiplier)
//
// Each user keeps its own TScrambler: writing a file seeds and advances the
// file's scrambler only, so the addend that descrambles network replies never
// changes under the session.

#include <QtGlobal>

class TScrambler
{
public:
    // The program's fixed constants.  They must stay the same wherever
    // scrambled data are written and read: configuration files written by
    // this program carry data scrambled with them.
    static constexpr quint16 kStateMultiplier = 0x9D2B;
    static constexpr quint16 kFactorMultiplier = 0x3C6D;
    static constexpr quint16 kSessionFactor = 0x1F35;
    static constexpr quint16 kFileFactor = 0x2C49;

    static quint16 AddendFor(quint16 factor) { return quint16(quint32(factor) * kFactorMultiplier); }

    // Seeds the state from the low 16 bits of the monotonic millisecond
    // clock, sets the addend from the factor and returns the seed.
    quint16 InitScrambler(quint16 factor);
    // The same with a given seed (tests, and callers that choose the seed).
    quint16 InitScrambler(quint16 factor, quint16 seed);

    quint16 NextScrambleWord();
    // XORs count words (2 * count bytes) in place with successive keystream words.
    void Scramble(quint8* words, unsigned count);
    // Sets the state to seed, then scrambles; returns count.
    unsigned ScrambleWithSeed(quint16 seed, quint8* words, unsigned count);
    // count includes the seed word.  A zero first word means "not scrambled";
    // otherwise the state becomes that word, the word becomes 0 and the rest
    // is descrambled.
    void DescrambleFrame(quint8* words, int count);

    quint16 ScramblerState = 0;
    quint16 ScramblerAddend = 0;
};
