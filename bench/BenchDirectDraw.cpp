// The DirectDraw stand-in's blits at the game's frame size: a 640 x 480
// 32-bit same-size copy and a colour fill, each measured beside memcpy and
// memset of the same bytes in the same run. Counters: MB/s of each and the
// ratio stand-in / plain (the goal is 0.5 or more).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchClock.h"
#include "platform/DxDraw.h"
#include "platform/PlatDrawTest.h"

namespace {

constexpr DWORD kWidth = 640;
constexpr DWORD kHeight = 480;
// 640 * 480 * 4 = 1,228,800 bytes a pass; the cast comes first, so the product is formed in
// size_t.
constexpr size_t kBytes = size_t(kWidth) * kHeight * 4;

// The caller owns the returned surface and releases it. Source and target get the same size and
// format, so the blit neither stretches nor converts.
IDirectDrawSurface7* MakeSurface(IDirectDraw7* dd)
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.dwWidth = kWidth;
    d.dwHeight = kHeight;
    d.ddpfPixelFormat = PlatPixelFormatOfDepth(32);
    IDirectDrawSurface7* s = nullptr;
    dd->CreateSurface(&d, &s, nullptr);
    return s;
}

enum class Kind { Copy, Fill };

void Blit(benchmark::State& state, Kind kind)
{
    PlatDrawReset();
    IDirectDraw7* dd = nullptr;
    if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr))) {
        state.SkipWithError("no DirectDraw object");
        return;
    }
    IDirectDrawSurface7* source = MakeSurface(dd);
    IDirectDrawSurface7* target = MakeSurface(dd);
    std::vector<uint8_t> from(kBytes, 0x5A);
    std::vector<uint8_t> to(kBytes);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // The bytes of this colour differ, so the fill has to repeat a four-byte pattern, while memset
    // below repeats a single byte.
    fx.dwFillColor = 0x00336699;
    double standIn = 0.0;
    double plain = 0.0;
    for (auto _ : state) {
        double start = BenchThreadSeconds();
        HRESULT hr = kind == Kind::Copy ? target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr)
                                        : target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        // Keeps the compiler from moving the blit's memory writes past the second clock reading.
        benchmark::ClobberMemory();
        const double seconds = BenchThreadSeconds() - start;
        standIn += seconds;
        // Only the blit counts as the iteration's time; the plain half below shows up in the
        // counters alone.
        state.SetIterationTime(seconds);
        if (FAILED(hr)) {
            state.SkipWithError("Blt failed");
            break;
        }
        start = BenchThreadSeconds();
        if (kind == Kind::Copy) {
            std::memcpy(to.data(), from.data(), kBytes);
        } else {
            std::memset(to.data(), 0x66, kBytes);
        }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        plain += BenchThreadSeconds() - start;
    }
    // One pass is 1,228,800 / 1,048,576 = 1.171875 MB, so 1000 iterations make about 1172.
    const double megabytes = double(kBytes) * double(state.iterations()) / (1024.0 * 1024.0);
    state.counters["standin_MB_s"] = megabytes / standIn;
    state.counters[kind == Kind::Copy ? "memcpy_MB_s" : "memset_MB_s"] = megabytes / plain;
    state.counters["ratio"] = plain / standIn;
    state.SetLabel("goal ratio >= 0.5");
    // The surfaces go before the object that created them.
    target->Release();
    source->Release();
    dd->Release();
}

BENCHMARK_CAPTURE(Blit, copy_640x480x32, Kind::Copy)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Blit, fill_640x480x32, Kind::Fill)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
