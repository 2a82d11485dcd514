#include "foundation/BUtlRandom.h"

#include <gtest/gtest.h>

// Expected values worked out separately from the step's definition (and checked
// against 16807 * y mod (2^31 - 1) with the mask off and on).
TEST(BUtlRandom, SequenceFromSeedOne)
{
    BUtlRandom r;
    r.SetSeed(1, 0x7FFFFFFF);
    // 1 ^ 0x075BD924 = 123459877; 16807 * 123459877 mod (2^31 - 1) = 520949737; ^ 0x075BD924 = 408344269.
    EXPECT_EQ(r.Next(1), 408344269u);
    EXPECT_EQ(r.Next(2), 366231752u);
    EXPECT_EQ(r.Next(3), 379160413u);
    EXPECT_EQ(r.Next(0), 1u);
    EXPECT_EQ(r.Next(-1), 408344269u);
    EXPECT_EQ(r.Next(-1), 366231752u);
    EXPECT_EQ(r.Next(-1), 379160413u);
    // Reading the sequence by index leaves the running state alone.
    EXPECT_EQ(r.Next(5), 1267042303u);
    EXPECT_EQ(r.Next(-1), 1754511918u);
}

TEST(BUtlRandom, RangeIsAppliedByUnsignedModulo)
{
    BUtlRandom r;
    r.SetSeed(1, 100);
    EXPECT_EQ(r.Next(-1), 69u);
    EXPECT_EQ(r.Next(-1), 52u);
    EXPECT_EQ(r.Next(-1), 13u);
    EXPECT_EQ(r.Next(4), 18u);

    r.SetSeed(12345, 0xFFFFFFFF);
    EXPECT_EQ(r.Next(-1), 612281237u);
    EXPECT_EQ(r.Next(-1), 1758924121u);
    EXPECT_EQ(r.Next(-1), 25774822u);
    EXPECT_EQ(r.Next(-1), 1840869417u);
}

TEST(BUtlRandom, RangeZeroMeansOne)
{
    BUtlRandom r;
    r.SetSeed(777, 0);
    EXPECT_EQ(r.GetRange(), 1u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.Next(-1), 0u);
    }
    EXPECT_EQ(r.Next(0), 0u);
    EXPECT_EQ(r.Next(9), 0u);
}

TEST(BUtlRandom, StateAboveTwoToThe31)
{
    // The masked state may exceed 2^31 - 1; the step still lands in range.
    EXPECT_EQ(BUtlRandom::Step(0xF0000000u), 676761727u);
    EXPECT_EQ(BUtlRandom::Step(676761727u), 370201691u);
}

TEST(BUtlRandom, TheMaskItselfIsAFixedPoint)
{
    // 0x075BD924 unmasks to 0, which Park-Miller keeps at 0: the sequence is constant.
    BUtlRandom r;
    r.SetSeed(0x075BD924u, 0xFFFFFFFF);
    EXPECT_EQ(r.Next(-1), 0x075BD924u);
    EXPECT_EQ(r.Next(10), 0x075BD924u);
}

TEST(BUtlRandom, DefaultsBeforeSeeding)
{
    BUtlRandom r;
    EXPECT_EQ(r.GetSeed(), 0u);
    EXPECT_EQ(r.GetRange(), 0xFFFFFFFFu);
    EXPECT_EQ(r.Next(0), 0u);
}
