// Patch tessellation: a bicubic rectangle at level 6 (4,225 vertices) and a cubic
// triangle at level 7 (8,385 vertices) rebuilt every iteration, with positions only
// and with normals and texture coordinates. Every iteration also runs a plain loop
// of the same Bernstein sums over the same grid into a ready array (positions
// only, no output arrays, no kernel table), the reference the patch's positions
// are measured against in the same run. Reported: vertices per second of both and
// the patch's share of the loop's rate (the aim is at least one half).
//
// The adaptive scheme is measured under a camera close to one corner of a waved
// bicubic rectangle (base level 2), beside the uniform scheme at the level whose
// vertex count is nearest the adaptive one, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/core/NiCamera.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/surface/NiBezierRectangle3.h"
#include "engine/surface/NiBezierTriangle3.h"

namespace {

// A patch given a waved control net, with or without normals and coordinates.
template <class T>
class BenchPatch : public T {
public:
    void Give(const std::vector<NiVec3>& net, bool attributes)
    {
        const uint16_t n = uint16_t(net.size());
        NiVec3* points = new NiVec3[n];
        NiVec2* textures = attributes ? new NiVec2[n] : nullptr;
        for (uint16_t k = 0; k < n; ++k) {
            points[k] = net[k];
            if (textures != nullptr) {
                textures[k] = NiVec2(net[k].x, net[k].y);
            }
        }
        if (attributes) {
            this->SetFlags(uint16_t(this->Flags() | NiBezierPatch::kNormalsWantedFlag));
        }
        this->SetOwnControlData(n, points, textures, nullptr);
    }
    void UseCamera(NiCamera* camera) { this->m_pkDisplayCamera = camera; }
    void SetCurvatureTolerance(float tolerance) { this->m_fCurvatureTolerance = tolerance; }
};

std::vector<NiVec3> RectangleNet()
{
    std::vector<NiVec3> net;
    for (int j = 0; j <= 3; ++j) {
        for (int i = 0; i <= 3; ++i) {
            net.emplace_back(float(i) / 3, float(j) / 3, 0.2f * float((i * 5 + j * 3) % 4));
        }
    }
    return net;
}

std::vector<NiVec3> TriangleNet()
{
    std::vector<NiVec3> net;
    for (int j = 0; j <= 3; ++j) {
        for (int i = 0; i + j <= 3; ++i) {
            net.emplace_back(float(i) / 3, float(j) / 3, 0.2f * float((i * 5 + j * 3) % 4));
        }
    }
    return net;
}

// The plain loops: the cubic Bernstein sums at every grid point, in the patch's order.
void PlainRectangle(const NiVec3* p, uint32_t level, NiVec3* out)
{
    const uint32_t cells = 1u << level;
    const float step = 1.0f / float(cells);
    uint32_t o = 0;
    for (uint32_t r = 0; r <= cells; ++r) {
        const float v = float(r) * step, sv = 1.0f - v;
        const float bv[4] = {sv * sv * sv, 3 * v * sv * sv, 3 * v * v * sv, v * v * v};
        for (uint32_t c = 0; c <= cells; ++c) {
            const float u = float(c) * step, su = 1.0f - u;
            const float bu[4] = {su * su * su, 3 * u * su * su, 3 * u * u * su, u * u * u};
            NiVec3 sum;
            for (uint32_t j = 0; j < 4; ++j) {
                for (uint32_t i = 0; i < 4; ++i) {
                    sum.AddInPlace(p[4 * j + i].Scale(bu[i] * bv[j]));
                }
            }
            out[o++] = sum;
        }
    }
}

void PlainTriangle(const NiVec3* p, uint32_t level, NiVec3* out)
{
    const uint32_t n = 1u << level;
    const float step = 1.0f / float(n);
    uint32_t o = 0;
    for (uint32_t r = 0; r <= n; ++r) {
        for (uint32_t c = 0; c <= n - r; ++c) {
            const float u = float(c) * step, v = float(r) * step, w = 1.0f - u - v;
            const float b[10] = {w * w * w,     3 * u * w * w, 3 * u * u * w, u * u * u,     3 * v * w * w,
                                 6 * u * v * w, 3 * u * u * v, 3 * v * v * w, 3 * u * v * v, v * v * v};
            NiVec3 sum;
            for (uint32_t k = 0; k < 10; ++k) {
                sum.AddInPlace(p[k].Scale(b[k]));
            }
            out[o++] = sum;
        }
    }
}

template <class T>
void Tessellate(benchmark::State& state, const std::vector<NiVec3>& net, uint8_t level, bool attributes,
                void (*plain)(const NiVec3*, uint32_t, NiVec3*))
{
    NiRefPtr<BenchPatch<T>> patch = new BenchPatch<T>;
    patch->Give(net, attributes);
    patch->Retessellate(level);
    const uint32_t vertices = patch->OutputVertexCount();
    auto out = std::make_unique<NiVec3[]>(vertices);
    double patchSeconds = 0.0;
    double loopSeconds = 0.0;
    for (auto _ : state) {
        double start = BenchThreadSeconds();
        patch->Retessellate(level);
        const double seconds = BenchThreadSeconds() - start;
        patchSeconds += seconds;
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(patch->OutputPositions());
        benchmark::ClobberMemory();

        start = BenchThreadSeconds();
        plain(net.data(), level, out.get());
        loopSeconds += BenchThreadSeconds() - start;
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    // Both must have evaluated the same surface.
    const NiVec3 d = patch->OutputPositions()[vertices / 2].Subtract(out[vertices / 2]);
    if (patch->OutputVertexCount() != vertices || d.SquaredLength() > 1e-8f) {
        state.SkipWithError("the patch and the plain loop disagree");
        return;
    }
    const double made = double(state.iterations()) * vertices;
    state.counters["patch_vertices_per_s"] = made / patchSeconds;
    state.counters["loop_vertices_per_s"] = made / loopSeconds;
    state.counters["patch_vs_loop_rate"] = loopSeconds / patchSeconds;
}

void Rectangle3Level6Positions(benchmark::State& state)
{
    Tessellate<NiBezierRectangle3>(state, RectangleNet(), 6, false, PlainRectangle);
}
void Rectangle3Level6NormalsTextures(benchmark::State& state)
{
    Tessellate<NiBezierRectangle3>(state, RectangleNet(), 6, true, PlainRectangle);
}
void Triangle3Level7Positions(benchmark::State& state)
{
    Tessellate<NiBezierTriangle3>(state, TriangleNet(), 7, false, PlainTriangle);
}
void Triangle3Level7NormalsTextures(benchmark::State& state)
{
    Tessellate<NiBezierTriangle3>(state, TriangleNet(), 7, true, PlainTriangle);
}

void Rectangle3AdaptiveUnderCamera(benchmark::State& state)
{
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = new NiCamera;
    camera->SetRenderer(renderer.Get());
    camera->SetLocalTranslate(NiVec3(0.1f, 0.1f, 0.75f));
    camera->ComputeWorldXform();
    camera->AimAt(NiVec3(0.1f, 0.1f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f));
    NiRefPtr<BenchPatch<NiBezierRectangle3>> adaptive = new BenchPatch<NiBezierRectangle3>;
    adaptive->Give(RectangleNet(), false);
    adaptive->UseCamera(camera.Get());
    // A tight tolerance, so that the view test decides most of the refinement.
    adaptive->SetCurvatureTolerance(0.001f);
    adaptive->SetFlags(uint16_t(adaptive->Flags() | NiBezierPatch::kAdaptiveFlag));
    const uint8_t base = 2;
    adaptive->Retessellate(base);
    const uint32_t adaptiveVertices = adaptive->OutputVertexCount();
    // The uniform level of the nearest vertex count.
    uint8_t level = 0;
    for (uint8_t l = 0; l <= 6; ++l) {
        const double count = double((1u << l) + 1) * double((1u << l) + 1);
        const double best = double((1u << level) + 1) * double((1u << level) + 1);
        if (std::abs(count - adaptiveVertices) < std::abs(best - adaptiveVertices)) {
            level = l;
        }
    }
    NiRefPtr<BenchPatch<NiBezierRectangle3>> uniform = new BenchPatch<NiBezierRectangle3>;
    uniform->Give(RectangleNet(), false);
    uniform->Retessellate(level);
    const uint32_t uniformVertices = uniform->OutputVertexCount();
    double adaptiveSeconds = 0.0;
    double uniformSeconds = 0.0;
    for (auto _ : state) {
        double start = BenchThreadSeconds();
        adaptive->Retessellate(base);
        const double seconds = BenchThreadSeconds() - start;
        adaptiveSeconds += seconds;
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(adaptive->OutputPositions());
        benchmark::ClobberMemory();

        start = BenchThreadSeconds();
        uniform->Retessellate(level);
        uniformSeconds += BenchThreadSeconds() - start;
        benchmark::DoNotOptimize(uniform->OutputPositions());
        benchmark::ClobberMemory();
    }
    if (adaptive->OutputVertexCount() != adaptiveVertices) {
        state.SkipWithError("the adaptive count changed between passes");
        return;
    }
    const double iterations = double(state.iterations());
    state.counters["adaptive_vertices"] = adaptiveVertices;
    state.counters["uniform_vertices"] = uniformVertices;
    state.counters["adaptive_vertices_per_s"] = iterations * adaptiveVertices / adaptiveSeconds;
    state.counters["uniform_vertices_per_s"] = iterations * uniformVertices / uniformSeconds;
    state.counters["adaptive_vs_uniform_rate"] =
        (adaptiveVertices / adaptiveSeconds) / (uniformVertices / uniformSeconds);
}

BENCHMARK(Rectangle3Level6Positions)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Rectangle3Level6NormalsTextures)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Triangle3Level7Positions)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Triangle3Level7NormalsTextures)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Rectangle3AdaptiveUnderCamera)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
