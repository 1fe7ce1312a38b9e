/*
 * Parses the command line into one Options and runs the command it names. The commands written
 * here answer 0 for success, 1 when a build ran but made no terrain, and 2 for bad usage, input or
 * output. build, demo and render of a description share makeScene, which reads the description,
 * fills a land object and builds it; open, and render of a scene file, load a finished scene
 * instead. build and open write into an OutputSet's staging folder and commit at the end. They
 * share the interface's one scene, which must be emptied while the module is still loaded.
 */
#include "Commands.h"

#include <unistd.h>

#include <algorithm>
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
#include "MaterialScene.h"
#include "ModifierScene.h"
#include "ModuleHost.h"
#include "ObjIO.h"
#include "OutputSet.h"
#include "RenderCommand.h"
#include "SceneFile.h"
#include "SceneLand.h"
#include "ScenePictures.h"
#include "Signals.h"
#include "UiCommand.h"
#include "engine/LandParams.h"
#include "land/ILandTerrain.h"
#include "land/LandObjectClassDesc.h"
#include "platform/base/CallLog.h"
#include "platform/core/ClassDirectory.h"
#include "platform/core/Interface.h"
#include "platform/core/SceneStore.h"
#include "platform/core/WorkerThreads.h"
#include "platform/params/ClassDesc2.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/Object.h"

namespace fs = std::filesystem;

namespace {

// Shows the open phase's title and percentage on one line of standard error:
// redrawn in place on a terminal, one line per phase otherwise.
class ProgressDisplay {
public:
    // Escape codes are used when the stream is std::cerr itself and standard error is a terminal;
    // a caller's string stream gets plain lines.
    explicit ProgressDisplay(std::ostream& err) : err_(err), tty_(isatty(STDERR_FILENO) && &err == &std::cerr) {}

    void operator()(const ProgressCall& c) {
        // An interrupt takes effect at a progress call: the count is polled here and handed on as
        // the cancel flag. Between two calls nothing in this class looks at it.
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
            // The carriage return and erase code clear the old line first, so a shorter title
            // leaves no remains. Without a terminal the last percentage is printed instead: a
            // phase that stopped at 60 gives "60%", one without updates "0%".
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

// The files of an output folder, one set (OutputSet): a build writes them all, or
// the statistics and the scene alone when it answers false; `open` writes all but
// the scene. No set pairs one command's files with another's. "nodes" is the
// folder of the nodes that carry modifiers, there when the scene has any.
const std::vector<std::string> kOutputNames = {"terrain.obj", "outline.obj", "stats.json",
                                               "scene.kscene", "top.png", "view.png", "nodes"};

// Writes through a temporary name in the same folder, then renames; a signal
// meanwhile removes the temporary file.
bool writeAtomically(const fs::path& file, const std::string& content, std::string& error) {
    // The suffix is added to the file name, so stats.json becomes stats.json.tmp-4711 for process
    // 4711. Staying in the same folder keeps the rename within one file system, where it replaces
    // the old file in one step.
    fs::path tmp = fs::absolute(file);
    tmp += ".tmp-" + std::to_string(getpid());
    CleanupPlan plan;
    plan.always = {tmp.string()};
    // Registered before the file exists, so that no moment is left uncovered. The destructor of
    // Cleared withdraws the plan on every return below.
    RegisterCleanup(plan);
    struct Cleared {
        ~Cleared() { ClearCleanup(); }
    } cleared;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        // The flush is part of the test because a full disk may show up only when buffered text is
        // written out. The block then closes the stream before the rename.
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
        // The message is put together before the removal, which reuses ec and would overwrite the
        // reason.
        error = "cannot rename " + tmp.string() + " to " + file.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// One set of options for all commands. RunCommand refuses an option that does not fit the command,
// so a field the command cannot set keeps its default.
struct Options {
    std::string command;
    std::string input;    // the scene description (build) or the scene file (open)
    std::string outDir;
    std::string module;
    std::string script;   // ui: the script of user actions
    int threads = 0;      // 0 = all cores
    int imageSize = kPictureDefaultWidth;
    int width = 1024;     // render: the picture's size
    int height = 1024;
};

// Answers 2 so that a caller can print and leave in one statement; with an empty reason the usage
// text stands alone.
int usage(std::ostream& err, const std::string& why) {
    if (!why.empty()) err << "kestrum: " << why << "\n";
    err << "usage: kestrum build SCENE.json --out DIR [--threads N] [--image-size W] [--module FILE]\n"
           "       kestrum open FILE.kscene --out DIR [--image-size W] [--module FILE]\n"
           "       kestrum render SCENE.json|FILE.kscene --out DIR [--size W H] [--threads N] [--module FILE]\n"
           "       kestrum ui SCENE.json --out DIR [--script FILE] [--module FILE]\n"
           "       kestrum info [--module FILE]\n"
           "       kestrum demo [--out DIR] [--threads N] [--image-size W] [--module FILE]\n";
    return 2;
}

// Pads to at least eight digits: 0x1A gives "0x0000001A". The buffer also holds the sixteen digits
// of a 64-bit long, with prefix and end mark.
std::string hex(unsigned long v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08lX", v);
    return text;
}

// Loads the module; on failure says why.
bool loadModule(const Options& opt, ModuleHost& module, std::ostream& err) {
    std::string error;
    if (module.Load(opt.module.empty() ? DefaultModulePath() : opt.module, error)) return true;
    err << "kestrum: " << error << "\n";
    return false;
}

ClassDesc2* landClass(const ModuleHost& module, std::ostream& err) {
    ClassDesc2* cd = module.FindClass(GEOMOBJECT_CLASS_ID, kLandObjectClassID);
    if (!cd) err << "kestrum: " << module.Module()->Path() << ": the module has no land object class\n";
    return cd;
}

// terrain.obj (the triangle object the land object converts to) and outline.obj.
bool writeMeshOutputs(const fs::path& dir, Object* land, std::string& error) {
    // The conversion may answer a new object or the land object itself, which decides below
    // whether there is something to delete.
    Object* tri = land->ConvertToType(0, triObjectClassID);
    if (!tri) {
        error = "the land object did not convert to a triangle mesh";
        return false;
    }
    Mesh& mesh = static_cast<TriObject*>(tri)->GetMesh();
    mesh.buildNormals();
    const int mapCh = land->GetParamBlock(0)->GetInt(kGlobalMapCh, 0);
    std::ostringstream terrain, outline;
    WriteObjMesh(terrain, mesh, mapCh);
    // mesh refers into tri, so its text has to be finished by now. When tri is the land object
    // itself it must stay, because the scene still uses it.
    if (tri != land) tri->DeleteThis();
    auto* info = static_cast<ILandTerrain*>(land->GetInterface(LAND_TERRAIN_INTERFACE));
    // Without the interface, outline stays empty and outline.obj is still written, as an empty
    // file.
    if (info) WriteObjShape(outline, info->OutlineShape());
    return writeAtomically(dir / "terrain.obj", terrain.str(), error) &&
           writeAtomically(dir / "outline.obj", outline.str(), error);
}

// DIR/nodes/NAME.obj of every node that carries modifiers, with their statistics
// (ModifierScene.h).
bool writeModifiedNodes(const fs::path& dir, BuildStats& stats, std::string& error) {
    // This call also receives stats.modifiedNodes to fill, so it has to come before StatsToJson;
    // both buildScene and openScene keep that order. The names it returns are relative to dir.
    const auto files = ModifiedNodeFiles(GetCOREInterface()->GetRootNode(), stats.modifiedNodes);
    if (files.empty()) return true;
    std::error_code ec;
    fs::create_directories(dir / "nodes", ec);
    // An existing folder is no error to create_directories, so the second test makes sure that a
    // folder really stands there.
    if (ec || !fs::is_directory(dir / "nodes")) {
        error = "cannot create the folder " + (dir / "nodes").string();
        return false;
    }
    for (const auto& [name, content] : files)
        if (!writeAtomically(dir / name, content, error)) return false;
    return true;
}

// One line per node that carries modifiers.
void printModifiedNodes(std::ostream& out, const fs::path& dir, const BuildStats& stats) {
    for (const ModifiedNodeStats& n : stats.modifiedNodes) {
        char line[64];
        // The buffer takes just the fixed words and the number. Names and paths go straight to the
        // stream, so their length does not matter.
        std::snprintf(line, sizeof line, " vertices, %.3f s in its modifiers -> ", n.modifierSeconds);
        out << n.name << ": " << n.vertices << line << (dir / n.file).string() << "\n";
    }
}

bool makeOutDir(const Options& opt, std::ostream& err) {
    std::error_code ec;
    fs::create_directories(opt.outDir, ec);
    if (ec || !fs::is_directory(opt.outDir)) {
        err << "kestrum: cannot create the output folder " << opt.outDir << "\n";
        return false;
    }
    return true;
}

// What makeScene made: the scene description as read, the land object and the
// build's account.
struct MadeScene {
    // Carries the results from makeScene to its caller. The land pointer is for use before the
    // scene's Reset; nothing here deletes it through this struct.
    LoadedScene scene;
    Object* land = nullptr;
    BuildStats stats;
};

// Makes the scene of a description through the module: its nodes with their
// materials and the land object (the module's class 1) filled from the
// description and built by "Generate Surface", then the nodes' modifiers
// (ModifierScene.h), with the output folder made.
// Answers 0 when it was built, 1 when the build answered false and 2 for unusable
// input, with the scene emptied again.
int makeScene(const Options& opt, const ModuleHost& module, std::ostream& err, MadeScene& made) {
    Interface* ip = GetCOREInterface();
    ClassDesc2* cd = landClass(module, err);
    if (!cd) return 2;

    std::string why;
    // The description of the land parameters is needed before reading, as ReadSceneFile uses it
    // for the values it reads.
    ParamBlockDesc2* landDesc = LandBlockDesc(cd, why);
    if (!landDesc) {
        err << "kestrum: " << why << "\n";
        return 2;
    }

    LoadedScene& scene = made.scene;
    try {
        scene = ReadSceneFile(opt.input, ip->GetScene(), *landDesc);
        ReadSceneMaterialsFile(opt.input, scene, module);
    } catch (const SceneError& e) {
        err << e.what() << "\n";
        // When the materials fail after the scene was read, the parameter block exists but no land
        // object has taken it yet, so it is deleted here. Setting it to null keeps the caller's
        // struct from holding a dead pointer.
        if (scene.landBlock) scene.landBlock->DeleteThis();
        scene.landBlock = nullptr;
        ip->Reset();
        return 2;
    }
    // The land object through the module's class, holding what the scene file set.
    made.land = MakeSceneLandObject(cd, scene, why);
    if (!made.land) {
        err << "kestrum: " << why << "\n";
        ip->Reset();
        return 2;
    }
    // Made before the build, so that an unusable output path is reported at once and not after a
    // long run.
    if (!makeOutDir(opt, err)) {
        ip->Reset();
        return 2;
    }

    // hardware_concurrency may answer 0 when the count is unknown; max turns that into one thread.
    const int threads = opt.threads > 0 ? opt.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    SetWorkerThreadCount(threads);
    ProgressDisplay display(err);
    // The listener refers to the local display. BuildRecorder chains to it during the build and
    // puts it back afterwards, so it has to be taken out below before display goes away.
    ip->SetProgressListener([&](const ProgressCall& c) { display(c); });
    // Forgets earlier interrupts; otherwise the first progress call would cancel this build.
    ResetInterrupts();
    const bool pressed = RunGenerateSurface(made.land, made.stats);
    ip->SetProgressListener(nullptr);
    if (!pressed) {
        err << "kestrum: the land object's \"Parameters\" rollout did not open\n";
        ip->Reset();
        return 2;
    }
    // The nodes' modifiers go on once the terrain stands, as the user drapes objects.
    if (!ApplyModifiers(scene.modifiers, module, why)) {
        err << "kestrum: " << why << "\n";
        ip->Reset();
        return 2;
    }
    // Reached with the scene still standing, also when the build made no terrain. That lets build
    // save the scene and render picture it after an answer of 1.
    if (made.stats.result) return 0;
    err << "kestrum: " << made.stats.failure << "; nothing was built\n";
    return 1;
}

int buildScene(const Options& opt, std::ostream& out, std::ostream& err) {
    Interface* ip = GetCOREInterface();
    // Several commands may run in one process, so whatever an earlier one left in the shared scene
    // is dropped first.
    ip->Reset();
    CallLog::SetEnabled(false);
    ModuleHost module;
    if (!loadModule(opt, module, err)) return 2;
    // Declared after module, so it is destroyed before it: what it holds goes while the module is
    // still loaded.
    MadeScene made;
    int status = makeScene(opt, module, err, made);
    if (status == 2) return 2;
    const bool ok = status == 0;
    const BuildStats& stats = made.stats;

    std::string error;
    const fs::path dir = opt.outDir;
    {
        // The outputs as one set, switched in when whole.
        OutputSet set(dir, kOutputNames);
        const fs::path& into = set.Staging();
        // Every later step is joined with written, so the first failure skips the rest and its
        // message stays in error.
        bool written = set.Begin(error);
        if (ok)
            written = written && writeMeshOutputs(into, made.land, error) &&
                      writeModifiedNodes(into, made.stats, error) &&
                      WriteScenePictures(into, ip->GetRootNode(), made.scene.landNode, opt.imageSize, error);
        // Written after the nodes: stats refers to made.stats, which writeModifiedNodes has just
        // completed. Commit comes last, so a failed step leaves the set uncommitted.
        written = written && writeAtomically(into / "stats.json", StatsToJson(stats), error) &&
                  SaveSceneFile(into / "scene.kscene", ip->GetScene(), GetClassDirectory(), error) &&
                  set.Commit(error);
        if (!written) {
            err << "kestrum: " << error << "\n";
            status = 2;
        }
    }

    if (ok && status == 0) {
        // The time shown is the sum of the steps, not a clock around the command: steps of 0.5 s
        // and 1.25 s print as 1.75 s, without reading or writing.
        double total = 0;
        for (const auto& [k, v] : stats.stepSeconds) total += v;
        // The summary says what became of the inserts.
        std::string inserts;
        if (stats.triangleRan)
            inserts = " (re-triangulated)";
        else if (!stats.triangleFallback.empty())
            inserts = " (not re-triangulated: " + stats.triangleFallback + "; the generator's mesh is kept)";
        if (stats.contoursSkipped > 0)
            inserts += " (" + std::to_string(stats.contoursSkipped) + " left out: beyond the working range)";
        // The insert text stays out of these buffers because the fallback reason can have any
        // length.
        char line[256], tail[64];
        std::snprintf(line, sizeof line, "%s: %d vertices, %d faces, %d insert contours",
                      made.scene.landName.c_str(), stats.vertexCount, stats.faceCount, stats.contourCount);
        std::snprintf(tail, sizeof tail, " in %.2f s -> ", total);
        // Names the final folder, not the staging folder the files were first written to.
        out << line << inserts << tail << dir.string() << "\n";
        printModifiedNodes(out, dir, stats);
    }
    // The scene's objects go before the module that made them.
    ip->Reset();
    return status;
}

// Pictures of a scene file or of a scene description (built first, as build
// builds it); exits 1 when the description's build answered false.
int renderScene(const Options& opt, std::ostream& out, std::ostream& err) {
    Interface* ip = GetCOREInterface();
    ip->Reset();
    CallLog::SetEnabled(false);
    ModuleHost module;
    if (!loadModule(opt, module, err)) return 2;
    int status = 0;
    std::string error;
    // The extension is compared exactly, so a name ending in .KSCENE is read as a JSON
    // description.
    if (fs::path(opt.input).extension() == ".kscene") {
        if (!CheckInputFile(opt.input, error) ||
            !LoadSceneFile(opt.input, ip->GetScene(), GetClassDirectory(), error)) {
            err << "kestrum: " << error << "\n";
            return 2;
        }
        // A loaded scene needs its output folder made here; on the other branch makeScene has done
        // it.
        if (!makeOutDir(opt, err)) {
            ip->Reset();
            return 2;
        }
    } else {
        MadeScene made;
        status = makeScene(opt, module, err, made);
        // An answer of 1 goes on: the scene is still rendered and 1 is kept as the exit status,
        // unless the rendering fails and turns it into 2.
        if (status == 2) return 2;
    }
    RenderRequest request;
    request.width = opt.width;
    request.height = opt.height;
    request.threads = opt.threads > 0 ? opt.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The picture is taken from the interface's scene, so it does not matter that made has already
    // gone out of scope.
    if (!RenderToFolder(ip->GetScene(), request, opt.outDir, out, error)) {
        err << "kestrum: " << error << "\n";
        status = 2;
    }
    // The scene's objects go before the module that made them.
    ip->Reset();
    return status;
}

// The first node, depth first, whose object is a land object.
INode* findLandNode(INode* root) {
    INode* found = nullptr;
    // The walk does not stop at a match; the test of found keeps the first one. Nodes without an
    // object are passed over.
    ForEachNode(root, [&](INode* n) {
        Object* obj = n->GetObjectRef();
        if (!found && obj && obj->ClassID() == kLandObjectClassID && obj->SuperClassID() == GEOMOBJECT_CLASS_ID)
            found = n;
    });
    return found;
}

int openScene(const Options& opt, std::ostream& out, std::ostream& err) {
    Interface* ip = GetCOREInterface();
    ip->Reset();
    CallLog::SetEnabled(false);
    ModuleHost module;
    if (!loadModule(opt, module, err)) return 2;

    std::string error;
    if (!CheckInputFile(opt.input, error) ||
        !LoadSceneFile(opt.input, ip->GetScene(), GetClassDirectory(), error)) {
        err << "kestrum: " << error << "\n";
        return 2;
    }
    int status = 0;
    INode* node = findLandNode(ip->GetRootNode());
    if (!node) {
        err << "kestrum: " << opt.input << ": the scene holds no land object\n";
        status = 2;
    } else if (!makeOutDir(opt, err)) {
        status = 2;
    }
    if (status == 0) {
        Object* land = node->GetObjectRef();
        BuildStats stats;
        // No build ran here. A true result keeps the "failure" key out of the JSON, while the
        // phase and step times and the generator's counts stay empty or zero.
        stats.result = true;
        land->PolygonCount(0, stats.faceCount, stats.vertexCount);
        const fs::path dir = opt.outDir;
        OutputSet set(dir, kOutputNames);
        const fs::path& into = set.Staging();
        // The chain stops at the first failure, with its message in error and nothing committed.
        // The nodes come before the statistics here too.
        if (!set.Begin(error) || !writeMeshOutputs(into, land, error) ||
            !writeModifiedNodes(into, stats, error) ||
            !WriteScenePictures(into, ip->GetRootNode(), node, opt.imageSize, error) ||
            !writeAtomically(into / "stats.json", StatsToJson(stats), error) || !set.Commit(error)) {
            err << "kestrum: " << error << "\n";
            status = 2;
        } else {
            out << MStrToUtf8(node->GetName()) << ": " << stats.vertexCount << " vertices, " << stats.faceCount
                << " faces loaded from " << opt.input << " (the outline is empty until the next build or re-mapping) -> "
                << dir.string() << "\n";
            printModifiedNodes(out, dir, stats);
        }
    }
    // Empties the scene while module is still in scope, on the failure paths that get this far as
    // well.
    ip->Reset();
    return status;
}

int showInfo(const Options& opt, std::ostream& out, std::ostream& err) {
    ModuleHost module;
    if (!loadModule(opt, module, err)) return 2;
    const PluginModule& m = *module.Module();
    // The upper 16 bits hold the release and bits 8 to 15 the interface: 0x00070200 prints as
    // release 7, interface 2. The low byte shows up in the hexadecimal form alone.
    const ULONG word = m.VersionWord();
    out << "module: " << m.Path() << "\n"
        << "description: " << MStrToUtf8(m.Description()) << "\n"
        << "version word: " << hex(word) << " (host release " << (word >> 16) << ", plug-in interface "
        << ((word >> 8) & 0xFF) << ")\n"
        << "classes: " << m.ClassCount() << "\n";
    for (int i = 0; i < m.ClassCount(); ++i) {
        ClassDesc2* cd = m.ClassAt(i);
        out << "  " << i << ": ";
        // A slot without a class still gets its line, so the printed numbers stay the module's own
        // indexes.
        if (!cd) {
            out << "(no class)\n";
            continue;
        }
        out << "\"" << MStrToUtf8(cd->ClassName()) << "\", super class " << hex(cd->SuperClassID()) << ", class id ("
            << hex(cd->ClassID().PartA()) << ", " << hex(cd->ClassID().PartB()) << "), category \""
            << MStrToUtf8(cd->Category()) << "\"\n";
    }
    return 0;
}

}  // namespace

// Reads the options first and checks the command's needs afterwards, so a bad option is reported
// before an unknown command.
int RunCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options opt;
    if (argc < 2) return usage(err, "");
    opt.command = argv[1];
    const bool takesInput =
        opt.command == "build" || opt.command == "open" || opt.command == "ui" || opt.command == "render";
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that lacks its value, or does not belong to the command, matches no branch and
        // ends in the usage message as an unexpected argument.
        if (a == "--out" && i + 1 < argc && opt.command != "info") opt.outDir = argv[++i];
        else if (a == "--module" && i + 1 < argc) opt.module = argv[++i];
        else if (a == "--script" && i + 1 < argc && opt.command == "ui") opt.script = argv[++i];
        else if (a == "--threads" && i + 1 < argc && opt.command != "info" && opt.command != "open" &&
                 opt.command != "ui") {
            char* end = nullptr;
            long t = std::strtol(argv[++i], &end, 10);
            // A rest after the digits, as in "8x", is refused through end. An empty text reads as
            // 0 and a huge number as the largest long, so both fail the range test.
            if (*end || t < 1 || t > 1024) return usage(err, "--threads takes a whole number from 1 to 1024");
            opt.threads = static_cast<int>(t);
        } else if (a == "--size" && i + 2 < argc && opt.command == "render") {
            long wh[2];
            // Takes two arguments, moving i on with each: "--size 800 600" gives a width of 800
            // and a height of 600. The test of i + 2 above makes sure both are there.
            for (long& v : wh) {
                char* end = nullptr;
                v = std::strtol(argv[++i], &end, 10);
                if (*end || v < 1 || v > 16384) return usage(err, "--size takes two whole numbers from 1 to 16384");
            }
            opt.width = static_cast<int>(wh[0]);
            opt.height = static_cast<int>(wh[1]);
        } else if (a == "--image-size" && i + 1 < argc && opt.command != "info" && opt.command != "ui" &&
                   opt.command != "render") {
            char* end = nullptr;
            long w = std::strtol(argv[++i], &end, 10);
            if (*end || w < kPictureMinWidth || w > kPictureMaxWidth)
                return usage(err, "--image-size takes a whole number from " + std::to_string(kPictureMinWidth) +
                                      " to " + std::to_string(kPictureMaxWidth));
            opt.imageSize = static_cast<int>(w);
        } else if (!a.empty() && a[0] != '-' && opt.input.empty() && takesInput) opt.input = a;
        else return usage(err, "unexpected argument '" + a + "'");
    }
    if (takesInput) {
        // The input is the first word without a leading dash; a second one has already been
        // refused in the loop.
        if (opt.input.empty()) return usage(err, opt.command + " needs " + (opt.command == "open" ? "a .kscene file" : "a scene file"));
        if (opt.outDir.empty()) return usage(err, opt.command + " needs --out DIR");
        if (opt.command == "ui") return RunUiCommand({opt.input, opt.outDir, opt.script, opt.module}, out, err);
        if (opt.command == "render") return renderScene(opt, out, err);
        return opt.command == "build" ? buildScene(opt, out, err) : openScene(opt, out, err);
    }
    if (opt.command == "info") return showInfo(opt, out, err);
    if (opt.command == "demo") {
        // The default is relative to the working directory.
        if (opt.outDir.empty()) opt.outDir = "out/demo";
        std::error_code ec;
        // The folder is needed now, since the description is written into it before buildScene
        // would make it.
        fs::create_directories(opt.outDir, ec);
        std::string error;
        const fs::path scenePath = fs::path(opt.outDir) / "scene.json";
        if (ec || !writeAtomically(scenePath, DemoSceneJson(), error)) {
            err << "kestrum: cannot write " << scenePath.string() << "\n";
            return 2;
        }
        // From here demo is an ordinary build of the file just written. scene.json is not among
        // kOutputNames, so it lies beside the output set and not in it.
        opt.input = scenePath.string();
        return buildScene(opt, out, err);
    }
    return usage(err, "unknown command '" + opt.command + "'");
}
