/*
 * Checks a millisecond stopwatch, a high-resolution timer and a frame timer against a fake
 * platform clock, so that every duration is exact. The clock moves only when a test advances it,
 * and a timer counts from the moment it is built. A test that needs another start time therefore
 * sets the clock first and builds the timer afterwards.
 */
#include "foundation/BUtlAnimTimer.h"
#include "foundation/BUtlHiResTimer.h"
#include "foundation/BUtlStopwatch.h"
#include "platform/PlatTest.h"

#include <gtest/gtest.h>

// Switches the fake clock on at 1000 ms for each test and back off afterwards, so later tests do
// not inherit it.
class FakeClockTest : public ::testing::Test {
protected:
    void SetUp() override { PlatUseFakeClock(true, 1000); }
    void TearDown() override { PlatUseFakeClock(false); }
};

using BUtlStopwatchTest = FakeClockTest;

TEST_F(BUtlStopwatchTest, CountsPausesAndRestarts)
{
    BUtlStopwatch watch;
    EXPECT_EQ(watch.GetElapsedMs(), 0u);
    PlatAdvanceFakeClock(250);
    EXPECT_EQ(watch.GetElapsedMs(), 250u);
    EXPECT_DOUBLE_EQ(watch.GetElapsedSeconds(), double(250.0f * 0.001f));

    watch.SetPaused(true);
    PlatAdvanceFakeClock(100);
    EXPECT_EQ(watch.GetElapsedMs(), 250u);
    PlatAdvanceFakeClock(100);
    EXPECT_EQ(watch.GetElapsedMs(), 250u);
    watch.SetPaused(false);
    // Pausing freezes the reading, not the count: on resuming it jumps from 250 to the full 450 ms
    // since the start, the 200 paused ones included.
    EXPECT_EQ(watch.GetElapsedMs(), 450u);

    watch.Restart();
    EXPECT_EQ(watch.GetElapsedMs(), 0u);
    PlatAdvanceFakeClock(3);
    EXPECT_EQ(watch.GetElapsedMs(), 3u);
}

TEST_F(BUtlStopwatchTest, SurvivesTheClockWrap)
{
    PlatUseFakeClock(true, 0xFFFFFF00u);
    BUtlStopwatch watch;
    // The clock wraps to 0x100, and the unsigned difference 0x100 - 0xFFFFFF00 is still 0x200.
    PlatAdvanceFakeClock(0x200);
    EXPECT_EQ(watch.GetElapsedMs(), 0x200u);
}

TEST_F(BUtlStopwatchTest, GlobalInstance)
{
    // Begins without an instance, whatever ran earlier in the process.
    DestroyGlobalStopwatch();
    EXPECT_EQ(GetGlobalStopwatch(), nullptr);
    BUtlStopwatch* first = CreateGlobalStopwatch();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetGlobalStopwatch(), first);
    PlatAdvanceFakeClock(40);
    EXPECT_EQ(CreateGlobalStopwatch(), first);  // the running one stays
    EXPECT_EQ(GetGlobalStopwatch()->GetElapsedMs(), 40u);
    DestroyGlobalStopwatch();
    EXPECT_EQ(GetGlobalStopwatch(), nullptr);
}

using BUtlHiResTimerTest = FakeClockTest;

TEST_F(BUtlHiResTimerTest, CountsAndConvertsToMilliseconds)
{
    BUtlHiResTimer timer;
    ASSERT_EQ(timer.GetFrequency(), 1000000u);  // the platform counts microseconds
    PlatAdvanceFakeClock(16);
    EXPECT_EQ(timer.GetTicks(), 16000u);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 16.0);
    timer.Reset();
    EXPECT_EQ(timer.GetTicks(), 0u);
}

TEST_F(BUtlHiResTimerTest, LowWordWrapUsesHalvedDifference)
{
    // Start at 4294967 ms = 4294967000 counts; 1 ms later the low word reads
    // 4294968000 - 2^32 = 704: ((704 >> 1) - (4294967000 >> 1)) * 2 = 1000 (mod 2^32).
    PlatUseFakeClock(true, 4294967u);
    // The start reading is 296 counts below 2^32, so a single millisecond crosses the wrap. Both
    // readings are even, so halving them loses nothing.
    BUtlHiResTimer timer;
    PlatAdvanceFakeClock(1);
    EXPECT_EQ(timer.GetTicks(), 1000u);
}

using BUtlAnimTimerTest = FakeClockTest;

TEST_F(BUtlAnimTimerTest, AverageIsZeroForTheFirst20TicksThenOverTheLast20)
{
    BUtlAnimTimer timer;
    // Frame i (from 1) takes 5 + i ms.
    for (uint32_t i = 1; i <= 20; ++i) {
        PlatAdvanceFakeClock(5 + i);
        EXPECT_EQ(timer.Tick(), 5 + i);
        EXPECT_FLOAT_EQ(timer.GetFps(), 1000.0f / float(5 + i));
        // The twentieth tick still reports 0; the average first appears on the one after it.
        EXPECT_EQ(timer.GetAverageFps(), 0.0f) << "tick " << i;
    }
    for (uint32_t i = 21; i <= 25; ++i) {
        PlatAdvanceFakeClock(5 + i);
        timer.Tick();
    }
    // Frames 6 to 25 took 11 to 30 ms: 410 ms over 20 frames.
    EXPECT_EQ(timer.GetFrameCount(), 25u);
    // The average divides 20 frames by their total time, which is not the mean of the single frame
    // rates.
    EXPECT_FLOAT_EQ(timer.GetAverageFps(), 20000.0f / 410.0f);
    EXPECT_FLOAT_EQ(timer.GetFps(), 1000.0f / 30.0f);

    timer.Reset();
    EXPECT_EQ(timer.GetFrameCount(), 0u);
    PlatAdvanceFakeClock(10);
    timer.Tick();
    // Reset starts the wait for the average afresh, so one tick after it the result is 0 again.
    EXPECT_EQ(timer.GetAverageFps(), 0.0f);
}

TEST_F(BUtlAnimTimerTest, EachTickMeasuresSinceTheLast)
{
    BUtlAnimTimer timer;
    PlatAdvanceFakeClock(21);
    timer.Tick();
    PlatAdvanceFakeClock(4);
    EXPECT_EQ(timer.Tick(), 4u);
    EXPECT_EQ(timer.GetFrameCount(), 2u);
}
