// Pass building and stage set-up of 1,000 base-map objects, each with its
// own property table and texture, through the texture pipeline beside a
// renderer on the headless Direct3D stand-in. The texture source answers
// from a table and hands out one surface per texture, so what is timed is
// the pipeline's own work and the device calls it cannot skip (a fetch from
// the source is one map look-up). Counters: objects a second and that rate
// over the aim of 2 million a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/NiSourceTexture.h"
#include "engine/render/tests/NiFakeTextureSource.h"
#include "platform/DxD3DGL.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"

namespace {

constexpr int kObjects = 1000;
constexpr double kAim = 2.0e6;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BaseMapObjects(benchmark::State& state)
{
    PlatDrawReset();
    const std::string problem = PlatD3DContextProblem();
    if (!problem.empty()) {
        state.SkipWithError(("no GL context: " + problem).c_str());
        return;
    }
    PlatWindowDesc w;
    w.width = 64;
    w.height = 64;
    w.headless = true;
    HWND window = PlatCreateWindow(w);
    NiDX7Renderer* renderer = NiDX7Renderer::MakeRenderer(0, 0, 0, 0, window, nullptr, nullptr);
    if (renderer == nullptr) {
        state.SkipWithError("no renderer");
        DestroyWindow(window);
        return;
    }
    const bool precache = NiSourceTexture::PrecacheOnCreate;
    NiSourceTexture::SetPrecacheOnCreate(false);
    NiFakeTextureSource* source = new NiFakeTextureSource(renderer);
    D3DDEVICEDESC7 caps{};
    renderer->Device()->GetCaps(&caps);
    NiDX7TexturePipeline* pipeline = NiDX7TexturePipeline::Create(
        renderer->Device(), caps, renderer->RenderState(), source, renderer->DefaultTextureFormat(), true);
    std::vector<NiRefPtr<NiPropertyTable>> tables;
    std::vector<NiRefPtr<NiTexture>> textures;
    bool ready = pipeline != nullptr;
    for (int i = 0; ready && i < kObjects; ++i) {
        NiRefPtr<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelLayout::RGB24, 1);
        NiRefPtr<NiTexture> texture = NiSourceTexture::MakeFromPixels(pixels.Get()).Get();
        ready = texture != nullptr;
        if (ready) {
            source->m_kinds[texture.Get()] = 1;
        }
        NiTexturingProperty* texturing = new NiTexturingProperty;
        texturing->SetSlot(NiTexturingProperty::BASE, std::make_unique<NiTexturingSlot>(texture.Get(), 3, 1));
        NiRefPtr<NiPropertyTable> table = new NiPropertyTable;
        table->PutProperty(texturing);
        tables.push_back(table);
        textures.push_back(texture);
    }
    if (!ready) {
        state.SkipWithError("no pipeline");
    } else {
        auto frame = [&] {
            for (const NiRefPtr<NiPropertyTable>& table : tables) {
                pipeline->BuildPasses(table.Get(), nullptr, true, 1);
                while (pipeline->SetupNextPass()) {
                }
            }
        };
        frame();  // makes every surface once
        double seconds = 0.0;
        int64_t objects = 0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            frame();
            seconds += Seconds(std::chrono::steady_clock::now() - t0);
            objects += kObjects;
        }
        const double rate = seconds > 0.0 ? double(objects) / seconds : 0.0;
        state.counters["objects_per_s"] = rate;
        state.counters["of_aim"] = rate / kAim;
    }
    delete pipeline;
    source->Release();
    tables.clear();
    textures.clear();
    NiSourceTexture::SetPrecacheOnCreate(precache);
    delete renderer;
    DestroyWindow(window);
    PlatDrawReset();
}

}  // namespace

BENCHMARK(BM_BaseMapObjects)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
