// The quality level the configuration program recommends, from the processor
// clock and the first display adapter's 3-D abilities, decided once per run
// and logged line by line to "Recon.dat" in the current folder.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

// Quality indices: 0 High, 1 Medium, 2 Low.
constexpr int32_t kQualityHigh = 0;
constexpr int32_t kQualityMedium = 1;
constexpr int32_t kQualityLow = 2;

// The recommendation. The first call of the run measures: Low at 395 MHz or
// less or without hardware rasterization, High with hardware transform and
// lighting above 595 MHz, Medium otherwise. Every call adds its "Result:" line.
int32_t DetectQualityLevel();

// Appends label, the value in decimal and CR LF to "Recon.dat", which the first
// call of the run creates anew. A Recon.dat that cannot be made is skipped.
void WriteReconLine(const char* label, int64_t value);

// What the recommendation is decided from; the machine's own unless a test
// installs others.
struct QualityProbes {
    // The clock of the lowest processor of the affinity mask; false when it
    // cannot be read (the decision then takes 0 MHz).
    bool (*readClock)(float* mhz) = nullptr;
    // DevCaps of the first adapter's hardware device; 0 without Direct3D.
    DWORD (*readDevCaps)() = nullptr;
};
// Null restores the machine's.
void SetQualityProbesForTests(const QualityProbes* probes);
// Tests only: a new run: nothing measured yet, Recon.dat closed.
void ResetQualityDetectionForTests();
