// The whole surface build (BuildSurface: spline sampling, heightfield, platforms,
// size field, advancing front and votes) at "Interations" 9, 10 and 11, on one
// thread, on 8 and on all cores.
//
//   BuildSurfaceBench --benchmark_counters_tabular=true
//
// Fixture: the shared terrain scene with height lines, its two pads and the steep
// escarpment (BM_BuildSurface); the contour fixture, some 2,900 contour lines of a
// rough synthetic terrain (BM_BuildSurfaceContours).
//
// Counters: n (nodes per side); triangles and vertices of the generator's mesh;
// arraysMB, what the builder holds at the end (heights, ids, size field and the
// generator's arrays at their capacity); peakRssMB, the process's peak resident
// size so far (runs go from small to large grids, so it tracks the largest run up
// to that line); speedup, the one-thread time over this run's for the same
// "Interations"; identical, 1 when this run's mesh equals the one-thread run's bit
// for bit; consistent, 1 when the mesh passes CheckConsistency.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/fixtures/BenchCounters.h"
#include "bench/fixtures/TerrainFixture.h"
#include "engine/TerrainBuilder.h"
#include "platform/core/Interface.h"

namespace {

// One scene at a time (the fixture owns the core interface's scene): the terrain
// scene (kind 0) or the contour fixture (kind 1) at "Interations" it.
TerrainFixture& GetScene(int kind, int it) {
    static std::unique_ptr<TerrainFixture> fx;
    static std::pair<int, int> built{-1, -1};
    if (fx && built == std::make_pair(kind, it)) return *fx;
    if (fx) ReleaseTerrainFixture(*fx);
    fx = std::make_unique<TerrainFixture>(kind == 0 ? BuildTerrainFixture(PhaseBenchOptions(it))
                                                    : BuildContourFixture(ContourLinesOptions(), it));
    built = {kind, it};
    return *fx;
}

struct Mesh {
    std::vector<GenVertex> vertices;
    std::vector<GenTriangle> triangles;
};

bool SameMesh(const TerrainBuilder& b, const Mesh& m) {
    if (static_cast<size_t>(b.vertexCount) != m.vertices.size() ||
        static_cast<size_t>(b.triangleCount) != m.triangles.size())
        return false;
    for (int v = 0; v < b.vertexCount; ++v) {
        const GenVertex &a = b.vertices[v], &c = m.vertices[v];
        if (std::memcmp(&a.pos, &c.pos, sizeof a.pos) != 0 || a.triCount != c.triCount || a.active != c.active ||
            std::memcmp(a.tris, c.tris, sizeof(int) * a.triCount) != 0)
            return false;
    }
    return std::memcmp(b.triangles.data(), m.triangles.data(), m.triangles.size() * sizeof(GenTriangle)) == 0;
}

void RunBuildSurface(benchmark::State& state, int kind) {
    const int it = static_cast<int>(state.range(0));
    const int threads = ThreadsArg(state.range(1));
    IParamBlock2* pb = GetScene(kind, it).pb;
    static std::map<std::pair<int, int>, Mesh> serialMesh;
    Interface* ip = GetCOREInterface();
    bool identical = true, consistent = true;
    double total = 0.0, arraysMB = 0.0;
    int n = 0, triangles = 0, vertices = 0;
    for (auto _ : state) {
        ip->ClearProgressCalls();
        TerrainBuilder b;
        b.threads = threads;
        const auto start = std::chrono::steady_clock::now();
        bool ok = b.BuildSurface(pb);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("BuildSurface failed");
            break;
        }
        n = b.n;
        triangles = b.triangleCount;
        vertices = b.vertexCount;
        arraysMB = (b.heights.size() * sizeof(float) + b.ids.size() * sizeof(std::int32_t) +
                    b.sizeField.size() * sizeof(Matrix2x2) + b.vertices.size() * sizeof(GenVertex) +
                    b.triangles.size() * sizeof(GenTriangle)) /
                   (1024.0 * 1024.0);
        std::string why;
        if (!b.CheckConsistency(&why)) {
            consistent = false;
            std::fprintf(stderr, "it %d, %d threads: %s\n", it, threads, why.c_str());
        }
        if (threads == 1) {
            Mesh& m = serialMesh[{kind, it}];
            m.vertices.assign(b.vertices.begin(), b.vertices.begin() + b.vertexCount);
            m.triangles.assign(b.triangles.begin(), b.triangles.begin() + b.triangleCount);
        } else if (serialMesh.count({kind, it})) {
            identical = identical && SameMesh(b, serialMesh[{kind, it}]);
        }
        state.ResumeTiming();
    }
    const double seconds = total / std::max<benchmark::IterationCount>(1, state.iterations());
    ReportThreadedRun(state, kind, it, threads, seconds, identical, n);
    state.counters["triangles"] = triangles;
    state.counters["vertices"] = vertices;
    state.counters["arraysMB"] = arraysMB;
    state.counters["consistent"] = consistent ? 1 : 0;
}

void BM_BuildSurface(benchmark::State& state) { RunBuildSurface(state, 0); }
void BM_BuildSurfaceContours(benchmark::State& state) { RunBuildSurface(state, 1); }

BENCHMARK(BM_BuildSurface)->Apply(ThreadedPhaseArgs);
BENCHMARK(BM_BuildSurfaceContours)->Apply(ThreadedPhaseArgs);

}  // namespace

BENCHMARK_MAIN();
