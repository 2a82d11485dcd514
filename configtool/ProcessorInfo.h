// The processors the configuration program may run on, each probed once by a
// short-lived thread pinned to it: whether it identifies itself (CPUID), its
// identification leaves, and its clock, measured with the time-stamp counter
// against the performance counter.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Win32.h"

class ProcessorInfo {
public:
    static constexpr uint32_t kMaxRecords = 32;
    // The clock a record holds until it is measured.
    static constexpr float kUnmeasuredMHz = 100.0f;

    struct ProbeRecord {
        bool hasCpuid = false;
        float clockMHz = kUnmeasuredMHz;
        // Standard leaves 0 to the highest leaf 0 names, each EAX, EBX, EDX, ECX.
        std::vector<std::array<uint32_t, 4>> leaves;
    };

    // Probes every processor of the process's affinity mask (processors 0 to
    // 31, below the system's processor count), one thread at a time, in
    // ascending order: record i is the i-th processor of the mask. A thread that
    // cannot be made or pinned leaves its record slot empty.
    ProcessorInfo();
    ~ProcessorInfo();
    ProcessorInfo(const ProcessorInfo&) = delete;
    ProcessorInfo& operator=(const ProcessorInfo&) = delete;

    // False when the probes did not run (no affinity mask), when index is not
    // below the count of processors in the mask, when the slot is empty, or
    // when its clock is exactly 0.0.
    bool GetClockMHz(uint32_t index, float& outMHz) const;

    bool IsValid() const { return m_valid; }
    uint32_t GetProcessorCount() const { return m_processors; }
    uint32_t GetMaskProcessorCount() const { return m_maskCount; }
    uint32_t GetRecordCount() const { return m_recordCount; }
    // Null for an empty slot.
    const ProbeRecord* GetRecord(uint32_t index) const;

private:
    static DWORD Probe(void* self);

    bool m_valid = false;
    uint32_t m_processors = 0;
    DWORD_PTR m_processMask = 0;
    uint32_t m_maskCount = 0;
    uint32_t m_cursor = 0;
    uint32_t m_recordCount = 0;
    std::unique_ptr<ProbeRecord> m_records[kMaxRecords];
};

// The counters the clock is measured with: the platform's performance counter
// and time-stamp counter unless a test installs others.
struct ClockCounters {
    BOOL (*queryFrequency)(LARGE_INTEGER* frequency);
    BOOL (*queryCounter)(LARGE_INTEGER* count);
    uint32_t (*readTimeStampLow)();
};
// Null restores the platform's.
void SetClockCountersForTests(const ClockCounters* counters);

// The calling thread's processor clock in MHz, at real-time priority for the
// length of the measurement: rounds of about 1050 performance-counter ticks
// until the last three estimates agree within 1 MHz (at most 20 rounds), their
// mean rounded. 0.0 when the counter has no frequency, or one too low (under
// 10 Hz) or too high (a round shorter than a microsecond) to measure by.
float MeasureClockMHz();
