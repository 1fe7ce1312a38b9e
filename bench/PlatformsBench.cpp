// Platforms and slopes: the whole platform phase of a build (Init, the 200 entries,
// ApplyPlatforms, Release) and its sweep part alone (PropagateSlopes for one entry),
// at "Interations" 9, 10 and 11, on one thread, on 8 and on all cores.
//
//   PlatformsBench --benchmark_counters_tabular=true
//
// Fixture: the shared terrain scene with height lines, its two pads (a flat one and
// a tilted, rotated one) and the steep escarpment. The phase's grid is the build's
// (domain from the height lines, n = 2^it + 1); its heights are the fixture's ground
// function at the grid nodes, standing in for the fitted heightfield, which this
// phase only clamps.
//
// Counters: n (nodes per side); layerMB, the memory the layer holds (eight n*n
// grids); peakRssMB, the process's peak resident size so far (runs go from small to
// large grids, so it tracks the largest run up to that line); speedup, the one-thread
// time over this run's time for the same "Interations" (1 on the one-thread runs);
// identical, 1 when this run's envelopes equal the one-thread run's bit for bit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench/fixtures/BenchCounters.h"
#include "bench/fixtures/TerrainFixture.h"
#include "engine/LandParams.h"
#include "engine/PlatformLayer.h"
#include "engine/TerrainBuilder.h"
#include "platform/core/Interface.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

namespace {

struct Site {
    TerrainFixtureOptions options;
    TerrainFixture fixture;
    Point2 origin;
    float cell = 0.0f;
    int n = 0;
    int defaultId = 1;
    std::vector<float> heights;              // n*n ground heights
    std::vector<float> tmpUpper, tmpLower;   // the flat pad's rasterized scratch envelopes
    float upStep = 0.0f, downStep = 0.0f;
    std::vector<float> upper, lower;         // the phase's envelopes on one thread
};

// One site at a time: the fixture owns the core interface's scene.
Site& GetSite(int it) {
    static std::unique_ptr<Site> site;
    if (site && site->options.interations == it) return *site;
    if (site) ReleaseTerrainFixture(site->fixture);
    site = std::make_unique<Site>();
    Site& s = *site;
    s.options = PhaseBenchOptions(it);
    s.fixture = BuildTerrainFixture(s.options);

    TerrainBuilder builder;
    BuildFixtureUpTo(s.fixture, FixtureStage::Samples, builder);
    s.origin = builder.origin;
    s.n = (1 << it) + 1;
    s.cell = builder.extent;
    for (int i = 0; i < it; ++i) s.cell *= 0.5f;
    s.heights.resize(static_cast<size_t>(s.n) * s.n);
    for (int y = 0; y < s.n; ++y)
        for (int x = 0; x < s.n; ++x)
            s.heights[static_cast<size_t>(y) * s.n + x] =
                FixtureGround(s.origin.x + x * s.cell, s.origin.y + y * s.cell, s.options);

    // The flat pad rasterized, as PropagateSlopes finds it.
    PlatformLayer layer;
    layer.threads = 1;
    layer.Init(s.origin, s.cell, s.n, s.defaultId);
    std::fill(layer.tmpUpper.begin(), layer.tmpUpper.end(), 1e30f);
    std::fill(layer.tmpLower.begin(), layer.tmpLower.end(), -1e30f);
    layer.upStep = layer.downStep = s.cell;   // 45 degrees
    INode* pad = s.fixture.platformNodes.at(0);
    const ObjectState os = pad->EvalWorldState(0);
    Object* converted = os.obj->ConvertToType(0, triObjectClassID);
    layer.RasterizeMesh(static_cast<TriObject*>(converted)->GetMesh(), pad->GetObjectTM(0), 2);
    if (converted != os.obj) converted->DeleteThis();
    s.tmpUpper = layer.tmpUpper;
    s.tmpLower = layer.tmpLower;
    s.upStep = layer.upStep;
    s.downStep = layer.downStep;
    layer.Release();
    return s;
}

void Report(benchmark::State& state, int kind, int it, int threads, double seconds, bool identical, int n) {
    ReportThreadedRun(state, kind, it, threads, seconds, identical, n);
    state.counters["layerMB"] = 8.0 * n * n * 4 / (1024.0 * 1024.0);
}

void BM_PlatformPhase(benchmark::State& state) {
    const int it = static_cast<int>(state.range(0));
    const int threads = ThreadsArg(state.range(1));
    Site& s = GetSite(it);
    Interface* ip = GetCOREInterface();
    std::vector<float> heights;
    std::vector<std::int32_t> ids;
    bool identical = true;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        heights = s.heights;
        ids.assign(heights.size(), s.defaultId);
        ip->ClearProgressCalls();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        PlatformLayer layer;
        layer.threads = threads;
        layer.Init(s.origin, s.cell, s.n, s.defaultId);
        for (int i = 0; i < kListSlots; ++i) layer.BuildPlatform(s.fixture.pb, i);
        layer.ApplyPlatforms(heights.data(), ids.data());
        state.PauseTiming();
        if (threads == 1) {
            s.upper = layer.upper;
            s.lower = layer.lower;
        } else {
            identical = identical && layer.upper.size() == s.upper.size() &&
                        std::memcmp(layer.upper.data(), s.upper.data(), s.upper.size() * sizeof(float)) == 0 &&
                        std::memcmp(layer.lower.data(), s.lower.data(), s.lower.size() * sizeof(float)) == 0;
        }
        state.ResumeTiming();
        layer.Release();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(heights.data());
    }
    Report(state, 0, it, threads, total / state.iterations(), identical, s.n);
}

void BM_SlopeSweeps(benchmark::State& state) {
    const int it = static_cast<int>(state.range(0));
    const int threads = ThreadsArg(state.range(1));
    Site& s = GetSite(it);
    Interface* ip = GetCOREInterface();
    PlatformLayer layer;
    layer.threads = threads;
    layer.Init(s.origin, s.cell, s.n, s.defaultId);
    layer.upStep = s.upStep;
    layer.downStep = s.downStep;
    static std::map<int, std::pair<std::vector<float>, std::vector<float>>> serialResult;
    bool identical = true;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        layer.tmpUpper = s.tmpUpper;
        layer.tmpLower = s.tmpLower;
        ip->ClearProgressCalls();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        layer.PropagateSlopes();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(layer.tmpUpper.data());
    }
    if (threads == 1) {
        serialResult[it] = {layer.tmpUpper, layer.tmpLower};
    } else {
        const auto& ref = serialResult[it];
        identical = ref.first.size() == layer.tmpUpper.size() &&
                    std::memcmp(ref.first.data(), layer.tmpUpper.data(), ref.first.size() * sizeof(float)) == 0 &&
                    std::memcmp(ref.second.data(), layer.tmpLower.data(), ref.second.size() * sizeof(float)) == 0;
    }
    layer.Release();
    Report(state, 1, it, threads, total / state.iterations(), identical, s.n);
}

BENCHMARK(BM_SlopeSweeps)->Apply(ThreadedPhaseArgs);
BENCHMARK(BM_PlatformPhase)->Apply(ThreadedPhaseArgs);

}  // namespace

BENCHMARK_MAIN();
