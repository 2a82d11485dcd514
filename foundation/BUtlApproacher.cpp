/*
 * Steps three values toward their targets and switches itself off once a step changes none of
 * them.
 */
#include "foundation/BUtlApproacher.h"

bool ApproachValue(float& value, float target, float step)
{
    if (value < target) {
        if (step > 0.0f) {
            value += step;
            // A step may overshoot: 9 + 2 toward 10 gives 11, which is cut back to 10.
            if (value > target) {
                value = target;
            }
        } else {
            value = target;
        }
        return true;
    }
    if (value > target) {
        if (step < 0.0f) {
            value += step;
            if (value < target) {
                value = target;
            }
        } else {
            value = target;
        }
        return true;
    }
    return false;
}

void BUtlApproacher::Reset()
{
    for (int i = 0; i < kChannels; ++i) {
        m_target[i] = 0.0f;
        m_rate[i] = 0.0f;
    }
    m_active = 0;
}

void BUtlApproacher::SetTarget(float x, float y, float z)
{
    m_target[0] = x;
    m_target[1] = y;
    m_target[2] = z;
    m_active = 1;
}

void BUtlApproacher::SetRates(float x, float y, float z)
{
    m_rate[0] = x;
    m_rate[1] = y;
    m_rate[2] = z;
    // All-zero rates switch stepping off, so a jump needs SetTarget called after them, not before.
    m_active = (x != 0.0f || y != 0.0f || z != 0.0f) ? 1 : 0;
}

bool BUtlApproacher::Step(float seconds)
{
    if (m_active == 0) {
        return false;
    }
    bool changed = false;
    for (int i = 0; i < kChannels; ++i) {
        if (ApproachValue(m_value[i], m_target[i], m_rate[i] * seconds)) {
            changed = true;
        }
    }
    // The step that arrives still counts as a change; the one after it is the first to return
    // false.
    if (!changed) {
        m_active = 0;
    }
    return m_active != 0;
}

// Leaves the active flag alone: once stepping has stopped, new values stay put until SetTarget or
// a nonzero rate restarts it.
void BUtlApproacher::SetValues(float x, float y, float z)
{
    m_value[0] = x;
    m_value[1] = y;
    m_value[2] = z;
}
