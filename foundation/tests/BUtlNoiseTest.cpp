#include "foundation/BUtlNoise.h"

#include "foundation/tests/BUtlLogTestSupport.h"

#include <cmath>

namespace {
// Lattice values of seed 3131, 1 - v / 2^30, with v of the rule: h = 60 (3131 + k),
// h ^= h << 13, v = (h (h h A + B) + C) & 0x7FFFFFFF, unsigned 32-bit, A, B, C
// of the octave's row. For octave 0 and k = 0: h = 187860, then 1538809300,
// v = 1881389425, 1 - 1881389425 / 1073741824 = -0.75218...
constexpr double kLattice0[] = {
    -0.6253932947292924,   // k = -2, v = 1745252761
    -0.24485207069665194,  // k = -1, v = 1336649733
    -0.7521804431453347,   // k = 0,  v = 1881389425
    0.027263316325843334,  // k = 1,  v = 1044468061
    -0.9767521107569337,   // k = 2,  v = 2122521417
};
// Octave 1, k = 0 to 3: v = 239095599, 817071715, 1336536983, 1580824139.
constexpr double kLattice1[] = {0.77732487116009, 0.2390426667407155, -0.24474706407636404, -0.4722572071477771};
constexpr double kTolerance = 1e-6;
}  // namespace

TEST(BUtlNoise, LatticeValues)
{
    BUtlNoise noise(2, 3131);
    for (int k = -2; k <= 2; ++k) {
        EXPECT_NEAR(noise.GetLattice(0, k), kLattice0[k + 2], kTolerance) << k;
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(noise.GetLattice(1, k), kLattice1[k], kTolerance) << k;
    }
}

TEST(BUtlNoise, SmoothNoiseInterpolatesBetweenLatticePoints)
{
    BUtlNoise noise(0, 3131);
    // At integers it is the lattice value itself.
    EXPECT_NEAR(noise.GetSmooth(0, 0.0f), kLattice0[2], kTolerance);
    EXPECT_NEAR(noise.GetSmooth(0, 2.0f), kLattice0[4], kTolerance);
    // -1.0 lies at t = 1 above k = -2: the lattice value at -1.
    EXPECT_NEAR(noise.GetSmooth(0, -1.0f), kLattice0[1], kTolerance);
    // Quarter of the way from 1 to 2, and from -1 towards 0 from below.
    EXPECT_NEAR(noise.GetSmooth(0, 1.25f), kLattice0[3] + (kLattice0[4] - kLattice0[3]) * 0.25, kTolerance);
    EXPECT_NEAR(noise.GetSmooth(0, -0.75f), kLattice0[1] + (kLattice0[2] - kLattice0[1]) * 0.25, kTolerance);
}

TEST(BUtlNoise, FractalSumsOctaves)
{
    struct Case {
        uint32_t n;
        float x;
        double expected;
    };
    // From the lattice values L_i(k) above and a few more, the same way worked out
    // from the rule: S_i(x) = L_i(k) + (L_i(k + 1) - L_i(k)) t, and the fractal is
    // the sum of S_i(2^i x) / 2^i over the sum of 1 / 2^i (1, 1.5, 1.75).
    //   L0(3) = 0.40113766, L0(4) = -0.08507994, L1(-2) = -0.26268215,
    //   L1(-1) = -0.53017389, L1(7) = 0.79705093, L1(8) = 0.09576301,
    //   L2(-3) = -0.24966332, L2(2) = -0.07742330, L2(14) = -0.16217740,
    //   L2(15) = -0.99783921.
    const Case cases[] = {
        {0, 0.5f, -0.3624585634097457},    // (L0(0) + L0(1)) / 2
        {0, 3.7f, 0.060785317519362},      // L0(3) + 0.7 (L0(4) - L0(3))
        {1, 0.0f, -0.24234533837685981},   // (L0(0) + L1(0) / 2) / 1.5
        {1, 1.25f, -0.2686610721672575},   // (L0(1) + (L0(2) - L0(1)) / 4 + (L1(2) + L1(3)) / 4) / 1.5
        {1, -1.0f, -0.2507954292620222},   // t = 1 from k = -2 and -3: (L0(-1) + L1(-2) / 2) / 1.5
        {2, 0.5f, -0.1498817459547094},    // ((L0(0) + L0(1)) / 2 + L1(1) / 2 + L2(2) / 4) / 1.75
        {2, -0.75f, -0.36132228733705624}, // (L0(-1) + (L0(0) - L0(-1)) / 4 + (L1(-2) + L1(-1)) / 4
                                           //  + L2(-3) / 4) / 1.75
        {2, 3.7f, 0.06364366447490914},    // (S0(3.7) + S1(7.4) / 2 + S2(14.8) / 4) / 1.75, t = 0.7, 0.4, 0.8
    };
    for (const Case& c : cases) {
        BUtlNoise noise(c.n, 3131);
        EXPECT_NEAR(noise.GetFractal(c.x), c.expected, 1e-5) << c.n << " " << c.x;
    }
}

TEST(BUtlNoise, FractalRelations)
{
    BUtlNoise one(0, 7777);
    BUtlNoise two(1, 7777);
    for (float x : {-3.3f, -1.0f, 0.0f, 0.4f, 5.75f}) {
        EXPECT_NEAR(one.GetFractal(x), one.GetSmooth(0, x), kTolerance) << x;
        const double expected = (two.GetSmooth(0, x) + two.GetSmooth(1, 2.0f * x) / 2.0) / 1.5;
        EXPECT_NEAR(two.GetFractal(x), expected, kTolerance) << x;
    }
}

TEST(BUtlNoise, FarAwayInputsStayDefinedAndInRange)
{
    BUtlNoise noise(11, 5);
    for (float x : {3.0e9f, -3.0e9f, 1.0e30f, -1.0e30f}) {
        const float v = noise.GetFractal(x);
        EXPECT_GT(v, -1.0f) << x;
        EXPECT_LE(v, 1.0f) << x;
    }
}

using BUtlNoiseClamp = LogRunTest;

TEST_F(BUtlNoiseClamp, OctaveIndexAboveElevenIsCutWithASoftReport)
{
    BUtlNoise noise(15, 7777);
    EXPECT_EQ(noise.GetHighestOctave(), 11u);
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::UserDefined);
    // Twelve octaves at 0.3, by the rule: S_i, the smooth noise of octave i at
    // 0.3 x 2^i with seed 7777, is 0.356380, -0.602932, -0.170609, 0.402811,
    // -0.824711, 0.601043, -0.486267, 0.838165, 0.306800, -0.244280, 0.748229,
    // -0.428030; the sum of S_i / 2^i over the weights' sum 4095 / 2048.
    EXPECT_NEAR(noise.GetFractal(0.3f), 0.015025790140466002, 1e-5);

    GetErrorReporter()->ResetForTests();
    BUtlNoise last(11, 7777);
    EXPECT_EQ(last.GetHighestOctave(), 11u);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
    // The cut noise is the noise of the last octave index, wherever it is read.
    for (float x : {-7.5f, 0.3f, 2.0f, 123.456f}) {
        EXPECT_EQ(noise.GetFractal(x), last.GetFractal(x)) << x;
    }
}
