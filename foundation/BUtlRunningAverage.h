// Averages of float samples: the mean of every sample ever added, and the mean
// over a window of the last 32.
#pragma once

#include <cstdint>

class BUtlRunningAverage {
public:
    static constexpr int kWindow = 32;

    void AddSample(float value);
    float GetMean() const;        // 0 before the first sample
    float GetWindowMean() const;  // 0 before the first sample
    uint32_t GetCount() const { return m_count; }

private:
    float m_ring[kWindow] = {};
    int m_index = 0;
    float m_sum = 0.0f;  // never drops old samples
    uint32_t m_count = 0;
};
