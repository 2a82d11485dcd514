// A frame of 1,000 lit shapes under unchanged states through the DirectX 7
// renderer on a device that draws nothing (the engine's own cost), beside the
// same frame through the silent recording renderer, in the same run.
// Counters: frames a second of each and their ratio (the renderer's rate over
// the recording renderer's; aimed at a third or more).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/core/NiDirectionalLight.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiXform.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/render/NiDX7Renderer.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"

namespace {

constexpr int kShapes = 1000;

// One set of shapes, places, material and light that both renderers draw, so the two timings
// differ only in the renderer.
struct Scene {
    NiRefPtr<NiPropertyTable> table = new NiPropertyTable;
    NiRefPtr<NiDirectionalLight> light = new NiDirectionalLight;
    NiRefPtr<NiEffectListSet> effects = new NiEffectListSet;
    std::vector<NiRefPtr<NiTriShapeData>> shapes;
    std::vector<NiXform> places;
    NiEnclosingSphere bound;

    Scene()
    {
        // The single material serves all the shapes, which keeps the states unchanged from draw to
        // draw.
        table->PutProperty(new NiMaterialProperty);
        effects->AddEffect(light.Get());
        for (int i = 0; i < kShapes; ++i) {
            // A small lit triangle with normals, its own data, in a grid in front of the camera.
            NiVec3* p = new NiVec3[3]{{0, 0, 0}, {0.05f, 0, 0}, {0, 0.05f, 0}};
            NiVec3* n = new NiVec3[3]{{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
            shapes.push_back(new NiTriShapeData(3, p, n, nullptr, nullptr, 1, new uint16_t[3]{0, 1, 2}));
            NiXform x;
            // Rows of 32, 0.06 apart: shape 999 is column 7, row 31, at (-0.58, 0.86). At depth 3
            // the frustum set in Frame reaches 3 units to each side, so the whole grid is in view
            // and nothing is spared by lying outside.
            x.m_kTranslate = NiVec3(-1.0f + 0.06f * float(i % 32), -1.0f + 0.06f * float(i / 32), 3.0f);
            places.push_back(x);
        }
    }

    // Takes the base class so that both renderers receive exactly the same calls. The property
    // table and effect lists are set once, before the loop, and taken away after EndFrame so that
    // they do not stay current between frames.
    void Frame(NiRenderer* renderer)
    {
        NiFrustum f;
        f.m_fLeft = -1.0f;
        f.m_fRight = 1.0f;
        f.m_fTop = 1.0f;
        f.m_fBottom = -1.0f;
        f.m_fNear = 1.0f;
        f.m_fFar = 10.0f;
        renderer->ClearPort(nullptr, NiRenderer::kClearColour | NiRenderer::kClearDepth);
        renderer->LoadCameraView(NiVec3(0, 0, 0), NiVec3(0, 0, 1), NiVec3(0, 1, 0), NiVec3(1, 0, 0), f, NiPort{});
        renderer->StartFrame(nullptr);
        renderer->SetCurrentPropertyTable(table.Get());
        renderer->SetCurrentEffectLists(effects.Get());
        for (int i = 0; i < kShapes; ++i) {
            renderer->DrawTriShape(shapes[size_t(i)].Get(), nullptr, places[size_t(i)], bound);
        }
        renderer->EndFrame();
        renderer->SetCurrentPropertyTable(nullptr);
        renderer->SetCurrentEffectLists(nullptr);
    }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times the two renderers in turn within each iteration, so a change in machine load falls on
// both.
void BM_ThousandLitShapesVersusRecording(benchmark::State& state)
{
    PlatDrawReset();
    // Must come before MakeRenderer, so that the device the renderer gets is one that draws
    // nothing.
    PlatD3DUseNullDevices(true);
    PlatWindowDesc w;
    w.width = 256;
    w.height = 256;
    w.headless = true;
    HWND window = PlatCreateWindow(w);
    NiDX7Renderer* dx7 = NiDX7Renderer::MakeRenderer(0, 0, 0, NiDX7Renderer::OPTION_ZBUFFER, window, nullptr, nullptr);
    if (dx7 == nullptr) {
        state.SkipWithError("no renderer");
        // Only the window exists at this point, so it is all there is to undo.
        DestroyWindow(window);
        return;
    }
    NiRefPtr<NiRecordingRenderer> recording = new NiRecordingRenderer;
    recording->SetSilent(true);
    Scene scene;
    scene.Frame(dx7);  // packs every buffer once
    double dx7Time = 0.0;
    double recordingTime = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scene.Frame(dx7);
        auto t1 = std::chrono::steady_clock::now();
        scene.Frame(recording.Get());
        auto t2 = std::chrono::steady_clock::now();
        dx7Time += Seconds(t1 - t0);
        recordingTime += Seconds(t2 - t1);
        ++frames;
    }
    // A total of zero seconds gives a rate of 0 instead of a division by zero; the ratio below is
    // guarded in the same way.
    const double dx7Rate = dx7Time > 0.0 ? double(frames) / dx7Time : 0.0;
    const double recordingRate = recordingTime > 0.0 ? double(frames) / recordingTime : 0.0;
    state.counters["renderer_fps"] = dx7Rate;
    state.counters["recording_fps"] = recordingRate;
    state.counters["ratio"] = recordingRate > 0.0 ? dx7Rate / recordingRate : 0.0;
    // The renderer was made on this window, so it goes first. The scene is a local and outlives
    // both renderers.
    delete dx7;
    recording = nullptr;
    DestroyWindow(window);
    PlatDrawReset();
}

}  // namespace

BENCHMARK(BM_ThousandLitShapesVersusRecording)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
