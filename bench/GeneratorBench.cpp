// The advancing-front mesh generator (InitGenerator, FrontStep until the front
// ends, two VoteTriangleIds passes) on the size field of a real build at
// "Interations" 9, 10 and 11, and on uniform fields fine enough to make hundreds
// of thousands of triangles. The generator runs on one thread.
//
//   GeneratorBench --benchmark_counters_tabular=true
//
// Fixture: the shared terrain scene with height lines, its two pads and the steep
// escarpment, built once per "Interations" up to its size field; the uniform runs
// use the same grid with one isotropic frame of `edge` cells everywhere.
//
// Counters: n (nodes per side); triangles and vertices made; items_per_second,
// triangles per second; arraysMB, the generator's arrays at their final capacity;
// peakRssMB, the process's peak resident size so far; consistent, 1 when the mesh
// passes CheckConsistency; unlisted, the uses of a vertex by a triangle that its
// list lacks (a vertex lists at most 17 triangles as they are made).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/fixtures/BenchCounters.h"
#include "bench/fixtures/TerrainFixture.h"
#include "engine/TerrainBuilder.h"

namespace {

struct Site {
    int it = 0;
    int n = 0;
    float cell = 0.0f;
    Point2 origin;
    int defaultId = 1;
    std::vector<std::int32_t> ids;
    std::vector<Matrix2x2> sizeField;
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
    s.defaultId = b.defaultId;
    s.ids = b.ids;
    s.sizeField = b.sizeField;
    return s;
}

// Gives b the site's grid and ids, as the generator finds them after the size
// field; the size field is the caller's.
void StartFrom(const Site& s, TerrainBuilder& b) {
    b.n = s.n;
    b.cell = s.cell;
    b.origin = s.origin;
    b.defaultId = s.defaultId;
    b.ids = s.ids;
}

// Uses of vertices by triangles that the vertices' lists lack.
int UnlistedUses(const TerrainBuilder& b) {
    std::vector<int> uses(b.vertexCount, 0);
    for (int t = 0; t < b.triangleCount; ++t) {
        ++uses[b.triangles[t].v0];
        ++uses[b.triangles[t].v1];
        ++uses[b.triangles[t].v2];
    }
    int missing = 0;
    for (int v = 0; v < b.vertexCount; ++v) {
        int listed = 0;
        for (int j = 0; j < b.vertices[v].triCount; ++j) listed += b.triangles[b.vertices[v].tris[j]].NextVertex(v) >= 0;
        missing += std::max(0, uses[v] - listed);
    }
    return missing;
}

void RunFront(benchmark::State& state, TerrainBuilder& b) {
    bool consistent = true;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.InitGenerator();
        while (b.FrontStep()) {
        }
        b.VoteTriangleIds();
        b.VoteTriangleIds();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        std::string why;
        if (!b.CheckConsistency(&why)) {
            consistent = false;
            std::fprintf(stderr, "n %d: %s\n", b.n, why.c_str());
        }
        state.ResumeTiming();
    }
    const double seconds = total / std::max<benchmark::IterationCount>(1, state.iterations());
    state.counters["n"] = b.n;
    state.counters["triangles"] = b.triangleCount;
    state.counters["vertices"] = b.vertexCount;
    state.counters["items_per_second"] = b.triangleCount / seconds;
    state.counters["arraysMB"] =
        (b.vertices.size() * sizeof(GenVertex) + b.triangles.size() * sizeof(GenTriangle)) / (1024.0 * 1024.0);
    state.counters["peakRssMB"] = PeakRssMB();
    state.counters["consistent"] = consistent ? 1 : 0;
    state.counters["unlisted"] = UnlistedUses(b);
}

// The front on the build's own size field.
void BM_GeneratorOnBuild(benchmark::State& state) {
    Site& s = GetSite(static_cast<int>(state.range(0)));
    TerrainBuilder b;
    StartFrom(s, b);
    b.sizeField = s.sizeField;
    RunFront(state, b);
}

// The front on one isotropic frame of `edge` cells over the build's grid.
void BM_GeneratorUniform(benchmark::State& state) {
    Site& s = GetSite(10);
    const float edge = static_cast<float>(state.range(0));
    TerrainBuilder b;
    StartFrom(s, b);
    const float h = edge * s.cell;
    b.sizeField.assign(s.sizeField.size(), Matrix2x2(Point2(h, 0.0f), Point2(0.0f, h)));
    RunFront(state, b);
}

BENCHMARK(BM_GeneratorOnBuild)->ArgName("it")->Arg(9)->Arg(10)->Arg(11)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GeneratorUniform)->ArgName("edge")->Arg(8)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
