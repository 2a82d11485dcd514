// The processor's identification instruction, for the engine's choice of vertex
// routines. Builds for processors without CPUID answer that it is absent.
#pragma once

#include <cstdint>

struct PlatCpuidResult {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// Runs CPUID with the given leaf (sub-leaf 0). False, with a zeroed result, when
// the processor or the build has no CPUID.
bool PlatCpuid(uint32_t leaf, PlatCpuidResult* result);
