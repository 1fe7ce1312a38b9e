/*
 * Runs a land object's build by clicking the button in its open rollout, and gathers the figures
 * in the caller's BuildStats. RunGenerateSurface puts a BuildRecorder in place before the click,
 * so that progress calls pass through the recorder's lambda and are timed. After the rollouts
 * close, Finish adds the land object's own report. The recorder keeps a reference to the caller's
 * stats, which must outlive it. StatsToJson stands apart and turns a filled record into text.
 */
#include "BuildRunner.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

#include "land/ILandTerrain.h"
#include "land/LandParamBlock.h"
#include "land/SplineObjectDlgProc.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/Object.h"
#include "platform/ui/AutoRollouts.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sums by key: a title that comes twice, with 1.5 s and then 0.5 s, leaves one entry of 2.0 s at
// the place where it was first seen.
void addSeconds(std::vector<std::pair<std::string, double>>& list, const std::string& key,
                double s) {
    for (auto& [k, v] : list)
        if (k == key) {
            v += s;
            return;
        }
    list.emplace_back(key, s);
}

} // namespace

BuildRecorder::BuildRecorder(BuildStats& stats) : stats_(stats) {
    stats_ = BuildStats();
    IObjParam* ip = GetIObjParam();
    // Finish copies the whole list of calls, so it has to start empty or earlier calls would be
    // counted as this build's.
    ip->ClearProgressCalls();
    // Phase times from the progress calls as they arrive; chain to whatever
    // listener (the terminal display) is installed.
    previous_ = ip->ProgressListener();
    // The lambda holds this, so the recorder must not move while it is installed; copying is
    // deleted and the destructor takes the listener out.
    ip->SetProgressListener([this](const ProgressCall& c) {
        if (c.kind == ProgressCall::Start) {
            openTitle_ = c.title;
            openAt_ = Clock::now();
        } else if (c.kind == ProgressCall::End && !openTitle_.empty()) {
            // Time goes to the title given at Start, even if an Update changed the title shown. An
            // empty openTitle_ means no phase is open, so a stray End adds nothing.
            addSeconds(stats_.phaseSeconds, openTitle_,
                       std::chrono::duration<double>(Clock::now() - openAt_).count());
            openTitle_.clear();
        }
        if (previous_) previous_(c);
    });
}

// Runs on every way out of RunGenerateSurface, also when no button was found. Recorders that
// overlap must end in reverse order, or a listener already gone is put back.
BuildRecorder::~BuildRecorder() {
    GetIObjParam()->SetProgressListener(previous_);
}

void BuildRecorder::Finish(Object* land) {
    auto* terrain =
        land ? static_cast<ILandTerrain*>(land->GetInterface(LAND_TERRAIN_INTERFACE)) : nullptr;
    if (!terrain) return;
    const TerrainBuildReport& report = terrain->LastBuild();
    stats_.result = report.built;
    stats_.generatorVertexCount = report.generatorVertexCount;
    stats_.generatorTriangleCount = report.generatorTriangleCount;
    stats_.contourCount = report.contourCount;
    stats_.triangleRan = report.triangleRan;
    stats_.failure = report.failure;
    stats_.triangleFallback = report.triangleFallback;
    stats_.contoursSkipped = report.contoursSkipped;
    stats_.stepSeconds = report.stepSeconds;
    land->PolygonCount(0, stats_.faceCount, stats_.vertexCount);
    stats_.progress = GetIObjParam()->ProgressCalls();
    struct rusage ru {};
    // The peak is that of the whole process so far, so a later small build still reports an
    // earlier large one's figure.
    getrusage(RUSAGE_SELF, &ru);
    stats_.peakMemoryKB = ru.ru_maxrss;
}

bool RunGenerateSurface(Object* land, BuildStats& stats) {
    // Cleared ahead of the checks, so that a false answer leaves no figures from an earlier build.
    stats = BuildStats();
    auto* terrain =
        land ? static_cast<ILandTerrain*>(land->GetInterface(LAND_TERRAIN_INTERFACE)) : nullptr;
    IParamBlock2* pb = land ? land->GetParamBlock(0) : nullptr;
    if (!terrain || !pb) return false;

    IObjParam* ip = GetIObjParam();
    BuildRecorder recorder(stats);
    // The user's way: open the rollouts, click "Generate Surface", close them.
    land->BeginEditParams(ip, 0, nullptr);
    IParamMap2* parameters = FindOpenParamMap(pb->GetDesc(), kMapParameters);
    HWND button = parameters ? GetDlgItem(parameters->GetHWnd(), kCtlGenerateSurface) : nullptr;
    if (button) UserClickControl(button);
    // Closes the rollouts even when the button is missing; after this, button serves as a flag and
    // is not used as a window.
    land->EndEditParams(ip, 0, nullptr);
    if (!button) return false;
    recorder.Finish(land);
    return true;
}

std::string StatsToJson(const BuildStats& s) {
    using nlohmann::ordered_json;
    // Keeps keys in the order they are set, where plain json would sort them and lose the
    // first-seen order of the phases.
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
    for (const auto& [k, v] : s.phaseSeconds)
        phases[k] = v;
    j["phase_seconds"] = phases;
    ordered_json steps = ordered_json::object();
    for (const auto& [k, v] : s.stepSeconds)
        steps[k] = v;
    j["step_seconds"] = steps;
    j["peak_memory_kb"] = s.peakMemoryKB;
    // Made an array outright, since a default value would be written as null instead of [] when
    // there were no calls.
    ordered_json calls = ordered_json::array();
    for (const ProgressCall& c : s.progress) {
        ordered_json e;
        switch (c.kind) {
        case ProgressCall::Start:
            e["start"] = c.title;
            break;
        case ProgressCall::Update:
            e["update"] = c.percent;
            if (c.hasTitle) e["title"] = c.title;
            break;
        case ProgressCall::End:
            e["end"] = true;
            break;
        }
        calls.push_back(e);
    }
    j["progress"] = calls;
    ordered_json nodes = ordered_json::array();
    for (const ModifiedNodeStats& n : s.modifiedNodes)
        nodes.push_back({{"name", n.name},
                         {"file", n.file},
                         {"vertices", n.vertices},
                         {"modifier_seconds", n.modifierSeconds}});
    j["modified_nodes"] = nodes;
    return j.dump(2) + "\n";
}
