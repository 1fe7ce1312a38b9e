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
// Threading: a sweep's values travel only along lines of its direction, so the
// lines are independent; the threaded sweeps split the grid into bundles of whole
// lines and run each bundle in the serial visiting order, which gives the serial
// result bit for bit.
#include "PlatformLayer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "GeometryHelpers.h"
#include "LandParams.h"
#include "TerrainBuilder.h"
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

// A fixed team of worker threads for the many short parallel steps of one
// propagation: starting threads per sweep would cost more than a sweep at the
// default grid size. Run hands out items in index order to the team and the
// calling thread and returns when every item is done and every worker is idle
// again. Workers spin briefly between steps, then sleep.
class SweepTeam {
public:
    explicit SweepTeam(int threads) {
        for (int i = 1; i < threads; ++i) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (...) {
                break;   // fewer threads; the result does not depend on their number
            }
        }
    }
    ~SweepTeam() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_.store(true, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (auto& t : workers_) t.join();
    }
    SweepTeam(const SweepTeam&) = delete;
    SweepTeam& operator=(const SweepTeam&) = delete;

    int Size() const { return static_cast<int>(workers_.size()) + 1; }

    // body(i) for i in [0, count); body must not throw.
    template <class Body>
    void Run(int count, Body& body) {
        if (count <= 0) return;
        if (workers_.empty() || count == 1) {
            for (int i = 0; i < count; ++i) body(i);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ctx_ = &body;
            fn_ = [](void* ctx, int i) { (*static_cast<Body*>(ctx))(i); };
            count_ = count;
            next_.store(0, std::memory_order_relaxed);
            busy_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        Drain();
        while (busy_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    }

private:
    void Drain() {
        for (;;) {
            int i = next_.fetch_add(1, std::memory_order_relaxed);
            if (i >= count_) return;
            fn_(ctx_, i);
        }
    }
    void Work() {
        unsigned seen = 0;
        for (;;) {
            unsigned g = generation_.load(std::memory_order_acquire);
            for (int spin = 0; g == seen && spin < 4000; ++spin) {
                std::this_thread::yield();
                g = generation_.load(std::memory_order_acquire);
            }
            if (g == seen) {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
                g = generation_.load(std::memory_order_acquire);
            }
            if (stop_.load(std::memory_order_acquire)) return;
            seen = g;
            Drain();
            busy_.fetch_sub(1, std::memory_order_acq_rel);
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<unsigned> generation_{0};
    std::atomic<int> next_{0};
    std::atomic<int> busy_{0};
    int count_ = 0;
    void (*fn_)(void*, int) = nullptr;
    void* ctx_ = nullptr;
    std::atomic<bool> stop_{false};
};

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

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {   // b > 0
    std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

template <bool kLower>
void Sweep(float* grid, int n, float step, int dx, int dy, SweepTeam* team) {
    if (!grid || n <= 0 || (dx == 0 && dy == 0)) return;   // a zero step changes nothing
    const float s = Sqrt(static_cast<double>(dx * dx + dy * dy)) * step;
    // Sources c whose target c + (dx, dy) lies in the grid.
    const int xs = std::max(0, -dx), xe = std::min(n, n - dx);
    const int ys = std::max(0, -dy), ye = std::min(n, n - dy);
    if (xs >= xe || ys >= ye) return;
    const int workers = team ? team->Size() : 1;

    if (dy == 0) {
        // Every row is one line of the direction.
        if (workers <= 1) {
            for (int y = 0; y < n; ++y) SweepRowAlong<kLower>(grid + static_cast<std::ptrdiff_t>(y) * n, n, s, dx);
            return;
        }
        const int rowsPerItem = std::max(1, n / (workers * 4));
        const int count = (n + rowsPerItem - 1) / rowsPerItem;
        auto body = [&](int item) {
            const int y1 = std::min(n, (item + 1) * rowsPerItem);
            for (int y = item * rowsPerItem; y < y1; ++y)
                SweepRowAlong<kLower>(grid + static_cast<std::ptrdiff_t>(y) * n, n, s, dx);
        };
        team->Run(count, body);
        return;
    }

    if (workers <= 1) {
        if (dy > 0) {
            for (int y = ys; y < ye; ++y) SweepSpan<kLower>(grid, n, s, dx, dy, y, xs, xe);
        } else {
            for (int y = ye - 1; y >= ys; --y) SweepSpan<kLower>(grid, n, s, dx, dy, y, xs, xe);
        }
        return;
    }

    // Lines of the direction are the classes of the key K = x*|dy| - y*e, with
    // e = dx*sign(dy), which stays constant from c to c + (dx, dy). A bundle is a
    // range [k0, k1) of keys: whole lines, disjoint from every other bundle, so
    // bundles run concurrently. Within a bundle rows keep the serial order; in row
    // y the bundle holds the columns x with k0 <= x*|dy| - y*e < k1.
    const std::int64_t ady = dy > 0 ? dy : -dy;
    const std::int64_t e = dy > 0 ? dx : -dx;
    const std::int64_t last = n - 1;
    const std::int64_t kMin = -last * std::max<std::int64_t>(e, 0);
    const std::int64_t kMax = last * ady - last * std::min<std::int64_t>(e, 0);
    const std::int64_t keys = kMax - kMin + 1;
    const std::int64_t minWidth = 32 * ady;   // at least 32 columns per row and bundle
    std::int64_t count = std::min<std::int64_t>(workers * 3, std::max<std::int64_t>(1, keys / minWidth));
    const std::int64_t width = (keys + count - 1) / count;
    count = (keys + width - 1) / width;

    auto body = [&](int item) {
        const std::int64_t k0 = kMin + item * width;
        const std::int64_t k1 = std::min(k0 + width, kMax + 1);
        // Rows in which the bundle can hold a source column (one row of slack on
        // each side; the column clip below empties those).
        std::int64_t r0 = ys, r1 = ye - 1;
        if (e > 0) {
            r0 = std::max(r0, FloorDiv(xs * ady - k1 + 1, e));
            r1 = std::min(r1, FloorDiv((xe - 1) * ady - k0, e) + 1);
        } else if (e < 0) {
            r0 = std::max(r0, FloorDiv(k0 - (xe - 1) * ady, -e));
            r1 = std::min(r1, FloorDiv(k1 - 1 - xs * ady, -e) + 1);
        }
        if (r0 > r1) return;
        const int first = static_cast<int>(dy > 0 ? r0 : r1);
        const int stepY = dy > 0 ? 1 : -1;
        const int rows = static_cast<int>(r1 - r0 + 1);
        // Column bounds ceil((k + y*e) / |dy|) for k = k0, k1, kept as floor and
        // remainder and advanced by y*e per row without dividing.
        std::int64_t num0 = k0 + first * e, num1 = k1 + first * e;
        std::int64_t q0 = FloorDiv(num0, ady), m0 = num0 - q0 * ady;
        std::int64_t q1 = FloorDiv(num1, ady), m1 = num1 - q1 * ady;
        const std::int64_t de = stepY * e;
        const std::int64_t dq = FloorDiv(de, ady), dm = de - dq * ady;   // 0 <= dm < |dy|
        for (int r = 0, y = first; r < rows; ++r, y += stepY) {
            const std::int64_t lo = std::max<std::int64_t>(xs, q0 + (m0 != 0));
            const std::int64_t hi = std::min<std::int64_t>(xe, q1 + (m1 != 0));
            if (lo < hi) SweepSpan<kLower>(grid, n, s, dx, dy, y, static_cast<int>(lo), static_cast<int>(hi));
            q0 += dq;
            m0 += dm;
            if (m0 >= ady) {
                m0 -= ady;
                ++q0;
            }
            q1 += dq;
            m1 += dm;
            if (m1 >= ady) {
                m1 -= ady;
                ++q1;
            }
        }
    };
    team->Run(static_cast<int>(count), body);
}

template <bool kLower>
void SweepStandalone(float* grid, int n, float step, int dx, int dy, int threads) {
    if (threads > 1) {
        SweepTeam team(threads);
        Sweep<kLower>(grid, n, step, dx, dy, &team);
    } else {
        Sweep<kLower>(grid, n, step, dx, dy, nullptr);
    }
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
    SweepTeam team(threads);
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

void SweepLower(float* grid, int n, float step, int dx, int dy, int threads) {
    SweepStandalone<true>(grid, n, step, dx, dy, threads);
}

void SweepUpper(float* grid, int n, float step, int dx, int dy, int threads) {
    SweepStandalone<false>(grid, n, step, dx, dy, threads);
}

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

bool PlatformLayer::BuildPlatform(IParamBlock2* pb, int index) {
    if (!pb) return false;
    Interval valid = FOREVER;
    INode* node = nullptr;
    pb->GetValue(kPlatformNode, 0, node, valid, index);
    if (!node) return false;
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    if (tmpUpper.size() != count) return false;   // Init was not called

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
    const ObjectState os = node->EvalWorldState(0, TRUE);
    // An object that no longer converts to a triangle mesh adds nothing, as a mesh
    // without faces: both phases still run, and the merge finds only the far values.
    if (os.obj) {
        Object* converted = os.obj->ConvertToType(0, triObjectClassID);
        if (TriObject* tri = dynamic_cast<TriObject*>(converted)) RasterizeMesh(tri->GetMesh(), tm, platformId);
        if (converted && converted != os.obj) converted->DeleteThis();
    }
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
        // A filled node takes the platform id in both envelopes whether or not the
        // plane wins the value: the edge bands ran first and already hold the
        // surface height on every edge (up to rounding), and a strict test there
        // would leave slope ids along the platform's own edges, interior ones
        // included. Values still follow the strict tests.
        for (int x = xa; x < xb; ++x) {
            const float z = static_cast<float>(x) * pa + rowBase;
            if (z < up[x]) up[x] = z;
            upId[x] = platformId;
            if (z > lo[x]) lo[x] = z;
            loId[x] = platformId;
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
    SweepTeam team(std::max(1, threads));
    SweepTeam* use = team.Size() > 1 ? &team : nullptr;
    float* lowerGrid = tmpLower.empty() ? nullptr : tmpLower.data();
    float* upperGrid = tmpUpper.empty() ? nullptr : tmpUpper.data();
    for (int i = 0; i < count; ++i) {
        const int dx = steps[i][0], dy = steps[i][1];
        Sweep<true>(lowerGrid, n, downStep, dx, dy, use);
        ProgressUpdate(ip, TruncInt(i * 100.0 / count));
        Sweep<false>(upperGrid, n, upStep, dx, dy, use);
        ProgressUpdate(ip, TruncInt((i + 0.5) * 100.0 / count));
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
