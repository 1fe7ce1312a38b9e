// The heightfield phase of a build: spline sampling plus the level loop
// (refinement, ten relaxation and smoothing sweeps per level), on the shared
// terrain fixture (150 height-line nodes of a ring and a wavy line each, about
// 50 site widths of line). Counters: samples and final nodes per side.
//
// Run: build/<dir>/bench/HeightfieldBench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/fixtures/TerrainFixture.h"
#include "engine/TerrainBuilder.h"
#include "platform/base/CallLog.h"
#include "platform/core/Interface.h"

namespace {

// Sampling and the level loop, as BuildSurface runs them.
void BM_SampleAndFit(benchmark::State& state) {
    const int it = static_cast<int>(state.range(0));
    CallLog::SetEnabled(false);
    TerrainFixtureOptions o;
    o.interations = it;
    TerrainFixture fx = BuildTerrainFixture(o);
    Interface* ip = GetCOREInterface();
    int samples = 0, side = 0;
    for (auto _ : state) {
        TerrainBuilder b;
        b.SampleSplines(fx.pb, it);
        b.FitHeightfield(it);
        benchmark::DoNotOptimize(b.heights.data());
        samples = b.sampleCount;
        side = b.n;
        state.PauseTiming();
        ip->ClearProgressCalls();
        state.ResumeTiming();
    }
    state.counters["samples"] = samples;
    state.counters["n"] = side;
    ReleaseTerrainFixture(fx);
}
BENCHMARK(BM_SampleAndFit)->Arg(8)->Arg(10)->Arg(11)->Unit(benchmark::kMillisecond);

// Sampling alone.
void BM_SampleSplines(benchmark::State& state) {
    const int it = static_cast<int>(state.range(0));
    CallLog::SetEnabled(false);
    TerrainFixtureOptions o;
    o.interations = it;
    TerrainFixture fx = BuildTerrainFixture(o);
    for (auto _ : state) {
        TerrainBuilder b;
        b.SampleSplines(fx.pb, it);
        benchmark::DoNotOptimize(b.samples.data());
    }
    ReleaseTerrainFixture(fx);
}
BENCHMARK(BM_SampleSplines)->Arg(10)->Unit(benchmark::kMillisecond);

// One relaxation sweep (four passes) of the last level of "Interations" 10:
// every second sample on the 1025 x 1025 grid.
void BM_RelaxGrid(benchmark::State& state) {
    CallLog::SetEnabled(false);
    TerrainBuilder b;
    BuildFixtureUpTo(TerrainFixtureOptions(), FixtureStage::Heightfield, b);
    for (auto _ : state) {
        b.RelaxGrid(2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4 * (b.sampleCount / 2));
}
BENCHMARK(BM_RelaxGrid)->Unit(benchmark::kMillisecond);

// One smoothing sweep over an n x n grid.
void BM_SmoothGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<float> h(static_cast<size_t>(n) * n);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<float>((i * 2654435761u) % 1000) * 0.01f;
    for (auto _ : state) {
        SmoothGrid(h.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * n * 8);
}
BENCHMARK(BM_SmoothGrid)->Arg(1025)->Arg(2049)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
