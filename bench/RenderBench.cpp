// Pictures of the demo terrain through its edge-gradient map, as the host makes
// them: the demo scene built and saved by the host, loaded with the module (so the
// map is the module's own), rendered at 1024 x 1024 (one sample per pixel) on 1
// to 15 threads, and a one-pixel picture for the fixed cost of a render; and the
// map's evaluation alone (colour cache, entry lookup, grid scan, ramp, output
// filter) at shading points on the terrain, one thread, with the demo's settings.
//
//   RenderBench --benchmark_counters_tabular=true
//
// Render runs report speedup (the one-thread time over this run's), identical (1
// when the picture equals the one-thread picture bit for bit) and samples per
// second; the evaluation reports samples per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "bench/fixtures/BenchCounters.h"
#include "host/Commands.h"
#include "host/DemoScene.h"
#include "host/ModuleHost.h"
#include "platform/base/CallLog.h"
#include "platform/core/ClassDirectory.h"
#include "platform/core/Interface.h"
#include "platform/core/SceneStore.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShadeContext.h"
#include "platform/render/Texmap.h"
#include "platform/scene/Object.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 1024;

struct DemoScene {
    DemoScene() {
        const fs::path dir =
            fs::temp_directory_path() / ("kestrum-render-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "scene.json") << DemoSceneJson();
        const std::string scene = (dir / "scene.json").string(), out = dir.string();
        const char* argv[] = {"kestrum", "build", scene.c_str(), "--out", out.c_str()};
        std::ostringstream quiet, err;
        if (RunCommand(5, argv, quiet, err) != 0) std::abort();
        std::string error;
        CallLog::SetEnabled(false);
        if (!module.Load(DefaultModulePath(), error) ||
            !LoadSceneFile(dir / "scene.kscene", GetCOREInterface()->GetScene(),
                           GetClassDirectory(), error))
            std::abort();
        fs::remove_all(dir);
        ForEachNode(GetCOREInterface()->GetRootNode(), [&](INode* n) {
            if (auto* m = dynamic_cast<Texmap*>(n->GetMtl())) {
                terrain = n;
                map = m;
            }
        });
        if (!map) std::abort();
        camera =
            ViewCamera::TopOrtho(RenderableBounds(GetCOREInterface()->GetScene(), 0), kSide, kSide);
    }
    ModuleHost module;
    INode* terrain = nullptr;
    Texmap* map = nullptr;
    ViewCamera camera;
    RgbaImage one; // the one-thread picture
};

DemoScene& Demo() {
    static DemoScene* d = new DemoScene;
    return *d;
}

void BM_RenderDemoTerrain(benchmark::State& state) {
    DemoScene& d = Demo();
    RenderSettings settings;
    settings.threads = ThreadsArg(state.range(0));
    RgbaImage img;
    RenderStats stats;
    std::string error;
    double seconds = 0.0;
    for (auto _ : state) {
        if (!RenderScene(GetCOREInterface()->GetScene(), d.camera, settings, img, stats, error))
            state.SkipWithError(error.c_str());
        seconds += stats.seconds;
    }
    if (settings.threads == 1) d.one = img;
    const double perRun = seconds / static_cast<double>(state.iterations());
    ReportThreadedRun(state, 17, 0, settings.threads, perRun, img.rgba == d.one.rgba, kSide);
    state.counters["samplesPerSecond"] = static_cast<double>(stats.samples) / perRun;
    state.counters["faces"] = stats.faces;
}
// The fixed cost of a render: the scene's set-up, the map's update and its entry
// build, and the threads (a picture of one pixel).
void BM_RenderSetUp(benchmark::State& state) {
    Demo();
    RenderSettings settings;
    settings.threads = ThreadsArg(state.range(0));
    const ViewCamera pixel =
        ViewCamera::TopOrtho(RenderableBounds(GetCOREInterface()->GetScene(), 0), 1, 1);
    RgbaImage img;
    RenderStats stats;
    std::string error;
    for (auto _ : state)
        RenderScene(GetCOREInterface()->GetScene(), pixel, settings, img, stats, error);
}
BENCHMARK(BM_RenderSetUp)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderDemoTerrain)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The map's evaluation alone: fresh contexts at points inside random terrain faces
// (object space = world space here), the entry built before timing starts.
void BM_EvalColor(benchmark::State& state) {
    DemoScene& d = Demo();
    Object* obj = d.terrain->EvalWorldState(0).obj;
    Object* tri = obj->ConvertToType(0, triObjectClassID);
    const Mesh mesh = static_cast<TriObject*>(tri)->GetMesh();
    if (tri != obj) tri->DeleteThis();
    const Matrix3 tm = d.terrain->GetObjectTM(0);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> face(0, mesh.numFaces - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Point3> points;
    for (int i = 0; i < (1 << 16); ++i) {
        const Face& f = mesh.faces[face(rng)];
        float u = unit(rng), v = unit(rng);
        if (u + v > 1.0f) u = 1.0f - u, v = 1.0f - v;
        const Point3 a = mesh.verts[f.v[0]], b = mesh.verts[f.v[1]], c = mesh.verts[f.v[2]];
        points.push_back((a + (b - a) * u + (c - a) * v) * tm);
    }
    Interval valid = FOREVER;
    d.map->Update(0, valid);
    ShadeContext proto;
    proto.SetNode(d.terrain, 0);
    float sum = 0.0f;
    for (const Point3& p : points) { // builds the node's entry
        ShadeContext sc = proto;
        sc.SetPoint(p);
        sum += d.map->EvalColor(sc).r;
    }
    for (auto _ : state)
        for (const Point3& p : points) {
            ShadeContext sc = proto;
            sc.SetPoint(p);
            sum += d.map->EvalColor(sc).r;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(points.size()));
}
BENCHMARK(BM_EvalColor)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
