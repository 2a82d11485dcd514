// The frame profiler's cost: one BeginSample/EndSample pair beside two bare
// reads of the high-resolution timer it reads, in the same run. The goal is a
// pair at most twice the cost of the two reads, with no allocation.
#include <benchmark/benchmark.h>

#include "bench/BenchAllocCounter.h"
#include "foundation/BUtlHiResTimer.h"
#include "foundation/FrameProfiler.h"

namespace {

void BM_BeginEndSample(benchmark::State& state)
{
    FrameProfiler profiler;
    profiler.Init(1);
    profiler.BeginFrame();
    const uint32_t category = profiler.GetCategoryIndex(FrameProfiler::kSound);
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) {
        profiler.BeginSample(0, category);
        profiler.EndSample(0, category);
    }
    state.counters["allocations"] = double(BenchAllocationCount() - before);
    benchmark::DoNotOptimize(profiler.GetBar(0).entries[category].frameMs);
}

void BM_TwoTimerReads(benchmark::State& state)
{
    BUtlHiResTimer timer;
    double sum = 0.0;
    for (auto _ : state) {
        sum += timer.GetElapsedMs();
        sum += timer.GetElapsedMs();
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_BeginEndSample);
BENCHMARK(BM_TwoTimerReads);

}  // namespace

BENCHMARK_MAIN();
