/*
 * Parses the command line, builds a scene read from a file and writes the mesh, the outline and
 * the statistics to the output folder. The demo command first writes its own scene file and then
 * takes the same path as build. Ctrl-C travels indirectly: the signal handler only counts, and the
 * progress display, called during the build, reads the count and sets the host's cancel state. The
 * exit status is 0 for success, 1 when nothing was built and 2 for bad arguments or file errors.
 */
#include "Commands.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "BuildRunner.h"
#include "DemoScene.h"
#include "ObjIO.h"
#include "SceneFile.h"
#include "engine/LandParams.h"
#include "engine/TerrainBuilder.h"
#include "platform/base/CallLog.h"
#include "platform/core/Interface.h"
#include "platform/params/ParamBlock2.h"

namespace fs = std::filesystem;

namespace {

// Ctrl-C: the first press asks the build to cancel (the host's cancel state is set
// at the next progress call); the second ends the program.
std::atomic<int> g_interrupts{0};   // lock-free, so the signal handler may touch it

// fetch_add returns the old count, so the first press gives 0 + 1 = 1 and returns, and the second
// gives 2 and exits. _exit may be called from a signal handler, unlike exit, which would run
// cleanup code; 130 is the shell's 128 plus SIGINT's 2.
void onInterrupt(int) {
    if (g_interrupts.fetch_add(1) + 1 >= 2) _exit(130);
}

class InterruptGuard {
public:
    InterruptGuard() {
        // The count is zeroed before the handler goes in, so presses from an earlier build cannot
        // cancel this one.
        g_interrupts.store(0);
        struct sigaction sa {};
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &old_);
    }
    ~InterruptGuard() { sigaction(SIGINT, &old_, nullptr); }

private:
    struct sigaction old_ {};
};

// Shows the open phase's title and percentage on one line of standard error:
// redrawn in place on a terminal, one line per phase otherwise.
class ProgressDisplay {
public:
    // isatty looks at the process's standard error, so redrawing also requires that err is
    // std::cerr itself; another stream gets plain lines.
    explicit ProgressDisplay(std::ostream& err) : err_(err), tty_(isatty(STDERR_FILENO) && &err == &std::cerr) {}

    void operator()(const ProgressCall& c) {
        if (g_interrupts.load() > 0) GetCOREInterface()->SetCancel(TRUE);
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
            // Without a terminal the percentage is only remembered, and End prints the last one:
            // updates of 40 and then 130 end as "100%".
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
        // The carriage return and erase sequence clear the old line first, so a shorter title
        // leaves no remains of a longer one.
        err_ << "\r\033[K" << title_ << ": " << pct_ << "%";
        err_.flush();
    }
    std::ostream& err_;
    bool tty_;
    std::string title_;
    int pct_ = 0;
};

// Writes through a temporary name in the same folder, then renames.
bool writeAtomically(const fs::path& file, const std::string& content, std::string& error) {
    // Staying in the same folder keeps the rename within one file system, and the process id keeps
    // two running programs from sharing a temporary name.
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(getpid());
    {
        // The inner block closes the stream before the rename; the flush brings out write errors
        // that buffering would otherwise hide until then.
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
        // The message is built before this call, because remove overwrites ec.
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

// Once the scene is read, every way out deletes the land block and then resets the host. A failed
// read returns earlier, with no block assigned to scene.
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
    // An existing folder is no error, so the return value of create_directories is not used; the
    // second test refuses a path that is not a folder.
    if (ec || !fs::is_directory(opt.outDir)) {
        err << "kestrum: cannot create the output folder " << opt.outDir << "\n";
        scene.landBlock->DeleteThis();
        ip->Reset();
        return 2;
    }

    // hardware_concurrency may return 0 when the number of cores is unknown; the build then gets
    // one thread.
    const int threads = opt.threads > 0 ? opt.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    SetDefaultBuildThreads(threads);
    ProgressDisplay display(err);
    // RunBuild chains to this listener and puts it back afterwards. It refers to the local
    // display, so it is removed once the build ends.
    ip->SetProgressListener([&](const ProgressCall& c) { display(c); });
    BuildOutput result;
    bool ok;
    {
        // The guard covers the build alone; while the files are written, Ctrl-C has its former
        // effect again.
        InterruptGuard guard;
        ok = RunBuild(scene, result, threads);
    }
    ip->SetProgressListener(nullptr);

    int status = 0;
    std::string error;
    const fs::path dir = opt.outDir;
    if (ok) {
        const int mapCh = scene.landBlock->GetInt(kGlobalMapCh, 0);
        std::ostringstream terrain, outline;
        WriteObjMesh(terrain, result.mesh, mapCh);
        WriteObjShape(outline, result.outline);
        // The first failure stops the writing, so error keeps the message of the file that failed.
        if (!writeAtomically(dir / "terrain.obj", terrain.str(), error) ||
            !writeAtomically(dir / "outline.obj", outline.str(), error))
            status = 2;
    } else {
        err << "kestrum: no height line of the Spline_Node list yields a segment; nothing was built\n";
        status = 1;
    }
    // Statistics are written for a build that yielded nothing too, which keeps status 1 unless
    // this write fails. After a failed mesh or outline they are skipped.
    if (status != 2 && !writeAtomically(dir / "stats.json", StatsToJson(result.stats), error)) status = 2;
    if (!error.empty()) err << "kestrum: " << error << "\n";

    if (ok && status == 0) {
        const BuildStats& s = result.stats;
        double total = 0;
        // The total covers the build steps only, not reading the scene or writing the files.
        for (const auto& [k, v] : s.stepSeconds) total += v;
        char line[256];
        std::snprintf(line, sizeof line, "%s: %d vertices, %d faces, %d insert contours%s in %.2f s -> %s",
                      scene.landName.c_str(), s.vertexCount, s.faceCount, s.contourCount,
                      s.triangleRan ? " (re-triangulated)" : "", total, dir.string().c_str());
        out << line << "\n";
    }
    scene.landBlock->DeleteThis();
    ip->Reset();
    return status;
}

}  // namespace

// Options are checked before the command name, so an unknown command with a stray argument is
// reported for the argument. An option that lacks its value as the last word also counts as
// unexpected, and a repeated option takes its last value.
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
            // "8" leaves end at the terminator and passes, while "8x" stops at the x. An empty
            // value parses as 0 and an overflowing one as the largest or smallest long, so the
            // range test refuses both.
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
        // The scene goes into the output folder, beside the results, and a folder error skips the
        // write.
        if (ec || !writeAtomically(scenePath, DemoSceneJson(), error)) {
            err << "kestrum: cannot write " << scenePath.string() << "\n";
            return 2;
        }
        opt.scene = scenePath.string();
        return buildScene(opt, out, err);
    }
    return usage(err, "unknown command '" + opt.command + "'");
}
