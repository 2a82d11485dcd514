// A seeded random generator whose sequence can be read again at any point: the
// minimal-standard Park-Miller step (16807, modulus 2^31 - 1) applied to the
// state with the mask 0x075BD924 taken off before and put back after.
#pragma once

#include <cstdint>

class BUtlRandom {
public:
    BUtlRandom() = default;

    // A range of 0 counts as 1.
    void SetSeed(uint32_t seed, uint32_t range);
    // n < 0: the next value of the running sequence; n = 0: the seed;
    // n >= 1: the n-th value after the seed (the running sequence stays). All mod range.
    uint32_t Next(int32_t n);

    uint32_t GetSeed() const { return m_seed; }
    uint32_t GetRange() const { return m_range; }

    static uint32_t Step(uint32_t x);

private:
    uint32_t m_seed = 0;
    uint32_t m_state = 0;
    uint32_t m_range = 0xFFFFFFFFu;
};
