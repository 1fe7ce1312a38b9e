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
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>

#include "LandParams.h"
#include "PlatformLayer.h"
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

template <class T> void Free(std::vector<T>& v) {
    std::vector<T>().swap(v);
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

    ProgressPhase phase(ip);
    phase.Start(_M("Surface Building"));
    ip->ProgressUpdate(0, TRUE, nullptr);
    for (int level = 0; level < it; ++level) {
        RefineGrid();
        for (int sweep = 0; sweep < 10; ++sweep) {
            RelaxGrid(stride);
            SmoothGrid(heights.data(), n);
            ip->ProgressUpdate(((level * 10 + sweep) * 10) / it, TRUE, nullptr);
            if (ip->GetCancel()) break;
        }
        stride = stride / 2;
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
        return std::tie(sampleCount, cell, origin, centre, n, extent, defaultId, vertexCount, vertexCapacity,
                        triangleCount, triangleCapacity, frontStart, frontValue);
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
            PlatformLayer layer;
            layer.threads = threads;
            layer.Init(origin, cell, n, defaultId);
            for (int i = 0; i < kListSlots; ++i)
                layer.BuildPlatform(pb, i);
            const char* slopes =
                "a platform's heights leave float range in its cut and fill slopes";
            RequireFinite(layer.upper.data(), layer.upper.size(), slopes);
            RequireFinite(layer.lower.data(), layer.lower.size(), slopes);
            layer.ApplyPlatforms(heights.data(), ids.data());
            layer.Release();
        }

        for (int k = 0; k < 5; ++k)
            SmoothGrid(heights.data(), n);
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
