// Geometry refresh: a 20,000-vertex indexed mesh (a 100 x 200 grid) moved every
// frame, its world vertices and normals refreshed and its model normals
// recomputed. Every iteration also copies the same arrays with memcpy (positions
// and normals into the world arrays, normals into a scratch block), the floor that
// any per-vertex pass is measured against in the same run. Reported: vertices per
// second of both and their ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "bench/BenchClock.h"
#include "engine/geometry/NiTriShape.h"

namespace {

constexpr uint16_t kColumns = 100;
constexpr uint16_t kRows = 200;
constexpr uint16_t kVertices = kColumns * kRows;
constexpr uint16_t kTriangles = 2 * (kColumns - 1) * (kRows - 1);

// A gently waved grid, so that the normals differ from vertex to vertex.
NiRefPtr<NiTriShape> MakeGrid()
{
    NiVec3* positions = new NiVec3[kVertices];
    for (uint16_t r = 0; r < kRows; ++r) {
        for (uint16_t c = 0; c < kColumns; ++c) {
            positions[r * kColumns + c] = NiVec3(float(c), float(r), 0.1f * float((c * 7 + r * 3) % 5));
        }
    }
    uint16_t* list = new uint16_t[3u * kTriangles];
    uint32_t k = 0;
    for (uint16_t r = 0; r + 1 < kRows; ++r) {
        for (uint16_t c = 0; c + 1 < kColumns; ++c) {
            const uint16_t v = uint16_t(r * kColumns + c);
            const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + kColumns + 1), v, uint16_t(v + kColumns + 1),
                                      uint16_t(v + kColumns)};
            for (uint16_t i : quad) {
                list[k++] = i;
            }
        }
    }
    NiRefPtr<NiTriShape> shape = new NiTriShape(kVertices, positions, new NiVec3[kVertices], nullptr, nullptr,
                                                kTriangles, list);
    shape->CalculateNormals();
    shape->KeepWorldVertices();
    shape->KeepWorldNormals();
    return shape;
}

void RefreshAndRecompute(benchmark::State& state)
{
    NiRefPtr<NiTriShape> shape = MakeGrid();
    auto worldVertices = std::make_unique<NiVec3[]>(kVertices);
    auto worldNormals = std::make_unique<NiVec3[]>(kVertices);
    auto scratchNormals = std::make_unique<NiVec3[]>(kVertices);
    const size_t bytes = size_t(kVertices) * sizeof(NiVec3);
    double geometrySeconds = 0.0;
    double copySeconds = 0.0;
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.01f;
        shape->SetLocalTranslate(NiVec3(x, 0.0f, 0.0f));
        double start = BenchThreadSeconds();
        shape->Tick(0.0f);  // the new world transform marks both world arrays stale
        shape->RefreshWorldVertices();
        shape->RefreshWorldNormals();
        shape->CalculateNormals();
        const double seconds = BenchThreadSeconds() - start;
        geometrySeconds += seconds;
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(shape->WorldVertices());
        benchmark::ClobberMemory();

        start = BenchThreadSeconds();
        std::memcpy(worldVertices.get(), shape->ModelVertices(), bytes);
        std::memcpy(worldNormals.get(), shape->ModelNormals(), bytes);
        std::memcpy(scratchNormals.get(), shape->ModelNormals(), bytes);
        copySeconds += BenchThreadSeconds() - start;
        benchmark::DoNotOptimize(scratchNormals.get());
        benchmark::ClobberMemory();
    }
    // The refresh must have moved the first vertex by the last translation.
    const NiVec3 d = shape->WorldVertices()[0].Subtract(shape->ModelVertices()[0]);
    if (std::abs(d.x - x) > 1e-3f) {
        state.SkipWithError("the world vertices did not follow the transform");
        return;
    }
    const double vertices = double(state.iterations()) * kVertices;
    state.counters["geometry_vertices_per_s"] = vertices / geometrySeconds;
    state.counters["memcpy_vertices_per_s"] = vertices / copySeconds;
    state.counters["geometry_vs_memcpy_time"] = geometrySeconds / copySeconds;
}

BENCHMARK(RefreshAndRecompute)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
