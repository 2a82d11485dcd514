// Sorting a frame's deferred objects: 200 objects in front of a camera go through
// the cluster sorter (boxes, the three sweeps, pairwise order inside clusters,
// the iteration that hands them out and the release of the items) once scattered
// over the view, so that they fall into many small clusters, and once all
// overlapping, so that one cluster takes the precedence sort over every pair.
// Every iteration also sorts the same 200 depths with std::sort, the reference the
// sorter's throughput is read against on the same machine in the same moment.
// Throughputs are objects per second of the thread's processor time; the
// allocations counted are those of the timed sorts after one warm-up frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/BenchAllocCounter.h"
#include "bench/BenchClock.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiClusterSorter.h"

namespace {

constexpr uint32_t kObjects = 200;

class BenchObject : public NiAVObject {
public:
    explicit BenchObject(const NiEnclosingSphere& bound) { m_kWorldBound = bound; }
};

struct Frame {
    explicit Frame(bool overlapping)
    {
        NiFrustum frustum;
        frustum.m_fNear = 1.0f;
        frustum.m_fFar = 100.0f;
        camera = new NiCamera(frustum, NiPort());
        sorter.SetCamera(camera.Get());
        // A fixed sequence, so every run sorts the same frame.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (uint32_t i = 0; i < kObjects; ++i) {
            // The camera looks along +x from the origin.
            const float depth = overlapping ? 50.0f + next() : 2.0f + 95.0f * next();
            const float spread = overlapping ? 0.5f : 0.4f * depth;
            const NiVec3 centre(depth, (next() - 0.5f) * spread, (next() - 0.5f) * spread);
            objects.push_back(new BenchObject(NiEnclosingSphere(centre, overlapping ? 5.0f : 0.2f)));
            list.AddTail(objects.back().Get());
            depths.push_back(depth);
        }
        sorted.resize(depths.size());
    }

    // One frame's sort; the object handed out last, so nothing is optimised away.
    NiAVObject* Sort()
    {
        sorter.Sort(list);
        sorter.StartIteration();
        NiAVObject* last = nullptr;
        while (NiAVObject* o = sorter.Next()) {
            last = o;
        }
        sorter.ReleaseItems();
        return last;
    }

    NiRefPtr<NiCamera> camera;
    NiClusterSorter sorter;
    std::vector<NiRefPtr<NiAVObject>> objects;
    PooledList<NiAVObject> list{2};
    std::vector<float> depths;
    std::vector<float> sorted;
};

void SortObjects(benchmark::State& state, bool overlapping)
{
    Frame frame(overlapping);
    benchmark::DoNotOptimize(frame.Sort());  // warm: arrays, matrix and item pool grown
    const uint64_t comparesBefore = frame.sorter.CompareCount();
    double sorterSeconds = 0.0;
    double referenceSeconds = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t allocationsBefore = BenchAllocationCount();
        double start = BenchThreadSeconds();
        benchmark::DoNotOptimize(frame.Sort());
        const double seconds = BenchThreadSeconds() - start;
        allocations += BenchAllocationCount() - allocationsBefore;
        sorterSeconds += seconds;
        state.SetIterationTime(seconds);

        start = BenchThreadSeconds();
        std::copy(frame.depths.begin(), frame.depths.end(), frame.sorted.begin());
        std::sort(frame.sorted.begin(), frame.sorted.end());
        benchmark::DoNotOptimize(frame.sorted.data());
        referenceSeconds += BenchThreadSeconds() - start;
    }
    const double objects = double(kObjects) * double(state.iterations());
    state.counters["objects"] = kObjects;
    state.counters["compares_per_frame"] =
        double(frame.sorter.CompareCount() - comparesBefore) / double(state.iterations());
    state.counters["allocations_warm"] = double(allocations);
    state.counters["sorter_objects_per_s"] = objects / sorterSeconds;
    state.counters["std_sort_objects_per_s"] = objects / referenceSeconds;
    state.counters["sorter_vs_std_sort"] = referenceSeconds / sorterSeconds;
}

void Scattered(benchmark::State& state)
{
    SortObjects(state, false);
}

void AllOverlapping(benchmark::State& state)
{
    SortObjects(state, true);
}

BENCHMARK(Scattered)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AllOverlapping)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
