/*
 * Produces a repeatable sequence from a seed, either advancing the running state or replaying from
 * the seed without touching it.
 */
#include "foundation/BUtlRandom.h"

namespace {
constexpr uint32_t kMask = 0x075BD924u;
}  // namespace

uint32_t BUtlRandom::Step(uint32_t x)
{
    // Schrage's factors (127773, 2836) folded into one product: the difference
    // always fits in 32 signed bits.
    const uint32_t y = x ^ kMask;
    const uint32_t q = y / 127773u;
    // For y = 127773, q is 1 and z is -2836, so one modulus is added, giving 2147480811.
    int32_t z = int32_t(16807u * y - 2147483647u * q);
    if (z < 0) {
        z += 2147483647;
    }
    return uint32_t(z) ^ kMask;
}

void BUtlRandom::SetSeed(uint32_t seed, uint32_t range)
{
    m_seed = seed;
    m_state = seed;
    m_range = range == 0 ? 1 : range;
}

uint32_t BUtlRandom::Next(int32_t n)
{
    if (n < 0) {
        m_state = Step(m_state);
        return m_state % m_range;
    }
    uint32_t x = m_seed;
    for (int32_t i = 0; i < n; ++i) {
        x = Step(x);
    }
    return x % m_range;
}
