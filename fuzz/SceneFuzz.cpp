// kestrum_scene_fuzz: hostile scenes through the scene reader and the whole build,
// in this process (under AddressSanitizer and UndefinedBehaviorSanitizer in the
// asan build).
//
//   kestrum_scene_fuzz --corpus DIR [--corpus DIR ...] [--exclude NAME ...] [--seed N]
//                      [--first N] [--runs N] [--seconds S] [--limit S] [--found DIR]
//                      [--threads N] [--most-levels N] [--verbose 1]
//
// Each run takes a scene of the corpus (every *.json of the folders given but those
// named by --exclude, and the demo scene), applies one to eight mutations (SceneMutator, seeded
// from --seed and the run's number, so a run can be made again) and checks the outcome
// (CheckScene). It stops after --runs runs or --seconds seconds, whichever comes
// first; --first N starts at run N (--first N --runs 1 makes run N again). Before a run its scene
// is written to FOUND/current.json, so that a crash or a sanitizer report leaves it behind; a run
// whose outputs are unsound, or that takes longer than --limit seconds, is kept as
// FOUND/found-<seed>-<run>.json and the program ends with status 1. Found cases belong in
// tests/data/fuzz/, where the tests build them again on every run.
//
// The builds run with a memory budget of 512 MB, a Triangle memory cap of 32 MB
// and time limit of one second, and at most --most-levels levels ("Interations"
// above it, given or by default, is set to it; 16 by default, no cap), so that no
// run takes long; the reader's and the build's refusals are outcomes, not findings.
//
// In CI (fuzz/CMakeLists.txt) a fixed run of about a minute goes over the test
// data's reproducers and seeds. By hand, run as long as wanted, for instance
//
//   build/asan/fuzz/kestrum_scene_fuzz --corpus tests/data/repro
//       --corpus tests/data/fuzz --seed 7 --seconds 3600 --found fuzz-found
//
// (one command line), and copy what it finds into tests/data/fuzz/.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BuildCheck.h"
#include "SceneMutator.h"
#include "engine/TerrainBuilder.h"
#include "engine/TriangleAdapter.h"
#include "host/DemoScene.h"

namespace fs = std::filesystem;

namespace {

struct Seed {
    fs::path path; // places the scene's OBJ files
    nlohmann::json scene;
};

struct Options {
    std::vector<fs::path> corpus;
    std::vector<std::string> exclude; // file names left out of the corpus
    int mostLevels = 16;
    std::uint64_t seed = 1;
    long first = 0;
    long runs = 1000;
    double seconds = 1e9;
    double limit = 30.0;
    fs::path found = "fuzz-found";
    int threads = 1;
    bool verbose = false; // one line per run: its outcome
};

int Usage(const char* why) {
    std::fprintf(
        stderr,
        "kestrum_scene_fuzz: %s\nusage: kestrum_scene_fuzz --corpus DIR [--corpus DIR ...] "
        "[--exclude NAME ...] [--seed N] [--first N] [--runs N] [--seconds S] [--limit S] "
        "[--found DIR] [--threads N] [--most-levels N] [--verbose 1]\n",
        why);
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        char* end = nullptr;
        if (a == "--corpus")
            o.corpus.emplace_back(v);
        else if (a == "--exclude")
            o.exclude.emplace_back(v);
        else if (a == "--most-levels")
            o.mostLevels = static_cast<int>(std::strtol(v, &end, 10));
        else if (a == "--found")
            o.found = v;
        else if (a == "--seed")
            o.seed = std::strtoull(v, &end, 10);
        else if (a == "--runs")
            o.runs = std::strtol(v, &end, 10);
        else if (a == "--first")
            o.first = std::strtol(v, &end, 10);
        else if (a == "--seconds")
            o.seconds = std::strtod(v, &end);
        else if (a == "--limit")
            o.limit = std::strtod(v, &end);
        else if (a == "--threads")
            o.threads = static_cast<int>(std::strtol(v, &end, 10));
        else if (a == "--verbose")
            o.verbose = std::strtol(v, &end, 10) != 0;
        else
            return false;
        if (end && *end) return false;
    }
    return !o.corpus.empty() && o.runs > 0 && o.first >= 0 && o.limit > 0 && o.threads > 0 &&
           o.mostLevels > 0;
}

std::vector<Seed> LoadCorpus(const std::vector<fs::path>& folders,
                             const std::vector<std::string>& exclude) {
    std::vector<Seed> seeds;
    seeds.push_back({fs::path("demo.json"), nlohmann::json::parse(DemoSceneJson())});
    for (const fs::path& folder : folders) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".json" &&
                std::find(exclude.begin(), exclude.end(), e.path().filename().string()) ==
                    exclude.end())
                files.push_back(e.path());
        std::sort(files.begin(), files.end()); // the same order on every machine
        for (const fs::path& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            try {
                seeds.push_back({f, nlohmann::json::parse(ss.str())});
            } catch (const nlohmann::json::exception&) {
                // A seed that is no JSON is no seed.
            }
        }
    }
    return seeds;
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Ends the program when a run passes its time limit; the run's scene is already
// on disk.
class Watchdog {
  public:
    explicit Watchdog(double limit) : limit_(limit), thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Start(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        what_ = what;
        running_ = true;
        started_ = std::chrono::steady_clock::now();
        wake_.notify_all();
    }
    void Stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }

  private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            if (!running_) {
                wake_.wait(lock);
                continue;
            }
            const auto deadline = started_ + std::chrono::duration<double>(limit_);
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && running_ &&
                std::chrono::steady_clock::now() >= deadline) {
                std::fprintf(stderr, "kestrum_scene_fuzz: %s took longer than %g s\n",
                             what_.c_str(), limit_);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }
    double limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false, running_ = false;
    std::string what_;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return Usage("bad arguments");
    std::vector<Seed> seeds = LoadCorpus(o.corpus, o.exclude);
    std::error_code ec;
    fs::create_directories(o.found, ec);
    SetBuildMemoryBudget(std::uint64_t(512) << 20);
    SetTriangleTimeLimit(1.0);
    SetTriangleMemoryLimit(std::size_t(32) << 20);

    const auto start = std::chrono::steady_clock::now();
    long refused = 0, failed = 0, built = 0, triangulated = 0, findings = 0, run = o.first;
    Watchdog watchdog(o.limit);
    for (; run < o.first + o.runs; ++run) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
            o.seconds)
            break;
        SceneMutator mutator(o.seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(run));
        const Seed& seed = seeds[static_cast<std::size_t>(run) % seeds.size()];
        nlohmann::json scene = seed.scene;
        mutator.Mutate(scene,
                       1 + static_cast<int>((static_cast<std::uint64_t>(run) * 7 + o.seed) % 8));
        if (scene.contains("land") && scene["land"].is_object()) {
            nlohmann::json& params = scene["land"]["params"];
            if (!params.is_object()) params = nlohmann::json::object();
            // The level the build takes: the scene's whole number, or the default of 10.
            const nlohmann::json& it = params["Interations"];
            const std::int64_t level = it.is_number_integer() ? it.get<std::int64_t>() : 10;
            if (level > o.mostLevels)
                params["Interations"] = o.mostLevels;
            else if (it.is_null())
                params.erase("Interations");
        }
        const std::string text = scene.dump();
        WriteText(o.found / "current.json", text);

        const std::string what =
            "run " + std::to_string(run) + " (from " + seed.path.filename().string() + ")";
        watchdog.Start(what);
        const BuildVerdict v = CheckScene(text, seed.path, o.threads);
        watchdog.Stop();
        refused += v.kind == BuildVerdict::Refused;
        failed += v.kind == BuildVerdict::Failed;
        built += v.kind == BuildVerdict::Built;
        triangulated += v.triangulated;
        if (o.verbose) {
            static const char* kKinds[] = {"refused", "false", "built"};
            std::printf("%s: %s %s%s\n", what.c_str(), kKinds[v.kind], v.message.c_str(),
                        v.kind == BuildVerdict::Built
                            ? (std::to_string(v.vertices) + " vertices" +
                               (v.triangulated               ? ", re-triangulated"
                                : v.triangleFallback.empty() ? ""
                                                             : ", " + v.triangleFallback))
                                  .c_str()
                            : "");
        }
        if (!v.problems.empty()) {
            ++findings;
            const fs::path keep =
                o.found / ("found-" + std::to_string(o.seed) + "-" + std::to_string(run) + ".json");
            WriteText(keep, text);
            std::fprintf(stderr, "kestrum_scene_fuzz: %s: %s (kept as %s)\n", what.c_str(),
                         v.problems.front().c_str(), keep.string().c_str());
        }
    }
    fs::remove(o.found / "current.json", ec);
    std::printf("kestrum_scene_fuzz: runs %ld to %ld in %.1f s: %ld refused by the reader, %ld "
                "answered false, %ld built "
                "(%ld re-triangulated); %ld findings\n",
                o.first, run - 1,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                refused, failed, built, triangulated, findings);
    return findings == 0 ? 0 : 1;
}
