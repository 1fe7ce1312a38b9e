// Platforms and slopes phase of the terrain build (see PlatformLayer.h).
//
// Per platform entry: the triangles are scan-converted into the scratch envelopes
// (plane heights inside, exact edge wedges in a band of 3 grid steps around every
// edge), the scratch envelopes are carried across the grid by 2 x 136 directional
// sweeps (a chamfer-style distance propagation: a value travels along a lattice
// direction losing or gaining the slope times the step length), and the result is
// merged into the layer's envelopes. The envelopes clamp the heightfield at the end.
//
// Arithmetic is single precision in the written order; the few double-precision
// steps (angles, tangents, square roots, truncations) are marked where they happen.
//
// Threading: one sweep streams whole rows, which is what the memory system serves
// best; splitting a sweep into column strips or slanted bundles of its lines was
// slower on several threads than on one. So a sweep stays whole on one thread,
// and consecutive sweeps of a grid run concurrently as a pipeline down the rows,
// each starting on a row once its predecessor is done with it (RunPipeline). The
// lower and upper envelopes are independent pipelines.
#include "PlatformLayer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "GeometryHelpers.h"
#include "LandParams.h"
#include "TerrainBuilder.h"
#include "ThreadTeam.h"
#include "platform/base/MString.h"
#include "platform/core/Interface.h"
#include "platform/geom/ClassID.h"
#include "platform/geom/Interval.h"
#include "platform/mesh/Mesh.h"
#include "platform/params/ParamBlock2.h"
#include "platform/scene/INode.h"
#include "platform/scene/Object.h"

namespace {

constexpr float kFar = 1e30f;                 // "no value yet" of the envelopes
constexpr double kPi = 3.1415927410125732;    // single-precision pi, held in double
constexpr float kBand = 3.0f;                 // edge band radius in grid steps
constexpr int kTitleCapacity = 256;           // progress title buffer, terminator included
constexpr int kMaxSteps = 17 * 17;

// Truncation toward zero of a double to int32. Values beyond the int32 range
// saturate and NaN gives INT_MIN, so a bound computed from non-finite geometry
// yields an empty range (every caller clamps lower bounds up to 0) instead of
// undefined behaviour. In-range values truncate exactly as a plain conversion.
inline int TruncInt(double v) {
    if (v >= 2147483647.0) return INT_MAX;
    if (v > -2147483648.0) return static_cast<int>(v);
    return INT_MIN;
}

inline float Sqrt(double v) { return static_cast<float>(std::sqrt(v)); }

void ProgressUpdate(Interface* ip, int pct) {
    if (ip) ip->ProgressUpdate(pct, TRUE, nullptr);
}

// One source row y of a sweep with dy != 0: the nodes x in [x0, x1) of row y hand
// their value on to (x + dx, y + dy). Source and target rows differ, so the nodes
// of one row are independent and the loop vectorises; the unconditional store
// writes back the old value where the test fails, which changes nothing.
template <bool kLower>
inline void SweepSpan(float* grid, int n, float s, int dx, int dy, int y, int x0, int x1) {
    const float* __restrict src = grid + static_cast<std::ptrdiff_t>(y) * n;
    float* __restrict dst = grid + static_cast<std::ptrdiff_t>(y + dy) * n + dx;
    for (int x = x0; x < x1; ++x) {
        float t = dst[x];
        if constexpr (kLower) {
            float v = src[x] - s;
            dst[x] = v > t ? v : t;
        } else {
            float v = src[x] + s;
            dst[x] = v < t ? v : t;
        }
    }
}

// A sweep along a row (dy = 0): each node hands on to its neighbour dx further,
// in the direction of travel, so the row is a serial recurrence.
template <bool kLower>
inline void SweepRowAlong(float* row, int n, float s, int dx) {
    if (dx > 0) {
        for (int x = 0; x + dx < n; ++x) {
            float v = kLower ? row[x] - s : row[x] + s;
            if (kLower ? v > row[x + dx] : v < row[x + dx]) row[x + dx] = v;
        }
    } else {
        for (int x = n - 1; x + dx >= 0; --x) {
            float v = kLower ? row[x] - s : row[x] + s;
            if (kLower ? v > row[x + dx] : v < row[x + dx]) row[x + dx] = v;
        }
    }
}

// The geometry of one sweep: its step length and the rows it visits in order.
// Row order: ascending when dy > 0, descending otherwise; a row sweep (dy = 0)
// touches one row per step, so its order does not change the result, and it
// runs descending like the sweeps with dy < 0 that come before it.
struct SweepPlan {
    float s = 0.0f;
    int dx = 0, dy = 0, n = 0;
    int xs = 0, xe = 0;       // source columns whose target lies in the grid
    int first = 0, rows = 0;  // first source row, number of source rows
    int stepY = 1;            // +1 ascending, -1 descending
    bool empty = true;

    SweepPlan(int n_, float step, int dx_, int dy_) : dx(dx_), dy(dy_), n(n_) {
        if (n <= 0 || (dx == 0 && dy == 0)) return;   // a zero step changes nothing
        s = Sqrt(static_cast<double>(dx * dx + dy * dy)) * step;
        xs = std::max(0, -dx);
        xe = std::min(n, n - dx);
        const int ys = std::max(0, -dy), ye = std::min(n, n - dy);
        if (xs >= xe || ys >= ye) return;
        stepY = dy > 0 ? 1 : -1;
        first = dy > 0 ? ys : ye - 1;
        rows = ye - ys;
        empty = false;
    }
    // Position of row y in the sweep's order over all n rows.
    int OrderOf(int y) const { return stepY > 0 ? y : n - 1 - y; }

    template <bool kLower>
    void Row(float* grid, int y) const {
        if (dy == 0)
            SweepRowAlong<kLower>(grid + static_cast<std::ptrdiff_t>(y) * n, n, s, dx);
        else
            SweepSpan<kLower>(grid, n, s, dx, dy, y, xs, xe);
    }
    template <bool kLower>
    void Run(float* grid) const {
        if (empty) return;
        for (int r = 0, y = first; r < rows; ++r, y += stepY) Row<kLower>(grid, y);
    }
};

template <bool kLower>
void Sweep(float* grid, int n, float step, int dx, int dy) {
    if (!grid) return;
    SweepPlan(n, step, dx, dy).Run<kLower>(grid);
}

// Rows of the grid, in its sweep's order, that a sweep has finished with (it will
// neither read nor write them again); on a cache line of its own.
struct alignas(64) RowProgress {
    std::atomic<int> rows{0};
};

// One sweep of the propagation, for the threaded schedule.
struct SweepJob {
    float* grid = nullptr;
    SweepPlan plan;
    bool lower = true;
};

// Runs the jobs (lower and upper sweeps interleaved, in the serial order) on the
// team, with the results of the serial order bit for bit.
//
// Each job runs whole and in its own visiting order on one thread; consecutive
// sweeps of a grid run as a pipeline down the rows. Job j's grid was last swept by
// job j - 2, and job j touches a row only once job j - 2 is done with it: at its
// source row of order q it reads that row and reads and writes the row |dy| further
// on, so it waits until job j - 2 has finished the first q + |dy| + 1 rows of their
// common order (all rows, when the two run in opposite orders). Every node is then
// read and written by each sweep exactly as in the serial order.
//
// A thread takes a group of up to kGroup consecutive sweeps of one grid and runs
// them as a wavefront: the first advances a few rows, each later one catches up
// as far as its predecessor allows, so a row is swept by the whole group while it
// is in the thread's cache and moves to another core once per group, not once per
// sweep. Groups are taken in order and wait only on earlier groups, so the
// earliest unfinished group always advances.
//
// afterJob(j) is called on the calling thread for every job in order, once the
// job and all before it are finished (the progress updates).
template <class AfterJob>
void RunPipeline(ThreadTeam& team, const std::vector<SweepJob>& jobs, int n, AfterJob&& afterJob) {
    constexpr int kGroup = 8;         // sweeps per group
    constexpr int kLeadRows = 8;      // rows the group's first sweep advances at a time
    const int count = static_cast<int>(jobs.size());
    std::vector<RowProgress> done(count);

    // Groups: consecutive jobs of one grid (j, j + 2, ...) in one row order.
    std::vector<int> groupStart, groupSize;
    for (int parity = 0; parity < 2; ++parity) {
        int start = -1, size = 0;
        for (int j = parity; j < count; j += 2) {
            const bool fits = start >= 0 && size < kGroup &&
                              (jobs[j].plan.empty || jobs[j - 2].plan.empty ||
                               jobs[j].plan.stepY == jobs[j - 2].plan.stepY);
            if (!fits) {
                if (start >= 0) {
                    groupStart.push_back(start);
                    groupSize.push_back(size);
                }
                start = j;
                size = 0;
            }
            ++size;
        }
        if (start >= 0) {
            groupStart.push_back(start);
            groupSize.push_back(size);
        }
    }
    // Take groups in the order of their first job.
    std::vector<int> order(groupStart.size());
    for (size_t g = 0; g < order.size(); ++g) order[g] = static_cast<int>(g);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return groupStart[a] < groupStart[b]; });

    std::atomic<int> next{0};
    int reported = 0;   // jobs handed to afterJob (calling thread only)
    auto report = [&](bool wait) {
        while (reported < count) {
            if (done[reported].rows.load(std::memory_order_acquire) < n) {
                if (!wait) return;
                std::this_thread::yield();
                continue;
            }
            afterJob(reported++);
        }
    };

    auto runGroup = [&](int g) {
        const int first = groupStart[g], size = groupSize[g];
        std::atomic<int>* external = first >= 2 ? &done[first - 2].rows : nullptr;
        int known = external ? 0 : n;   // rows the job before the group has finished
        int rowsDone[kGroup];           // per sweep: rows of its order finished
        int nextRow[kGroup];            // per sweep: next source row index
        for (int m = 0; m < size; ++m) rowsDone[m] = nextRow[m] = 0;
        int finished = 0;
        while (finished < size) {
            bool moved = false;
            for (int m = 0; m < size; ++m) {
                if (rowsDone[m] == n) continue;
                const SweepJob& job = jobs[first + 2 * m];
                const SweepPlan& plan = job.plan;
                const SweepPlan* before = m > 0 ? &jobs[first + 2 * m - 2].plan
                                                : (first >= 2 ? &jobs[first - 2].plan : nullptr);
                if (m == 0 && external) known = external->load(std::memory_order_acquire);
                const int pred = m == 0 ? known : rowsDone[m - 1];
                const int start = rowsDone[m];
                if (plan.empty) {
                    if (pred == n) rowsDone[m] = n;
                } else {
                    const bool sameOrder = !before || (!before->empty && before->stepY == plan.stepY);
                    const int reach = plan.dy < 0 ? -plan.dy : plan.dy;
                    const int limit = m == 0 ? nextRow[m] + kLeadRows : plan.rows;
                    while (nextRow[m] < plan.rows && nextRow[m] < limit) {
                        const int y = plan.first + nextRow[m] * plan.stepY;
                        const int q = plan.OrderOf(y);
                        if (pred < (sameOrder ? std::min(n, q + reach + 1) : n)) break;
                        if (job.lower)
                            plan.Row<true>(job.grid, y);
                        else
                            plan.Row<false>(job.grid, y);
                        ++nextRow[m];
                        rowsDone[m] = q + 1;
                    }
                    if (nextRow[m] == plan.rows) rowsDone[m] = n;
                }
                if (rowsDone[m] != start) {
                    moved = true;
                    done[first + 2 * m].rows.store(rowsDone[m], std::memory_order_release);
                    if (rowsDone[m] == n) ++finished;
                }
            }
            if (!moved) std::this_thread::yield();   // waiting for the group before
        }
    };

    auto body = [&](int participant) {
        for (;;) {
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= static_cast<int>(order.size())) break;
            runGroup(order[i]);
            if (participant == 0) report(false);
        }
        if (participant == 0) report(true);
    };
    team.RunEach(body);
}

// Calls use(mesh) with the triangle mesh of the node's world state at time 0 (hidden
// nodes included) when its object converts to one. A converted copy belongs to the
// caller; the guard deletes it also when use is left by an exception.
template <class Use> void WithTriangleMesh(INode* node, Use&& use) {
    const ObjectState os = node->EvalWorldState(0, TRUE);
    if (!os.obj) return;
    struct Copy {
        Object* obj;
        Object* own;
        ~Copy() {
            if (obj && obj != own) obj->DeleteThis();
        }
    } converted{os.obj->ConvertToType(0, triObjectClassID), os.obj};
    if (TriObject* tri = dynamic_cast<TriObject*>(converted.obj)) use(tri->GetMesh());
}

// Height change per grid step of a slope of angleDeg degrees.
float SlopeStep(float angleDeg, float cell) {
    const float r = static_cast<float>(angleDeg / 180.0 * kPi);
    const float t = static_cast<float>(std::tan(static_cast<double>(r)));
    return t * cell;
}

// Runs body(y0, y1) over row blocks of an n*n grid, on up to `threads` threads.
template <class Body>
void ForRows(int n, int threads, Body&& body) {
    if (n <= 0) return;
    if (threads <= 1) {
        body(0, n);
        return;
    }
    ThreadTeam team(threads);
    const int rowsPerItem = std::max(16, n / (team.Size() * 2));
    const int count = (n + rowsPerItem - 1) / rowsPerItem;
    auto item = [&](int i) { body(i * rowsPerItem, std::min(n, (i + 1) * rowsPerItem)); };
    team.Run(count, item);
}

// An open progress phase of the core interface; ends it when left, also by an
// exception, so that the host's progress bar is never left open.
class ProgressPhase {
public:
    ProgressPhase(Interface* ip, const MCHAR* title) : ip_(ip) {
        if (ip_) ip_->ProgressStart(title, TRUE, ProgressNoop, nullptr);
    }
    ~ProgressPhase() { End(); }
    ProgressPhase(const ProgressPhase&) = delete;
    ProgressPhase& operator=(const ProgressPhase&) = delete;
    void End() {
        if (ip_) ip_->ProgressEnd();
        ip_ = nullptr;
    }

private:
    Interface* ip_;
};

}  // namespace

// --- slope wedges of one edge ------------------------------------------------------

SlopeSegment::SlopeSegment(const Point3& a_, const Point3& b_, float downStep_, float upStep_)
    : a(a_), b(b_), upStep(upStep_), downStep(downStep_) {
    const Point3 ab = b - a;
    const Point2 d = MakePoint2(ab);
    len = Length(d);
    if (len == 0.0f) {
        upOff = true;
        downOff = true;
        return;
    }
    frame.SetRow(2, MakePoint2(a));
    frame.SetRow(0, Point2(-d.y, d.x));
    frame.SetRow(1, d);
    inverse = frame;
    inverse.Invert();
    const float g = (b.z - a.z) / len;

    const float qDown = downStep * downStep - g * g;
    if (qDown <= 0.0f) {
        downOff = true;
    } else {
        downTilt = g / Sqrt(qDown);
        downWidth = Sqrt(downTilt * downTilt + 1.0f) * len * downStep;
        downOff = false;
    }
    const float qUp = upStep * upStep - g * g;
    if (qUp <= 0.0f) {
        upOff = true;
    } else {
        upTilt = g / Sqrt(qUp);
        upWidth = Sqrt(upTilt * upTilt + 1.0f) * len * upStep;
        upOff = false;
    }
}

float SlopeSegment::LowerAt(const Point2& p) const {
    if (downOff) {
        const Point3& e = b.z < a.z ? a : b;
        return e.z - Length(MakePoint2(e) - p) * downStep;
    }
    const Point2 uv = p * inverse;
    const float au = std::fabs(uv.x);
    const float t = au * downTilt + uv.y;
    if (t < 0.0f) return a.z - Length(MakePoint2(a) - p) * downStep;
    if (t > 1.0f) return b.z - Length(MakePoint2(b) - p) * downStep;
    return (b.z * t + (1.0f - t) * a.z) - au * downWidth;
}

float SlopeSegment::UpperAt(const Point2& p) const {
    if (upOff) {
        const Point3& e = a.z < b.z ? a : b;
        return e.z + Length(MakePoint2(e) - p) * upStep;
    }
    const Point2 uv = p * inverse;
    const float au = std::fabs(uv.x);
    const float t = uv.y - au * upTilt;
    if (t < 0.0f) return a.z + Length(MakePoint2(a) - p) * upStep;
    if (t > 1.0f) return b.z + Length(MakePoint2(b) - p) * upStep;
    return (b.z * t + (1.0f - t) * a.z) + au * upWidth;
}

// --- sweeps ---------------------------------------------------------------------

void SweepLower(float* grid, int n, float step, int dx, int dy) { Sweep<true>(grid, n, step, dx, dy); }

void SweepUpper(float* grid, int n, float step, int dx, int dy) { Sweep<false>(grid, n, step, dx, dy); }

int SlopeDirections(std::int32_t (*steps)[2]) {
    int count = 0;
    for (int dy = -8; dy <= 8; ++dy) {
        for (int dx = -8; dx <= 8; ++dx) {
            if (dx * dx + dy * dy > 72) continue;
            const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
            bool common = false;
            for (int k = 2; k <= 20 && !common; ++k) common = ax % k == 0 && ay % k == 0;
            if (common) continue;
            steps[count][0] = dx;
            steps[count][1] = dy;
            ++count;
        }
    }
    return count;
}

// --- the layer --------------------------------------------------------------------

PlatformLayer::PlatformLayer() : threads(DefaultBuildThreads()) {}

void PlatformLayer::Init(const Point2& origin_, float cell_, int n_, int defaultId) {
    origin = origin_;
    cell = cell_;
    n = n_ > 0 ? n_ : 0;
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    upper.assign(count, kFar);
    lower.assign(count, -kFar);
    upperId.assign(count, defaultId);
    lowerId.assign(count, defaultId);
    tmpUpper.resize(count);
    tmpLower.resize(count);
    tmpUpperId.resize(count);
    tmpLowerId.resize(count);
}

void PlatformLayer::Release() {
    std::vector<float>().swap(upper);
    std::vector<float>().swap(lower);
    std::vector<std::int32_t>().swap(upperId);
    std::vector<std::int32_t>().swap(lowerId);
    std::vector<float>().swap(tmpUpper);
    std::vector<float>().swap(tmpLower);
    std::vector<std::int32_t>().swap(tmpUpperId);
    std::vector<std::int32_t>().swap(tmpLowerId);
}

bool PlatformLayer::YieldsTriangles(IParamBlock2* pb) {
    if (!pb) return false;
    for (int i = 0; i < kListSlots; ++i) {
        Interval valid = FOREVER;
        INode* node = nullptr;
        pb->GetValue(kPlatformNode, 0, node, valid, i);
        if (!node) continue;
        bool found = false;
        WithTriangleMesh(node, [&](const Mesh& mesh) {
            const int faces = static_cast<int>(std::min<std::int64_t>(
                mesh.getNumFaces(), static_cast<std::int64_t>(mesh.faces.size())));
            const std::size_t verts = std::min<std::size_t>(
                static_cast<std::size_t>(std::max(mesh.getNumVerts(), 0)), mesh.verts.size());
            for (int f = 0; f < faces && !found; ++f) {
                const Face& face = mesh.faces[f];
                found = face.v[0] < verts && face.v[1] < verts && face.v[2] < verts;
            }
        });
        if (found) return true;
    }
    return false;
}

bool PlatformLayer::BuildPlatform(IParamBlock2* pb, int index) {
    if (!pb) return false;
    Interval valid = FOREVER;
    INode* node = nullptr;
    pb->GetValue(kPlatformNode, 0, node, valid, index);
    if (!node) return false;
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    if (tmpUpper.size() != count) return false; // grids out of step with n

    Interface* ip = GetCOREInterface();
    MCHAR title[kTitleCapacity];
    MStrFormat(title, kTitleCapacity, u"Platform Building: %s", node->GetName());
    ProgressPhase building(ip, title);

    int platformId = 2, upId = 3, downId = 4;
    float slopeUpDeg = 45.0f, slopeDownDeg = 45.0f;
    pb->GetValue(kPlatformId, 0, platformId, valid, index);
    pb->GetValue(kSlopeUpId, 0, upId, valid, index);
    pb->GetValue(kSlopeDownId, 0, downId, valid, index);

    ForRows(n, threads, [&](int y0, int y1) {
        const size_t k0 = static_cast<size_t>(y0) * n, k1 = static_cast<size_t>(y1) * n;
        std::fill(tmpUpper.begin() + k0, tmpUpper.begin() + k1, kFar);
        std::fill(tmpLower.begin() + k0, tmpLower.begin() + k1, -kFar);
        std::fill(tmpUpperId.begin() + k0, tmpUpperId.begin() + k1, upId);
        std::fill(tmpLowerId.begin() + k0, tmpLowerId.begin() + k1, downId);
    });

    pb->GetValue(kSlopeUp, 0, slopeUpDeg, valid, index);
    pb->GetValue(kSlopeDown, 0, slopeDownDeg, valid, index);
    upStep = SlopeStep(slopeUpDeg, cell);
    downStep = SlopeStep(slopeDownDeg, cell);

    const Matrix3 tm = node->GetObjectTM(0);
    // An object that no longer converts to a triangle mesh adds nothing, as a mesh
    // without faces: both phases still run, and the merge finds only the far values.
    WithTriangleMesh(node, [&](const Mesh& mesh) { RasterizeMesh(mesh, tm, platformId); });
    building.End();

    MStrFormat(title, kTitleCapacity, u"Slope Building: %s", node->GetName());
    ProgressPhase sloping(ip, title);
    PropagateSlopes();
    sloping.End();

    // Strict tests: on equal values the earlier entry keeps the node and its id.
    ForRows(n, threads, [&](int y0, int y1) {
        const size_t k1 = static_cast<size_t>(y1) * n;
        for (size_t k = static_cast<size_t>(y0) * n; k < k1; ++k) {
            if (tmpUpper[k] < upper[k]) {
                upper[k] = tmpUpper[k];
                upperId[k] = tmpUpperId[k];
            }
            if (tmpLower[k] > lower[k]) {
                lower[k] = tmpLower[k];
                lowerId[k] = tmpLowerId[k];
            }
        }
    });
    return true;
}

void PlatformLayer::RasterizeMesh(const Mesh& mesh, Matrix3 tm, int platformId) {
    Interface* ip = GetCOREInterface();
    const int faces = static_cast<int>(
        std::min<std::int64_t>(mesh.getNumFaces(), static_cast<std::int64_t>(mesh.faces.size())));
    const std::size_t verts = std::min<std::size_t>(static_cast<std::size_t>(std::max(mesh.getNumVerts(), 0)),
                                                    mesh.verts.size());
    int last = 0;
    for (int f = 0; f < faces; ++f) {
        const int pct = static_cast<int>(static_cast<std::int64_t>(f) * 100 / faces);
        if (pct != last) {
            ProgressUpdate(ip, pct);
            last = pct;
        }
        const Face& face = mesh.faces[f];
        // A face naming a vertex the mesh does not hold is skipped rather than read.
        if (face.v[0] >= verts || face.v[1] >= verts || face.v[2] >= verts) continue;
        FillTriangle(mesh.verts[face.v[0]] * tm, mesh.verts[face.v[1]] * tm, mesh.verts[face.v[2]] * tm,
                     platformId);
    }
}

void PlatformLayer::FillTriangle(Point3 p0, Point3 p1, Point3 p2, int platformId) {
    const float scale = 1.0f / cell;
    const float ox = -origin.x / cell, oy = -origin.y / cell;
    for (Point3* p : {&p0, &p1, &p2}) {
        p->x = p->x * scale + ox;
        p->y = p->y * scale + oy;
    }
    if (p1.y < p0.y) std::swap(p0, p1);
    if (p2.y < p1.y) std::swap(p1, p2);
    if (p1.y < p0.y) std::swap(p0, p1);

    EdgeSlopes(p0, p1);
    EdgeSlopes(p1, p2);
    EdgeSlopes(p2, p0);

    const Point3 nrm = (p1 - p0) ^ (p2 - p0);
    if (nrm.z == 0.0f) return;
    const float inv = 1.0f / nrm.z;
    const float pa = -nrm.x * inv, pb = -nrm.y * inv, pc = (p0 % nrm) * inv;

    const int last = n - 1;   // exclusive row and column end: the last row and column stay unfilled
    const int y0 = std::max(0, TruncInt(p0.y + 1.0));
    const int y1 = std::clamp(TruncInt(p1.y + 1.0), 0, std::max(last, 0));
    const int y2 = std::min(last, TruncInt(p2.y + 1.0));
    const float s01 = (p1.x - p0.x) / (p1.y - p0.y);
    const float s12 = (p2.x - p1.x) / (p2.y - p1.y);
    const float s02 = (p2.x - p0.x) / (p2.y - p0.y);

    auto fillRow = [&](int y, int xa, int xb) {
        if (xa > xb) std::swap(xa, xb);
        xa = std::max(xa, 0);
        xb = std::min(xb, last);
        const float rowBase = static_cast<float>(y) * pb + pc;
        float* up = tmpUpper.data() + static_cast<std::ptrdiff_t>(y) * n;
        float* lo = tmpLower.data() + static_cast<std::ptrdiff_t>(y) * n;
        std::int32_t* upId = tmpUpperId.data() + static_cast<std::ptrdiff_t>(y) * n;
        std::int32_t* loId = tmpLowerId.data() + static_cast<std::ptrdiff_t>(y) * n;
        // Values follow the strict tests. Ids follow them too, except on ties: the
        // edge bands ran first and hold the surface height on the platform's own
        // edges (interior ones, such as a pad's diagonal, included), where the
        // plane comes out equal; a strict test there would leave slope ids along
        // them. Where a wedge is strictly better (a platform steeper than its
        // slope) the slope id stays.
        for (int x = xa; x < xb; ++x) {
            const float z = static_cast<float>(x) * pa + rowBase;
            const float u = up[x], l = lo[x];
            if (z < u) up[x] = z;
            if (z <= u) upId[x] = platformId;
            if (z > l) lo[x] = z;
            if (z >= l) loId[x] = platformId;
        }
    };
    for (int y = y0; y < y1; ++y) {
        const float fy = static_cast<float>(y);
        fillRow(y, TruncInt((fy - p0.y) * s01 + p0.x + 1.0), TruncInt((fy - p0.y) * s02 + p0.x + 1.0));
    }
    for (int y = y1; y < y2; ++y) {
        const float fy = static_cast<float>(y);
        fillRow(y, TruncInt((fy - p1.y) * s12 + p1.x + 1.0), TruncInt((fy - p0.y) * s02 + p0.x + 1.0));
    }
}

void PlatformLayer::EdgeSlopes(Point3 a, Point3 b) {
    const SlopeSegment line(a, b, downStep, upStep);
    const int last = n - 1;
    const float ylo = a.y < b.y ? a.y : b.y, yhi = a.y < b.y ? b.y : a.y;
    const float xlo = a.x < b.x ? a.x : b.x, xhi = a.x < b.x ? b.x : a.x;
    const int rowBegin = std::max(0, TruncInt((ylo - kBand) + 1.0));
    const int rowEnd = std::min(last, TruncInt((yhi + kBand) + 1.0));
    const int colBegin = std::max(0, TruncInt((xlo - kBand) + 1.0));
    const int colEnd = std::min(last, TruncInt((xhi + kBand) + 1.0));

    auto visit = [&](int y, int x0, int x1) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * n;
        for (int x = x0; x < x1; ++x) {
            const Point2 p(static_cast<float>(x), static_cast<float>(y));
            const float l = line.LowerAt(p);
            if (l > tmpLower[row + x]) tmpLower[row + x] = l;
            const float u = line.UpperAt(p);
            if (u < tmpUpper[row + x]) tmpUpper[row + x] = u;
        }
    };
    if (b.y - a.y == 0.0f) {
        for (int y = rowBegin; y < rowEnd; ++y) visit(y, colBegin, colEnd);
        return;
    }
    const float sx = (b.x - a.x) / (b.y - a.y);
    const float half = Sqrt(sx * sx + 1.0f) * kBand;
    for (int y = rowBegin; y < rowEnd; ++y) {
        const float xc = (static_cast<float>(y) - a.y) * sx + a.x;
        const int x0 = std::max(colBegin, TruncInt((xc - half) + 1.0));
        const int x1 = std::min(colEnd, TruncInt((xc + half) + 1.0));
        visit(y, x0, x1);
    }
}

void PlatformLayer::PropagateSlopes() {
    std::int32_t steps[kMaxSteps][2];
    const int count = SlopeDirections(steps);
    Interface* ip = GetCOREInterface();
    float* lowerGrid = tmpLower.empty() ? nullptr : tmpLower.data();
    float* upperGrid = tmpUpper.empty() ? nullptr : tmpUpper.data();
    auto update = [&](int job) {
        const int i = job / 2;
        ProgressUpdate(ip, TruncInt(job % 2 == 0 ? i * 100.0 / count : (i + 0.5) * 100.0 / count));
    };
    if (threads > 1 && lowerGrid && upperGrid) {
        std::vector<SweepJob> jobs;
        jobs.reserve(2 * count);
        for (int i = 0; i < count; ++i) {
            jobs.push_back(SweepJob{lowerGrid, SweepPlan(n, downStep, steps[i][0], steps[i][1]), true});
            jobs.push_back(SweepJob{upperGrid, SweepPlan(n, upStep, steps[i][0], steps[i][1]), false});
        }
        ThreadTeam team(threads);
        if (team.Size() > 1) {
            RunPipeline(team, jobs, n, update);
            return;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int dx = steps[i][0], dy = steps[i][1];
        Sweep<true>(lowerGrid, n, downStep, dx, dy);
        update(2 * i);
        Sweep<false>(upperGrid, n, upStep, dx, dy);
        update(2 * i + 1);
    }
}

void PlatformLayer::ApplyPlatforms(float* heights, std::int32_t* ids) const {
    if (!heights || !ids || upper.size() != static_cast<size_t>(n) * static_cast<size_t>(n)) return;
    ForRows(n, threads, [&](int y0, int y1) {
        const size_t k1 = static_cast<size_t>(y1) * n;
        for (size_t k = static_cast<size_t>(y0) * n; k < k1; ++k) {
            if (heights[k] > upper[k]) {
                heights[k] = upper[k];
                ids[k] = upperId[k];
            }
            if (heights[k] < lower[k]) {
                heights[k] = lower[k];
                ids[k] = lowerId[k];
            }
        }
    });
}
