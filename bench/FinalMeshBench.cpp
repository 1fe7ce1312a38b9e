// Final mesh at "Interations" 10: the generator's mesh of the benchmark terrain
// re-triangulated with twenty closed insert contours of 300 points (ids and holes)
// and two split roads of 400 points that cross each other and several contours.
//
//   FinalMeshBench --benchmark_counters_tabular=true
//
// BM_TriangleAlone times Triangle on exactly the input the step hands it, run in
// its own program as the step runs it; its counters split a call into the input's
// preparation (feedMs: distinct points, cuts), Triangle's own work (triangulateMs,
// timed inside the program) and the cost of running Triangle there (isolationMs:
// the request and the answer, their copies and checks; the program is started by
// the first call of the process, before the timed iterations).
// BM_TriangleRoundTrip is the fixed cost of one call, on a four-point square.
// BM_WholeStep times BuildFinalMesh (generator's mesh, Triangle, ids, holes,
// selection, cut); isolationFactor = step / (step - isolation) is what the step
// costs against the same step with Triangle in this process. BM_SideBySide runs the parts in each
// iteration and reports triangleMs (Triangle alone), stepMs (the whole step) and restPerTriangle =
// (step - Triangle) / Triangle. Of that rest, the cut along the selected edges is
// the host's polygon-mesh round trip (AddTri, FillInMesh, SplitFlaggedEdges,
// OutToTri), not the step's own code: hostCutMs times it on the very mesh the
// step cuts, and ownPerTriangle = (step - Triangle - cut) / Triangle is the share
// of the step's own work, which should stay below 1/3. Counters also give the
// sizes: generator vertices and triangles, Triangle's output points and faces,
// and the final mesh's faces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/fixtures/TerrainFixture.h"
#include "engine/FinalMesh.h"
#include "engine/TerrainBuilder.h"
#include "engine/TriangleAdapter.h"
#include "platform/params/ParamBlock2.h"

namespace {

struct FinalMeshScene {
    TerrainBuilder builder;
    TriangleInput input;
    bool ok = false;
};

InsertContour MakeContour(const std::vector<Point2>& pts, int id, int type, bool closed,
                          bool split) {
    InsertContour c(static_cast<int>(pts.size()), id, closed, type, split);
    for (size_t i = 0; i < pts.size(); ++i)
        c.points[i] = pts[i];
    return c;
}

FinalMeshScene& Scene() {
    static FinalMeshScene* scene = [] {
        auto* s = new FinalMeshScene;
        TerrainFixtureOptions o;
        o.interations = 10;
        TerrainFixture f = BuildTerrainFixture(o);
        s->ok = s->builder.BuildSurface(f.pb);
        f.pb->DeleteThis();

        const float size = o.size;
        std::vector<InsertContour>& cs = s->builder.contours;
        // Twenty wobbly rings on a 5 x 4 lattice: ids, holes and plain constraints.
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i) {
                const int k = j * 5 + i;
                const float cx = size * (0.1f + 0.2f * i), cy = size * (0.125f + 0.25f * j);
                const float r = size * (0.045f + 0.003f * (k % 5));
                std::vector<Point2> ring;
                for (int p = 0; p < 300; ++p) {
                    const float a = 6.2831853f * p / 300;
                    const float rr =
                        r * (1.0f + 0.12f * std::sin(5 * a + k) + 0.05f * std::sin(17 * a));
                    ring.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
                }
                const int type = k % 3 == 2 ? 2 : (k % 3 == 1 ? 1 : 0);
                cs.push_back(MakeContour(ring, 5 + k % 7, type, true, false));
            }
        // Two split roads across the site, one along x and one along y.
        std::vector<Point2> roadX, roadY;
        for (int p = 0; p < 400; ++p) {
            const float t = size * (0.02f + 0.96f * p / 399);
            roadX.emplace_back(t, size * 0.5f + size * 0.08f * std::sin(t / (size * 0.09f)));
            roadY.emplace_back(size * 0.47f + size * 0.06f * std::sin(t / (size * 0.07f)), t);
        }
        cs.push_back(MakeContour(roadX, 3, 0, false, true));
        cs.push_back(MakeContour(roadY, 3, 0, false, true));
        s->builder.contourCount = static_cast<int>(cs.size());
        s->ok = s->ok && s->builder.FillTriangleInput(s->input);
        return s;
    }();
    return *scene;
}

void Sizes(benchmark::State& state, const FinalMeshScene& s, const TriangleOutput& out) {
    state.counters["genVerts"] = s.builder.vertexCount;
    state.counters["genTris"] = s.builder.triangleCount;
    state.counters["triPoints"] = out.PointCount();
    state.counters["triFaces"] = out.TriangleCount();
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One call on the scene's input: its wall time and the share of it that is the
// isolation (neither the input's preparation nor Triangle's own work).
struct CallTimes {
    double call = 0.0, feed = 0.0, triangulate = 0.0;
    double Isolation() const { return call - feed - triangulate; }
};

CallTimes TimedCall(const TriangleInput& in, TriangleOutput& out, bool& ok) {
    const auto t0 = Clock::now();
    ok = TriangulateInserts(in, out);
    CallTimes t;
    t.call = Seconds(t0, Clock::now());
    const TriangleDiagnostics d = GetTriangleDiagnostics();
    t.feed = d.lastFeedSeconds;
    t.triangulate = d.lastSeconds;
    return t;
}

void BM_TriangleAlone(benchmark::State& state) {
    FinalMeshScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the benchmark terrain did not build");
        return;
    }
    TriangleOutput out;
    bool ok = true;
    TimedCall(s.input, out, ok); // starts the program
    CallTimes sum;
    for (auto _ : state) {
        const CallTimes t = TimedCall(s.input, out, ok);
        if (!ok) state.SkipWithError("Triangle failed");
        sum.call += t.call;
        sum.feed += t.feed;
        sum.triangulate += t.triangulate;
        benchmark::DoNotOptimize(out.triangles.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["feedMs"] = 1000 * sum.feed / n;
    state.counters["triangulateMs"] = 1000 * sum.triangulate / n;
    state.counters["isolationMs"] = 1000 * sum.Isolation() / n;
    Sizes(state, s, out);
}
BENCHMARK(BM_TriangleAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TriangleRoundTrip(benchmark::State& state) {
    TriangleInput square;
    square.points = {0, 0, 1, 0, 1, 1, 0, 1};
    TriangleOutput out;
    for (auto _ : state) {
        if (!TriangulateInserts(square, out)) state.SkipWithError("Triangle failed");
        benchmark::DoNotOptimize(out.triangles.data());
    }
}
BENCHMARK(BM_TriangleRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_WholeStep(benchmark::State& state) {
    FinalMeshScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the benchmark terrain did not build");
        return;
    }
    Mesh mesh;
    double step = 0.0, isolation = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        s.builder.BuildFinalMesh(mesh, Matrix3());
        step += Seconds(t0, Clock::now());
        benchmark::DoNotOptimize(mesh.faces.data());
        // The step's own call, timed again alone for its isolation share.
        state.PauseTiming();
        TriangleOutput out;
        bool ok = true;
        isolation += TimedCall(s.input, out, ok).Isolation();
        state.ResumeTiming();
    }
    state.counters["meshFaces"] = mesh.numFaces;
    state.counters["isolationFactor"] = step / (step - isolation);
}
BENCHMARK(BM_WholeStep)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SideBySide(benchmark::State& state) {
    FinalMeshScene& s = Scene();
    if (!s.ok) {
        state.SkipWithError("the benchmark terrain did not build");
        return;
    }
    auto seconds = Seconds;
    double triangleSec = 0, composeSec = 0, cutSec = 0;
    TriangleOutput out;
    Mesh mesh;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TriangulateInserts(s.input, out);
        const auto t1 = Clock::now();
        s.builder.RetriangulateInserts(mesh, Matrix3()); // BuildFinalMesh up to the cut
        const auto t2 = Clock::now();
        CutAlongSelectedEdges(mesh);
        const auto t3 = Clock::now();
        triangleSec += seconds(t0, t1);
        composeSec += seconds(t1, t2);
        cutSec += seconds(t2, t3);
    }
    const double n = static_cast<double>(state.iterations());
    const double stepSec = composeSec + cutSec;
    state.counters["triangleMs"] = 1000 * triangleSec / n;
    state.counters["stepMs"] = 1000 * stepSec / n;
    state.counters["hostCutMs"] = 1000 * cutSec / n;
    state.counters["restPerTriangle"] = (stepSec - triangleSec) / triangleSec;
    state.counters["ownPerTriangle"] = (composeSec - triangleSec) / triangleSec;
    state.counters["meshFaces"] = mesh.numFaces;
    Sizes(state, s, out);
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
