#include "configtool/ProcessorInfo.h"

#include "platform/Win32System.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Counters for one measurement: the performance counter advances `step` ticks
// a read at `frequency`; the time-stamp counter reads ticks x cycles per tick,
// where the cycles per tick may change from round to round (a round reads the
// time-stamp counter twice) or follow the processor the read runs on.
struct Fake {
    std::atomic<uint64_t> frequency{10000000};
    std::atomic<bool> frequencyFails{false};
    std::atomic<uint64_t> step{1};
    std::atomic<uint64_t> tick{0};
    std::atomic<int> timeStampReads{0};
    std::atomic<uint32_t> cyclesPerTick{70};
    std::atomic<uint32_t> evenRoundCyclesPerTick{0};  // 0: as odd rounds
    std::atomic<bool> byProcessor{false};
};
Fake* g_fake = nullptr;

BOOL FakeFrequency(LARGE_INTEGER* f)
{
    f->QuadPart = int64_t(g_fake->frequency.load());
    return g_fake->frequencyFails ? FALSE : TRUE;
}

BOOL FakeCounter(LARGE_INTEGER* c)
{
    c->QuadPart = int64_t(g_fake->tick += g_fake->step.load());
    return TRUE;
}

uint32_t FakeTimeStamp()
{
    const int read = g_fake->timeStampReads++;
    const int round = read / 2 + 1;
    uint32_t perTick = g_fake->cyclesPerTick;
    if (g_fake->byProcessor) {
        // 10 x (processor + 1) cycles a 0.1 us tick: 100 MHz x (processor + 1).
        perTick = 10 * (GetCurrentProcessorNumber() + 1);
    } else if (round % 2 == 0 && g_fake->evenRoundCyclesPerTick != 0) {
        perTick = g_fake->evenRoundCyclesPerTick;
    }
    return uint32_t(g_fake->tick.load() * perTick);
}

const ClockCounters kFakeCounters = {FakeFrequency, FakeCounter, FakeTimeStamp};

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = &m_fake;
        SetClockCountersForTests(&kFakeCounters);
    }
    void TearDown() override
    {
        SetClockCountersForTests(nullptr);
        PlatSetProcessorsForTests(nullptr);
        g_fake = nullptr;
    }

    Fake m_fake;
};

}  // namespace

// 10 MHz: a round spans 1000 ticks, ((1000 x 100000) / 1000000) = 100 us, and
// 70 cycles a tick make 70000 cycles, 700 a microsecond. Three equal rounds
// agree: s = 2100, s x 0.33333334 is 700.0 in single precision.
TEST_F(ClockTest, TenMegahertzCounterAndSevenHundredCyclesAMicrosecond)
{
    EXPECT_EQ(MeasureClockMHz(), 700.0f);
    EXPECT_EQ(m_fake.timeStampReads.load(), 6);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

// A round stretched to 50000 ticks (the probe pre-empted): 50000 x 100000
// overflows 32 bits, but the 64-bit sum still gives 5000 us and 700.
TEST_F(ClockTest, StretchedRoundStillMeasures)
{
    m_fake.step = 50000;
    EXPECT_EQ(MeasureClockMHz(), 700.0f);
}

// Rounds alternate 700 and 1400: no three agree, so the twentieth round ends
// it with 1400 (round 18), 700, 1400: s = 3500; (3501 / 3) != (3500 / 3), so
// s = 3501, and 3501 x 0.33333334 is 1167.0.
TEST_F(ClockTest, DisagreeingRoundsStopAtTwenty)
{
    m_fake.evenRoundCyclesPerTick = 140;
    EXPECT_EQ(MeasureClockMHz(), 1167.0f);
    EXPECT_EQ(m_fake.timeStampReads.load(), 40);
}

TEST_F(ClockTest, CountersThatCannotMeasureGiveZero)
{
    struct Case {
        const char* what;
        uint64_t frequency;
        bool fails;
        int timeStampReads;
    };
    const Case cases[] = {
        {"f = 5: f / 10 is 0", 5, false, 0},
        {"no frequency", 10000000, true, 0},
        // 2 GHz: (1000 x 100000) / 200000000 is 0 us in the first round.
        {"2 GHz counter", 2000000000, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_fake.frequency = c.frequency;
        m_fake.frequencyFails = c.fails;
        m_fake.timeStampReads = 0;
        EXPECT_EQ(MeasureClockMHz(), 0.0f);
        EXPECT_EQ(m_fake.timeStampReads.load(), c.timeStampReads);
        EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
    }
}

TEST_F(ClockTest, RecordsFollowTheAffinityMaskInOrder)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    if ((process & 0b1010) != 0b1010) {
        GTEST_SKIP() << "processors 1 and 3 are not both available here";
    }
    m_fake.byProcessor = true;
    PlatProcessorsForTests fake;
    fake.processors = 4;
    fake.processMask = 0b1010;
    PlatSetProcessorsForTests(&fake);
    ProcessorInfo probes;
    ASSERT_TRUE(probes.IsValid());
    EXPECT_EQ(probes.GetMaskProcessorCount(), 2u);
    EXPECT_EQ(probes.GetRecordCount(), 2u);
    // Record 0 ran on processor 1 (200 MHz by the fake), record 1 on processor 3.
    float mhz = 0.0f;
    ASSERT_TRUE(probes.GetClockMHz(0, mhz));
    EXPECT_EQ(mhz, 200.0f);
    ASSERT_TRUE(probes.GetClockMHz(1, mhz));
    EXPECT_EQ(mhz, 400.0f);
    EXPECT_FALSE(probes.GetClockMHz(2, mhz));
    const ProcessorInfo::ProbeRecord* record = probes.GetRecord(0);
    ASSERT_NE(record, nullptr);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(record->hasCpuid);
    ASSERT_GE(record->leaves.size(), 2u);
    EXPECT_NE(record->leaves[1][2] & (1u << 4), 0u);  // leaf 1 EDX: time-stamp counter
#endif
}

TEST_F(ClockTest, UnpinnableProcessorLeavesItsSlotEmpty)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    if (info.dwNumberOfProcessors >= 32) {
        GTEST_SKIP() << "processor 31 exists here";
    }
    PlatProcessorsForTests fake;
    fake.processors = 32;
    fake.processMask = DWORD_PTR(1) << 31;
    PlatSetProcessorsForTests(&fake);
    ProcessorInfo probes;
    EXPECT_TRUE(probes.IsValid());
    EXPECT_EQ(probes.GetRecordCount(), 1u);
    EXPECT_EQ(probes.GetRecord(0), nullptr);
    float mhz = 1.0f;
    EXPECT_FALSE(probes.GetClockMHz(0, mhz));
    EXPECT_EQ(mhz, 1.0f);
}

TEST_F(ClockTest, NoAffinityMaskLeavesTheObjectInvalid)
{
    PlatProcessorsForTests fake;
    fake.processors = 4;
    fake.processMask = 0b1111;
    fake.failMask = true;
    PlatSetProcessorsForTests(&fake);
    ProcessorInfo probes;
    EXPECT_FALSE(probes.IsValid());
    EXPECT_EQ(probes.GetRecordCount(), 0u);
    float mhz = 0.0f;
    EXPECT_FALSE(probes.GetClockMHz(0, mhz));
}

TEST_F(ClockTest, ZeroClockIsNoClock)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    if ((process & 1u) == 0) {
        GTEST_SKIP() << "processor 0 is not available here";
    }
    m_fake.frequency = 5;
    PlatProcessorsForTests fake;
    fake.processors = 1;
    fake.processMask = 1;
    PlatSetProcessorsForTests(&fake);
    ProcessorInfo probes;
    ASSERT_NE(probes.GetRecord(0), nullptr);
    EXPECT_EQ(probes.GetRecord(0)->clockMHz, 0.0f);
    float mhz = 0.0f;
    EXPECT_FALSE(probes.GetClockMHz(0, mhz));
}
