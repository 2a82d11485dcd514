/*
 * Picks one of three quality levels from a clock reading and, when the clock is high enough, from
 * the adapter's capability bits, then keeps the choice until a test resets it. Both readings go
 * through g_probes, so a test can replace either one. A single mutex guards the state, the probes
 * and the log file. The private writer expects that mutex to be held already, because std::mutex
 * cannot be locked twice by one thread.
 */
#include "configtool/QualityDetection.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "configtool/ProcessorInfo.h"
#include "platform/D3D8.h"
#include "platform/PlatPath.h"

namespace {

// 0 not yet measured, 1 Low, 2 Medium, 3 High.
enum RecommendationState : int32_t { kUnmeasured = 0, kStateLow = 1, kStateMedium = 2, kStateHigh = 3 };

// Both limits are compared with a strict "greater than", so exactly 395 MHz is still Low and
// exactly 595 MHz is at most Medium.
constexpr float kMediumClockMHz = 395.0f;
constexpr float kHighClockMHz = 595.0f;

std::mutex g_guard;
int32_t g_state = kUnmeasured;
FILE* g_recon = nullptr;
bool g_reconTried = false;

bool MachineClock(float* mhz)
{
    ProcessorInfo info;
    return info.GetClockMHz(0, *mhz);
}

DWORD MachineDevCaps()
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (d3d == nullptr) {
        return 0;
    }
    D3DCAPS8 caps{};
    // A failure leaves the caps zero, which is all the decision needs.
    d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    d3d->Release();
    return caps.DevCaps;
}

const QualityProbes kMachineProbes = {MachineClock, MachineDevCaps};
QualityProbes g_probes = kMachineProbes;

void WriteReconLineLocked(const char* label, int64_t value)
{
    // The open is tried once per run; if it fails, later lines are dropped without another
    // attempt.
    if (!g_reconTried) {
        g_reconTried = true;
        g_recon = PlatFopen("Recon.dat", "wb");
    }
    if (g_recon == nullptr) {
        return;
    }
    // Written as a Windows text file is: each line ends CR LF.
    std::fprintf(g_recon, "%s%" PRId64 "\r\n", label != nullptr ? label : "", value);
    std::fflush(g_recon);
}

}  // namespace

void WriteReconLine(const char* label, int64_t value)
{
    std::lock_guard<std::mutex> g(g_guard);
    WriteReconLineLocked(label, value);
}

int32_t DetectQualityLevel()
{
    std::lock_guard<std::mutex> g(g_guard);
    if (g_state == kUnmeasured) {
        float clock = 0.0f;
        if (!g_probes.readClock(&clock)) {
            clock = 0.0f;
        }
        WriteReconLineLocked("Processor:", int64_t(clock));
        g_state = kStateLow;
        // At or below the limit the level stays Low and the capabilities are not read.
        if (clock > kMediumClockMHz) {
            const DWORD devCaps = g_probes.readDevCaps();
            // 600 MHz with rasterization alone falls through to Medium; 500 MHz with transform and
            // lighting but no rasterization stays Low.
            if ((devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0 && clock > kHighClockMHz) {
                g_state = kStateHigh;
                WriteReconLineLocked("Hardware Transform:", 200);
            } else if ((devCaps & D3DDEVCAPS_HWRASTERIZATION) != 0) {
                g_state = kStateMedium;
                WriteReconLineLocked("Hardware Raster:", 150);
            }
        }
    }
    WriteReconLineLocked("Result:", g_state);
    // States rise with quality while the returned indices fall: High is logged as 3 and returned
    // as 0.
    return g_state == kStateHigh ? kQualityHigh : g_state == kStateMedium ? kQualityMedium : kQualityLow;
}

void SetQualityProbesForTests(const QualityProbes* probes)
{
    std::lock_guard<std::mutex> g(g_guard);
    // A level already decided survives new probes; only a reset makes the next detection use them.
    g_probes = probes != nullptr ? *probes : kMachineProbes;
    if (g_probes.readClock == nullptr) {
        g_probes.readClock = MachineClock;
    }
    if (g_probes.readDevCaps == nullptr) {
        g_probes.readDevCaps = MachineDevCaps;
    }
}

void ResetQualityDetectionForTests()
{
    std::lock_guard<std::mutex> g(g_guard);
    g_state = kUnmeasured;
    if (g_recon != nullptr) {
        std::fclose(g_recon);
    }
    g_recon = nullptr;
    g_reconTried = false;
}
