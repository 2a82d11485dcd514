/*
 * Gathers CPUID data and a measured clock speed for each processor the process may run on. The
 * constructor starts one thread per processor, pinned to it, and waits for it to end before
 * starting the next. Probe, running on that thread, fills the record slot at m_recordCount, so the
 * shared members need no lock. The getters then read the stored records.
 */
#include "configtool/ProcessorInfo.h"

#include <atomic>

#include "platform/PlatCpu.h"
#include "platform/Win32System.h"

namespace {

constexpr uint32_t kTimeStampBit = 1u << 4;  // leaf 1, EDX
// A sane bound on the standard leaves one processor reports.
constexpr uint32_t kMaxLeaves = 256;
// Lengths in counter ticks, not time: 1000 ticks last 100 microseconds on a 10 MHz counter.
constexpr uint32_t kSettleTicks = 50;
constexpr uint32_t kRoundTicks = 1000;
constexpr int kMaxRounds = 20;

const ClockCounters kPlatformCounters = {QueryPerformanceFrequency, QueryPerformanceCounter, PlatReadTimeStampLow};
std::atomic<const ClockCounters*> g_counters{&kPlatformCounters};
ClockCounters g_testCounters;

// Callers subtract two readings as uint32_t, so a single wrap of the low half does no harm: 0x10 -
// 0xFFFFFFF0 gives 32.
uint32_t CounterLow(const ClockCounters& counters)
{
    LARGE_INTEGER now;
    now.QuadPart = 0;
    counters.queryCounter(&now);
    return now.u.LowPart;
}

// |3e - s| <= 3 for each of the three latest estimates.
bool Agree(const uint64_t (&latest)[3], uint64_t sum)
{
    for (const uint64_t e : latest) {
        // 3e - s is three times the distance from the mean, so each estimate must lie within 1 MHz
        // of it. 3000, 3001 and 3002 have sum 9003 and gaps -3, 0 and 3, and agree.
        const int64_t gap = int64_t(3 * e) - int64_t(sum);
        if (gap > 3 || gap < -3) {
            return false;
        }
    }
    return true;
}

}  // namespace

void SetClockCountersForTests(const ClockCounters* counters)
{
    if (counters == nullptr) {
        g_counters = &kPlatformCounters;
        return;
    }
    // Copied, so the caller's struct need not outlive the call.
    g_testCounters = *counters;
    g_counters = &g_testCounters;
}

float MeasureClockMHz()
{
    const ClockCounters& counters = *g_counters.load();
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    if (!counters.queryFrequency(&frequency)) {
        return 0.0f;
    }
    const uint64_t f = frequency.u.LowPart;
    // f / 10 is a divisor below, so a frequency under 10 counts as not measurable.
    if (f / 10 == 0) {
        return 0.0f;
    }

    HANDLE process = GetCurrentProcess();
    HANDLE thread = GetCurrentThread();
    // Saved for restoring at the end. The raised priorities make it less likely that another
    // thread interrupts a round.
    const DWORD oldClass = GetPriorityClass(process);
    const int oldPriority = GetThreadPriority(thread);
    SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);

    uint64_t latest[3] = {0, 0, 0};
    uint64_t sum = 0;
    bool measurable = true;
    for (int round = 1; round <= kMaxRounds; ++round) {
        const uint32_t t0 = CounterLow(counters);
        uint32_t t1 = t0;
        // Waits for a fresh tick reading, so the first time stamp is read right after t1.
        while (uint32_t(t1 - t0) < kSettleTicks) {
            t1 = CounterLow(counters);
        }
        const uint32_t c0 = counters.readTimeStampLow();
        uint32_t t2 = t1;
        while (uint32_t(t2 - t1) < kRoundTicks) {
            t2 = CounterLow(counters);
        }
        const uint32_t c1 = counters.readTimeStampLow();

        // 64 bits: a pre-empted round would overflow 32 bits in the product.
        uint64_t us = uint64_t(uint32_t(t2 - t1)) * 100000u / (f / 10);
        // The original rounding test; with us far below f it never adds.
        if (us % f > f / 2) {
            ++us;
        }
        // A counter above 1 GHz can pass 1000 ticks in under a microsecond; leaving the loop
        // avoids dividing by zero and still restores the priorities.
        if (us == 0) {
            measurable = false;
            break;
        }
        // Cycles per microsecond are MHz: with a 10 MHz counter, 1000 ticks give us = 100, and
        // 300,000 cycles give 3000.
        const uint64_t cycles = uint32_t(c1 - c0);
        uint64_t estimate = cycles / us;
        if (cycles % us > us / 2) {
            ++estimate;
        }
        latest[0] = latest[1];
        latest[1] = latest[2];
        latest[2] = estimate;
        sum = latest[0] + latest[1] + latest[2];
        // Before round 3 the window still holds its initial zeros. If no three estimates agree,
        // the last three after 20 rounds are used.
        if (round >= 3 && Agree(latest, sum)) {
            break;
        }
    }
    // True only when sum leaves remainder 2 on division by 3: 9005 becomes 9006, while 9004 stays.
    if ((sum + 1) / 3 != sum / 3) {
        ++sum;
    }

    SetPriorityClass(process, oldClass);
    SetThreadPriority(thread, oldPriority);
    return measurable ? float(sum) * 0.33333334f : 0.0f;
}

ProcessorInfo::ProcessorInfo()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    m_processors = info.dwNumberOfProcessors;
    DWORD_PTR systemMask = 0;
    // Returning here leaves m_valid unset, so GetClockMHz reports failure.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &m_processMask, &systemMask)) {
        return;
    }
    for (uint32_t bit = 0; bit < kMaxRecords; ++bit) {
        if ((m_processMask >> bit) & 1u) {
            ++m_maskCount;
        }
    }
    // m_cursor is the processor number, m_recordCount the slot: mask 101 in binary puts processors
    // 0 and 2 in slots 0 and 1.
    for (m_cursor = 0; m_cursor < m_processors && m_cursor < kMaxRecords; ++m_cursor) {
        if (((m_processMask >> m_cursor) & 1u) == 0) {
            continue;
        }
        HANDLE thread = CreateThread(nullptr, 0, Probe, this, CREATE_SUSPENDED, nullptr);
        if (thread != nullptr) {
            // Pinned before it runs, so the whole probe sees one processor.
            if (SetThreadAffinityMask(thread, DWORD_PTR(1) << m_cursor) != 0 && ResumeThread(thread) != 0xFFFFFFFFu) {
                // The wait keeps this object and m_recordCount unchanged while Probe uses them.
                WaitForSingleObject(thread, INFINITE);
                DWORD exitCode = 0;
                if (!GetExitCodeThread(thread, &exitCode) || exitCode == 0) {
                    m_records[m_recordCount].reset();
                }
            }
            CloseHandle(thread);
        }
        // Advances even if the probe failed, so slots stay in step with the set mask bits.
        ++m_recordCount;
    }
    m_valid = true;
}

ProcessorInfo::~ProcessorInfo() = default;

DWORD ProcessorInfo::Probe(void* parameter)
{
    auto* self = static_cast<ProcessorInfo*>(parameter);
    auto record = std::make_unique<ProbeRecord>();
    PlatCpuidResult leaf0;
    record->hasCpuid = PlatCpuid(0, &leaf0);
    if (record->hasCpuid) {
        // Leaf 0 returns the highest standard leaf in EAX; the cap stops the loop at leaf 255.
        const uint32_t highest = leaf0.eax < kMaxLeaves ? leaf0.eax : kMaxLeaves - 1;
        for (uint32_t leaf = 0; leaf <= highest; ++leaf) {
            PlatCpuidResult r;
            PlatCpuid(leaf, &r);
            record->leaves.push_back({r.eax, r.ebx, r.edx, r.ecx});
        }
        // Leaves are stored as EAX, EBX, EDX, ECX, so index 2 is EDX. The size check makes sure
        // leaf 1 was read.
        if (record->leaves.size() > 1 && (record->leaves[1][2] & kTimeStampBit) != 0) {
            record->clockMHz = MeasureClockMHz();
        }
    }
    self->m_records[self->m_recordCount] = std::move(record);
    // Nonzero tells the constructor to keep the record.
    return 1;
}

// The index counts allowed processors, not processor numbers. On false, outMHz is left untouched.
bool ProcessorInfo::GetClockMHz(uint32_t index, float& outMHz) const
{
    if (!m_valid || index >= m_maskCount || index >= kMaxRecords || !m_records[index]) {
        return false;
    }
    // Zero is what MeasureClockMHz returns when it can't measure.
    if (m_records[index]->clockMHz == 0.0f) {
        return false;
    }
    outMHz = m_records[index]->clockMHz;
    return true;
}

// Doesn't look at m_valid; an empty slot or an index past the end gives null.
const ProcessorInfo::ProbeRecord* ProcessorInfo::GetRecord(uint32_t index) const
{
    return index < kMaxRecords ? m_records[index].get() : nullptr;
}
