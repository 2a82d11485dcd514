/*
 * Builds smooth pseudo-random values from a seed without storing any lattice. GetFractal sums
 * GetSmooth over the octaves, and GetSmooth blends two neighbouring GetLattice hashes. The results
 * depend only on the seed, the octaves and x, so equal inputs repeat.
 */
#include "foundation/BUtlNoise.h"

#include "foundation/BUtlErrorReporter.h"

#include <cmath>

namespace {

struct Octave {
    uint32_t a, b, c;
};

constexpr Octave kOctaves[BUtlNoise::kMaxOctave + 1] = {
    {15731, 789221, 1376312589}, {15859, 789491, 1376312627}, {16007, 789683, 1376312953},
    {16183, 789959, 1376313223}, {16349, 790169, 1376313623}, {16493, 790369, 1376313977},
    {16661, 790567, 1376314361}, {16843, 790753, 1376314739}, {16993, 791191, 1376315111},
    {17159, 791387, 1376315459}, {17327, 791629, 1376315827}, {17467, 791897, 1376316257},
};

uint32_t ClampOctave(uint32_t octave) { return octave > BUtlNoise::kMaxOctave ? BUtlNoise::kMaxOctave : octave; }

// The lattice only sees k modulo 2^32, which keeps far-away x defined.
uint32_t LatticeIndex(double k)
{
    if (!std::isfinite(k)) {
        return 0;
    }
    // A negative remainder moves up by 2^32, matching unsigned wrap: -2 becomes 4294967294.
    double m = std::fmod(k, 4294967296.0);
    if (m < 0.0) {
        m += 4294967296.0;
    }
    return uint32_t(m);
}

}  // namespace

BUtlNoise::BUtlNoise(uint32_t highestOctave, uint32_t seed) : m_seed(seed), m_highestOctave(highestOctave)
{
    if (highestOctave > kMaxOctave) {
        GetErrorReporter()->ReportSoftError(__FILE__, __LINE__, "Noise octave index %u is beyond the last, %u used",
                                            highestOctave, kMaxOctave);
        m_highestOctave = kMaxOctave;
    }
}

BUtlNoise::~BUtlNoise() = default;

float BUtlNoise::GetLattice(uint32_t octave, int64_t k) const
{
    const Octave& row = kOctaves[ClampOctave(octave)];
    uint32_t h = 60u * (m_seed + uint32_t(uint64_t(k)));
    h ^= h << 13;
    // Unsigned wrap is part of the hash; the mask keeps 31 bits, so v = 0 maps to 1 and v = 2^30
    // to 0.
    const uint32_t v = (h * (h * h * row.a + row.b) + row.c) & 0x7FFFFFFFu;
    return float(1.0 - double(v) / 1073741824.0);
}

float BUtlNoise::GetSmooth(uint32_t octave, float x) const
{
    // Truncation toward zero, one lower for every negative x (so -1.0 sits at the
    // top of the interval from -2).
    double k = std::trunc(double(x));
    // For x = -0.25, k is -1 and t is 0.75; for x = -1.0, k is -2 and t is 1, which yields the
    // lattice value at -1.
    if (x < 0.0f) {
        k -= 1.0;
    }
    const double t = double(x) - k;
    const uint32_t i = LatticeIndex(k);
    const double a = GetLattice(octave, i);
    // The sum is 64-bit; GetLattice cuts it back to 32 bits, so index 4294967295 has 0 as its
    // neighbour.
    const double b = GetLattice(octave, int64_t(i) + 1);
    return float(a + (b - a) * t);
}

float BUtlNoise::GetFractal(float x) const
{
    float sum = 0.0f;
    float total = 0.0f;
    float scale = 1.0f;
    for (uint32_t i = 0; i <= m_highestOctave; ++i) {
        const float weight = 1.0f / scale;
        sum += GetSmooth(i, x * scale) * weight;
        total += weight;
        scale *= 2.0f;
    }
    // Dividing by the weights undoes their growth: octaves 0 to 2 weigh 1 + 0.5 + 0.25 = 1.75.
    return sum / total;
}
