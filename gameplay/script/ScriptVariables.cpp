#include "gameplay/script/ScriptVariables.h"

namespace {
// One table for the whole process: every player's scripts read and write it.
float g_globals[ScriptVar::kGlobalCount] = {};
}  // namespace

ScriptVariables::ScriptVariables() : m_own{} {}

float* ScriptVariables::Slot(uint32_t n)
{
    if (n >= 1 && n <= ScriptVar::kPlayerCount) {
        return &m_own[n - 1];
    }
    if (n >= ScriptVar::kGlobalD0 && n <= ScriptVar::kLast) {
        return &g_globals[n - ScriptVar::kGlobalD0];
    }
    return nullptr;
}

float ScriptVariables::Get(uint32_t n) const
{
    // Slot only locates; nothing is written through it here.
    const float* slot = const_cast<ScriptVariables*>(this)->Slot(n);
    return slot != nullptr ? *slot : 0.0f;
}

void ScriptVariables::Set(float value, uint32_t n)
{
    if (float* slot = Slot(n)) {
        *slot = value;
    }
}

void ScriptVariables::Add(float value, uint32_t n)
{
    if (float* slot = Slot(n)) {
        *slot += value;
    }
}

void ScriptVariables::SetRun(float value, uint32_t first, uint32_t count)
{
    // 64-bit so that a run near the top of the number range cannot wrap round to 1.
    const uint64_t end = uint64_t(first) + count;
    for (uint64_t n = first; n < end && n <= ScriptVar::kLast; ++n) {
        Set(value, uint32_t(n));
    }
}

void ScriptVariables::Clear()
{
    for (float& v : m_own) {
        v = 0.0f;
    }
    for (float& v : g_globals) {
        v = 0.0f;
    }
}
