// Tests only: a file-size limit for the whole process, as a disk that fills up.
// While it is set, a write that would grow any file beyond the limit fails (the
// write returns short) instead of stopping the process.
#pragma once

#include <cstdint>

// True when the limit is in force.
bool PlatSetFileSizeLimitForTests(uint64_t bytes);
// Back to the limit the process started with.
void PlatClearFileSizeLimitForTests();
