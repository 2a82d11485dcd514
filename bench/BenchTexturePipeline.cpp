// Pass building and stage set-up of 1,000 base-map objects, each with its
// own property table and texture, through the texture pipeline beside a
// renderer on the headless Direct3D stand-in. The texture source answers
// from a table and hands out one surface per texture, so what is timed is
// the pipeline's own work and the device calls it cannot skip. Counters:
// objects a second and that rate over the aim of 2 million a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/render/NiDX7PixelFormat.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/NiDX7TextureSource.h"
#include "engine/render/NiSourceTexture.h"
#include "platform/DxD3DGL.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"

namespace {

constexpr int kObjects = 1000;
constexpr double kAim = 2.0e6;

class TableSource : public NiDX7TextureSource {
public:
    explicit TableSource(NiDX7Renderer* renderer) : m_renderer(renderer) {}
    ~TableSource() override
    {
        for (auto& [texture, surface] : m_surfaces) {
            surface->Release();
        }
    }
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        const uint32_t left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    uint32_t LayoutIndexOf(NiTexture* texture) override { return m_surfaces.count(texture) != 0 ? 1 : NO_LAYOUT; }
    IDirectDrawSurface7* FetchSurface(int32_t, NiTexture* texture, NiRefPtr<NiTexture>& holder, bool& changed,
                                      bool& mipmapped) override
    {
        changed = holder.Get() != texture;
        holder = texture;
        mipmapped = false;
        auto it = m_surfaces.find(texture);
        return it != m_surfaces.end() ? it->second : nullptr;
    }
    IDirectDrawSurface7* MakeProbeSurface(uint32_t, int32_t) override { return nullptr; }

    bool Add(NiTexture* texture)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwWidth = desc.dwHeight = 16;
        NiDX7DDPFFromPixelLayout(*m_renderer->DefaultTextureFormat(), &desc.ddpfPixelFormat);
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface7* surface = nullptr;
        if (FAILED(m_renderer->DirectDrawObject()->CreateSurface(&desc, &surface, nullptr))) {
            return false;
        }
        m_surfaces[texture] = surface;
        return true;
    }

private:
    NiDX7Renderer* m_renderer;
    uint32_t m_refs = 1;
    std::unordered_map<NiTexture*, IDirectDrawSurface7*> m_surfaces;
};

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
    TableSource* source = new TableSource(renderer);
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
        ready = texture != nullptr && source->Add(texture.Get());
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
        double seconds = 0.0;
        int64_t objects = 0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            for (const NiRefPtr<NiPropertyTable>& table : tables) {
                pipeline->BuildPasses(table.Get(), nullptr, true, 1);
                while (pipeline->SetupNextPass()) {
                }
            }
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
