#include "foundation/BUtlNoise.h"

#include "foundation/tests/BUtlLogTestSupport.h"

#include <cmath>

namespace {
// Worked out separately from the lattice hash and the octave table, seed 3131.
constexpr double kLattice0[] = {
    -0.6253932947292924,  // k = -2
    -0.24485207069665194,  // k = -1
    -0.7521804431453347,   // k = 0
    0.027263316325843334,  // k = 1
    -0.9767521107569337,   // k = 2
};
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
    const Case cases[] = {
        {0, 0.5f, -0.3624585634097457},  {0, 3.7f, 0.060785317519362},   {1, 0.0f, -0.24234533837685981},
        {1, 1.25f, -0.2686610721672575}, {1, -1.0f, -0.2507954292620222}, {2, 0.5f, -0.1498817459547094},
        {2, -0.75f, -0.36132228733705624}, {2, 3.7f, 0.06364366447490914},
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
    // Twelve octaves at 0.3, worked out separately.
    EXPECT_NEAR(noise.GetFractal(0.3f), 0.015025790140466002, 1e-5);

    GetErrorReporter()->ResetForTests();
    BUtlNoise last(11, 7777);
    EXPECT_EQ(last.GetHighestOctave(), 11u);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}
