#include "platform/PlatCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool PlatCpuid(uint32_t leaf, PlatCpuidResult* result)
{
    *result = PlatCpuidResult{};
#if defined(__x86_64__) || defined(__i386__)
    // A zero maximum basic leaf is how the compiler's helper reports a processor
    // without the instruction (only possible on 32-bit builds).
    if (__get_cpuid_max(0, nullptr) == 0) {
        return false;
    }
    unsigned int a = 0;
    unsigned int b = 0;
    unsigned int c = 0;
    unsigned int d = 0;
    // The raw form: the caller decides from leaf 0x80000000 whether extended leaves exist.
    __cpuid_count(leaf, 0, a, b, c, d);
    result->eax = a;
    result->ebx = b;
    result->ecx = c;
    result->edx = d;
    return true;
#else
    (void)leaf;
    return false;
#endif
}
