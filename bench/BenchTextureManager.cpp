// FetchSurface over 1,000 resident textures through the DirectX 7 texture
// manager on the headless stand-in, beside a hash-map lookup of the same
// textures' surfaces, in the same run. Counters: fetches a second of each,
// their ratio (fetch over lookup; aimed at a quarter or more) and the heap
// allocations per fetch (aimed at none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_map>
#include <vector>

#include "bench/BenchAllocCounter.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiFileImageTranslator.h"
#include "engine/render/NiSourceTexture.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"

namespace {

constexpr int kTextures = 1000;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_FetchSurfaceVersusHashMap(benchmark::State& state)
{
    PlatDrawReset();
    // An empty string means a context can be had; otherwise the text becomes the skip reason,
    // before any window or renderer exists that would need tearing down.
    const std::string problem = PlatD3DContextProblem();
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    NiImageTranslator::SetCurrent(new NiFileImageTranslator);
    PlatWindowDesc w;
    w.width = 64;
    w.height = 64;
    w.headless = true;
    HWND window = PlatCreateWindow(w);
    NiDX7Renderer* dx7 = NiDX7Renderer::MakeRenderer(0, 0, 0, 0, window, nullptr, nullptr);
    if (dx7 == nullptr) {
        state.SkipWithError("no renderer");
        DestroyWindow(window);
        return;
    }
    NiDX7TextureManager& manager = *dx7->TextureManager();
    // These references keep the textures alive while the map below uses their raw addresses as
    // keys.
    std::vector<NiRefPtr<NiSourceTexture>> textures;
    std::unordered_map<const NiTexture*, IDirectDrawSurface7*> map;
    NiRefPtr<NiTexture> holder;
    bool changed = false;
    bool mipmapped = false;
    for (int i = 0; i < kTextures; ++i) {
        NiRefPtr<NiPixelData> pixels = new NiPixelData(8, 8, NiPixelLayout::RGB24, 1);
        textures.push_back(NiSourceTexture::MakeFromPixels(pixels.Get()));
        // This untimed first fetch of each texture gives the map its surface, so the timed loops
        // below ask both sides for the same 1,000 answers.
        map[textures.back().Get()] = manager.FetchSurface(-1, textures.back().Get(), holder, changed, mipmapped);
    }
    dx7->StartFrame(nullptr);
    double fetchTime = 0.0;
    double mapTime = 0.0;
    uint64_t fetches = 0;
    uint64_t allocations = 0;
    // Summing the returned addresses gives both loops a used result, so the compiler can't drop
    // the look-ups.
    uintptr_t sink = 0;
    for (auto _ : state) {
        // Read before t0, and again only after t1, so that counting adds nothing to the fetch
        // time.
        const uint64_t before = BenchAllocationCount();
        auto t0 = std::chrono::steady_clock::now();
        for (const NiRefPtr<NiSourceTexture>& t : textures) {
            sink += reinterpret_cast<uintptr_t>(manager.FetchSurface(-1, t.Get(), holder, changed, mipmapped));
        }
        auto t1 = std::chrono::steady_clock::now();
        allocations += BenchAllocationCount() - before;
        for (const NiRefPtr<NiSourceTexture>& t : textures) {
            // The result of find is used without a test against end() because every texture in the
            // list was put in the map during set-up.
            sink += reinterpret_cast<uintptr_t>(map.find(t.Get())->second);
        }
        auto t2 = std::chrono::steady_clock::now();
        fetchTime += Seconds(t1 - t0);
        mapTime += Seconds(t2 - t1);
        // One count serves both rates, since each loop walks the same list once per iteration.
        fetches += kTextures;
    }
    benchmark::DoNotOptimize(sink);
    dx7->EndFrame();
    const double fetchRate = fetchTime > 0.0 ? double(fetches) / fetchTime : 0.0;
    const double mapRate = mapTime > 0.0 ? double(fetches) / mapTime : 0.0;
    state.counters["fetch_per_s"] = fetchRate;
    state.counters["map_per_s"] = mapRate;
    // For example, 1,000 fetches in 50 us are 20 million a second and 1,000 look-ups in 10 us are
    // 100 million, a ratio of 0.2.
    state.counters["ratio"] = mapRate > 0.0 ? fetchRate / mapRate : 0.0;
    state.counters["allocs_per_fetch"] = fetches > 0 ? double(allocations) / double(fetches) : 0.0;
    // The texture references go before the renderer is deleted, and the renderer before the window
    // it was made on. The map's raw pointers aren't followed after this.
    holder = nullptr;
    textures.clear();
    delete dx7;
    DestroyWindow(window);
    PlatDrawReset();
}

}  // namespace

// Without manual timing, the time reported per iteration covers both loops together; only the
// counters tell them apart.
BENCHMARK(BM_FetchSurfaceVersusHashMap)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK_MAIN();
