// Height query: build time, single-thread queries per second and memory on jittered
// grid terrains of about 10^4, 10^5, 7 * 10^5 and 10^6 faces, with 10^6 queries in
// random and in scanline order; for comparison, a scan over all patches on the
// smallest terrain and the pointer tree of `QuadNode::Build` queried directly (the
// same tree, without the flat layout and jump table). BM_BuildMesh
// queries the generator's own adaptive meshes: the benchmark terrain's size field
// at "Interations" 11, its frames divided by 1, 2, 4 and 8 (about 1.5 * 10^4 up to
// 10^6 faces, the build's grading kept).
//
//   HeightQueryBench --benchmark_counters_tabular=true
//
// BM_BuildThreads builds on 1 thread, on 8 and on all cores, on the terrains of
// 161,000 and 10^6 faces and on a fan of 161,000 slivers from a far vertex (a tree
// that meets its reference budget, as a build with an insert point far out of the
// site makes); see its counters below.
//
// Counters: MB is the memory held by the built query (patches, nodes, items);
// depth and leafItems (mean items per leaf) describe the tree; nodeBudget and
// refBudget are the shares of the tree's budget that its nodes and leaf
// references use (ordinary meshes stay below 0.2; budgetReached must be 0); on
// BM_ScanAllPatches, treeSpeedup is the ratio of the scan's time per query to the
// tree's on the same points, and mismatches counts points where the two answers
// differ (must be 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/fixtures/BenchCounters.h"
#include "bench/fixtures/GridTerrain.h"
#include "bench/fixtures/TerrainFixture.h"
#include "engine/GeometryHelpers.h"
#include "engine/HeightQuery.h"
#include "engine/TerrainBuilder.h"
#include "platform/core/Interface.h"
#include "platform/geom/Matrix3.h"
#include "platform/mesh/Mesh.h"
#include "platform/params/ParamBlock2.h"

namespace {

constexpr int kQueries = 1000000;

struct Terrain {
    int cells = 0;
    std::unique_ptr<Mesh> mesh;
    HeightQuery query;
    std::vector<Point2> random;    // kQueries points, uniform over the terrain
    std::vector<Point2> scanline;  // kQueries points, rows of increasing x, rows upwards
};

Terrain& GetTerrain(int faces) {
    static std::map<int, std::unique_ptr<Terrain>> cache;
    auto& slot = cache[faces];
    if (slot) return *slot;
    slot = std::make_unique<Terrain>();
    Terrain& t = *slot;
    t.cells = GridCellsFor(faces);
    t.mesh = MakeGridTerrain(t.cells);
    t.query.Build(*t.mesh);
    const float size = float(t.cells);
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> in(0.0f, size);
    t.random.reserve(kQueries);
    for (int k = 0; k < kQueries; ++k) t.random.push_back(MakePoint2(in(rng), in(rng)));
    const int side = static_cast<int>(std::sqrt(double(kQueries)));
    t.scanline.reserve(kQueries);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            t.scanline.push_back(MakePoint2((c + 0.5f) * size / side, (r + 0.5f) * size / side));
    return t;
}

void TreeCounters(benchmark::State& state, const HeightQuery& q) {
    const HeightQueryStats s = q.Stats();
    state.counters["faces"] = s.patchCount;
    state.counters["MB"] = double(s.bytes) / (1024.0 * 1024.0);
    state.counters["depth"] = s.maxDepth;
    state.counters["leafItems"] = s.leaves ? double(s.itemRefs) / s.leaves : 0.0;
    state.counters["nodeBudget"] = s.nodeBudget ? double(s.nodes) / double(s.nodeBudget) : 0.0;
    state.counters["refBudget"] = s.refBudget ? double(s.itemRefs) / double(s.refBudget) : 0.0;
    state.counters["budgetReached"] = s.budgetReached ? 1 : 0;
}

void BM_Build(benchmark::State& state) {
    Terrain& t = GetTerrain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HeightQuery q;
        q.Build(*t.mesh);
        benchmark::DoNotOptimize(q.IsBuilt());
    }
    TreeCounters(state, t.query);
}

void RunQueries(benchmark::State& state, const HeightQuery& q, const std::vector<Point2>& pts) {
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Point2& p : pts) {
            float out = 0.0f;
            q.Query(p, out);
            sum += out;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
}

void BM_QueryRandom(benchmark::State& state) {
    Terrain& t = GetTerrain(static_cast<int>(state.range(0)));
    RunQueries(state, t.query, t.random);
    TreeCounters(state, t.query);
}

void BM_QueryScanline(benchmark::State& state) {
    Terrain& t = GetTerrain(static_cast<int>(state.range(0)));
    RunQueries(state, t.query, t.scanline);
    TreeCounters(state, t.query);
}

// The same tree as `QuadNode` pointers, queried through their own descent: the
// layout that the query's flat arrays and jump table replace, for comparison.
void BM_PointerTreeRandom(benchmark::State& state) {
    Terrain& t = GetTerrain(static_cast<int>(state.range(0)));
    std::vector<const CubicPatch*> items;
    for (int32_t f = 0; f < t.query.PatchCount(); ++f)
        if (t.query.InTree(f)) items.push_back(t.query.Patches() + f);
    QuadNode tree;
    const int32_t n = static_cast<int32_t>(items.size());
    tree.Build(t.query.Stats().rootBox, n, std::move(items), 0);
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Point2& p : t.random) {
            float out = 0.0f;
            tree.Query(p, out);
            sum += out;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(t.random.size()));
    tree.Release();
}

// The answer without a tree: every patch in face order, the last containing wins.
float ScanAll(const HeightQuery& q, const Point2& p) {
    float out = 0.0f;
    const CubicPatch* patches = q.Patches();
    for (int32_t f = 0; f < q.PatchCount(); ++f)
        if (q.InTree(f)) patches[f].Eval(p, out);
    return out;
}

void BM_ScanAllPatches(benchmark::State& state) {
    Terrain& t = GetTerrain(static_cast<int>(state.range(0)));
    const std::vector<Point2> pts(t.random.begin(), t.random.begin() + 20000);
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Point2& p : pts) sum += ScanAll(t.query, p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));

    // The same points through the tree, timed here, and the answers compared.
    int mismatches = 0;
    for (const Point2& p : pts) {
        float out = 0.0f;
        t.query.Query(p, out);
        if (out != ScanAll(t.query, p)) ++mismatches;
    }
    const auto scanStart = std::chrono::steady_clock::now();
    float sum = 0.0f;
    for (const Point2& p : pts) sum += ScanAll(t.query, p);
    const auto scanEnd = std::chrono::steady_clock::now();
    const int treeRounds = 50;
    for (int r = 0; r < treeRounds; ++r) {
        for (const Point2& p : pts) {
            float out = 0.0f;
            t.query.Query(p, out);
            sum += out;
        }
    }
    const auto treeEnd = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    const double scanPerQuery = std::chrono::duration<double>(scanEnd - scanStart).count();
    const double treePerQuery =
        std::chrono::duration<double>(treeEnd - scanEnd).count() / treeRounds;
    state.counters["treeSpeedup"] = treePerQuery > 0.0 ? scanPerQuery / treePerQuery : 0.0;
    state.counters["mismatches"] = mismatches;
    TreeCounters(state, t.query);
}

// The generator's mesh on the benchmark terrain's size field at "Interations" 11
// with every frame divided by `divide` (edges that much shorter), heights from the
// heightfield; queries uniform over the mesh's box.
struct BuildMesh {
    Mesh mesh;
    HeightQuery query;
    std::vector<Point2> random;
};

BuildMesh& GetBuildMesh(int divide) {
    static std::map<int, std::unique_ptr<BuildMesh>> cache;
    auto& slot = cache[divide];
    if (slot) return *slot;
    slot = std::make_unique<BuildMesh>();
    BuildMesh& m = *slot;
    TerrainFixtureOptions o;
    o.platforms = true;
    o.steepGround = true;
    o.interations = 11;
    BuildDividedGeneratorMesh(o, divide, m.mesh);
    m.query.Build(m.mesh);
    const FBox2 box = m.query.Stats().rootBox;
    std::mt19937 rng(778);
    std::uniform_real_distribution<float> in(0.0f, 1.0f);
    m.random.reserve(kQueries);
    for (int k = 0; k < kQueries; ++k)
        m.random.push_back(MakePoint2(box.pmin.x + (box.pmax.x - box.pmin.x) * in(rng),
                                      box.pmin.y + (box.pmax.y - box.pmin.y) * in(rng)));
    return m;
}

void BM_BuildMesh(benchmark::State& state) {
    BuildMesh& m = GetBuildMesh(static_cast<int>(state.range(0)));
    RunQueries(state, m.query, m.random);
    TreeCounters(state, m.query);
}

// Long slivers from one far vertex to a line of points: the tree over them runs into
// its reference budget (every sliver crosses every level's nodes), as the terrain of
// an insert point far out of the site does.
std::unique_ptr<Mesh> MakeFan(int blades) {
    auto mesh = std::make_unique<Mesh>();
    mesh->setNumVerts(blades + 2);
    mesh->setNumFaces(blades);
    mesh->setVert(0, 4.0e9f, 0.0f, 0.0f);
    for (int i = 0; i <= blades; ++i)
        mesh->setVert(i + 1, std::sin(0.37f * i) * 400.0f, float(i) * 0.007f, std::cos(0.11f * i));
    for (int i = 0; i < blades; ++i)
        mesh->faces[i].setVerts(0, DWORD(i + 1), DWORD(i + 2));
    return mesh;
}

// Build on 1 thread, 8 and all cores (0), on the jittered terrain (`faces`) or the
// fan (`fan` 1); counters faces per second and speedup over the one-thread run,
// identical 1 when the tree (shape, leaves) and patches equal the one-thread build's.
void BM_BuildThreads(benchmark::State& state) {
    const int faces = static_cast<int>(state.range(0));
    const bool fan = state.range(1) != 0;
    const int threads = ThreadsArg(state.range(2));
    static std::map<std::pair<int, bool>, std::unique_ptr<Mesh>> meshes;
    static std::map<std::pair<int, bool>, std::unique_ptr<HeightQuery>> serial;
    static std::map<std::pair<int, bool>, double> serialSeconds;
    auto& mesh = meshes[{faces, fan}];
    if (!mesh) mesh = fan ? MakeFan(faces) : MakeGridTerrain(GridCellsFor(faces));
    double total = 0.0;
    HeightQuery q;
    q.threads = threads;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        q.Build(*mesh);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double seconds =
        total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    auto& one = serial[{faces, fan}];
    if (threads == 1) {
        one = std::make_unique<HeightQuery>();
        one->threads = 1;
        one->Build(*mesh);
        serialSeconds[{faces, fan}] = seconds;
    }
    bool identical = one != nullptr;
    if (one) {
        const HeightQueryStats a = q.Stats(), b = one->Stats();
        identical = a.nodes == b.nodes && a.leaves == b.leaves && a.itemRefs == b.itemRefs &&
                    a.maxDepth == b.maxDepth && a.budgetReached == b.budgetReached &&
                    std::memcmp(q.Patches(), one->Patches(),
                                sizeof(CubicPatch) * size_t(q.PatchCount())) == 0;
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> in(0.0f, 1.0f);
        for (int k = 0; k < 20000 && identical; ++k) {
            const Point2 p =
                a.rootBox.pmin + MakePoint2(in(rng) * (a.rootBox.pmax.x - a.rootBox.pmin.x),
                                            in(rng) * (a.rootBox.pmax.y - a.rootBox.pmin.y));
            const auto x = q.LeafFaces(p), y = one->LeafFaces(p);
            identical = std::equal(x.begin(), x.end(), y.begin(), y.end());
        }
    }
    TreeCounters(state, q);
    state.counters["threads"] = threads;
    state.counters["facesPerSecond"] = q.PatchCount() / seconds;
    state.counters["speedup"] =
        serialSeconds.count({faces, fan}) ? serialSeconds[{faces, fan}] / seconds : 0.0;
    state.counters["identical"] = identical ? 1 : 0;
}

constexpr int kSizes[] = {10000, 100000, 700000, 1000000};

void Sizes(benchmark::internal::Benchmark* b) {
    for (int faces : kSizes) b->Arg(faces);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Build)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_BuildThreads)
    ->ArgsProduct({{161000, 1000000}, {0}, {1, 8, 0}})
    ->ArgsProduct({{161000}, {1}, {1, 8, 0}})
    ->ArgNames({"faces", "fan", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QueryRandom)->Apply(Sizes);
BENCHMARK(BM_QueryScanline)->Apply(Sizes);
BENCHMARK(BM_PointerTreeRandom)->Arg(10000)->Arg(700000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMesh)
    ->ArgName("divide")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanAllPatches)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
