// Counts the program's heap allocations: linking BenchAllocCounter.cpp into a
// benchmark replaces the global operator new and delete with ones that count
// each call before handing it to malloc and free.
#pragma once

#include <cstdint>

// Allocations made through operator new since the program started.
uint64_t BenchAllocationCount();
