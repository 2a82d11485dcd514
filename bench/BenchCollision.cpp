// Collision by box trees against the brute-force loops they stand in for, in the
// same run. Probe: two equal waved 5,000-triangle grids (50 x 50 squares), one
// 0.05 above the other, so that their boxes meet far down but no triangles do; the
// trees (depths -1, down to the leaves) against all 25 million triangle pairs.
// Pick: a waved 20,000-triangle grid (100 x 100 squares) picked by downward rays
// spread over it, by tree against the loop over every triangle. Reported: queries
// per second of each and the speed-ups.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/BenchClock.h"
#include "engine/core/NiCollision.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/tests/NiCollisionTestSupport.h"

namespace {

// A grid of squares x squares unit squares at height z, waved by 0 to 0.4.
NiRefPtr<NiTriShape> MakeWavedGrid(uint16_t squares, float z)
{
    const uint16_t side = uint16_t(squares + 1);
    const uint32_t vertices = uint32_t(side) * side;
    auto* positions = new NiVec3[vertices];
    for (uint32_t r = 0; r < side; ++r) {
        for (uint32_t c = 0; c < side; ++c) {
            positions[r * side + c] = NiVec3(float(c), float(r), z + 0.1f * float((c * 7 + r * 3) % 5));
        }
    }
    const uint32_t triangles = 2u * squares * squares;
    auto* list = new uint16_t[3 * triangles];
    uint32_t k = 0;
    for (uint32_t r = 0; r < squares; ++r) {
        for (uint32_t c = 0; c < squares; ++c) {
            const uint16_t v = uint16_t(r * side + c);
            for (uint16_t i : {v, uint16_t(v + 1), uint16_t(v + side + 1), v, uint16_t(v + side + 1),
                               uint16_t(v + side)}) {
                list[k++] = i;
            }
        }
    }
    NiRefPtr<NiTriShape> shape =
        new NiTriShape(uint16_t(vertices), positions, nullptr, nullptr, nullptr, uint16_t(triangles), list);
    shape->Tick(0.0f);
    return shape;
}


void ProbeTreesAgainstPairs(benchmark::State& state)
{
    NiRefPtr<NiTriShape> a = MakeWavedGrid(50, 0.0f);
    NiRefPtr<NiTriShape> b = MakeWavedGrid(50, 0.05f);
    ProbeInMode(a.Get(), b.Get(), NiAVObject::USE_OBBS);  // builds the trees outside the timing
    double treeSeconds = 0.0;
    double pairSeconds = 0.0;
    int64_t treeQueries = 0;
    bool treeAnswer = false;
    for (auto _ : state) {
        double start = BenchThreadSeconds();
        // Many tree probes per pair probe, so both times are well above the clock's grain.
        for (int i = 0; i < 100; ++i) {
            treeAnswer = ProbeInMode(a.Get(), b.Get(), NiAVObject::USE_OBBS);
            benchmark::DoNotOptimize(treeAnswer);
        }
        treeSeconds += BenchThreadSeconds() - start;
        treeQueries += 100;
        start = BenchThreadSeconds();
        const bool pairs = ProbeInMode(a.Get(), b.Get(), NiAVObject::USE_TRIANGLES);
        const double seconds = BenchThreadSeconds() - start;
        pairSeconds += seconds;
        state.SetIterationTime(seconds);
        if (pairs) {
            state.SkipWithError("the grids were meant not to touch");
            return;
        }
    }
    const double pairQueries = double(state.iterations());
    state.counters["tree_probes_per_s"] = double(treeQueries) / treeSeconds;
    state.counters["pair_probes_per_s"] = pairQueries / pairSeconds;
    // A tree answers from leaf boxes, which may meet where the triangles do not (1).
    state.counters["tree_answer"] = treeAnswer ? 1.0 : 0.0;
    state.counters["tree_speedup"] = (double(treeQueries) / treeSeconds) / (pairQueries / pairSeconds);
}

void PickTreeAgainstLoop(benchmark::State& state)
{
    NiRefPtr<NiTriShape> mesh = MakeWavedGrid(100, 0.0f);
    mesh->StoreCollideMode(NiAVObject::USE_OBBS);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> over(0.5f, 99.5f);
    std::vector<NiVec3> origins(256);
    for (NiVec3& o : origins) {
        o = NiVec3(over(random), over(random), 10.0f);
    }
    const NiVec3 down(0.0f, 0.0f, -1.0f);
    NiPickQuery query;
    query.intersectionKind = 1;
    double treeSeconds = 0.0;
    double loopSeconds = 0.0;
    int64_t picks = 0;
    size_t treeHits = 0;
    size_t loopHits = 0;
    for (auto _ : state) {
        const double loopBefore = loopSeconds;
        for (const NiVec3& o : origins) {
            query.useBoxTree = 1;
            double start = BenchThreadSeconds();
            mesh->PickWithRay(o, down, query);
            treeSeconds += BenchThreadSeconds() - start;
            treeHits += query.results.Count();
            query.ClearResults();
            query.useBoxTree = 0;
            start = BenchThreadSeconds();
            mesh->PickWithRay(o, down, query);
            loopSeconds += BenchThreadSeconds() - start;
            loopHits += query.results.Count();
            query.ClearResults();
        }
        picks += int64_t(origins.size());
        state.SetIterationTime(loopSeconds - loopBefore);
    }
    if (treeHits != loopHits) {
        state.SkipWithError("the tree and the loop found different hits");
        return;
    }
    state.counters["tree_picks_per_s"] = double(picks) / treeSeconds;
    state.counters["loop_picks_per_s"] = double(picks) / loopSeconds;
    state.counters["tree_speedup"] = loopSeconds / treeSeconds;
}

BENCHMARK(ProbeTreesAgainstPairs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PickTreeAgainstLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
