// Saving and loading a scene holding a land object with a terrain of about a
// million faces (the generator's mesh on the benchmark terrain at "Interations"
// 11 with edges eight times shorter, mapped and with normals), through a scene
// file on disk. Targets: under 1 s each. The load includes the land object's
// height query build; BM_LoadTerrainChunk and BM_HeightQueryBuild show its share.
// Worker threads as the command-line host sets them (all cores; KESTRUM_THREADS
// overrides), counter "threads".
//
//   SceneFileBench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/fixtures/TerrainFixture.h"
#include "engine/Mapping.h"
#include "land/LandObject.h"
#include "land/LandObjectClassDesc.h"
#include "platform/base/CallLog.h"
#include "platform/base/ChunkStream.h"
#include "platform/core/ClassDirectory.h"
#include "platform/core/Interface.h"
#include "platform/core/SceneStore.h"
#include "platform/core/WorkerThreads.h"

namespace fs = std::filesystem;

namespace {

struct Terrain {
    Mesh mesh;
    fs::path file;
};

Terrain& GetTerrain() {
    static Terrain* t = [] {
        CallLog::SetEnabled(false);
        const char* env = std::getenv("KESTRUM_THREADS");
        SetWorkerThreadCount(env ? std::atoi(env)
                                 : static_cast<int>(std::thread::hardware_concurrency()));
        auto* t = new Terrain;
        TerrainFixtureOptions o;
        o.platforms = true;
        o.steepGround = true;
        o.interations = 11;
        BuildDividedGeneratorMesh(o, 8, t->mesh);
        // Mapped with the fixture's block as a build maps it, normals built.
        TerrainFixture fx = BuildTerrainFixture(o);
        PolyShape outline;
        ApplyMapping(t->mesh, fx.pb, Matrix3(), outline);
        t->mesh.buildNormals();
        ReleaseTerrainFixture(fx);
        t->file =
            fs::temp_directory_path() / ("kestrum-bench-" + std::to_string(::getpid()) + ".kscene");
        GetClassDirectory().Add(GetLandObjectDesc());
        return t;
    }();
    return *t;
}

// The scene: one node holding a land object with the terrain.
LandObject* MakeScene(const Terrain& t) {
    Interface* ip = GetCOREInterface();
    ip->Reset();
    auto* land = new LandObject;
    land->mesh = t.mesh;
    land->heightQuery.Build(land->mesh);
    ip->GetScene().CreateObjectNode(land, u"Terrain");
    return land;
}

void Counters(benchmark::State& state, const Terrain& t) {
    state.counters["faces"] = t.mesh.numFaces;
    state.counters["threads"] = WorkerThreadCount();
    std::error_code ec;
    state.counters["MB"] = static_cast<double>(fs::file_size(t.file, ec)) / 1e6;
}

void BM_SaveTerrain(benchmark::State& state) {
    Terrain& t = GetTerrain();
    MakeScene(t);
    std::string error;
    for (auto _ : state)
        if (!SaveSceneFile(t.file, GetCOREInterface()->GetScene(), GetClassDirectory(), error))
            state.SkipWithError(error.c_str());
    Counters(state, t);
    GetCOREInterface()->Reset();
}

void BM_LoadTerrain(benchmark::State& state) {
    Terrain& t = GetTerrain();
    std::string error;
    MakeScene(t);
    SaveSceneFile(t.file, GetCOREInterface()->GetScene(), GetClassDirectory(), error);
    for (auto _ : state) {
        state.PauseTiming();
        GetCOREInterface()->Reset();
        state.ResumeTiming();
        if (!LoadSceneFile(t.file, GetCOREInterface()->GetScene(), GetClassDirectory(), error))
            state.SkipWithError(error.c_str());
    }
    Counters(state, t);
    GetCOREInterface()->Reset();
}

void BM_LoadTerrainChunk(benchmark::State& state) {
    Terrain& t = GetTerrain();
    LandObject* land = MakeScene(t);
    ChunkSaveStream s;
    land->Save(&s);
    for (auto _ : state) {
        ChunkLoadStream in(s.Data());
        benchmark::DoNotOptimize(land->Load(&in));
    }
    GetCOREInterface()->Reset();
}

void BM_HeightQueryBuild(benchmark::State& state) {
    Terrain& t = GetTerrain();
    HeightQuery q;
    for (auto _ : state)
        q.Build(t.mesh);
    state.counters["threads"] = WorkerThreadCount();
}

BENCHMARK(BM_SaveTerrain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadTerrain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadTerrainChunk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeightQueryBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
