// One-dimensional value noise: a hashed lattice per octave, linear between the
// lattice points, summed over octaves 0 to n with halving weights and scaled
// back to (-1, 1].
#pragma once

#include <cstdint>

class BUtlNoise {
public:
    static constexpr uint32_t kMaxOctave = 11;  // the octave table has 12 rows

    // Indexes above kMaxOctave are cut to it with a soft report.
    BUtlNoise(uint32_t highestOctave, uint32_t seed);
    virtual ~BUtlNoise();

    float GetFractal(float x) const;

    // One octave's noise at x, and its value at a lattice point.
    float GetSmooth(uint32_t octave, float x) const;
    float GetLattice(uint32_t octave, int64_t k) const;

    uint32_t GetHighestOctave() const { return m_highestOctave; }
    uint32_t GetSeed() const { return m_seed; }

private:
    uint32_t m_seed;
    uint32_t m_highestOctave;
};
