/*
 * Keeps a lifetime sum beside a ring whose oldest sample is overwritten once full.
 */
#include "foundation/BUtlRunningAverage.h"

void BUtlRunningAverage::AddSample(float value)
{
    m_ring[m_index] = value;
    m_index = (m_index + 1) % kWindow;
    m_sum += value;
    ++m_count;
}

float BUtlRunningAverage::GetMean() const { return m_count == 0 ? 0.0f : m_sum / float(m_count); }

float BUtlRunningAverage::GetWindowMean() const
{
    // Before the ring fills, only its first m_count slots hold samples.
    const int n = m_count < uint32_t(kWindow) ? int(m_count) : kWindow;
    if (n == 0) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        sum += m_ring[i];
    }
    return sum / float(n);
}
