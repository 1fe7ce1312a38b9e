// The build driver: the surface phases in their fixed order with progress and
// cancel, the builder's lifetime, and the build-wide settings (threads, memory).
//
// Failure: a build that cannot get its memory (the budget says no, or an
// allocation throws) ends with false, its progress phases closed, its arrays freed
// and its scalar fields as they were when it started; the land object then keeps
// its previous terrain. So does a build whose float arithmetic leaves its range:
// height lines at the float limit overflow the relaxation, second differences of
// huge heights overflow the size field, and from there on NaN would spread into
// every vertex. The heights are checked after the fitting and after the platform
// phase, the size field when it is built and the generator's vertices at the end;
// a value that is not finite answers false (BuildFailure::ArithmeticRange).
// `failure` says why a build answered false. No exception leaves BuildSurface.
#include "TerrainBuilder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>

#include "LandParams.h"
#include "PlatformLayer.h"
#include "RelaxSchedule.h"
#include "ThreadTeam.h"
#include "platform/core/Interface.h"
#include "platform/core/WorkerThreads.h"
#include "platform/geom/Interval.h"
#include "platform/params/ParamBlock2.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::atomic<std::uint64_t> g_memoryBudget{0}; // 0: the default

std::uint64_t PhysicalMemory() {
#if defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) return status.ullTotalPhys;
#else
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
    return std::uint64_t(4) << 30; // unknown: assume 4 GB
}

std::uint64_t DefaultMemoryBudget() {
    static const std::uint64_t budget = [] {
        std::uint64_t b = PhysicalMemory() / 2;
        if (sizeof(void*) < 8) b = std::min<std::uint64_t>(b, std::uint64_t(1536) << 20);
        return b;
    }();
    return budget;
}

// Truncation toward zero of a computed value, defined for every input: values
// that are not numbers give 0, values beyond int32 its nearest end.
int TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One progress phase of the host's bar, ended on every way out of its scope.
class ProgressPhase {
  public:
    explicit ProgressPhase(Interface* ip) : ip_(ip) {}
    ~ProgressPhase() { End(); }
    ProgressPhase(const ProgressPhase&) = delete;
    ProgressPhase& operator=(const ProgressPhase&) = delete;
    void Start(const MCHAR* title) {
        ip_->ProgressStart(title, TRUE, ProgressNoop, nullptr);
        open_ = true;
    }
    void End() {
        if (open_) {
            open_ = false;
            ip_->ProgressEnd();
        }
    }

  private:
    Interface* ip_;
    bool open_ = false;
};

// Adds the seconds since the last lap to a counter, when timing is on.
class Stopwatch {
  public:
    explicit Stopwatch(bool on) : on_(on) { Lap(); }
    void Lap() {
        if (on_) last_ = std::chrono::steady_clock::now();
    }
    void Add(double* seconds) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        if (seconds) *seconds += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

  private:
    bool on_;
    std::chrono::steady_clock::time_point last_;
};

// Levels planned ahead visit at most this many samples, so that the plans held at
// once stay small beside the samples (the larger levels are planned in line).
constexpr std::int64_t kPlanAheadSamples = std::int64_t(3) << 20;
// The first level planned ahead: the plans of the two smallest grids take less
// than handing them over would.
constexpr int kFirstPlannedAhead = 2;

template <class T, class A> void Free(std::vector<T, A>& v) {
    std::vector<T, A>().swap(v);
}

// Bytes per grid node of the arrays sized by the final grid, at the build's peak:
// heights and ids, the size field's frames, and the platform phase's eight grids
// (four envelopes and four id grids), counted as if all were held at once.
constexpr std::uint64_t kGridBytesPerNode = sizeof(float) + sizeof(std::int32_t) +
                                            sizeof(Matrix2x2) + 4 * sizeof(float) +
                                            4 * sizeof(std::int32_t);

// The most vertices a front may make per grid node. Every wanted edge length is
// at least `cell` (the size field's cap), and the determinant of every frame at
// least cell^2, so a triangle of unit metric size covers at least 0.43 cell^2 of
// the generator's square of n cells a side: at most about 2.3 n^2 triangles and
// 1.2 n^2 vertices. A front past 8 n^2 (plus some) does not converge: where the
// domain is only a few float steps wide, new vertices round onto old ones and the
// front never closes.
constexpr std::int64_t kFrontVerticesPerNode = 8;
constexpr std::int64_t kFrontVerticesBase = 4096;

} // namespace

DWORD ProgressNoop(LPVOID arg) {
    return 0;
}

void TerrainBuilder::RequireFinite(const float* values, size_t count, const char* what) {
    bool finite = true;
    for (size_t i = 0; i < count; ++i)
        finite &= std::isfinite(values[i]);
    if (!finite) throw RangeError{what};
}

void TerrainBuilder::Fail(BuildFailure cause, const char* note) {
    failure = cause;
    failureNote = note;
}

void SetDefaultBuildThreads(int threads) {
    SetWorkerThreadCount(threads);
}
int DefaultBuildThreads() {
    return WorkerThreadCount();
}

void SetBuildMemoryBudget(std::uint64_t bytes) {
    g_memoryBudget.store(bytes);
}
std::uint64_t BuildMemoryBudget() {
    std::uint64_t b = g_memoryBudget.load();
    return b ? b : DefaultMemoryBudget();
}

TerrainBuilder::TerrainBuilder() : threads(DefaultBuildThreads()) {}

TerrainBuilder::~TerrainBuilder() {
    if (built) ReleaseArrays();
}

void TerrainBuilder::ReleaseArrays() {
    if (!built) return;
    Free(samples);
    Free(heights);
    Free(sizeField);
    Free(vertices);
    Free(triangles);
    Free(ids);
    built = false;
}

std::uint64_t TerrainBuilder::GridBytes(int it) {
    if (it < 0) it = 0;
    // Beyond 15 levels the node count no longer fits in int32 (and the shift below
    // would soon overflow).
    if (it > 15) return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t side = (std::uint64_t(1) << it) + 1;
    const std::uint64_t nodes = side * side;
    if (nodes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return nodes * kGridBytesPerNode;
}

void TerrainBuilder::FitHeightfield(int it) {
    Interface* ip = GetCOREInterface();
    InitGrid();
    int stride = 1;
    for (int k = 0; k < it && stride <= std::numeric_limits<int>::max() / 2; ++k)
        stride *= 2;
    const int firstStride = stride;
    // The grid and sample step of a level, known before the levels run: every
    // refinement doubles the cells and halves their size (exactly).
    auto levelSide = [](int level) { return (1 << (level + 1)) + 1; };
    auto levelCell = [&](int level) {
        float c = extent;
        for (int k = 0; k <= level; ++k)
            c = c * 0.5f;
        return c;
    };
    auto levelStep = [&](int level) {
        return std::max(1, (firstStride >> level) / std::max(1, sampleStride));
    };

    // One team for the whole phase; a level's relaxation plan serves its ten sweeps.
    std::unique_ptr<ThreadTeam> team;
    if (threads > 1) team = std::make_unique<ThreadTeam>(threads);
    if (times)
        times->levels.assign(static_cast<size_t>(std::max(0, it)), HeightfieldTimes::Level());

    ProgressPhase phase(ip);
    phase.Start(_M("Surface Building"));
    ip->ProgressUpdate(0, TRUE, nullptr);

    // One level: refinement, its plan (unless planned ahead), ten sweeps with
    // progress and cancel. On the calling thread only, since it talks to the host.
    RelaxSchedule inLine;
    auto runLevel = [&](int level, RelaxSchedule* planned, ThreadTeam* crew) {
        HeightfieldTimes::Level* spent =
            times ? &times->levels[static_cast<size_t>(level)] : nullptr;
        Stopwatch watch(times != nullptr);
        inLine.Clear();
        RefineGrid(crew);
        watch.Add(spent ? &spent->refine : nullptr);
        RelaxSchedule* schedule =
            planned && planned->PlannedFor(origin, cell, n) ? planned : nullptr;
        if (!schedule) {
            inLine.Plan(samples.data(), sampleCount, levelStep(level), origin, cell, n, crew);
            watch.Add(spent ? &spent->plan : nullptr);
            if (spent) spent->relax += spent->plan;
            schedule = &inLine;
        }
        for (int sweep = 0; sweep < 10; ++sweep) {
            schedule->Run(heights.data(), crew);
            watch.Add(spent ? &spent->relax : nullptr);
            SmoothGrid(heights.data(), n, crew);
            watch.Add(spent ? &spent->smooth : nullptr);
            ip->ProgressUpdate(((level * 10 + sweep) * 10) / it, TRUE, nullptr);
            if (ip->GetCancel()) break;
            watch.Lap();
        }
        if (planned) planned->Clear();
    };

    // The levels too small for the team run on the calling thread alone; meanwhile
    // the team's other members plan the relaxation of the levels after the first
    // two, smallest first, as far as a level's samples stay few (the rest is planned
    // in line, on the whole team). Member 1 makes the plans one after another on a
    // team of its own as large as the other members together, whose threads take
    // their cores (the others have nothing to do in this step): the plan of the
    // largest level on one thread would take longer than all the small levels. The
    // calling thread waits for the plan of each of its levels, and plans in line
    // what the planners failed to. The plans are the same wherever they are made.
    int level = 0;
    int coarse = 0;
    while (coarse < it && !RelaxSchedule::RunsOnTeam(levelSide(coarse)))
        ++coarse;
    const int firstAhead = std::min(kFirstPlannedAhead, coarse);
    std::vector<std::unique_ptr<RelaxSchedule>> ahead;
    if (team && team->Size() > 1 && coarse > 0) {
        for (int l = firstAhead;
             l < it && static_cast<std::int64_t>(sampleCount) / levelStep(l) <= kPlanAheadSamples;
             ++l)
            ahead.push_back(std::make_unique<RelaxSchedule>());
    }
    if (!ahead.empty()) {
        enum : int { kPlanning, kPlanned, kFailed };
        std::unique_ptr<std::atomic<int>[]> state(new std::atomic<int>[ahead.size()]);
        for (size_t a = 0; a < ahead.size(); ++a)
            state[a].store(kPlanning, std::memory_order_relaxed);
        std::exception_ptr failure[2]; // the calling thread's, the planner's
        std::mutex failed;
        auto keep = [&](int slot) {
            std::lock_guard<std::mutex> guard(failed);
            if (!failure[slot]) failure[slot] = std::current_exception();
        };
        team->RunEach([&](int member) {
            if (member == 0) {
                try {
                    for (; level < coarse; ++level) {
                        const int a = level - firstAhead;
                        RelaxSchedule* planned = nullptr;
                        if (a >= 0 && a < static_cast<int>(ahead.size())) {
                            int now;
                            while ((now = state[a].load(std::memory_order_acquire)) == kPlanning)
                                std::this_thread::yield();
                            if (now == kPlanned) planned = ahead[static_cast<size_t>(a)].get();
                        }
                        runLevel(level, planned, nullptr);
                    }
                } catch (...) {
                    keep(0);
                }
                return;
            }
            if (member != 1) return;
            // Without threads for a team of its own the planner plans alone.
            std::unique_ptr<ThreadTeam> planners;
            try {
                planners = std::make_unique<ThreadTeam>(team->Size() - 1);
            } catch (...) {
            }
            // After a failure the planner goes on only to mark the plans failed, so
            // that the calling thread never waits for one nobody makes.
            bool gaveUp = false;
            for (int a = 0; a < static_cast<int>(ahead.size()); ++a) {
                const int l = firstAhead + a;
                if (gaveUp) {
                    state[a].store(kFailed, std::memory_order_release);
                    continue;
                }
                try {
                    const auto started = std::chrono::steady_clock::now();
                    ahead[static_cast<size_t>(a)]->Plan(samples.data(), sampleCount, levelStep(l),
                                                        origin, levelCell(l), levelSide(l),
                                                        planners.get());
                    if (times)
                        times->levels[static_cast<size_t>(l)].plan =
                            std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                          started)
                                .count();
                    state[a].store(kPlanned, std::memory_order_release);
                } catch (...) {
                    ahead[static_cast<size_t>(a)]->Clear();
                    state[a].store(kFailed, std::memory_order_release);
                    keep(1);
                    gaveUp = true;
                }
            }
        });
        for (const std::exception_ptr& f : failure)
            if (f) std::rethrow_exception(f);
    }
    for (; level < it; ++level) {
        const int a = level - firstAhead;
        RelaxSchedule* planned = a >= 0 && a < static_cast<int>(ahead.size())
                                     ? ahead[static_cast<size_t>(a)].get()
                                     : nullptr;
        runLevel(level, planned, team.get());
    }
    phase.End();
}

bool TerrainBuilder::BuildSurface(IParamBlock2* pb) {
    if (built) ReleaseArrays();
    Fail(BuildFailure::NoSegment, "no height line of the Spline_Node list yields a segment");
    if (!pb) return false;
    Interface* ip = GetCOREInterface();

    // What a failed build puts back (the arrays are freed instead): the scalars,
    // named once here, saved as values.
    auto scalars = [this] {
        return std::tie(sampleCount, sampleStride, cell, origin, centre, n, extent, defaultId,
                        vertexCount, vertexCapacity, triangleCount, triangleCapacity, frontStart,
                        frontValue);
    };
    const auto before = std::apply([](const auto&... v) { return std::make_tuple(v...); }, scalars());

    try {
        int it = 0;
        Interval valid = FOREVER;
        pb->GetValue(kInterations, 0, it, valid);

        // Every array the grid levels need must fit the budget before anything is
        // read or allocated.
        const std::uint64_t budget = BuildMemoryBudget();
        const std::uint64_t gridBytes = GridBytes(it);
        if (gridBytes == std::numeric_limits<std::uint64_t>::max() || gridBytes > budget) {
            Fail(BuildFailure::MemoryBudget, "the build needs more memory than its budget allows");
            return false;
        }

        if (!SampleSplines(pb, it)) return false; // it says why in `failure`
        if (gridBytes + static_cast<std::uint64_t>(samples.size()) * sizeof(Point3) > budget)
            throw std::bad_alloc();

        FitHeightfield(it);
        RequireFinite(heights.data(), heights.size(),
                      "the height lines' heights leave float range in the heightfield");

        const size_t nodes = static_cast<size_t>(n) * static_cast<size_t>(n);
        defaultId = 1;
        pb->GetValue(kSplineId, 0, defaultId, valid, 0);
        ids.assign(nodes, defaultId);

        {
            // Without a triangle in the list nothing can change: the entries only
            // report their progress, on a layer without grids.
            PlatformLayer layer;
            layer.threads = threads;
            if (PlatformLayer::YieldsTriangles(pb)) layer.Init(origin, cell, n, defaultId);
            for (int i = 0; i < kListSlots; ++i)
                layer.BuildPlatform(pb, i);
            const char* slopes =
                "a platform's heights leave float range in its cut and fill slopes";
            RequireFinite(layer.upper.data(), layer.upper.size(), slopes);
            RequireFinite(layer.lower.data(), layer.lower.size(), slopes);
            layer.ApplyPlatforms(heights.data(), ids.data());
            layer.Release();
        }

        {
            std::unique_ptr<ThreadTeam> team;
            if (threads > 1) team = std::make_unique<ThreadTeam>(threads);
            for (int k = 0; k < 5; ++k)
                SmoothGrid(heights.data(), n, team.get());
        }
        RequireFinite(heights.data(), heights.size(),
                      "the heights of the height lines and platforms leave float range in the "
                      "heightfield's smoothing");

        BuildSizeField();
        for (const Matrix2x2& m : sizeField) {
            const float values[4] = {m.r0.x, m.r0.y, m.r1.x, m.r1.y};
            RequireFinite(values, 4,
                          "the terrain's curvature leaves float range in the size field");
        }
        built = true;
        InitGenerator();

        ProgressPhase mesh(ip);
        mesh.Start(_M("Mesh Building"));
        const float r2 = std::sqrt(2.0f);
        const float rmax = static_cast<float>(n) * cell / r2;
        int last = 0;
        // No front of this grid needs more vertices than this (see kFrontVerticesPerNode).
        const std::int64_t mostVertices =
            kFrontVerticesPerNode * static_cast<std::int64_t>(nodes) + kFrontVerticesBase;
        for (;;) {
            if (!FrontStep()) break;
            if (vertexCount > mostVertices)
                throw RangeError{
                    "the mesh generator does not come to an end: float arithmetic cannot "
                    "resolve the domain at its distance from the origin"};
            // The generator's arrays count against the memory budget as the grids do.
            if (gridBytes + static_cast<std::uint64_t>(vertexCapacity) * sizeof(GenVertex) +
                    static_cast<std::uint64_t>(triangleCapacity) * sizeof(GenTriangle) >
                budget)
                throw std::bad_alloc();
            const int pct = TruncToInt(frontValue * 100.0 / rmax);
            if (pct != last) {
                ip->ProgressUpdate(pct, TRUE, nullptr);
                last = pct;
            }
            if (ip->GetCancel()) break;
        }
        VoteTriangleIds();
        VoteTriangleIds();
        mesh.End();
        for (int v = 0; v < vertexCount; ++v) {
            const float values[2] = {vertices[v].pos.x, vertices[v].pos.y};
            RequireFinite(values, 2, "the mesh generator's vertices leave float range");
        }
        Fail(BuildFailure::None, "");
        return true;
    } catch (...) {
        // Out of memory, arithmetic out of range (or any other failure of a phase):
        // free what was built and put the scalars back, so the builder is as after
        // an empty list.
        try {
            throw;
        } catch (const RangeError& e) {
            Fail(BuildFailure::ArithmeticRange, e.what);
        } catch (...) {
            Fail(BuildFailure::MemoryBudget, "the build needs more memory than its budget allows");
        }
        Free(samples);
        Free(heights);
        Free(ids);
        Free(sizeField);
        Free(vertices);
        Free(triangles);
        built = false;
        scalars() = before;
        return false;
    }
}
