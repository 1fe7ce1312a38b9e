#include "Commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "BuildRunner.h"
#include "DemoScene.h"
#include "ObjIO.h"
#include "OutputSet.h"
#include "SceneFile.h"
#include "Signals.h"
#include "engine/LandParams.h"
#include "engine/TerrainBuilder.h"
#include "platform/base/CallLog.h"
#include "platform/core/Interface.h"
#include "platform/params/ParamBlock2.h"

namespace fs = std::filesystem;

namespace {

// Shows the open phase's title and percentage on one line of standard error:
// redrawn in place on a terminal, one line per phase otherwise.
class ProgressDisplay {
public:
    explicit ProgressDisplay(std::ostream& err) : err_(err), tty_(isatty(STDERR_FILENO) && &err == &std::cerr) {}

    void operator()(const ProgressCall& c) {
        if (InterruptCount() > 0) GetCOREInterface()->SetCancel(TRUE);
        switch (c.kind) {
        case ProgressCall::Start:
            title_ = c.title;
            pct_ = 0;
            draw();
            break;
        case ProgressCall::Update:
            if (c.hasTitle) title_ = c.title;
            // A bar cannot be fuller than full: the mesh phase may report past 100.
            pct_ = std::clamp(c.percent, 0, 100);
            if (tty_) draw();
            break;
        case ProgressCall::End:
            if (tty_) err_ << "\r\033[K" << title_ << ": done\n";
            else err_ << title_ << ": " << pct_ << "%\n";
            err_.flush();
            break;
        }
    }

private:
    void draw() {
        if (!tty_) return;
        err_ << "\r\033[K" << title_ << ": " << pct_ << "%";
        err_.flush();
    }
    std::ostream& err_;
    bool tty_;
    std::string title_;
    int pct_ = 0;
};

// The files of one build's output set; a build that answers false writes only the
// statistics, so the set never pairs them with another build's meshes.
const std::vector<std::string> kOutputNames = {"terrain.obj", "outline.obj", "stats.json"};

// Why a build answered false, as the exit-1 message says it.
std::string failureMessage(const BuildStats& stats, int interations) {
    if (stats.failureCause == BuildFailure::MemoryBudget) {
        return "at \"Interations\" " + std::to_string(interations) +
               " the build needs more memory than its budget of " +
               std::to_string(BuildMemoryBudget() >> 20) + " MB allows; nothing was built";
    }
    return stats.failure + "; nothing was built";
}

// Writes one file (the demo's scene) through a temporary name in the same
// folder, then renames; a signal meanwhile removes the temporary file.
bool writeAtomically(const fs::path& file, const std::string& content, std::string& error) {
    fs::path tmp = fs::absolute(file);
    tmp += ".tmp-" + std::to_string(getpid());
    CleanupPlan plan;
    plan.always = {tmp.string()};
    RegisterCleanup(plan);
    struct Cleared {
        ~Cleared() { ClearCleanup(); }
    } cleared;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << content) || !(out.flush())) {
            error = "cannot write " + tmp.string();
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) {
        error = "cannot rename " + tmp.string() + " to " + file.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

struct Options {
    std::string command;
    std::string scene;
    std::string outDir;
    int threads = 0;   // 0 = all cores
};

int usage(std::ostream& err, const std::string& why) {
    if (!why.empty()) err << "kestrum: " << why << "\n";
    err << "usage: kestrum build SCENE.json --out DIR [--threads N]\n"
           "       kestrum demo [--out DIR] [--threads N]\n";
    return 2;
}

int buildScene(const Options& opt, std::ostream& out, std::ostream& err) {
    Interface* ip = GetCOREInterface();
    ip->Reset();
    CallLog::SetEnabled(false);

    LoadedScene scene;
    try {
        scene = ReadSceneFile(opt.scene, ip->GetScene());
    } catch (const SceneError& e) {
        err << e.what() << "\n";
        return 2;
    }

    std::error_code ec;
    fs::create_directories(opt.outDir, ec);
    if (ec || !fs::is_directory(opt.outDir)) {
        err << "kestrum: cannot create the output folder " << opt.outDir << "\n";
        scene.landBlock->DeleteThis();
        ip->Reset();
        return 2;
    }

    const int threads = opt.threads > 0 ? opt.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    SetDefaultBuildThreads(threads);
    ProgressDisplay display(err);
    ip->SetProgressListener([&](const ProgressCall& c) { display(c); });
    BuildOutput result;
    ResetInterrupts();
    const bool ok = RunBuild(scene, result, threads);
    ip->SetProgressListener(nullptr);

    int status = 0;
    std::string error;
    const fs::path dir = opt.outDir;
    std::vector<std::pair<std::string, std::string>> files;
    if (ok) {
        const int mapCh = scene.landBlock->GetInt(kGlobalMapCh, 0);
        std::ostringstream terrain, outline;
        WriteObjMesh(terrain, result.mesh, mapCh);
        WriteObjShape(outline, result.outline);
        files.emplace_back("terrain.obj", terrain.str());
        files.emplace_back("outline.obj", outline.str());
    } else {
        err << "kestrum: " << failureMessage(result.stats, scene.landBlock->GetInt(kInterations, 0))
            << "\n";
        status = 1;
    }
    files.emplace_back("stats.json", StatsToJson(result.stats));
    if (!OutputSet(dir, kOutputNames).Replace(files, error)) {
        err << "kestrum: " << error << "\n";
        status = 2;
    }

    if (ok && status == 0) {
        const BuildStats& s = result.stats;
        double total = 0;
        for (const auto& [k, v] : s.stepSeconds) total += v;
        char line[256];
        // The summary says what became of the inserts.
        std::string inserts;
        if (s.triangleRan)
            inserts = " (re-triangulated)";
        else if (!s.triangleFallback.empty())
            inserts =
                " (not re-triangulated: " + s.triangleFallback + "; the generator's mesh is kept)";
        if (s.contoursSkipped > 0)
            inserts +=
                " (" + std::to_string(s.contoursSkipped) + " left out: beyond the working range)";
        std::snprintf(line, sizeof line, "%s: %d vertices, %d faces, %d insert contours",
                      scene.landName.c_str(), s.vertexCount, s.faceCount, s.contourCount);
        char tail[64];
        std::snprintf(tail, sizeof tail, " in %.2f s -> ", total);
        out << line << inserts << tail << dir.string() << "\n";
    }
    scene.landBlock->DeleteThis();
    ip->Reset();
    return status;
}

}  // namespace

int RunCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options opt;
    if (argc < 2) return usage(err, "");
    opt.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) opt.outDir = argv[++i];
        else if (a == "--threads" && i + 1 < argc) {
            char* end = nullptr;
            long t = std::strtol(argv[++i], &end, 10);
            if (*end || t < 1 || t > 1024) return usage(err, "--threads takes a whole number from 1 to 1024");
            opt.threads = static_cast<int>(t);
        } else if (!a.empty() && a[0] != '-' && opt.scene.empty() && opt.command == "build") opt.scene = a;
        else return usage(err, "unexpected argument '" + a + "'");
    }
    if (opt.command == "build") {
        if (opt.scene.empty()) return usage(err, "build needs a scene file");
        if (opt.outDir.empty()) return usage(err, "build needs --out DIR");
        return buildScene(opt, out, err);
    }
    if (opt.command == "demo") {
        if (opt.outDir.empty()) opt.outDir = "out/demo";
        std::error_code ec;
        fs::create_directories(opt.outDir, ec);
        std::string error;
        const fs::path scenePath = fs::path(opt.outDir) / "scene.json";
        if (ec || !writeAtomically(scenePath, DemoSceneJson(), error)) {
            err << "kestrum: cannot write " << scenePath.string() << "\n";
            return 2;
        }
        opt.scene = scenePath.string();
        return buildScene(opt, out, err);
    }
    return usage(err, "unknown command '" + opt.command + "'");
}
