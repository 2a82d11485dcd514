/*
 * Checks several small helpers by feeding them hand-worked numbers: a running mean with a
 * 32-sample window, a value that glides or jumps towards a target, a three-value approacher, a
 * four-byte holder and a timer callback that raises a flag. The approacher tests follow the same
 * sign rule as the single-value table, with rates scaled by the time passed to Step. The callback
 * is run first on a plain thread and then by the Windows multimedia timer, and both times the
 * flag's address travels as the user argument.
 */
#include "foundation/BUtlApproacher.h"
#include "foundation/BUtlBytes4.h"
#include "foundation/BUtlRunningAverage.h"
#include "foundation/InputTickCallback.h"

#include <gtest/gtest.h>

#include <thread>

TEST(BUtlRunningAverage, MeanOfAllAndOfTheLast32)
{
    BUtlRunningAverage average;
    EXPECT_EQ(average.GetMean(), 0.0f);
    EXPECT_EQ(average.GetWindowMean(), 0.0f);
    average.AddSample(2.0f);
    average.AddSample(4.0f);
    average.AddSample(9.0f);
    EXPECT_FLOAT_EQ(average.GetMean(), 5.0f);
    EXPECT_FLOAT_EQ(average.GetWindowMean(), 5.0f);

    BUtlRunningAverage forty;
    // Forty samples overrun the window by eight, so the two means must part: 820 / 40 = 20.5 over
    // all, 784 / 32 = 24.5 over the window.
    for (int i = 1; i <= 40; ++i) {
        forty.AddSample(float(i));
    }
    EXPECT_EQ(forty.GetCount(), 40u);
    EXPECT_FLOAT_EQ(forty.GetMean(), 20.5f);
    EXPECT_FLOAT_EQ(forty.GetWindowMean(), 24.5f);  // 9 to 40
}

TEST(ApproachValue, GlidesOrJumpsBySign)
{
    struct Case {
        float value, target, step;
        float expected;
        bool changed;
    };
    const Case cases[] = {
        {0.0f, 10.0f, 3.0f, 3.0f, true},     // glide up
        {9.0f, 10.0f, 3.0f, 10.0f, true},    // stops at the target
        {0.0f, 10.0f, -3.0f, 10.0f, true},   // wrong sign: jump
        {0.0f, 10.0f, 0.0f, 10.0f, true},    // no step: jump
        {10.0f, 0.0f, -4.0f, 6.0f, true},    // glide down
        {1.0f, 0.0f, -4.0f, 0.0f, true},     // stops at the target
        {10.0f, 0.0f, 4.0f, 0.0f, true},     // wrong sign: jump
        {5.0f, 5.0f, 3.0f, 5.0f, false},     // at the target
        {5.0f, 5.0f, -3.0f, 5.0f, false},
    };
    for (const Case& c : cases) {
        // ApproachValue writes the new value through its first argument, so it works on a copy and
        // the case keeps its start value for the messages.
        float v = c.value;
        EXPECT_EQ(ApproachValue(v, c.target, c.step), c.changed) << c.value << " " << c.target << " " << c.step;
        EXPECT_EQ(v, c.expected) << c.value << " " << c.target << " " << c.step;
    }
}

TEST(BUtlApproacher, StepsUntilNothingChanges)
{
    BUtlApproacher a;
    EXPECT_FALSE(a.Step(1.0f));  // inactive from the start
    a.SetValues(0.0f, 10.0f, 5.0f);
    a.SetTarget(4.0f, 0.0f, 5.0f);
    EXPECT_TRUE(a.IsActive());
    a.SetRates(2.0f, -8.0f, 1.0f);
    EXPECT_TRUE(a.Step(0.5f));  // steps 1, -4 and 0.5
    EXPECT_EQ(a.GetValue(0), 1.0f);
    EXPECT_EQ(a.GetValue(1), 6.0f);
    EXPECT_EQ(a.GetValue(2), 5.0f);
    // Steps 2 and -8: the first value goes from 1 to 3, the second would go from 6 to -2 and is
    // held at its target 0.
    EXPECT_TRUE(a.Step(1.0f));
    EXPECT_EQ(a.GetValue(0), 3.0f);
    EXPECT_EQ(a.GetValue(1), 0.0f);
    EXPECT_TRUE(a.Step(1.0f));
    EXPECT_EQ(a.GetValue(0), 4.0f);
    EXPECT_FALSE(a.Step(1.0f));  // nothing moved: inactive
    EXPECT_FALSE(a.IsActive());
}

TEST(BUtlApproacher, RatesAndReset)
{
    BUtlApproacher a;
    a.SetValues(1.0f, 2.0f, 3.0f);
    a.SetRates(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(a.IsActive());
    a.SetRates(0.0f, 0.0f, -1.0f);
    EXPECT_TRUE(a.IsActive());
    a.Reset();
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(a.GetValue(2), 3.0f);  // values stay
    // After Reset every target is 0 and every rate 0, so a step jumps there.
    a.SetTarget(0.0f, 0.0f, 0.0f);
    // Reset left the approacher inactive; setting a target is enough to make this step run, even
    // though the targets are the same zeros.
    EXPECT_TRUE(a.Step(1.0f));
    EXPECT_EQ(a.GetValue(0), 0.0f);
    EXPECT_EQ(a.GetValue(2), 0.0f);
}

TEST(BUtlBytes4, CopiesBytesAsTheyAre)
{
    BUtlBytes4 b;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[i], 0);
    }
    // A zero in the middle would end a string-style copy early, and 0xDE and 0x81 have the top bit
    // set.
    const uint8_t in[4] = {0xDE, 0x00, 0x7F, 0x81};
    b.CopyIn(in);
    uint8_t out[4] = {};
    b.CopyOut(out);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i], in[i]);
        EXPECT_EQ(b[i], in[i]);
    }
    BUtlBytes4 c = b;
    EXPECT_TRUE(c == b);
}

TEST(InputTickCallback, SetsTheFlagFromAnotherThread)
{
    uint8_t flag = 0;
    std::thread timer([&flag] { InputTickCallback(1, 0, reinterpret_cast<DWORD_PTR>(&flag), 0, 0); });
    timer.join();
    EXPECT_TRUE(ReadTickFlag(&flag));
    ClearTickFlag(&flag);
    EXPECT_FALSE(ReadTickFlag(&flag));
    EXPECT_EQ(flag, 0);
}

TEST(InputTickCallback, WithTheMultimediaTimer)
{
    uint8_t flag = 0;
    const UINT id = timeSetEvent(20, 5, InputTickCallback, reinterpret_cast<DWORD_PTR>(&flag), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // Polls up to 200 times 5 ms, about a second or fifty timer periods, and leaves at the first
    // tick seen.
    for (int i = 0; i < 200 && !ReadTickFlag(&flag); ++i) {
        Sleep(5);
    }
    // The flag lives on this test's stack, so the periodic timer has to be stopped before the test
    // returns.
    timeKillEvent(id);
    EXPECT_TRUE(ReadTickFlag(&flag));
}
