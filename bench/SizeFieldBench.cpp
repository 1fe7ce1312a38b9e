// The size field: the whole phase (BuildSizeField: curvature metrics, 32 growth
// limits, the frames) and one growth limit alone (LimitGrowth, eight sweeps), at
// "Interations" 9, 10 and 11, on one thread, on 8 and on all cores.
//
//   SizeFieldBench --benchmark_counters_tabular=true
//
// Fixture: the shared terrain scene with height lines, its two pads and the steep
// escarpment, built once per "Interations" up to its final heightfield; the phase
// then runs again and again on copies of that heightfield.
//
// Counters: n (nodes per side); phaseMB, the phase's arrays (the field, the metric
// array and the size array); peakRssMB, the process's peak resident size so far;
// speedup, the one-thread time over this run's for the same "Interations";
// identical, 1 when this run's result equals the one-thread run's bit for bit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/fixtures/BenchCounters.h"
#include "bench/fixtures/TerrainFixture.h"
#include "engine/SizeField.h"
#include "engine/TerrainBuilder.h"
#include "platform/core/Interface.h"

namespace {

struct Site {
    int it = 0;
    int n = 0;
    float cell = 0.0f;
    Point2 origin;
    std::vector<float> heights;       // the build's final heightfield
    std::vector<float> sizes;         // one direction's wanted lengths before the limit
    std::vector<Matrix2x2> field;     // the one-thread field
    std::vector<float> limited;       // the one-thread growth limit of `sizes`
};

Site& GetSite(int it) {
    static std::unique_ptr<Site> site;
    if (site && site->it == it) return *site;
    site = std::make_unique<Site>();
    Site& s = *site;
    s.it = it;
    TerrainBuilder b;
    BuildFixtureUpTo(PhaseBenchOptions(it), FixtureStage::Surface, b);
    s.n = b.n;
    s.cell = b.cell;
    s.origin = b.origin;
    s.heights = b.heights;
    // The wanted lengths along the direction pi / 4, as one pass of the phase
    // hands them to the growth limit.
    std::vector<Matrix2x2> M(static_cast<size_t>(s.n) * s.n);
    float r = s.n * s.cell * 0.1f;
    std::fill(M.begin(), M.end(), Matrix2x2(Point2(1.0f / r, 0.0f), Point2(0.0f, 1.0f / r)));
    for (int y = 1; y + 1 < s.n; ++y)
        for (int x = 1; x + 1 < s.n; ++x) b.CurvatureMetric(x, y, M[static_cast<size_t>(y) * s.n + x]);
    Point2 d(0.70710677f, 0.70710677f);
    s.sizes.resize(M.size());
    for (size_t i = 0; i < M.size(); ++i) {
        float len = M[i].RowCombination(d).Length();
        s.sizes[i] = len > 0.0f ? 1.0f / len : INFINITY;
    }
    return s;
}

void Report(benchmark::State& state, int kind, int it, int threads, double seconds, bool identical, int n) {
    ReportThreadedRun(state, kind, it, threads, seconds, identical, n);
    state.counters["phaseMB"] = (kind == 0 ? 36.0 : 4.0) * n * n / (1024.0 * 1024.0);
}

void BM_BuildSizeField(benchmark::State& state) {
    const int it = static_cast<int>(state.range(0));
    const int threads = ThreadsArg(state.range(1));
    Site& s = GetSite(it);
    Interface* ip = GetCOREInterface();
    TerrainBuilder b;
    b.n = s.n;
    b.cell = s.cell;
    b.origin = s.origin;
    b.heights = s.heights;
    b.threads = threads;
    double total = 0.0;
    for (auto _ : state) {
        ip->ClearProgressCalls();
        const auto start = std::chrono::steady_clock::now();
        b.BuildSizeField();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(b.sizeField.data());
    }
    bool identical = true;
    if (threads == 1)
        s.field = b.sizeField;
    else
        identical = s.field.size() == b.sizeField.size() &&
                    std::memcmp(s.field.data(), b.sizeField.data(), s.field.size() * sizeof(Matrix2x2)) == 0;
    Report(state, 0, it, threads, total / state.iterations(), identical, s.n);
}

void BM_LimitGrowth(benchmark::State& state) {
    const int it = static_cast<int>(state.range(0));
    const int threads = ThreadsArg(state.range(1));
    Site& s = GetSite(it);
    std::vector<float> S;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        S = s.sizes;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        LimitGrowth(s.n, s.cell * 0.3f, S.data(), threads);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(S.data());
    }
    bool identical = true;
    if (threads == 1)
        s.limited = S;
    else
        identical = S.size() == s.limited.size() && std::memcmp(S.data(), s.limited.data(), S.size() * sizeof(float)) == 0;
    Report(state, 1, it, threads, total / state.iterations(), identical, s.n);
}

BENCHMARK(BM_BuildSizeField)->Apply(ThreadedPhaseArgs);
BENCHMARK(BM_LimitGrowth)->Apply(ThreadedPhaseArgs);

}  // namespace

BENCHMARK_MAIN();
