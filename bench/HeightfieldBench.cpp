// The heightfield phase of a build: spline sampling plus the level loop
// (refinement, ten relaxation and smoothing sweeps per level), on the shared
// terrain fixture (150 height-line nodes of a ring and a wavy line each, about
// 50 site widths of line). Counters: samples and final nodes per side.
//
// BM_SurfaceBuilding runs the whole "Surface Building" phase (SampleSplines and
// FitHeightfield) on the contour fixture (about 2,900 contour lines of a rough
// synthetic terrain, 320,000 points) at "Interations" 10 and 12, on one thread, on
// 8 and on all cores, and splits its time into counters (milliseconds): sample,
// refine, plan (the relaxation's planning, wherever it ran: on several threads
// the levels after the small ones are planned on the other members while the
// calling thread runs the small ones), relax (in-line planning included), smooth,
// and per level L relaxL and smoothL; speedup is the one-thread time over this
// run's, identical is 1 when the grid equals the one-thread run's bit for bit.
//
// Run: build/<dir>/bench/HeightfieldBench [--benchmark_filter=...]
//      HeightfieldBench --benchmark_filter=SurfaceBuilding --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/fixtures/BenchCounters.h"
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

// One contour scene at a time: the fixture owns the core interface's scene.
TerrainFixture& ContourScene(int it) {
    static std::unique_ptr<TerrainFixture> fx;
    static int built = -1;
    if (fx && built == it) return *fx;
    if (fx) ReleaseTerrainFixture(*fx);
    fx = std::make_unique<TerrainFixture>(BuildContourFixture(ContourLinesOptions(), it));
    built = it;
    return *fx;
}

void BM_SurfaceBuilding(benchmark::State& state) {
    const int it = static_cast<int>(state.range(0));
    const int threads = ThreadsArg(state.range(1));
    CallLog::SetEnabled(false);
    TerrainFixture& fx = ContourScene(it);
    Interface* ip = GetCOREInterface();
    static std::map<int, std::vector<float>> serialGrid;
    HeightfieldTimes sum;
    double total = 0.0;
    bool identical = true;
    int n = 0, samples = 0;
    for (auto _ : state) {
        TerrainBuilder b;
        b.threads = threads;
        HeightfieldTimes times;
        b.times = &times;
        const auto start = std::chrono::steady_clock::now();
        b.SampleSplines(fx.pb, it);
        b.FitHeightfield(it);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        n = b.n;
        samples = b.sampleCount;
        sum.sampling += times.sampling;
        sum.levels.resize(times.levels.size());
        for (size_t l = 0; l < times.levels.size(); ++l) {
            sum.levels[l].refine += times.levels[l].refine;
            sum.levels[l].plan += times.levels[l].plan;
            sum.levels[l].relax += times.levels[l].relax;
            sum.levels[l].smooth += times.levels[l].smooth;
        }
        if (threads == 1)
            serialGrid[it] = b.heights;
        else if (serialGrid.count(it))
            identical = identical && serialGrid[it].size() == b.heights.size() &&
                        std::memcmp(serialGrid[it].data(), b.heights.data(),
                                    b.heights.size() * sizeof(float)) == 0;
        ip->ClearProgressCalls();
        state.ResumeTiming();
    }
    const double runs =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    ReportThreadedRun(state, 1, it, threads, total / runs, identical, n);
    state.counters["samples"] = samples;
    double refine = 0.0, plan = 0.0, relax = 0.0, smooth = 0.0;
    for (size_t l = 0; l < sum.levels.size(); ++l) {
        const HeightfieldTimes::Level& t = sum.levels[l];
        refine += t.refine;
        plan += t.plan;
        relax += t.relax;
        smooth += t.smooth;
        state.counters["relax" + std::to_string(l)] = t.relax * 1e3 / runs;
        state.counters["smooth" + std::to_string(l)] = t.smooth * 1e3 / runs;
    }
    state.counters["sample"] = sum.sampling * 1e3 / runs;
    state.counters["refine"] = refine * 1e3 / runs;
    state.counters["plan"] = plan * 1e3 / runs;
    state.counters["relax"] = relax * 1e3 / runs;
    state.counters["smooth"] = smooth * 1e3 / runs;
}
BENCHMARK(BM_SurfaceBuilding)
    ->ArgsProduct({{10, 12}, {1, 8, 0}})
    ->ArgNames({"it", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
