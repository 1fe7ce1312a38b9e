#include "BuildRunner.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

#include "SceneFile.h"
#include "engine/Mapping.h"
#include "engine/TerrainBuilder.h"
#include "platform/params/ParamBlock2.h"

namespace {

using Clock = std::chrono::steady_clock;

void addSeconds(std::vector<std::pair<std::string, double>>& list, const std::string& key, double s) {
    for (auto& [k, v] : list)
        if (k == key) { v += s; return; }
    list.emplace_back(key, s);
}

// Times one step of the road.
template <class F> void step(BuildStats& stats, const char* name, F&& f) {
    const auto t0 = Clock::now();
    f();
    addSeconds(stats.stepSeconds, name, std::chrono::duration<double>(Clock::now() - t0).count());
}

}  // namespace

bool RunBuild(const LoadedScene& scene, BuildOutput& out, int threads) {
    BuildStats& stats = out.stats;
    stats = BuildStats();
    Interface* ip = GetCOREInterface();
    ip->ClearProgressCalls();

    // Phase times from the progress calls as they arrive; chain to whatever
    // listener (the terminal display) is installed.
    std::string openTitle;
    Clock::time_point openAt;
    auto previous = ip->ProgressListener();
    ip->SetProgressListener([&](const ProgressCall& c) {
        if (c.kind == ProgressCall::Start) {
            openTitle = c.title;
            openAt = Clock::now();
        } else if (c.kind == ProgressCall::End && !openTitle.empty()) {
            addSeconds(stats.phaseSeconds, openTitle, std::chrono::duration<double>(Clock::now() - openAt).count());
            openTitle.clear();
        }
        if (previous) previous(c);
    });

    TerrainBuilder builder;
    builder.threads = threads;
    step(stats, "BuildSurface", [&] { stats.result = builder.BuildSurface(scene.landBlock); });
    if (!stats.result) {
        stats.failure = builder.failureNote;
        stats.failureCause = builder.failure;
    }
    if (stats.result) {
        const Matrix3 tm = scene.landNode ? scene.landNode->GetObjectTM(0) : Matrix3();
        step(stats, "CollectInserts", [&] { builder.CollectInserts(scene.landBlock); });
        stats.generatorVertexCount = builder.vertexCount;
        stats.generatorTriangleCount = builder.triangleCount;
        stats.contourCount = builder.contourCount;
        step(stats, "BuildFinalMesh", [&] { builder.BuildFinalMesh(out.mesh, tm); });
        stats.triangleRan = builder.finalMeshOutcome == FinalMeshOutcome::Triangulated;
        if (builder.finalMeshOutcome == FinalMeshOutcome::Fallback)
            stats.triangleFallback = builder.finalMeshNote;
        stats.contoursSkipped = builder.contoursSkipped;
        // A terrain the land transform cannot take into object space is no result: the
        // build answers false and keeps the previous terrain.
        if (builder.finalMeshOutcome == FinalMeshOutcome::NotWritten) {
            stats.result = false;
            stats.failure = builder.finalMeshNote;
        }
    }
    if (stats.result) {
        const Matrix3 tm = scene.landNode ? scene.landNode->GetObjectTM(0) : Matrix3();
        step(stats, "ApplyMapping", [&] { ApplyMapping(out.mesh, scene.landBlock, tm, out.outline); });
        step(stats, "buildNormals", [&] { out.mesh.buildNormals(); });
        step(stats, "ReleaseArrays", [&] { builder.ReleaseArrays(); });
        step(stats, "HeightQuery::Build", [&] { out.heightQuery.Build(out.mesh); });
    }
    ip->SetProgressListener(previous);

    stats.vertexCount = out.mesh.numVerts;
    stats.faceCount = out.mesh.numFaces;
    stats.progress = ip->ProgressCalls();
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    stats.peakMemoryKB = ru.ru_maxrss;
    return stats.result;
}

std::string StatsToJson(const BuildStats& s) {
    using nlohmann::ordered_json;
    ordered_json j;
    j["result"] = s.result;
    if (!s.result) j["failure"] = s.failure;
    j["vertices"] = s.vertexCount;
    j["faces"] = s.faceCount;
    j["generator_vertices"] = s.generatorVertexCount;
    j["generator_triangles"] = s.generatorTriangleCount;
    j["insert_contours"] = s.contourCount;
    j["triangle_ran"] = s.triangleRan;
    if (!s.triangleFallback.empty()) j["triangle_fallback"] = s.triangleFallback;
    j["insert_contours_skipped"] = s.contoursSkipped;
    ordered_json phases = ordered_json::object();
    for (const auto& [k, v] : s.phaseSeconds) phases[k] = v;
    j["phase_seconds"] = phases;
    ordered_json steps = ordered_json::object();
    for (const auto& [k, v] : s.stepSeconds) steps[k] = v;
    j["step_seconds"] = steps;
    j["peak_memory_kb"] = s.peakMemoryKB;
    ordered_json calls = ordered_json::array();
    for (const ProgressCall& c : s.progress) {
        ordered_json e;
        switch (c.kind) {
        case ProgressCall::Start: e["start"] = c.title; break;
        case ProgressCall::Update:
            e["update"] = c.percent;
            if (c.hasTitle) e["title"] = c.title;
            break;
        case ProgressCall::End: e["end"] = true; break;
        }
        calls.push_back(e);
    }
    j["progress"] = calls;
    return j.dump(2) + "\n";
}
