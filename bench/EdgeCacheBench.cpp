// Edge cache: nearest-edge queries per second on a jittered grid mesh of 21,170
// segments (every visible edge qualifies), "Distance" 3 edge lengths, "c_mult" 2,
// shading points on the surface; alone, with the per-thread entry lookup of the
// shading path in front of every query, and with the locked lookup for
// comparison, on 1 to 15 threads. Also the entry's build.
//
//   EdgeCacheBench --benchmark_counters_tabular=true
//
// items_per_second is the total over the threads; perThread divides it by their
// number. mismatches counts queries whose answer differs from the plain scan of
// the cell (must be 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "osmng/CMutex.h"
#include "platform/core/Interface.h"
#include "platform/scene/Object.h"
#include "tests/platform/MeshFixtures.h"
#include "texmap/EdgeCache.h"

namespace {

constexpr int kCols = 70, kRows = 100; // (71 x 101 vertices): 21,170 edges
constexpr int kPoints = 1 << 14;

// meshtest::Grid with jittered vertices and a wavy height.
Mesh TerrainGrid() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    Mesh m = meshtest::Grid(kCols, kRows);
    for (Point3& v : m.verts)
        v = Point3(v.x + jitter(rng), v.y + jitter(rng),
                   0.5f * std::sin(0.3f * v.x) * std::cos(0.2f * v.y));
    return m;
}

struct Scene {
    Scene() {
        auto* tri = CreateNewTriObject();
        tri->mesh = TerrainGrid();
        node = GetCOREInterface()->GetScene().CreateObjectNode(tri);
        EdgeParams p;
        p.distance = 3.0f;
        p.cellMult = 2;
        params.Store(p);
        entry = EdgeCacheEntry::Build(node->GetHandle(), 0, p);
        // Shading points on the surface: inside random faces.
        std::mt19937 rng(2);
        std::uniform_int_distribution<int> face(0, tri->mesh.numFaces - 1);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < kPoints; ++i) {
            const Face& f = tri->mesh.faces[face(rng)];
            float u = unit(rng), v = unit(rng);
            if (u + v > 1.0f) u = 1.0f - u, v = 1.0f - v;
            const Point3 a = tri->mesh.verts[f.v[0]], b = tri->mesh.verts[f.v[1]],
                         c = tri->mesh.verts[f.v[2]];
            points.push_back(a + (b - a) * u + (c - a) * v);
        }
    }
    INode* node;
    EdgeParamCopies params;
    std::shared_ptr<EdgeCacheEntry> entry;
    std::vector<Point3> points;
    OsMng::CMutex lock;
    EdgeCache cache{lock};
};

Scene& TheScene() {
    static Scene* s = new Scene();
    return *s;
}

void Report(benchmark::State& state, long long mismatches) {
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["perThread"] = benchmark::Counter(
        double(state.iterations()) * kPoints / state.threads(), benchmark::Counter::kIsRate);
    state.counters["mismatches"] = double(mismatches);
}

void BM_NearestEdgeDistance(benchmark::State& state) {
    Scene& s = TheScene();
    long long mismatches = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        for (const Point3& p : s.points) {
            Point3 q;
            sum += s.entry->NearestEdgeDistance(p, q);
        }
    }
    benchmark::DoNotOptimize(sum);
    if (state.thread_index() == 0)
        for (const Point3& p : s.points) {
            Point3 q, qs;
            mismatches +=
                s.entry->NearestEdgeDistance(p, q) != s.entry->NearestEdgeDistanceScan(p, qs) ||
                !(q == qs);
        }
    state.counters["segments"] =
        benchmark::Counter(double(s.entry->segments.size()), benchmark::Counter::kAvgThreads);
    state.counters["cells"] =
        benchmark::Counter(double(s.entry->CellCount()), benchmark::Counter::kAvgThreads);
    Report(state, mismatches);
}
BENCHMARK(BM_NearestEdgeDistance)->ThreadRange(1, 8)->Threads(15)->UseRealTime();

void BM_PlainCellScan(benchmark::State& state) {
    Scene& s = TheScene();
    float sum = 0.0f;
    for (auto _ : state)
        for (const Point3& p : s.points) {
            Point3 q;
            sum += s.entry->NearestEdgeDistanceScan(p, q);
        }
    benchmark::DoNotOptimize(sum);
    Report(state, 0);
}
BENCHMARK(BM_PlainCellScan)->UseRealTime();

// Every query first finds the node's entry: through the per-thread fast path
// (locked = false) or under the map's lock every time.
template <bool locked> void BM_Lookup(benchmark::State& state) {
    Scene& s = TheScene();
    const ULONG handle = s.node->GetHandle();
    float sum = 0.0f;
    for (auto _ : state)
        for (const Point3& p : s.points) {
            Point3 q;
            if constexpr (locked)
                sum += s.cache.Get(handle, 0, s.params)->NearestEdgeDistance(p, q);
            else
                sum += s.cache.Find(handle, 0, s.params)->NearestEdgeDistance(p, q);
        }
    benchmark::DoNotOptimize(sum);
    Report(state, 0);
}
void BM_LookupAndNearest(benchmark::State& state) {
    BM_Lookup<false>(state);
}
void BM_LockedLookupAndNearest(benchmark::State& state) {
    BM_Lookup<true>(state);
}
BENCHMARK(BM_LookupAndNearest)->ThreadRange(1, 8)->Threads(15)->UseRealTime();
BENCHMARK(BM_LockedLookupAndNearest)->Threads(1)->Threads(15)->UseRealTime();

void BM_BuildEntry(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        auto e = EdgeCacheEntry::Build(s.node->GetHandle(), 0, s.params.Load());
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_BuildEntry)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
